// The cost of one failing host command through the protected call: a listener that throws
// the framework's error or a standard exception, caught and reported by the crash handler
// (printed lines, the exception report, the telemetry event and its mirror), against the
// floor of throwing and catching one exception through a std::function call. Console lines
// go to a sink that drops them.
#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "base/Error.h"
#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "core/CrashHandler.h"
#include "engine/Console.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"
#include "launch/main.h"

namespace {

// Starts the core on a route with a console sink that drops every line and, for Android, a
// Java bridge that takes every call.
void startCore(engine::TargetPlatform platform) {
    engine::Console::setSink([](std::string_view) {});
    engine::JavaBridge::setImplementation([](const engine::JavaCall&) {
        return engine::JavaCallResult{true, {}, {}};
    });
    engine::Platform::setTargetPlatform(platform);
    playdock::startCore();
}

void BM_ThrowAndCatchFloor(benchmark::State& state) {
    int caught = 0;
    const std::function<void(const std::string&)> thrower = [](const std::string& key) {
        throw std::runtime_error("listener failed: " + key);
    };
    const std::string key = "memory_info_callback";
    for (auto _ : state) {
        try {
            thrower(key);
        } catch (const std::exception& error) {
            caught += error.what()[0] == 'l';
        }
        benchmark::DoNotOptimize(caught);
    }
}
BENCHMARK(BM_ThrowAndCatchFloor);

// One command whose listener throws what `fail` throws, through the protected call.
void runFailingCommand(benchmark::State& state, const std::function<void()>& fail,
                       engine::TargetPlatform platform = engine::TargetPlatform::Desktop) {
    startCore(platform);
    const auto events = playdock::CocosManager::getInstance()->getEventManager();
    const auto listener =
        events->registerEvent("memory_info_callback", [&](const playdock::Value*) { fail(); });
    const std::string key = "memory_info_callback";
    const playdock::Value parameter = R"({"used":1024})";
    bool returned = true;
    for (auto _ : state) {
        returned = playdock::protectedCall([&] { playdock::handleCommand(key, &parameter); });
        benchmark::DoNotOptimize(returned);
    }
    events->removeListener(listener);
}

void BM_FailingCommandFrameworkError(benchmark::State& state) {
    runFailingCommand(state, [] { throw playdock::Error("listener failed"); });
}
BENCHMARK(BM_FailingCommandFrameworkError);

void BM_FailingCommandStandardException(benchmark::State& state) {
    runFailingCommand(state, [] { throw std::runtime_error("listener failed"); });
}
BENCHMARK(BM_FailingCommandStandardException);

void BM_FailingCommandFrameworkErrorAndroid(benchmark::State& state) {
    runFailingCommand(
        state, [] { throw playdock::Error("listener failed"); }, engine::TargetPlatform::Android);
}
BENCHMARK(BM_FailingCommandFrameworkErrorAndroid);

}  // namespace
