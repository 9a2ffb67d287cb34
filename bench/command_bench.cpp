// The cost of one host command through handleCommand: a command with one listener, against
// the floor of formatting the same console line with fmt into a reused buffer, one hash
// lookup and one std::function call; and "rtc_phonemes" (never printed) without any
// listener, against one std::function call. Console lines go to a sink that drops them.
// Each command benchmark counts the allocations of its timed commands (operator new is
// counted in this binary): "allocs/command" is 0 when a warm command allocates nothing.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <unordered_map>

#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/Console.h"
#include "engine/Platform.h"
#include "launch/main.h"

namespace {

// The allocations made so far by this process.
std::size_t allocations = 0;

}  // namespace

// The replacements stay out of line, so the compiler never pairs an inlined free with new.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* memory) noexcept {
    std::free(memory);
}

__attribute__((noinline)) void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// Starts the core on the desktop route with a console sink that drops every line.
void startCore() {
    engine::Console::setSink([](std::string_view) {});
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
    playdock::startCore();
}

// Runs the loop's commands, one warm-up first, and reports the allocations per command.
template <typename Command>
void runCommands(benchmark::State& state, Command command) {
    command();
    const std::size_t before = allocations;
    for (auto _ : state) {
        command();
    }
    state.counters["allocs/command"] = benchmark::Counter(static_cast<double>(allocations - before),
                                                          benchmark::Counter::kAvgIterations);
}

void BM_DirectFunctionCall(benchmark::State& state) {
    int received = 0;
    const std::function<void(const std::string&, const playdock::Value*)> function =
        [&](const std::string&, const playdock::Value* data) { received += data != nullptr; };
    const std::string key = "memory_info_callback";
    const playdock::Value parameter = R"({"used":1024})";
    for (auto _ : state) {
        function(key, &parameter);
        benchmark::DoNotOptimize(received);
    }
}
BENCHMARK(BM_DirectFunctionCall);

// The console line formatted with fmt into a reused buffer (the parameter's text ready),
// one lookup of the key among a few listener names, one std::function call.
void BM_FormatLookupCallFloor(benchmark::State& state) {
    int received = 0;
    std::unordered_map<std::string, std::function<void(const playdock::Value*)>> listeners;
    for (const char* name : {"event_come_to_background", "event_come_to_foreground", "exit_cocos",
                             "report_response"}) {
        listeners[name] = [&](const playdock::Value*) { ++received; };
    }
    listeners["memory_info_callback"] = [&](const playdock::Value* data) {
        received += data != nullptr;
    };
    const std::string key = "memory_info_callback";
    const playdock::Value parameter = R"({"used":1024})";
    const std::string parameterText = R"({"used":1024})";
    fmt::memory_buffer line;
    runCommands(state, [&] {
        line.clear();
        fmt::format_to(std::back_inserter(line), "ccprint\tnative -> lua command: {}, params: {}",
                       key, parameterText);
        benchmark::DoNotOptimize(line.data());
        const auto found = listeners.find(key);
        if (found != listeners.end()) {
            found->second(&parameter);
        }
        benchmark::DoNotOptimize(received);
    });
}
BENCHMARK(BM_FormatLookupCallFloor);

void BM_HandleCommandOneListener(benchmark::State& state) {
    startCore();
    int received = 0;
    const auto events = playdock::CocosManager::getInstance()->getEventManager();
    const auto listener = events->registerEvent(
        "memory_info_callback", [&](const playdock::Value* data) { received += data != nullptr; });
    const std::string key = "memory_info_callback";
    const playdock::Value parameter = R"({"used":1024})";
    runCommands(state, [&] {
        playdock::handleCommand(key, &parameter);
        benchmark::DoNotOptimize(received);
    });
    events->removeListener(listener);
}
BENCHMARK(BM_HandleCommandOneListener);

void BM_HandleCommandRtcPhonemesNoListener(benchmark::State& state) {
    startCore();
    const std::string key = "rtc_phonemes";
    const playdock::Value parameter = R"({"phonemes":[1,2,3]})";
    runCommands(state, [&] { playdock::handleCommand(key, &parameter); });
}
BENCHMARK(BM_HandleCommandRtcPhonemesNoListener);

}  // namespace
