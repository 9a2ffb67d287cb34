// The log record and the "sensor_log" record as written into a buffer, the event URL and
// the telemetry body.
#include "bridge/internal/LogRecord.h"

#include <gtest/gtest.h>

namespace playdock {
namespace {

// The log record's text, written into a fresh buffer.
std::string logRecordText(std::string_view level, const Value& message, const Value& requestData) {
    // The writer appends to whatever the buffer holds, so a fresh string gives the record alone.
    std::string out;
    appendLogRecord(out, level, message, requestData);
    return out;
}

// The log record built member by member as a value: the model the writer must match byte
// for byte once written.
Value modelLogRecord(std::string_view level, const Value& message, const Value& requestData) {
    Value record = Value::object();
    record["level"] = level;
    // A null message is written as empty text, so the message parameter is present in every
    // record.
    record["log.param.message"] = message.is_null() ? Value("") : message;
    if (requestData.is_object()) {
        for (const auto& [key, item] : requestData.items()) {
            // This runs after the message was set, so a request data member called "message"
            // replaces the message argument.
            record["log.param." + key] = item;
        }
    } else if (requestData.is_array()) {
        for (std::size_t index = 0; index < requestData.size(); ++index) {
            // Array items are numbered from 1: the item at index 0 becomes "log.param.1". Request
            // data that is neither an object nor an array adds nothing.
            record["log.param." + std::to_string(index + 1)] = requestData[index];
        }
    }
    return record;
}

// The texts are parsed before they are compared, so this test fixes the members and their values
// but not their order. In the fourth case "lost" gives way to the "message" member of the request
// data.
TEST(LogRecord, MessageAndRequestData) {
    struct Case {
        Value message;
        Value requestData;
        Value expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, {{"level", "INFO"}, {"log.param.message", ""}}},
        {"m", "a text", {{"level", "INFO"}, {"log.param.message", "m"}}},
        {"m", 5, {{"level", "INFO"}, {"log.param.message", "m"}}},
        {"lost",
         {{"message", "x"}, {"n", 3}, {"nested", {{"k", {1, 2}}}}},
         {{"level", "INFO"},
          {"log.param.message", "x"},
          {"log.param.n", 3},
          {"log.param.nested", {{"k", {1, 2}}}}}},
        {7,
         {"a", true},
         {{"level", "INFO"},
          {"log.param.message", 7},
          {"log.param.1", "a"},
          {"log.param.2", true}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value::parse(logRecordText("INFO", c.message, c.requestData)), c.expected)
            << c.requestData.dump();
    }
    EXPECT_EQ(Value::parse(logRecordText("custom", "m", nullptr))["level"], "custom");
}

TEST(LogRecord, TextIsTheModelRecordWrittenByteForByte) {
    // The model keeps its members sorted by key, and the numbers in the keys sort as text:
    // "log.param.10" comes before "log.param.2". Twelve items bring in two-digit numbers and 110
    // items three-digit ones, so a writer that simply counted upwards would produce different
    // bytes.
    Value twelve = Value::array();
    for (int index = 0; index < 12; ++index) {
        twelve.push_back(index);
    }
    Value hundredAndTen = Value::array();
    for (int index = 0; index < 110; ++index) {
        hundredAndTen.push_back(std::to_string(index));
    }
    // Several keys are chosen for their place around "message" in sorted order: "mess" sorts just
    // before it, "messagez" just after it, "A" and "zz" far to either side. Other cases hold
    // invalid UTF-8, quotes and control characters, in keys as well as in values.
    const std::pair<Value, Value> cases[] = {
        {nullptr, nullptr},
        {"m", Value::object()},
        {"m", Value::array()},
        {"m", twelve},
        {"m", hundredAndTen},
        {"m", {"only"}},
        {"m", {{"a", 1}, {"mess", 2}, {"messagez", 3}, {"z", {{"k", Value::array()}}}}},
        {"m", {{"message", "wins"}, {"n", 1}}},
        {"m", {{"A", 1}, {"zz", 2}}},
        {{{"nested", "message"}}, {{"\xff", "bad key"}, {"t\"q", "\n\t\xe4\xb8\xad"}}},
        {"\xc3", {{"event", "d_monitor"}, {"stack", "a\n\tb at /x.so"}}},
        {2.5, true},
    };
    for (const auto& [message, requestData] : cases) {
        EXPECT_EQ(logRecordText("WARN", message, requestData),
                  writeJson(modelLogRecord("WARN", message, requestData)))
            << requestData.dump();
    }
    // Text already in the buffer must survive, as callers may build a longer text around the
    // record.
    std::string reused = "earlier";
    appendLogRecord(reused, "INFO", "m", nullptr);
    EXPECT_EQ(reused, "earlier" + logRecordText("INFO", "m", nullptr));
}

// Only the traceback message name gives ERROR here. Null and a number are accepted as well and
// fall back to INFO.
TEST(LogRecord, LevelOfAMessage) {
    EXPECT_EQ(levelForMessage("AIvideoPage_CocosTraceback_Message"), "ERROR");
    EXPECT_EQ(levelForMessage("AIvideoPage_CocosLog_Message"), "INFO");
    EXPECT_EQ(levelForMessage(nullptr), "INFO");
    EXPECT_EQ(levelForMessage(5), "INFO");
}

TEST(LogRecord, UrlHasTheEditionPrefix) {
    EXPECT_EQ(telemetryUrl("monitor", false), "d_monitor");
    EXPECT_EQ(telemetryUrl("trigger", true), "p_trigger");
}

// The three launch members are written as text and replace what the caller put there, so "old"
// becomes "1700000000". With a null configuration there is nothing to take mainScript from, and
// the caller's value stays.
TEST(TelemetryBody, LaunchMembersReplaceTheCallersAndNeedNoConfiguration) {
    Value body = {{"cocos_start_time", "old"}, {"x", 1}, {"mainScript", "mine"}};
    fillTelemetryBody(body, {1700000000, 2, false, nullptr}, true);
    EXPECT_EQ(body, Value({{"cocos_start_time", "1700000000"},
                           {"cocos_scheme_version", "2"},
                           {"cocos_use_native_play_audio", "false"},
                           {"x", 1},
                           {"mainScript", "mine"}}));
}

// The members of log_params are applied after the launch members and can replace them: the scheme
// version 1 ends up as "9" and the event name "x" as "z". Numbers and objects are turned into
// text, while false and null members are left out altogether.
TEST(TelemetryBody, DefaultParametersComeLastAsText) {
    const Value configJson = {{"mainScript", "Main"},
                              {"log_params",
                               {{"a", 1},
                                {"f", 1.5},
                                {"b", false},
                                {"z", nullptr},
                                {"event_name", "z"},
                                {"cocos_scheme_version", "9"},
                                {"o", {{"k", 1}}}}}};
    Value body = {{"event_name", "x"}};
    fillTelemetryBody(body, {0, 1, true, &configJson}, true);
    EXPECT_EQ(body, Value({{"event_name", "z"},
                           {"cocos_start_time", "0"},
                           {"cocos_scheme_version", "9"},
                           {"cocos_use_native_play_audio", "true"},
                           {"mainScript", "Main"},
                           {"a", "1"},
                           {"f", "1.5"},
                           {"o", R"({"k":1})"}}));

    // With the last argument false neither mainScript nor log_params is taken from the
    // configuration, so the event name stays "x".
    Value withoutDefaults = {{"event_name", "x"}};
    fillTelemetryBody(withoutDefaults, {0, 1, true, &configJson}, false);
    EXPECT_FALSE(withoutDefaults.contains("mainScript"));
    EXPECT_EQ(withoutDefaults["event_name"], "x");
}

// An object as configuration decides about mainScript even when it has none: the caller's is
// removed, and a log_params that is no object is ignored. That leaves just the three launch
// members. A configuration that is no object leaves the caller's mainScript alone.
TEST(TelemetryBody, ConfigurationWithoutMainScriptRemovesTheCallersOne) {
    const Value noMainScript = {{"log_params", "not an object"}};
    Value body = {{"mainScript", "mine"}};
    fillTelemetryBody(body, {0, 1, true, &noMainScript}, true);
    EXPECT_FALSE(body.contains("mainScript"));
    EXPECT_EQ(body.size(), 3u);

    const Value notAnObject = "text";
    Value kept = {{"mainScript", "mine"}};
    fillTelemetryBody(kept, {0, 1, true, &notAnObject}, true);
    EXPECT_EQ(kept["mainScript"], "mine");
}

// An empty list is written as {}, and the invalid byte 0xff becomes U+FFFD, the three bytes EF BF
// BD. Both changes happen only in the written text, which is why the body is compared with a copy
// taken beforehand.
TEST(TelemetryRecord, TextHoldsUrlAndBodyAndLeavesTheBody) {
    Value body = {{"event_name", "x"}, {"list", Value::array()}, {"bad", "\xff"}};
    const Value before = body;
    std::string text;
    appendTelemetryRecord(text, "d_monitor", body);
    EXPECT_EQ(text, writeJson({{"url", "d_monitor"}, {"extras", body}}));
    const Value record = Value::parse(text);
    EXPECT_EQ(body, before);
    EXPECT_EQ(record["url"], "d_monitor");
    EXPECT_EQ(record["extras"]["event_name"], "x");
    EXPECT_EQ(record["extras"]["list"], Value::object());
    EXPECT_EQ(record["extras"]["bad"], "\xef\xbf\xbd");
}

}  // namespace
}  // namespace playdock
