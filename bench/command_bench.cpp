// The cost of one host command through handleCommand: a command with one listener, and
// "rtc_phonemes" (never printed) without any, against the floor of calling one
// std::function directly. Console lines go to a sink that drops them.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/Console.h"
#include "engine/Platform.h"
#include "main.h"

namespace {

// Starts the core on the desktop route with a console sink that drops every line.
void startCore() {
    engine::Console::setSink([](std::string_view) {});
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
    playdock::startCore();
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

void BM_HandleCommandOneListener(benchmark::State& state) {
    startCore();
    int received = 0;
    const auto events = playdock::CocosManager::getInstance()->getEventManager();
    const auto listener = events->registerEvent(
        "memory_info_callback", [&](const playdock::Value* data) { received += data != nullptr; });
    const std::string key = "memory_info_callback";
    const playdock::Value parameter = R"({"used":1024})";
    for (auto _ : state) {
        playdock::handleCommand(key, &parameter);
        benchmark::DoNotOptimize(received);
    }
    events->removeListener(listener);
}
BENCHMARK(BM_HandleCommandOneListener);

void BM_HandleCommandRtcPhonemesNoListener(benchmark::State& state) {
    startCore();
    const std::string key = "rtc_phonemes";
    const playdock::Value parameter = R"({"phonemes":[1,2,3]})";
    for (auto _ : state) {
        playdock::handleCommand(key, &parameter);
    }
}
BENCHMARK(BM_HandleCommandRtcPhonemesNoListener);

}  // namespace
