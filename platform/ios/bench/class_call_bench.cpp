// One command through the iOS glue's class-call route, next to its floors: the class method
// sent directly with a ready dictionary, and the dictionary decoded from the same JSON text
// with Foundation before the same direct send (what any route that receives JSON pays).
// The subjects are the glue's callback alone and the whole route as the framework calls
// it, through the engine's bridge and the host interface.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "BenchHost.h"
#include "engine/HostBridge.h"
#include "playdock/playdock_ios.h"

namespace {

// A telemetry command as the framework sends one, about 300 bytes of JSON.
const nlohmann::json& command() {
    static const nlohmann::json dictionary = {
        {"cmd", "sensor_log"},
        {"params", nlohmann::json({{"url", "d_trigger"},
                                   {"extras",
                                    {{"event_name", "monitor_cocos_load_end"},
                                     {"cocosid", "demo-ip"},
                                     {"video_id", "demo-video"},
                                     {"app_version", "2.6.0"},
                                     {"cc_duration", "1834"}}}})
                       .dump()}};
    return dictionary;
}

void DirectSend(benchmark::State& state) {
    for (auto _ : state) {
        playdockBenchDirectCall();
    }
}
BENCHMARK(DirectSend);

void DecodeAndSend(benchmark::State& state) {
    const std::string json = command().dump();
    for (auto _ : state) {
        playdockBenchDecodeAndCall(json.c_str());
    }
}
BENCHMARK(DecodeAndSend);

void GlueCallback(benchmark::State& state) {
    const std::string json = command().dump();
    for (auto _ : state) {
        benchmark::DoNotOptimize(playdock_ios_class_call(nullptr, "PlaydockBenchView",
                                                         "executeCommand", json.c_str(), nullptr));
    }
}
BENCHMARK(GlueCallback);

void WholeRoute(benchmark::State& state) {
    playdock_ios_install();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            engine::ObjCBridge::callStaticMethod("PlaydockBenchView", "executeCommand", command()));
    }
    playdock_set_objc_class_call(nullptr, nullptr);
}
BENCHMARK(WholeRoute);

}  // namespace
