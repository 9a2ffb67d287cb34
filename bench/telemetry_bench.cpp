// The cost of one telemetry event (newSensorLog with a launch configuration holding ten
// log_params: the "sensor_log" record and its "cocos_clog" mirror), against the floor of
// encoding the same two JSON documents with nlohmann alone. Console lines are dropped.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/NativeInterFace.h"
#include "core/config.h"
#include "engine/Console.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"
#include "launch/main.h"

namespace {

// A launch configuration with ten log_params.
playdock::SharedValue launchConfiguration() {
    playdock::Value logParams = playdock::Value::object();
    for (int index = 0; index < 10; ++index) {
        logParams["param_" + std::to_string(index)] =
            index % 2 == 0 ? playdock::Value(index * 1000)
                           : playdock::Value("value " + std::to_string(index));
    }
    return std::make_shared<playdock::Value>(playdock::Value{
        {"mainScript", "Main"}, {"path", "sdcard/Game"}, {"log_params", logParams}});
}

// Starts the core on a route with the launch configuration current; the Android host
// accepts every call and keeps nothing.
void startCore(engine::TargetPlatform platform) {
    engine::Console::setSink([](std::string_view) {});
    engine::JavaBridge::setImplementation([](const engine::JavaCall&) {
        return engine::JavaCallResult{true, {}, {}};
    });
    engine::Platform::setTargetPlatform(platform);
    playdock::startCore();
    playdock::config().CC_START_TIME = 1700000000;
    playdock::config().CC_CONFIG_JSON = launchConfiguration();
}

void BM_EncodeTwoDocumentsFloor(benchmark::State& state) {
    playdock::Value extras = {{"event_name", "monitor_cocos_load_end"},
                              {"cocos_start_time", "1700000000"},
                              {"cocos_scheme_version", "1"},
                              {"cocos_use_native_play_audio", "true"},
                              {"mainScript", "Main"}};
    for (const auto& [key, item] : (*launchConfiguration())["log_params"].items()) {
        extras[key] = playdock::textOf(item);
    }
    const playdock::Value record = {{"url", "d_monitor"}, {"extras", extras}};
    playdock::Value mirror = {{"level", "INFO"}, {"log.param.message", "monitor_cocos_load_end"}};
    for (const auto& [key, item] : extras.items()) {
        mirror["log.param." + key] = item;
    }
    mirror["log.param.event"] = "d_monitor";
    for (auto _ : state) {
        benchmark::DoNotOptimize(record.dump());
        benchmark::DoNotOptimize(mirror.dump());
    }
}
BENCHMARK(BM_EncodeTwoDocumentsFloor);

// The desktop route writes each record once more, escaped inside its console line.
void BM_NewSensorLogTenLogParamsDesktop(benchmark::State& state) {
    startCore(engine::TargetPlatform::Desktop);
    const playdock::Value name = "monitor_cocos_load_end";
    for (auto _ : state) {
        playdock::newSensorLog(name);
    }
}
BENCHMARK(BM_NewSensorLogTenLogParamsDesktop);

// The Android route hands each record text to the Java bridge as it is.
void BM_NewSensorLogTenLogParamsAndroid(benchmark::State& state) {
    startCore(engine::TargetPlatform::Android);
    const playdock::Value name = "monitor_cocos_load_end";
    for (auto _ : state) {
        playdock::newSensorLog(name);
    }
}
BENCHMARK(BM_NewSensorLogTenLogParamsAndroid);

}  // namespace
