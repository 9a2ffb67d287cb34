// The cost of a host command posted from another thread's point of view against the same
// command made directly on the engine thread, both through the C interface: the floor
// sends 64 direct commands, the subject posts 64 and lets one frame (drawing off, nothing
// launched) run them; the frame alone is a floor of its own. A command of a key without
// listeners is the cheapest one the framework handles, so the queue's own share shows.
#include <benchmark/benchmark.h>

#include "playdock/playdock.h"

namespace {

constexpr int kCommands = 64;

// Starts the engine once, silent and without drawing.
void startEngine() {
    static const bool started = [] {
        playdock_set_console_line([](void*, const char*) {}, nullptr);
        playdock_start(320, 180);
        playdock_set_drawing(0);
        return true;
    }();
    (void)started;
}

void BM_DirectCommands(benchmark::State& state) {
    startEngine();
    for (auto _ : state) {
        for (int command = 0; command < kCommands; ++command) {
            benchmark::DoNotOptimize(playdock_command("bench_key", "x"));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_DirectCommands);

void BM_EmptyFrame(benchmark::State& state) {
    startEngine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(playdock_run_frame(0));
    }
}
BENCHMARK(BM_EmptyFrame);

void BM_PostedCommandsAndTheirFrame(benchmark::State& state) {
    startEngine();
    for (auto _ : state) {
        for (int command = 0; command < kCommands; ++command) {
            benchmark::DoNotOptimize(playdock_post_command("bench_key", "x"));
        }
        benchmark::DoNotOptimize(playdock_run_frame(0));
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_PostedCommandsAndTheirFrame);

}  // namespace
