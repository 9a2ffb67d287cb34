// The inbound typed-message path: the whole of handleCommand("receive_message") on
// Android (JSON decode, Base64 decode, envelope and inner decode, conversion to Value, the
// offline and remote log records, dispatch to one listener) at three parameter sizes,
// against the floor of the least any decoder must do with the same text: simdjson parses
// the parameter, the envelope's Base64 text is decoded, and one pass of the library's
// CodedInputStream reads every tag of the envelope and of the inner message it carries,
// skipping every value. The sizes: a 156-byte role action (high frequency: offline log
// only), a 10 KB and a 1 MB think response (answer, options and extras; logged remotely
// with its payload). Parts of the path are measured alone to show where the rest goes: the
// role action's decode, and the log records that the path must send at each size.
// The host accepts every call and keeps nothing; console lines go to a sink that drops them.
#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <string>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "bridge/NativeInterFace.h"
#include "bridge/internal/LogChannels.h"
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

const std::string kEnvelope = "nimbra.h5.send.tdx.NimbraH5To2dxMessage";
const std::string kRoleAction = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";
const std::string kThinkResponse = "nimbra.h5.send.tdx.H5To2dxThinkResponseMessage";
constexpr int kRoleActionNumber = 6;
constexpr int kThinkResponseNumber = 7;
// The envelope's payload field: the inner message's bytes.
constexpr int kPayloadField = 2;

// A typical role action as a web view sends it many times a second.
const Value kRole = {{"role_id", "role_teacher_01"},
                     {"action", 1},
                     {"animation", "speak_loop"},
                     {"loop", true},
                     {"timestamp_ms", 1700000000123},
                     {"position", {{"x", 375.5}, {"y", 667}}},
                     {"speed", 1.25}};

// The parameter sizes measured, by the benchmarks' argument.
constexpr std::size_t kSizes[] = {156, 10 * 1024, 1024 * 1024};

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

// The "receive_message" parameter text around one envelope's Base64 text.
std::string parameterAround(const Value& payload) {
    return playdock::writeJson({{"type", 2}, {"payload", payload}, {"messageId", "msg-000123"}});
}

// A think response whose parameter text is at least `size` bytes: an answer, then options
// and extras added in turns until the text is long enough.
Value thinkResponseOf(std::size_t size) {
    Value message = {{"request_id", "think-000042"},
                     {"answer", "The blue whale is the largest animal that has ever lived."},
                     {"options", Value::array()},
                     {"confidence", 0.875},
                     {"extra", Value::object()}};
    // Base64 takes four characters for three bytes; the rest of the parameter is small.
    const std::size_t wireBytes = size * 3 / 4;
    std::size_t written = 0;
    for (int index = 0; written < wireBytes; ++index) {
        const std::string option = "option " + std::to_string(index) + ": a whale, a shark";
        const std::string key = "hint_" + std::to_string(index);
        const std::string hint = "look at the size of the tail fin " + std::to_string(index);
        message["options"].push_back(option);
        message["extra"][key] = hint;
        written += option.size() + key.size() + hint.size() + 8;
    }
    return message;
}

// The parameter text of the benchmark's size.
std::string parameterOfSize(std::size_t size) {
    startOnce();
    const Value options = {{"base64", true}};
    if (size <= kSizes[0]) {
        return parameterAround(
            playdock::pack(kEnvelope, kRoleAction, kRole, kRoleActionNumber, options));
    }
    return parameterAround(playdock::pack(kEnvelope, kThinkResponse, thinkResponseOf(size),
                                          kThinkResponseNumber, options));
}

// Reads every tag of a message's wire bytes and skips every value, walking into the field
// `inner` (0 for none) as a message of its own; false on malformed bytes.
bool walkTags(pb::io::CodedInputStream& input, int inner) {
    while (const std::uint32_t tag = input.ReadTag()) {
        if (pb::internal::WireFormatLite::GetTagFieldNumber(tag) != inner ||
            pb::internal::WireFormatLite::GetTagWireType(tag) !=
                pb::internal::WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            if (!pb::internal::WireFormatLite::SkipField(&input, tag)) {
                return false;
            }
            continue;
        }
        std::uint32_t length = 0;
        if (!input.ReadVarint32(&length)) {
            return false;
        }
        const pb::io::CodedInputStream::Limit limit = input.PushLimit(static_cast<int>(length));
        if (!walkTags(input, 0) || !input.ConsumedEntireMessage()) {
            return false;
        }
        input.PopLimit(limit);
    }
    return true;
}

// The bytes per second of the parameter text.
void reportBytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["parameter_bytes"] = static_cast<double>(text.size());
}

void BM_InboundFloor(benchmark::State& state) {
    const std::string text = parameterOfSize(kSizes[state.range(0)]);
    simdjson::dom::parser parser;
    std::string bytes;
    for (auto _ : state) {
        const simdjson::dom::element root = parser.parse(text).value();
        const std::string_view payload = root["payload"].get_string().value();
        if (!playdock::base64DecodeInto(payload, bytes)) {
            state.SkipWithError("the payload is no Base64 text");
            break;
        }
        pb::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
        if (!walkTags(input, kPayloadField)) {
            state.SkipWithError("the envelope is no wire message");
            break;
        }
        benchmark::DoNotOptimize(input.CurrentPosition());
    }
    reportBytes(state, text);
}
BENCHMARK(BM_InboundFloor)->DenseRange(0, 2);

void BM_InboundFramework(benchmark::State& state) {
    const Value parameter = parameterOfSize(kSizes[state.range(0)]);
    benchmark::IterationCount received = 0;
    const auto events = playdock::CocosManager::getInstance()->getEventManager();
    const auto listener =
        events->registerEvent(state.range(0) == 0 ? kRoleAction : kThinkResponse,
                              [&](const Value* data) { received += data != nullptr; });
    for (auto _ : state) {
        playdock::handleCommand("receive_message", &parameter);
    }
    events->removeListener(listener);
    if (received != state.iterations()) {
        state.SkipWithError("the listener missed messages");
    }
    reportBytes(state, parameter.get_ref<const std::string&>());
}
BENCHMARK(BM_InboundFramework)->DenseRange(0, 2);

void BM_UnpackByType(benchmark::State& state) {
    startOnce();
    const Value envelope = kEnvelope;
    const Value enumType = "nimbra.h5.send.tdx.NimbraH5To2dxMessageType";
    const playdock::EnumTable table = {{kRoleActionNumber, kRoleAction}};
    const Value payload =
        playdock::pack(kEnvelope, kRoleAction, kRole, kRoleActionNumber, {{"base64", true}});
    const Value options = {{"base64", true}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            playdock::unpack_by_type(envelope, enumType, table, payload, options));
    }
}
BENCHMARK(BM_UnpackByType);

void BM_OfflineLogRecord(benchmark::State& state) {
    startOnce();
    const std::string parameter = parameterOfSize(kSizes[0]);
    for (auto _ : state) {
        playdock::ccLocalLog("ProtoManager:delegate: cmd = receive_message, params = " + parameter);
    }
}
BENCHMARK(BM_OfflineLogRecord);

// The log records alone that the path sends for the message of the size, with their texts
// as the router has them: the delegate's offline record of the whole parameter, then the
// receipt (offline for the high-frequency role action, remote with the payload otherwise).
void BM_InboundLogRecords(benchmark::State& state) {
    const std::string text = parameterOfSize(kSizes[state.range(0)]);
    const Value parameter = playdock::readJson(text);
    const Value& payload = parameter["payload"];
    const Value& messageId = parameter["messageId"];
    const std::string& id = messageId.get_ref<const std::string&>();
    const Value remoteMessage = "ProtoManager:handleMessageFromH5";
    for (auto _ : state) {
        playdock::ccLocalLogJoined(
            {"ProtoManager:delegate: cmd = ", "receive_message", ", params = ", text});
        if (state.range(0) == 0) {
            playdock::ccLocalLogJoined({"ProtoManager:handleMessageFromH5: messageId = ", id,
                                        ", typeName = ", kRoleAction});
        } else {
            playdock::TelemetryBody request;
            request.set("messageId", messageId);
            request.setText("typeName", kThinkResponse);
            request.set("params", payload);
            playdock::cclogWithBody(remoteMessage, request);
        }
    }
    reportBytes(state, text);
}
BENCHMARK(BM_InboundLogRecords)->DenseRange(0, 2);

}  // namespace
