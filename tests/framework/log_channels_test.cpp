// The remote log, the offline log and telemetry, as the host receives them.
#include <gmock/gmock.h>

#include "CoreFixture.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/LogChannels.h"
#include "bridge/internal/LogRecord.h"
#include "core/GlobalConfig.h"
#include "core/config.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::ElementsAre;
using testsupport::HostCommand;

// Runs the log and telemetry functions and checks what the recording host of CoreFixture received.
// A test sets up the state that shapes a record (launch configuration, global flags, platform),
// calls the functions, then compares commands, payloads or raw call texts. A telemetry call leaves
// two traces, the sensor_log event and a cocos_clog mirror of it, so many tests look at both. The
// host keeps everything it has received until it is cleared, which is why tests that index a
// payload with at(0) after a second call clear it first.
class LogChannelsTest : public CoreFixture {
protected:
    // The commands the host received, console lines left out.
    std::vector<HostCommand> sent() const { return host.commandsExcept({"clog"}); }

    // Makes a launch configuration current.
    static void launchWith(const Value& record) {
        // The record is copied into a new shared Value, so changing the test's own record later
        // does not alter the current configuration.
        config().CC_CONFIG_JSON = std::make_shared<Value>(record);
    }
};

TEST_F(LogChannelsTest, LevelFunctionsSendTheirLevelAndCommand) {
    // Without arguments the two base functions show their defaults: level INFO on cocos_clog and
    // level DEBUG on offline_log, each with an empty message.
    cclogWithLevel();
    ccLocalLog();
    cclogFatal("m");
    cclogError("m");
    cclogWarn("m");
    cclogInfo("m");
    cclogDebug("m");
    cclogTrace("m");
    ccLocalLogFatal("m");
    ccLocalLogError("m");
    ccLocalLogWarn("m");
    ccLocalLogInfo("m");
    ccLocalLogDebug("m");
    ccLocalLogTrace("m");
    // The level is free text and arrives unchanged. The nullptr request data adds no member, so
    // the record holds just level and message.
    cclogWithLevel("m", nullptr, "CUSTOM");
    const auto record = [](const char* level, const char* message) {
        return Value({{"level", level}, {"log.param.message", message}});
    };
    const std::vector<HostCommand> expected = {
        {"cocos_clog", record("INFO", "")},    {"offline_log", record("DEBUG", "")},
        {"cocos_clog", record("FATAL", "m")},  {"cocos_clog", record("ERROR", "m")},
        {"cocos_clog", record("WARN", "m")},   {"cocos_clog", record("INFO", "m")},
        {"cocos_clog", record("DEBUG", "m")},  {"cocos_clog", record("TRACE", "m")},
        {"offline_log", record("FATAL", "m")}, {"offline_log", record("ERROR", "m")},
        {"offline_log", record("WARN", "m")},  {"offline_log", record("INFO", "m")},
        {"offline_log", record("DEBUG", "m")}, {"offline_log", record("TRACE", "m")},
        {"cocos_clog", record("CUSTOM", "m")},
    };
    host.expectCommands(expected);
}

TEST_F(LogChannelsTest, RequestDataBecomesLogParamMembers) {
    // The "message" member of the data lands on the same name as the message argument and wins, so
    // "x" arrives and not "lost". The byte fe is not valid UTF-8 and is replaced by U+FFFD, the
    // three bytes ef bf bd.
    cclogInfo("lost", {{"message", "x"}, {"n", 3}, {"bad", "\xfe"}});
    // Array elements are numbered from 1, giving log.param.1 and log.param.2. The command name
    // becomes the message, and the level is ERROR.
    cclogCmd("AIvideoPage_CocosTraceback_Message", Value::array({"a", "b"}));
    // Data that is plain text has no member names to add, so only level and message are sent.
    ccLocalLogWarn("m", "a text");
    host.expectCommands({{"cocos_clog",
                          {{"level", "INFO"},
                           {"log.param.message", "x"},
                           {"log.param.n", 3},
                           {"log.param.bad", "\xef\xbf\xbd"}}},
                         {"cocos_clog",
                          {{"level", "ERROR"},
                           {"log.param.message", "AIvideoPage_CocosTraceback_Message"},
                           {"log.param.1", "a"},
                           {"log.param.2", "b"}}},
                         {"offline_log", {{"level", "WARN"}, {"log.param.message", "m"}}}});
}

TEST_F(LogChannelsTest, CclogPrintsThenSendsAndDisableLogSilencesOnlyThePrint) {
    // A lone percent sign with no arguments must come through untouched in both the console line
    // and the record.
    cclog("50%");
    cclog("The window size = (%f,%f), scale = %f", 750.0f, 1334.0f, 1.0f);
    // The flag stops the "clog" line only. The text is still formatted, so the remote record reads
    // "quiet 1".
    globalConfig().DISABLE_LOG = true;
    cclog("quiet %d", 1);
    const auto record = [](const char* message) {
        return Value({{"level", "INFO"}, {"log.param.message", message}});
    };
    host.expectCommands(
        {{"clog", "50%"},
         {"cocos_clog", record("50%")},
         {"clog", "The window size = (750.000000,1334.000000), scale = 1.000000"},
         {"cocos_clog", record("The window size = (750.000000,1334.000000), scale = 1.000000")},
         {"cocos_clog", record("quiet 1")}});
}

TEST_F(LogChannelsTest, NewSensorLogSendsTheEventThenItsMirror) {
    // A number or a null as the event name sends neither the event nor its mirror.
    newSensorLog(5);
    newSensorLog(Value());
    EXPECT_TRUE(host.commands().empty());

    newSensorLog("x");
    // With no configuration and no body, the extras are the name plus three defaults, each written
    // as text: "0", "1" and "true", not a number or a boolean.
    const Value extras = {{"event_name", "x"},
                          {"cocos_start_time", "0"},
                          {"cocos_scheme_version", "1"},
                          {"cocos_use_native_play_audio", "true"}};
    // The mirror repeats each extras member under the log.param. prefix, takes its message from
    // event_name, and adds log.param.event with the url of the event.
    host.expectCommands({{"sensor_log", {{"url", "d_monitor"}, {"extras", extras}}},
                         {"cocos_clog",
                          {{"level", "INFO"},
                           {"log.param.message", "x"},
                           {"log.param.event_name", "x"},
                           {"log.param.cocos_start_time", "0"},
                           {"log.param.cocos_scheme_version", "1"},
                           {"log.param.cocos_use_native_play_audio", "true"},
                           {"log.param.event", "d_monitor"}}}});

    // Clearing makes at(0) below the event of the second call. The flag changes the url from
    // d_monitor to p_monitor.
    host.clear();
    globalConfig().ABROAD_VERSION = true;
    newSensorLog("x");
    EXPECT_EQ(host.payloadsOf("sensor_log").at(0)["url"], "p_monitor");
}

TEST_F(LogChannelsTest, AndroidSendsTelemetryThroughItsOwnMethod) {
    host.setPlatform(TargetPlatform::Android);
    newSensorLog("x");
    const auto javaCalls = host.calls(testsupport::HostRoute::Java);
    // Telemetry has a Java method of its own, while the mirror goes through receiveLuaMessage with
    // the command name as its first argument.
    ASSERT_EQ(javaCalls.size(), 2u);
    EXPECT_EQ(javaCalls[0].method, "sensor_log");
    EXPECT_EQ(javaCalls[1].method, "receiveLuaMessage");
    EXPECT_EQ(javaCalls[1].args.at(0), "cocos_clog");
}

// On Android a record is written straight into the text of the Java call: each call carries
// exactly the record's text, a short record after a long one included.
TEST_F(LogChannelsTest, AndroidCarriesEachRecordTextAsTheRecordIsWritten) {
    host.setPlatform(TargetPlatform::Android);
    // A record this long followed by a short one shows up any text left over in a reused buffer:
    // the third call would then differ from the expected warning.
    const std::string longMessage(5000, 'm');
    const Value data = {{"k", 1}, {"quoted", "\"q\""}};
    cclogInfo(longMessage, data);
    // The parts are joined without separators into one message, sent at level DEBUG.
    ccLocalLogJoined({"delegate: ", "params = ", "{\"a\":1}"});
    cclogWarn("short");
    std::string remote;
    // The expected texts are built by appendLogRecord on empty strings and compared as text, so
    // member order and the escaping of "quoted" count too.
    appendLogRecord(remote, "INFO", longMessage, data);
    std::string offline;
    appendLogRecord(offline, "DEBUG", "delegate: params = {\"a\":1}", Value());
    std::string warning;
    appendLogRecord(warning, "WARN", "short", Value());
    const auto javaCalls = host.calls(testsupport::HostRoute::Java);
    ASSERT_EQ(javaCalls.size(), 3u);
    EXPECT_EQ(javaCalls[0].args, (std::vector<std::string>{"cocos_clog", remote}));
    EXPECT_EQ(javaCalls[1].args, (std::vector<std::string>{"offline_log", offline}));
    EXPECT_EQ(javaCalls[2].args, (std::vector<std::string>{"cocos_clog", warning}));
}

TEST_F(LogChannelsTest, DefaultParametersFollowTheLaunchState) {
    config().CC_START_TIME = 1700000000;
    config().CC_SCHEME_VERSION = 2;
    config().CC_USE_NATIVE_PLAY_AUDIO = false;
    launchWith(
        {{"mainScript", "Main"}, {"log_params", {{"a", 1}, {"b", false}, {"event_name", "z"}}}});
    // Both the body and the configuration have a mainScript, and the configuration's "Main"
    // replaces the body's value.
    Value body = {{"mine", true}, {"mainScript", "mine"}};
    newSensorLog("x", &body);

    // Merged settings become text, so a is "1", while the caller's own member stays the boolean
    // true. The false b is left out, and event_name "z" from log_params replaces the argument "x".
    const Value expected = {{"mine", true},
                            {"event_name", "z"},
                            {"cocos_start_time", "1700000000"},
                            {"cocos_scheme_version", "2"},
                            {"cocos_use_native_play_audio", "false"},
                            {"mainScript", "Main"},
                            {"a", "1"}};
    EXPECT_EQ(host.payloadsOf("sensor_log").at(0)["extras"], expected);
    // The caller's body is filled in place. It also gains an "event" member that the extras sent
    // to the host do not have.
    Value kept = expected;
    kept["event"] = "d_monitor";
    EXPECT_EQ(body, kept);
    // The mirror takes its message from the final event_name, so it is "z" and not the argument
    // "x".
    EXPECT_EQ(host.payloadsOf("cocos_clog").at(0)["log.param.message"], "z");

    host.clear();
    // A log_params of another kind is ignored and the event is still sent. As this configuration
    // has no mainScript, the one in the body is removed.
    launchWith({{"log_params", "not an object"}});
    Value withMainScript = {{"mainScript", "mine"}};
    ccSensorLog("hello", &withMainScript);
    const Value extras = host.payloadsOf("sensor_log").at(0)["extras"];
    EXPECT_FALSE(extras.contains("mainScript"));
    EXPECT_EQ(extras["event_name"], "AIvideoPage_CocosLog_Message");
    EXPECT_EQ(extras["cocos_message"], "hello");
    EXPECT_EQ(host.payloadsOf("sensor_log").at(0)["url"], "d_trigger");
}

TEST_F(LogChannelsTest, SensorCmdNeedsAKindAndAnObjectBody) {
    Value body = Value::object();
    Value text = "not a map";
    // Each call lacks one requirement: the kind, the body, or a body that is an object. Nothing is
    // sent, and the text passed as a body keeps its value.
    ccSensorCmd(std::nullopt, &body, true);
    ccSensorCmd("click", nullptr, true);
    ccSensorCmd("click", &text, true);
    EXPECT_TRUE(host.commands().empty());
    EXPECT_EQ(text, "not a map");

    launchWith({{"mainScript", "Main"}});
    Value click = {{"entrance", "2"}, {"event_name", "AIvideoPage_permanententrance_click"}};
    // With false as the last argument, the configuration's mainScript does not reach the extras.
    // The kind "click" gives the url d_click.
    ccSensorCmd("click", &click, false);
    const Value extras = host.payloadsOf("sensor_log").at(0)["extras"];
    EXPECT_EQ(host.payloadsOf("sensor_log").at(0)["url"], "d_click");
    EXPECT_FALSE(extras.contains("mainScript"));
    EXPECT_EQ(extras["entrance"], "2");

    host.clear();
    // A body without event_name leaves the mirror no name to use, so its message falls back to
    // "sensorMessage".
    Value unnamed = Value::object();
    ccSensorCmd("monitor", &unnamed, true);
    EXPECT_EQ(host.payloadsOf("cocos_clog").at(0)["log.param.message"], "sensorMessage");
}

TEST_F(LogChannelsTest, BodyThatIsNoObjectIsReplacedForSensorLogAndNewSensorLog) {
    // Unlike ccSensorCmd, these two still send their event when the body is no object: they work
    // on a fresh one and leave the caller's array as it was.
    Value notAMap = Value::array({1});
    ccSensorLog(7, &notAMap);
    newSensorLog("y", &notAMap);
    EXPECT_EQ(notAMap, Value::array({1}));
    const auto events = host.payloadsOf("sensor_log");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["extras"]["cocos_message"], "7");
    EXPECT_EQ(events[1]["extras"]["event_name"], "y");
}

// Every text a host call carried (method, Java arguments, console line), in order.
std::vector<std::string> callTexts(const std::vector<testsupport::HostCall>& calls) {
    std::vector<std::string> texts;
    for (const testsupport::HostCall& call : calls) {
        // Method and line are added even when empty, so a call yields its argument count plus two
        // entries.
        texts.push_back(call.method);
        texts.insert(texts.end(), call.args.begin(), call.args.end());
        texts.push_back(call.line);
    }
    return texts;
}

// An event whose body the caller does not pass is written, record and mirror, with the bytes
// of the same event with an empty body of the caller's that the game then sees filled: the
// members merge by name, later settings win and a missing mainScript removes the old one.
TEST_F(LogChannelsTest, EventWithoutCallersBodySendsTheBytesOfAFilledBody) {
    // The first three offer nothing to merge. The fourth mixes value kinds, an upper-case name, a
    // bad byte and characters to escape. The fifth collides with the default names and with
    // neighbours of "message" in sort order, and the last has a mainScript that is no text and an
    // early "event".
    const Value configurations[] = {
        Value(),
        Value("not an object"),
        Value{{"log_params", "not an object"}},
        Value{{"mainScript", "Main"},
              {"log_params",
               {{"a", true},
                {"b", false},
                {"c", nullptr},
                {"d", 1.5},
                {"e", {{"k", Value::array({1, "t"})}}},
                {"f", Value::array()},
                {"Z", "upper"},
                {"zz", "bad \xff text"},
                {"quote", "\"q\"\n"}}}},
        Value{{"log_params",
               {{"event_name", 5},
                {"cocos_start_time", "mine"},
                {"cocos_use_native_play_audio", false},
                {"mainScript", "fromParams"},
                {"messag", 1},
                {"message", "wins"},
                {"message0", 2}}}},
        Value{{"mainScript", Value::array({1})}, {"log_params", {{"event", "early"}}}},
    };
    config().CC_START_TIME = -5;
    for (const TargetPlatform platform : {TargetPlatform::Desktop, TargetPlatform::Android}) {
        host.setPlatform(platform);
        for (const Value& configuration : configurations) {
            SCOPED_TRACE(writeJson(configuration));
            launchWith(configuration);
            // The host is cleared before each send and the texts are returned by value, so the two
            // sides of a comparison do not mix, whichever is evaluated first.
            const auto sentBy = [this](const auto& send) {
                host.clear();
                send();
                return callTexts(host.calls());
            };
            Value empty = Value::object();
            // The call fills the caller's body, so it is reset to an empty object each time.
            // Otherwise members of one event would be carried into the next.
            EXPECT_EQ(sentBy([] { newSensorLog("x"); }),
                      sentBy([&] { newSensorLog("x", &(empty = Value::object())); }));
            EXPECT_EQ(sentBy([] { ccSensorLog("\xfe\"hi\""); }),
                      sentBy([&] { ccSensorLog("\xfe\"hi\"", &(empty = Value::object())); }));
            // ccTraceback takes no body, so its counterpart is a "trigger" event with the same
            // three members spelled out. The message 12 has to be the text "12" here.
            Value traceback = {{"event_name", "AIvideoPage_CocosTraceback_Message"},
                               {"cocos_stack", "at \"f\"\n"},
                               {"cocos_message", "12"}};
            EXPECT_EQ(sentBy([] { ccTraceback("at \"f\"\n", 12); }),
                      sentBy([&] { ccSensorCmd("trigger", &traceback, true); }));
        }
    }
}

TEST_F(LogChannelsTest, TracebackIsAnErrorLevelTriggerEvent) {
    ccTraceback("stack text", "boom");
    const auto events = host.payloadsOf("sensor_log");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["url"], "d_trigger");
    EXPECT_EQ(events[0]["extras"]["event_name"], "AIvideoPage_CocosTraceback_Message");
    EXPECT_EQ(events[0]["extras"]["cocos_stack"], "stack text");
    EXPECT_EQ(events[0]["extras"]["cocos_message"], "boom");
    // The mirror of a traceback is raised to ERROR, whereas the mirror of newSensorLog is at INFO.
    EXPECT_EQ(host.payloadsOf("cocos_clog").at(0)["level"], "ERROR");
}

}  // namespace
}  // namespace playdock
