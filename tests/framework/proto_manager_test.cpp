// The message router as the host sees it: envelopes built with the real runtime arrive as
// "receive_message" through handleCommand and come out as typed events, with their log
// records; senders' "send_message" payloads decode back to what was sent; every failure
// path, the hook's life across launches, and the router without a codec.
#include "proto/ProtoManager.h"

#include <functional>
#include <set>

#include <gmock/gmock.h>

#include "CoreFixture.h"
#include "DescriptorSets.h"
#include "TempDir.h"
#include "base/Error.h"
#include "core/CocosManager.h"
#include "core/config.h"
#include "proto/internal/Base64.h"
#include "proto/internal/MessageRuntime.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::HostCommand;

constexpr int kNative = 1;
constexpr int kH5 = 2;
constexpr int kCreator = 3;

// The envelope type of each inbound source.
std::string envelopeOf(int source) {
    // Sources other than native and H5 fall to the creator envelope, so a wrong source number
    // shows up as the wrong envelope type rather than as a failure here.
    switch (source) {
        case kNative:
            return "nimbra.tdx.receive.native.NimbraNativeTo2dxMessage";
        case kH5:
            return "nimbra.h5.send.tdx.NimbraH5To2dxMessage";
        default:
            return "nimbra.tdx.receive.creator.NimbraCreatorTo2dxMessage";
    }
}

// The Base64 text of an envelope of the source carrying an inner message.
std::string envelopeText(int source, int number, const std::string& innerType, const Value& inner) {
    // The inner message is encoded first, as the envelope holds its bytes. Base64 is applied once,
    // to the finished envelope, which is the form in which the router gets it from the host.
    const std::string payload = bytesOf(innerType, inner);
    const Value envelope = {
        {"type", number},
        {"payload", Value::binary(std::vector<std::uint8_t>(payload.begin(), payload.end()))}};
    return base64Encode(bytesOf(envelopeOf(source), envelope));
}

// A log record as the host receives it.
Value record(const char* level, const std::string& message, const Value& params = Value::object()) {
    // Each parameter becomes a flat key: `messageId` turns into `log.param.messageId`, beside the
    // fixed `log.param.message`. A parameter named `message` would overwrite the text.
    Value result = {{"level", level}, {"log.param.message", message}};
    for (const auto& [key, item] : params.items()) {
        result["log.param." + key] = item;
    }
    return result;
}

// The message value that a Base64 envelope of the type carries as the inner type, and its
// type number.
std::pair<Value, Value> openEnvelope(const std::string& envelopeType, const std::string& innerType,
                                     const std::string& text) {
    const std::optional<std::string> bytes = base64Decode(text);
    EXPECT_TRUE(bytes);
    const auto envelope = shippedTypes().decode(envelopeType, bytes.value_or(""));
    EXPECT_TRUE(envelope) << envelope.error;
    if (!envelope) {
        return {};
    }
    // Decoding leaves out fields at their defaults, so this helper is for envelopes with a nonzero
    // type number and an inner message that has some field set; otherwise there would be no type
    // or payload entry to read.
    const auto& payload = (*envelope.value)["payload"].get_binary();
    const auto inner = shippedTypes().decode(innerType, byteView(payload));
    EXPECT_TRUE(inner) << inner.error;
    return {inner ? *inner.value : Value(), (*envelope.value)["type"]};
}

class ProtoManagerTest : public CoreFixture {
protected:
    // This has to come before a test first asks for the router, since the router settles whether
    // it has a codec early and keeps to it: on Desktop it would have none. The trailing slash lets
    // the relative name proto/all.pb be appended to the search path.
    ProtoManagerTest() {
        host.setPlatform(TargetPlatform::Android);
        engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR "/"});
    }

    // The router with its hook installed, the calls so far forgotten.
    std::shared_ptr<ProtoManager> start() {
        auto router = ProtoManager::getInstance();
        router->initData();
        // Drops what initData logged while loading the descriptor set, so tests that compare the
        // whole command list begin at their first message.
        host.clear();
        return router;
    }

    // Records every event of the name, with a copy of its user data.
    void listen(const std::string& name) {
        CocosManager::getInstance()->getEventManager()->registerEvent(
            name, [this, name](const Value* data) {
                received.emplace_back(name, data != nullptr ? *data : Value("<none>"));
            });
    }

    // "receive_message" with the JSON text of the message, as the host sends it.
    static std::string receive(const Value& message) {
        // The text is returned because the router's first record repeats it, and the expected
        // record has to match it character for character.
        const Value text = writeJson(message);
        handleCommand("receive_message", &text);
        return text.get<std::string>();
    }

    // The offline record of the hook for a "receive_message" parameter text.
    static HostCommand delegateRecord(const std::string& text) {
        return {"offline_log",
                record("DEBUG", "ProtoManager:delegate: cmd = receive_message, params = " + text)};
    }

    // The commands so far, console lines left out.
    std::vector<HostCommand> sent() const { return host.commandsExcept({"clog"}); }

    std::vector<std::pair<std::string, Value>> received;
};

// One inbound message of each mapped type number and what it must turn into.
struct InboundCase {
    int source;
    // Counted per source: 1 is one type from H5 and another from native code.
    int number;
    std::string typeName;
    // Compared whole with the event data, so each field listed must differ from its default: a
    // zero or empty one would be missing after decoding.
    Value inner;
};

// The timestamp needs more than 32 bits (2^32 is about 4.29 billion), so a field cut to 32 bits
// would show. `phonemes` is a list with a single object in it, which is why its braces go one
// level deeper than those of an object.
const Value kStart = {
    {"session_id", "s1"},
    {"role_id", "cat"},
    {"timestamp_ms", 1700000000123},
    {"text", "hello"},
    {"phonemes", {{{"symbol", "HH"}, {"start_ms", 20}, {"duration_ms", 80}, {"weight", 0.5}}}}};
const Value kEnd = {{"session_id", "s1"}, {"interrupted", true}};

// Braces decide the kind of value: `{"a", "b"}` is a list of two texts and `{{"a", "b"}}` an
// object with the key `a`, so `options` is a list in the think response and a map in the start
// message. The fractions used are exact in binary, so they survive encoding unchanged.
const InboundCase kInboundCases[] = {
    {kH5,
     1,
     "nimbra.h5.send.tdx.H5To2dxCountDownShowMessage",
     {{"seconds", 10}, {"title", "go"}, {"show_mask", true}}},
    {kH5,
     2,
     "nimbra.h5.send.tdx.H5To2dxCountDownCloseMessage",
     {{"reason", "done"}, {"finished", true}}},
    {kH5,
     3,
     "nimbra.h5.send.tdx.H5To2dxIpTeacherDisplayMessage",
     {{"visible", true},
      {"teacher_id", "t1"},
      {"position", {{"x", 1.5}, {"y", -2}}},
      {"scale", 0.25}}},
    {kH5, 4, "nimbra.common.NimbraStartPhonemesMessage", kStart},
    {kH5, 5, "nimbra.common.NimbraEndPhonemesMessage", kEnd},
    {kH5,
     6,
     "nimbra.h5.send.tdx.H5To2dxRoleActionMessage",
     {{"role_id", "cat"},
      {"action", 2},
      {"animation", "wave"},
      {"loop", true},
      {"timestamp_ms", 42},
      {"position", {{"x", 3}, {"y", 4}}},
      {"speed", 1.25}}},
    {kH5,
     7,
     "nimbra.h5.send.tdx.H5To2dxThinkResponseMessage",
     {{"request_id", "q1"},
      {"answer", "苹果"},
      {"options", {"a", "b"}},
      {"confidence", 0.75},
      {"extra", {{"k", "v"}}}}},
    {kNative,
     1,
     "nimbra.tdx.receive.native.NativeTo2dxCocos2dxStartMessage",
     {{"lesson_id", "l1"}, {"game_id", "g1"}, {"start_time_ms", 5}, {"options", {{"a", "b"}}}}},
    {kNative,
     2,
     "nimbra.tdx.receive.native.NativeTo2dxForegroundBackgroundSwitchMessage",
     {{"foreground", true}, {"timestamp_ms", 9}}},
    {kNative,
     3,
     "nimbra.tdx.receive.native.NativeTo2dxCurrentTimestampMessage",
     {{"timestamp_ms", 1}, {"server_offset_ms", -5}, {"sequence", 7}}},
    {kNative,
     4,
     "nimbra.tdx.receive.native.NativeTo2dxDebugViewMessage",
     {{"enabled", true}, {"values", {{"fps", "30"}}}, {"frame", 12}}},
    {kNative, 5, "nimbra.common.NimbraStartPhonemesMessage", kStart},
    {kNative, 6, "nimbra.common.NimbraEndPhonemesMessage", kEnd},
    {kNative,
     7,
     "nimbra.common.NimbraAudioBufferingChangeMessage",
     {{"audio_id", "a1"}, {"buffering", true}, {"timestamp_ms", 3}, {"buffered_seconds", 1.5}}},
    {kNative,
     8,
     "nimbra.tdx.receive.native.NativeTo2dxAIAgentConnectionEventMessage",
     {{"state", 2}, {"agent_id", "x"}, {"error_code", -1}, {"error_message", "e"}}},
    {kNative,
     9,
     "nimbra.tdx.receive.native.NativeTo2dxThreePanelLayoutMessage",
     {{"panels",
       {{{"id", "left"},
         {"frame", {{"origin", {{"x", 1}, {"y", 2}}}, {"width", 3}, {"height", 4}}},
         {"visible", true}}}},
      {"divider_ratio", 0.5},
      {"landscape", true}}},
};

TEST_F(ProtoManagerTest, EveryMappedTypeArrivesAsItsEventWithItsLogRecords) {
    start();
    std::set<std::string> names;
    for (const InboundCase& item : kInboundCases) {
        // The start and end phoneme types occur under both sources, so the 16 cases give 14 names.
        // Listening once per name keeps one message at one entry in `received`.
        if (names.insert(item.typeName).second) {
            listen(item.typeName);
        }
    }
    // These types get a short offline debug record without the payload; the others get a remote
    // INFO record that carries the Base64 text. The set has to match the router's own choice of
    // frequent types.
    const std::set<std::string> highFrequency = {
        "nimbra.h5.send.tdx.H5To2dxRoleActionMessage",
        "nimbra.common.NimbraStartPhonemesMessage",
        "nimbra.common.NimbraEndPhonemesMessage",
        "nimbra.common.NimbraAudioBufferingChangeMessage",
        "nimbra.tdx.receive.native.NativeTo2dxCurrentTimestampMessage",
        "nimbra.tdx.receive.native.NativeTo2dxDebugViewMessage",
    };
    for (const InboundCase& item : kInboundCases) {
        const std::string where = std::to_string(item.source) + "/" + std::to_string(item.number);
        host.clear();
        received.clear();
        const std::string payload =
            envelopeText(item.source, item.number, item.typeName, item.inner);
        const std::string text =
            receive({{"type", item.source}, {"payload", payload}, {"messageId", "m1"}});

        ASSERT_EQ(received.size(), 1u) << where;
        EXPECT_EQ(received[0].first, item.typeName) << where;
        EXPECT_EQ(received[0].second, item.inner) << where;

        const std::string handler =
            item.source == kH5 ? "handleMessageFromH5" : "handleMessageFromNative";
        const HostCommand log =
            highFrequency.contains(item.typeName)
                ? HostCommand{"offline_log",
                              record("DEBUG", "ProtoManager:" + handler +
                                                  ": messageId = m1, typeName = " + item.typeName)}
                : HostCommand{"cocos_clog", record("INFO", "ProtoManager:" + handler,
                                                   {{"messageId", "m1"},
                                                    {"typeName", item.typeName},
                                                    {"params", payload}})};
        // Compares the full list, console lines included, so an extra record, a console line or a
        // different order fails. The hook's record comes first, then the handler's.
        EXPECT_EQ(host.commands(), std::vector<HostCommand>({delegateRecord(text), log})) << where;
    }
}

// A message whose fields are all at their defaults travels as an envelope without payload;
// it arrives as an empty message with only the offline records of a frequent type.
TEST_F(ProtoManagerTest, AnAllDefaultMessageArrivesEmptyWithoutARemoteRecord) {
    start();
    const std::string type = "nimbra.common.NimbraEndPhonemesMessage";
    listen(type);
    const std::string payload = base64Encode(bytesOf(envelopeOf(kNative), {{"type", 6}}));
    const std::string text =
        receive({{"type", kNative}, {"payload", payload}, {"messageId", "m2"}});
    EXPECT_THAT(received, ElementsAre(std::pair<std::string, Value>(type, Value::object())));
    EXPECT_EQ(host.commands(),
              std::vector<HostCommand>(
                  {delegateRecord(text),
                   {"offline_log", record("DEBUG",
                                          "ProtoManager:handleMessageFromNative: messageId = m2, "
                                          "typeName = " +
                                              type)}}));
}

TEST_F(ProtoManagerTest, PhonemeMessagesOfBothSourcesReachOneListener) {
    start();
    listen("nimbra.common.NimbraStartPhonemesMessage");
    // The number of this inner type differs by source, 5 from native code and 4 from H5, yet both
    // arrive under the inner type's own name, so a listener need not know the source. The messages
    // carry no messageId and are still delivered.
    receive({{"type", kNative},
             {"payload",
              envelopeText(kNative, 5, "nimbra.common.NimbraStartPhonemesMessage", kStart)}});
    receive(
        {{"type", kH5},
         {"payload", envelopeText(kH5, 4, "nimbra.common.NimbraStartPhonemesMessage", kStart)}});
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].second, kStart);
    EXPECT_EQ(received[1].second, kStart);
}

TEST_F(ProtoManagerTest, UnmappedTypeNumbersAreDroppedWithTheCodecsLine) {
    start();
    // 8 has no entry for H5, though native code uses it: the lookup goes by the mapping of the
    // source. The payload itself is a valid role message, so the drop comes from the number alone.
    const std::string payload =
        envelopeText(kH5, 8, "nimbra.h5.send.tdx.H5To2dxRoleActionMessage", {{"role_id", "x"}});
    const std::string text = receive({{"type", kH5}, {"payload", payload}, {"messageId", "m2"}});
    // One miss leaves several marks: the codec's line on the console and as a remote INFO record,
    // then the router's own WARN.
    host.expectCommands({
        delegateRecord(text),
        {"clog", "ProtoCodec:unpack_by_type:无法根据 type 映射到内层类型名: 8"},
        {"cocos_clog",
         record("INFO", "ProtoCodec:unpack_by_type:无法根据 type 映射到内层类型名: 8")},
        {"cocos_clog", record("WARN", "ProtoManager:handleMessageFromH5:unpack_by_type failed")},
    });
}

TEST_F(ProtoManagerTest, CreatorMessagesAreLoggedBeforeDecodingAndNeverDispatched) {
    start();
    // A message handed on to the plain handler would come out as an event named after its command;
    // listening for this name shows that none does.
    listen("receive_message");
    const std::string payload =
        envelopeText(kCreator, 1, "nimbra.common.NimbraEndPhonemesMessage", kEnd);
    const std::string text = receive({{"type", kCreator}, {"payload", payload}, {"messageId", 7}});
    // The handler's record with the full payload comes before the codec's line, so even a message
    // that cannot be mapped leaves its payload in the log. For H5 an unmapped message leaves no
    // such record.
    EXPECT_THAT(
        sent(),
        ElementsAre(
            delegateRecord(text),
            HostCommand{"cocos_clog", record("INFO", "ProtoManager:handleMessageFromCreator",
                                             {{"messageId", 7}, {"params", payload}})},
            HostCommand{
                "cocos_clog",
                record("INFO", "ProtoCodec:unpack_by_type:无法根据 type 映射到内层类型名: 1")},
            HostCommand{
                "cocos_clog",
                record("WARN", "ProtoManager:handleMessageFromCreator:unpack_by_type failed")}));
    EXPECT_THAT(received, IsEmpty());
}

TEST_F(ProtoManagerTest, ParametersWithoutASupportedSourceAreDropped) {
    start();
    listen("receive_message");
    // The source must be a number that has a handler: 0 and 4 have none, the text "2" is not
    // converted, and 2.5 is refused. Valid JSON without a type entry, such as a list, reads as
    // nil. `false` and `null` parse as JSON but are reported as failed decoding.
    const struct {
        std::string text;
        std::string warning;
    } cases[] = {
        {R"({"type":0,"payload":""})", "ProtoManager:receiveMessageType not support: 0"},
        {R"({"type":4,"payload":""})", "ProtoManager:receiveMessageType not support: 4"},
        {R"({"type":"2","payload":""})", "ProtoManager:receiveMessageType not support: 2"},
        {R"({"type":2.5})", "ProtoManager:receiveMessageType not support: 2.5"},
        {R"({"payload":""})", "ProtoManager:receiveMessageType not support: nil"},
        {R"([2,"x"])", "ProtoManager:receiveMessageType not support: nil"},
        {R"("text")", "ProtoManager:receiveMessageType not support: nil"},
        {"not json", "ProtoManager:json.decode failed: not json"},
        {"", "ProtoManager:json.decode failed: "},
        {"false", "ProtoManager:json.decode failed: false"},
        {"null", "ProtoManager:json.decode failed: null"},
    };
    for (const auto& [text, warning] : cases) {
        host.clear();
        const Value parameter = text;
        handleCommand("receive_message", &parameter);
        host.expectCommands({delegateRecord(text), {"cocos_clog", record("WARN", warning)}});
    }
    host.clear();
    // No parameter is a different case from an empty text: the log shows `nil` here, and nothing
    // after the colon there.
    handleCommand("receive_message");
    host.expectCommands(
        {{"offline_log",
          record("DEBUG", "ProtoManager:delegate: cmd = receive_message, params = nil")},
         {"cocos_clog", record("WARN", "ProtoManager:json.decode failed: nil")}});
    EXPECT_THAT(received, IsEmpty());
}

TEST_F(ProtoManagerTest, UndecodableEnvelopesEndInTheCrashHandlerAndTheNextMessageWorks) {
    start();
    const std::string role = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";
    listen(role);
    // The last two rows break at different depths. `\x12\x09short` announces nine bytes for field
    // 2 and has five, so the envelope fails. In the other the envelope is sound, but its payload
    // `\x0a\x7f` announces 127 bytes with none after it, so the error names the inner type.
    const struct {
        Value message;
        std::string error;
    } cases[] = {
        {{{"type", kH5}}, "data 必须为字符串"},
        {{{"type", kNative}, {"payload", 12}}, "data 必须为字符串"},
        {{{"type", kH5}, {"payload", "%%%"}}, "the data is not Base64 text"},
        {{{"type", kH5}, {"payload", base64Encode("\x12\x09short")}},
         "cannot decode nimbra.h5.send.tdx.NimbraH5To2dxMessage"},
        {{{"type", kH5},
          {"payload",
           base64Encode(bytesOf(envelopeOf(kH5), {{"type", 6}, {"payload", "\x0a\x7f"}}))}},
         "cannot decode nimbra.h5.send.tdx.H5To2dxRoleActionMessage"},
    };
    for (const auto& [message, error] : cases) {
        host.clear();
        receive(message);
        // One failure gives a fixed run: the hook's offline record, two console lines (a marker
        // and the error text), the sensor event and a remote ERROR record. The exception does not
        // leave handleCommand, or the call above would throw.
        EXPECT_THAT(host.commandKeys(),
                    ElementsAre("offline_log", "clog", "clog", "sensor_log", "cocos_clog"));
        const std::vector<std::string> printed = host.printed();
        ASSERT_EQ(printed.size(), 2u);
        EXPECT_EQ(printed[0], "lua_trackback");
        EXPECT_THAT(printed[1], HasSubstr(error));
        const Value event = host.payloadsOf("sensor_log").at(0)["extras"];
        EXPECT_EQ(event["event_name"], "AIvideoPage_CocosTraceback_Message");
        EXPECT_EQ(event["cocos_message"], printed[1]);
        EXPECT_EQ(host.payloadsOf("cocos_clog").at(0)["level"], "ERROR");
    }
    EXPECT_THAT(received, IsEmpty());

    // After five failures in a row the same router delivers this message, so a failure leaves the
    // hook installed and the mapping usable.
    receive({{"type", kH5}, {"payload", envelopeText(kH5, 6, role, {{"role_id", "dog"}})}});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, Value({{"role_id", "dog"}}));
}

TEST_F(ProtoManagerTest, ParameterThatArrivesDecodedIsTakenAsIt) {
    start();
    const std::string role = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";
    listen(role);
    const Value data = {{"type", kH5}, {"payload", envelopeText(kH5, 6, role, {{"loop", true}})}};
    // `data` is nested as an object in the message instead of as JSON text, so the router gets a
    // value that is already decoded and has nothing left to parse.
    NCLMessage(writeJson({{"keyStr", "receive_message"}, {"dataStr", data}}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, Value({{"loop", true}}));
}

TEST_F(ProtoManagerTest, OtherCommandsGoOnToTheReplacedHandler) {
    start();
    listen("rtc_phonemes");
    listen("memory_info_callback");
    const Value phonemes = R"({"v":[1,2]})";
    // This command passes through the router without a log record, while memory_info_callback
    // leaves a remote record and a console line. Both reach their listeners with the parameter
    // still as unparsed text.
    handleCommand("rtc_phonemes", &phonemes);
    EXPECT_THAT(host.calls(), IsEmpty());

    const Value memory = R"({"used":1})";
    handleCommand("memory_info_callback", &memory);
    EXPECT_THAT(
        sent(),
        ElementsAre(HostCommand{
            "cocos_clog",
            record("INFO",
                   "ProtoManager:delegate native -> lua: cmd = memory_info_callback, params = "
                   R"({"used":1})")}));
    EXPECT_THAT(host.printed(),
                ElementsAre(R"(native -> lua command: memory_info_callback, params: {"used":1})"));
    EXPECT_THAT(received,
                ElementsAre(std::pair<std::string, Value>("rtc_phonemes", phonemes),
                            std::pair<std::string, Value>("memory_info_callback", memory)));
}

// A game's handleCommand set after the launch comes after the router's interceptor: typed
// messages still reach their events, other commands reach the game's handler.
TEST_F(ProtoManagerTest, AHandlerSetAfterTheLaunchLeavesTheRouterInFront) {
    start();
    std::vector<std::string> seen;
    // This replaces the handler behind the router's hook, not the hook itself. `receive_message`
    // is consumed in front and does not show up in `seen`; the other command gets there.
    setHandleCommand([&seen](const std::string& key, const Value*) { seen.push_back(key); });
    const std::string type = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";
    listen(type);
    receive({{"type", kH5}, {"payload", envelopeText(kH5, 6, type, {{"role_id", "cat"}})}});
    handleCommand("memory_info_callback");
    EXPECT_EQ(received.size(), 1u);
    EXPECT_THAT(seen, ElementsAre("memory_info_callback"));
}

TEST_F(ProtoManagerTest, InitDataTwiceLoadsOnceAndKeepsTheFirstHandler) {
    auto router = ProtoManager::getInstance();
    router->initData();
    router->initData();
    int loads = 0;
    for (const Value& log : host.payloadsOf("cocos_clog")) {
        loads += log["log.param.message"].get<std::string>().starts_with("ProtoCodec:load_pb ok");
    }
    EXPECT_EQ(loads, 1);

    host.clear();
    listen("k");
    const Value parameter = "p";
    handleCommand("k", &parameter);
    // A hook installed twice would log this command once per layer, so one record means one layer.
    EXPECT_EQ(host.payloadsOf("cocos_clog").size(), 1u);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(ProtoManagerTest, InitDataWithoutTheDescriptorSetInstallsNoHook) {
    // An empty folder replaces the fixture's search path, so the relative name resolves to
    // nothing. A missing set is a warning, not an error, and commands go on without typed
    // messages.
    testsupport::TempDir empty;
    engine::FileUtils::getInstance()->setSearchPaths({empty.folder()});
    ProtoManager::getInstance()->initData();
    host.expectCommands(
        {{"cocos_clog", record("WARN", "ProtoManager:initData:pbPath not exist: proto/all.pb")}});

    // Without the hook the plain handler turns the command into an event of the same name, with
    // the text unparsed.
    listen("receive_message");
    const Value parameter = R"({"type":2})";
    handleCommand("receive_message", &parameter);
    EXPECT_THAT(received, ElementsAre(std::pair<std::string, Value>("receive_message", parameter)));
}

TEST_F(ProtoManagerTest, RejectedDescriptorSetRaisesAndInstallsNoHook) {
    testsupport::TempDir folder;
    // The file is found but is not valid, which raises instead of warning as for a missing file.
    // No hook is in place after the failed load, so the command below still reaches the plain
    // handler as an ordinary event.
    const std::string path = folder.write("proto/all.pb", "garbage");
    engine::FileUtils::getInstance()->setSearchPaths({folder.folder()});
    try {
        ProtoManager::getInstance()->initData();
        ADD_FAILURE() << "initData did not raise";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "MessageRuntime::loadDescriptorSetFile 失败，offset=0, path=" + path);
    }
    listen("receive_message");
    const Value parameter = "{}";
    handleCommand("receive_message", &parameter);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(ProtoManagerTest, ANewLaunchBuildsARouterThatRemembersThePlainHandler) {
    // A weak pointer, because the test asks whether the old router goes away: the pointer from
    // start() ends with this statement, and after the clear and the fresh load nothing may still
    // hold the router.
    const std::weak_ptr<ProtoManager> first = start();
    clearLoadedModules();
    // Loading this module again puts the plain command handler back before the next router hooks
    // in. Hooked on top of the old hook, the command below would be recorded twice.
    requireModule(kNativeInterFaceModule);
    EXPECT_TRUE(first.expired());

    const auto second = start();
    listen("k");
    const Value parameter = "p";
    handleCommand("k", &parameter);
    EXPECT_EQ(host.payloadsOf("cocos_clog").size(), 1u);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(ProtoManagerTest, WithoutACodecMessagesStayPlainCommandsAndOnlyJsonIsSent) {
    // The setups are functions so that they can run inside the loop, after the modules are loaded
    // anew: the flag has to be set on the configuration that the new router will read.
    const std::function<void()> setups[] = {
        [this] { host.setPlatform(TargetPlatform::Desktop); },
        [] { config().BREAKPOINT_DEBUG = true; },
    };
    listen("receive_message");
    for (const auto& setup : setups) {
        clearLoadedModules();
        requireModule(kConfigModule);
        requireModule(kNativeInterFaceModule);
        // Undoes the Desktop choice of the first round, so the second round tests the debug flag
        // alone.
        host.setPlatform(TargetPlatform::Android);
        setup();
        received.clear();
        host.clear();
        auto router = ProtoManager::getInstance();
        EXPECT_FALSE(router->hasCodec());
        router->initData();
        EXPECT_THAT(sent(), ElementsAre(HostCommand{
                                "cocos_clog",
                                record("WARN", "ProtoManager:initData:protoCodec not exist")}));

        const Value parameter = R"({"type":2,"payload":""})";
        handleCommand("receive_message", &parameter);
        EXPECT_THAT(received,
                    ElementsAre(std::pair<std::string, Value>("receive_message", parameter)));

        host.clear();
        // Without a codec the four envelope senders return silently: no log, no send and no
        // argument check, as the text given for a number in the last call shows. The JSON sender
        // needs no codec and still works.
        router->sendMessageToH5("Nimbra2dxToH5GameReadyMessage", Value::object(), 1);
        router->sendMessageToNative("Nimbra2dxToNativeGameStateMessage", Value::object(), 1);
        router->sendMessageToCreator("Nimbra2dxToCreatorCommandMessage", Value::object(), 1);
        router->sendMessageToServer("Nimbra2dxUpwardEventMessage", Value::object(), "not checked");
        EXPECT_THAT(host.calls(), IsEmpty());
        router->sendJsonMessageToServer({{"a", 1}}, 7);
        EXPECT_EQ(host.payloadsOf("send_message"),
                  std::vector<Value>(
                      {{{"type", 4}, {"widgetId", 1}, {"subType", 7}, {"payload", R"({"a":1})"}}}));
    }
}

TEST_F(ProtoManagerTest, TheCodecDecisionIsFinalForTheRoutersLife) {
    auto router = start();
    // Either of these settings would deny a codec to a router created now. The existing router
    // keeps the one it has and still sends.
    host.setPlatform(TargetPlatform::Desktop);
    config().BREAKPOINT_DEBUG = true;
    EXPECT_TRUE(ProtoManager::getInstance()->hasCodec());
    router->sendMessageToH5("Nimbra2dxToH5GameReadyMessage", {{"game_id", "g"}}, 1);
    EXPECT_EQ(host.payloadsOf("send_message").size(), 1u);
}

// One envelope sender and the target it must reach.
struct SenderCase {
    // The envelope senders share one signature, so a pointer to member lets a single loop drive
    // them; the call goes through `.*` on the router.
    void (ProtoManager::*send)(const std::string&, const Value&, const Value&);
    std::string logMessage;
    // The number of the target in the outer command: 1 native, 2 H5, 3 creator, 4 server.
    int type;
    std::string envelopeType;
    // The sender puts this and a dot before msgType to get the full inner type name; callers pass
    // the short name.
    std::string package;
    std::string msgType;
    Value value;
    int number;
};

TEST_F(ProtoManagerTest, SendersDeliverEnvelopesThatDecodeToWhatWasSent) {
    const SenderCase cases[] = {
        {&ProtoManager::sendMessageToH5,
         "ProtoManager:sendMessageToH5",
         2,
         "nimbra.h5.receive.tdx.Nimbra2dxToH5Message",
         "nimbra.h5.receive.tdx",
         "Nimbra2dxToH5ThinkRequestMessage",
         {{"request_id", "q"}, {"question", "几?"}, {"choices", {"a", "b"}}, {"timeout_ms", 500}},
         3},
        {&ProtoManager::sendMessageToNative,
         "ProtoManager:sendMessageToNative",
         1,
         "nimbra.tdx.send.native.Nimbra2dxToNativeMessage",
         "nimbra.tdx.send.native",
         "Nimbra2dxToNativeGameStateMessage",
         {{"game_id", "g"}, {"state", 2}, {"timestamp_ms", 9}},
         1},
        {&ProtoManager::sendMessageToCreator,
         "ProtoManager:sendMessageToCreator",
         3,
         "nimbra.creator.receive.tdx.Nimbra2dxToCreatorMessage",
         "nimbra.creator.receive.tdx",
         "Nimbra2dxToCreatorCommandMessage",
         {{"command", "go"}, {"arguments_json", "{}"}},
         1},
        {&ProtoManager::sendMessageToServer,
         "ProtoManager:sendMessageToServer",
         4,
         "nimbra.upward.cocos2dx.Nimbra2dxUpwardMessage",
         "nimbra.upward.cocos2dx",
         "Nimbra2dxUpwardAnswerMessage",
         {{"question_id", "q"}, {"answers", {"a"}}, {"correct", true}, {"attempts", 2}},
         1},
    };
    auto router = start();
    for (const SenderCase& item : cases) {
        host.clear();
        ((*router).*item.send)(item.msgType, item.value, item.number);
        const std::vector<HostCommand> commands = sent();
        ASSERT_EQ(commands.size(), 2u) << item.logMessage;
        // Taken from the command sent and then expected in the record too, so the log must carry
        // the same Base64 text as the host gets.
        const std::string payload = commands[1].payload["payload"].get<std::string>();
        EXPECT_EQ(commands[0], (HostCommand{"cocos_clog", record("INFO", item.logMessage,
                                                                 {{"msgType", item.msgType},
                                                                  {"payloadType", item.number},
                                                                  {"payload", payload}})}));
        EXPECT_EQ(
            commands[1],
            (HostCommand{"send_message",
                         {{"type", item.type}, {"subType", item.number}, {"payload", payload}}}));
        // Opens the text with Base64 and the runtime directly instead of the codec's unpack, so a
        // mistake made the same way in packing and unpacking cannot cancel itself out.
        const auto [inner, number] =
            openEnvelope(item.envelopeType, item.package + "." + item.msgType, payload);
        EXPECT_EQ(inner, item.value) << item.logMessage;
        EXPECT_EQ(number, item.number) << item.logMessage;
    }
}

TEST_F(ProtoManagerTest, SendersRaiseBeforeSendingWhatCannotBeEncoded) {
    auto router = start();
    // The rows cover a number of the wrong kind, an absent one, an unknown inner type, a field of
    // the wrong kind and a message that is no table. The unknown type is reported with its
    // package, the full name the sender built.
    const struct {
        std::function<void()> send;
        std::string error;
    } cases[] = {
        {[&] { router->sendMessageToH5("Nimbra2dxToH5GameReadyMessage", Value::object(), "1"); },
         "outer_type_number 必须为 number"},
        {[&] {
             router->sendMessageToServer("Nimbra2dxUpwardEventMessage", Value::object(), Value());
         },
         "outer_type_number 必须为 number"},
        {[&] { router->sendMessageToNative("Nope", Value::object(), 1); },
         "nimbra.tdx.send.native.Nope"},
        {[&] {
             router->sendMessageToCreator("Nimbra2dxToCreatorCommandMessage", {{"command", 1}}, 1);
         },
         "command"},
        {[&] { router->sendMessageToH5("Nimbra2dxToH5GameReadyMessage", "text", 1); },
         "lua_table 必须为 table"},
    };
    for (const auto& [send, error] : cases) {
        try {
            send();
            ADD_FAILURE() << "nothing raised for " << error;
        } catch (const Error& raised) {
            EXPECT_THAT(raised.what(), HasSubstr(error));
        }
    }
    // The senders encode before they log or send, so a refused message leaves neither a record nor
    // a command.
    EXPECT_THAT(host.calls(), IsEmpty());
}

TEST_F(ProtoManagerTest, JsonMessagesToTheServerCarryTheirPayloadAsText) {
    auto router = start();
    router->sendJsonMessageToServer(Value::object(), 7);
    // With the second argument left out, the record has no `payloadType` and the command no
    // `subType`, rather than a null. The empty list is written as `{}`, the same text as an empty
    // object, so the receiver cannot tell the two apart.
    router->sendJsonMessageToServer({{"list", Value::array()}, {"n", 1.5}});
    host.expectCommands({
        {"cocos_clog", record("INFO", "ProtoManager:sendJsonMessageToServer",
                              {{"payloadType", 7}, {"payload", "{}"}})},
        {"send_message", {{"type", 4}, {"widgetId", 1}, {"subType", 7}, {"payload", "{}"}}},
        {"cocos_clog", record("INFO", "ProtoManager:sendJsonMessageToServer",
                              {{"payload", R"({"list":{},"n":1.5})"}})},
        {"send_message", {{"type", 4}, {"widgetId", 1}, {"payload", R"({"list":{},"n":1.5})"}}},
    });
}

}  // namespace
}  // namespace playdock
