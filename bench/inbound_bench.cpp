// The inbound typed-message path for one high-frequency "H5To2dxRoleActionMessage": the
// whole of handleCommand("receive_message") on Android (JSON decode, Base64 decode, envelope
// and inner decode, conversion to Value, two offline log records, dispatch to one listener)
// against the floor of the same decoding done directly with the libraries (JSON parse,
// Base64 decode, two dynamic-message parses into reused messages). Two parts of the path
// are measured alone to show where the rest goes. The host accepts every call and keeps
// nothing; console lines go to a sink that drops them.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/Console.h"
#include "engine/FileUtils.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"
#include "launch/main.h"
#include "proto/ProtoCodec.h"
#include "proto/ProtoManager.h"
#include "proto/internal/Base64.h"
#include "proto/internal/MessageRuntime.h"

namespace {

namespace pb = google::protobuf;
using playdock::Value;

const std::string kDescriptorSet = PLAYDOCK_RESOURCE_DIR "/proto/all.pb";
const std::string kEnvelope = "nimbra.h5.send.tdx.NimbraH5To2dxMessage";
const std::string kRoleAction = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";

// A typical role action as a web view sends it many times a second.
const Value kRole = {{"role_id", "role_teacher_01"},
                     {"action", 1},
                     {"animation", "speak_loop"},
                     {"loop", true},
                     {"timestamp_ms", 1700000000123},
                     {"position", {{"x", 375.5}, {"y", 667}}},
                     {"speed", 1.25}};

// Starts the core and the router on Android once, with a host that keeps nothing.
void startOnce() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    engine::Console::setSink([](std::string_view) {});
    engine::JavaBridge::setImplementation([](const engine::JavaCall&) {
        return engine::JavaCallResult{true, {}, {}};
    });
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Android);
    playdock::startCore();
    engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR "/"});
    playdock::ProtoManager::getInstance()->initData();
}

// The Base64 text of the role action's envelope.
std::string payloadText() {
    return playdock::pack(kEnvelope, kRoleAction, kRole, 6, {{"base64", true}}).get<std::string>();
}

// The "receive_message" parameter text.
Value parameterText() {
    return playdock::writeJson(
        {{"type", 2}, {"payload", payloadText()}, {"messageId", "msg-000123"}});
}

void BM_InboundFloor(benchmark::State& state) {
    std::ifstream file(kDescriptorSet, std::ios::binary);
    pb::FileDescriptorSet set;
    set.ParseFromString({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    pb::DescriptorPool pool;
    for (const auto& proto : set.file()) {
        pool.BuildFile(proto);
    }
    pb::DynamicMessageFactory factory(&pool);
    const pb::Descriptor* envelopeType = pool.FindMessageTypeByName(kEnvelope);
    const std::unique_ptr<pb::Message> envelope(factory.GetPrototype(envelopeType)->New());
    const std::unique_ptr<pb::Message> inner(
        factory.GetPrototype(pool.FindMessageTypeByName(kRoleAction))->New());
    const pb::FieldDescriptor* payloadField = envelopeType->FindFieldByName("payload");

    startOnce();
    const std::string text = parameterText().get<std::string>();
    std::string bytes;
    std::string scratch;
    for (auto _ : state) {
        const Value parsed = Value::parse(text);
        playdock::base64DecodeInto(parsed["payload"].get_ref<const std::string&>(), bytes);
        envelope->ParseFromString(bytes);
        const std::string& payload =
            envelope->GetReflection()->GetStringReference(*envelope, payloadField, &scratch);
        inner->ParseFromString(payload);
        benchmark::DoNotOptimize(inner.get());
    }
}
BENCHMARK(BM_InboundFloor);

void BM_InboundFramework(benchmark::State& state) {
    startOnce();
    benchmark::IterationCount received = 0;
    const auto events = playdock::CocosManager::getInstance()->getEventManager();
    const auto listener =
        events->registerEvent(kRoleAction, [&](const Value* data) { received += data != nullptr; });
    const Value parameter = parameterText();
    for (auto _ : state) {
        playdock::handleCommand("receive_message", &parameter);
    }
    events->removeListener(listener);
    if (received != state.iterations()) {
        state.SkipWithError("the listener missed messages");
    }
}
BENCHMARK(BM_InboundFramework);

void BM_UnpackByType(benchmark::State& state) {
    startOnce();
    const Value envelope = kEnvelope;
    const Value enumType = "nimbra.h5.send.tdx.NimbraH5To2dxMessageType";
    const playdock::EnumTable table = {{6, kRoleAction}};
    const Value payload = payloadText();
    const Value options = {{"base64", true}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            playdock::unpack_by_type(envelope, enumType, table, payload, options));
    }
}
BENCHMARK(BM_UnpackByType);

void BM_OfflineLogRecord(benchmark::State& state) {
    startOnce();
    const std::string parameter = parameterText().get<std::string>();
    for (auto _ : state) {
        playdock::ccLocalLog("ProtoManager:delegate: cmd = receive_message, params = " + parameter);
    }
}
BENCHMARK(BM_OfflineLogRecord);

}  // namespace
