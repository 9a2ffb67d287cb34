// The message center: inbound handlers and the custom event after every message, the
// "load" mapping and its launch, the unescaping, the JSON flavours, and every wrapper's
// command on the three platform routes.
#include "bridge/MessageCenter.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "CoreFixture.h"
#include "base/Error.h"
#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "proto/ProtoManager.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using testsupport::HostCommand;

// Drives the message center in both directions against a recording host. Inbound texts enter
// through sendMessage, handleCommand or NCLMessage; a handler runs first, then custom events reach
// listeners, which note what they got and in which order. A "load" message only queues its launch,
// so those tests step the director by a frame before looking at the launch entry. Outbound
// wrappers are run from one table on three platforms and compared with the command the host
// recorded. Refused input shows up as remote log records of level WARN.
class MessageCenterTest : public CoreFixture {
protected:
    // The launch entry is kept by MessageCenter and not by the fixture, and tests set lambdas that
    // refer to their local variables. Clearing it here keeps a later launch from calling into a
    // test that has ended.
    ~MessageCenterTest() override { MessageCenter::setLaunchEntry({}); }

    // Records every delivery of the named custom events as "name: user data".
    void listen(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            events->registerEvent(name, [this, name](const Value* data) {
                // A missing parameter arrives as a null pointer and is noted as a bare absent.
                // Text is dumped with its JSON quotes, so the two cannot be confused.
                deliveries.push_back(std::string(name) + ": " + (data ? data->dump() : "absent"));
            });
        }
    }

    // The remote log records of one level.
    std::vector<Value> logRecords(const char* level) const {
        std::vector<Value> found;
        for (const Value& record : host.payloadsOf("cocos_clog")) {
            // A record without a level reads as "" here and is passed over.
            if (record.value("level", "") == level) {
                found.push_back(record);
            }
        }
        return found;
    }

    std::shared_ptr<EventManager> events = CocosManager::getInstance()->getEventManager();
    std::vector<std::string> deliveries;
};

TEST_F(MessageCenterTest, TheBridgeModuleLoadsTheMessageCenter) {
    // The test loads nothing itself, so the module has to be loaded by the time the fixture is up.
    EXPECT_TRUE(engine::ModuleRegistry::getInstance()->isLoaded(kMessageCenterModule));
}

TEST_F(MessageCenterTest, EveryMessageBecomesACustomEventAfterItsHandler) {
    listen({"isPaused", "free_key"});
    engine::Director::getInstance()->pause();
    // The handler answers with the text "true" or "false", not with a boolean. The message text
    // "t" has no influence on the answer but still goes to the listeners.
    EXPECT_EQ(MessageCenter::sendMessage("isPaused", "t"), Value("true"));
    engine::Director::getInstance()->resume();
    EXPECT_EQ(MessageCenter::sendMessage("isPaused"), Value("false"));
    // A key without a handler gives no answer, yet its event is raised, and the JSON-looking text
    // is delivered as plain text, not decoded. No warning is logged for it either.
    EXPECT_EQ(MessageCenter::sendMessage("free_key", "{\"a\":1}"), std::nullopt);
    EXPECT_THAT(deliveries,
                ElementsAre("isPaused: \"t\"", "isPaused: absent", "free_key: \"{\\\"a\\\":1}\""));
    EXPECT_THAT(logRecords("WARN"), IsEmpty());
}

// An answer and the member that names the event it is sent on as.
struct AnswerCase {
    const char* command;
    const char* text;
    // The value of "key" or "imageUrl" inside the answer, which doubles as the name of the first
    // event.
    const char* eventName;
    // The decoded answer, as the listener of that name gets it.
    Value record;
};

// An answer takes two steps: it is decoded and sent as a record under the name it carries, then
// its original text is sent under the command. The escaped case shows that unescaping serves only
// the first step, as the command's listener still sees the backslashes.
TEST_F(MessageCenterTest, AnAnswerReachesItsOwnListenersFirstThenThoseOfItsCommand) {
    const AnswerCase cases[] = {
        {"network_response", R"({"key":"k1","code":200})", "k1", {{"key", "k1"}, {"code", 200}}},
        {"image_download_callback",
         R"({"imageUrl":"http://i/a.png","imagePath":"/c/a.png"})",
         "http://i/a.png",
         {{"imageUrl", "http://i/a.png"}, {"imagePath", "/c/a.png"}}},
        // As hosts send it: escaped quotes and slashes, a trailing escaped line break.
        {"network_response",
         R"({\"key\":\"k2\",\"url\":\"http:\/\/h\/p\"}\r\n)",
         "k2",
         {{"key", "k2"}, {"url", "http://h/p"}}},
    };
    for (const AnswerCase& answer : cases) {
        SCOPED_TRACE(answer.text);
        std::vector<std::string> order;
        Value received;
        std::string raw;
        const auto own = events->registerEvent(answer.eventName, [&](const Value* data) {
            order.push_back("own");
            received = *data;
        });
        const auto general = events->registerEvent(answer.command, [&](const Value* data) {
            order.push_back("command");
            // get throws when the data is no text, so this line also checks that the command's
            // listener is given the raw answer and not the record.
            raw = data->get<std::string>();
        });
        EXPECT_EQ(MessageCenter::sendMessage(answer.command, answer.text), std::nullopt);
        EXPECT_THAT(order, ElementsAre("own", "command"));
        EXPECT_EQ(received, answer.record);
        EXPECT_EQ(raw, answer.text);
        // Both listeners refer to variables of this iteration and the command repeats across
        // cases, so they have to be removed before the next one.
        events->removeListener(own);
        events->removeListener(general);
    }
    EXPECT_THAT(logRecords("WARN"), IsEmpty());
}

// The host answers a game's network request with a command of its own: through
// handleCommand, through NCLMessage (the answer as text or as a record), and through the
// message router's hook, the answer reaches the request key's listener and then, once,
// the listeners of the command.
TEST_F(MessageCenterTest, HostCommandsOfHandlerKeysReachTheHandlers) {
    const std::string answer = R"({"key":"k1","code":200})";
    const Value record = {{"key", "k1"}, {"code", 200}};
    const struct {
        const char* route;
        std::function<void()> send;
        // What the command's own listeners receive: the text as it came or, when NCLMessage
        // carried an object in dataStr, that object. The request key's listener gets the decoded
        // record in each case.
        Value commandData;
    } cases[] = {
        {"handleCommand",
         [&] {
             const Value text = answer;
             handleCommand("network_response", &text);
         },
         answer},
        {"NCLMessage text",
         [&] {
             NCLMessage(writeJson({{"keyStr", "network_response"}, {"dataStr", answer}}));
         },
         answer},
        {"NCLMessage record",
         [&] {
             NCLMessage(writeJson({{"keyStr", "network_response"}, {"dataStr", record}}));
         },
         record},
        {"router hook",
         [&] {
             // The platform, search paths and ProtoManager data set here stay in force afterwards,
             // so a case placed behind this one would run with them as well.
             host.setPlatform(TargetPlatform::Android);
             engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR "/"});
             ProtoManager::getInstance()->initData();
             const Value text = answer;
             handleCommand("network_response", &text);
         },
         answer},
    };
    for (const auto& [route, send, commandData] : cases) {
        SCOPED_TRACE(route);
        std::vector<std::pair<std::string, Value>> received;
        const auto own = events->registerEvent(
            "k1", [&](const Value* data) { received.emplace_back("k1", *data); });
        const auto general = events->registerEvent("network_response", [&](const Value* data) {
            received.emplace_back("command", *data);
        });
        // Sending the request first makes this a full round trip: the key handed to the host is
        // the name under which the answer comes back. The host is not cleared between cases, hence
        // back() to reach the newest request.
        MessageCenter::callNativeRequestGet("http://h/p", "k1");
        EXPECT_EQ(host.payloadsOf("network_request").back()["key"], "k1");
        send();
        // The matcher accepts exactly two entries in this order, so a handler and a router that
        // both raised the event would fail here.
        EXPECT_THAT(received, ElementsAre(std::pair<std::string, Value>("k1", record),
                                          std::pair<std::string, Value>("command", commandData)));
        events->removeListener(own);
        events->removeListener(general);
    }
}

TEST_F(MessageCenterTest, HandlerKeysThroughHandleCommandRaiseTheirEventOnce) {
    listen({"isPaused", "mirel_debug_log"});
    const Value text = "line";
    // handleCommand and the message center can both lead to the event, so each of these calls must
    // leave one delivery and not two.
    handleCommand("isPaused", &text);
    handleCommand("mirel_debug_log", &text);
    handleCommand("mirel_debug_log");
    EXPECT_THAT(deliveries, ElementsAre(R"(isPaused: "line")", R"(mirel_debug_log: "line")",
                                        "mirel_debug_log: absent"));
    // The debug line goes out with the prefix cocos_traceback_. Without data the bare prefix is
    // sent, and isPaused sends the host nothing.
    EXPECT_THAT(host.commandsExcept({"clog"}),
                ElementsAre(HostCommand{"cocos_log_info", "cocos_traceback_line"},
                            HostCommand{"cocos_log_info", "cocos_traceback_"}));
}

TEST_F(MessageCenterTest, AnUnusableAnswerWarnsAndOnlyItsCommandEventIsSent) {
    // The texts fail at different points: no JSON, no object, no name member, then a name that is
    // a number, empty or null, then JSON broken by the unescaping, and last no text at all. For
    // image_download_callback the objects fail for want of imageUrl.
    const std::optional<std::string_view> texts[] = {
        "not json",
        "[1,2]",
        R"({"code":200})",
        R"({"key":5})",
        R"({"key":""})",
        R"({"key":null})",
        // The unescaping turns the escaped quote inside the value into a bare one.
        R"({"key":"k1","body":"say \"hi\""})",
        std::nullopt,
    };
    for (const char* command : {"network_response", "image_download_callback"}) {
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(command) + " " + std::string(text.value_or("(absent)")));
            deliveries.clear();
            host.clear();
            const auto general = events->registerEvent(command, [&](const Value* data) {
                deliveries.push_back(data ? data->get<std::string>() : "absent");
            });
            // These are the names a bad key could turn into if it were converted instead of
            // refused, such as 5 becoming "5" or null becoming "nil". None of them may receive
            // anything.
            listen({"k1", "5", "", "nil", "null"});
            MessageCenter::sendMessage(command, text);
            EXPECT_THAT(deliveries, ElementsAre(std::string(text.value_or("absent"))));
            const auto warnings = logRecords("WARN");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0]["log.param.command"], command);
            // The warning quotes the text as it arrived, before unescaping, and an absent text is
            // logged as an empty one.
            EXPECT_EQ(warnings[0]["log.param.text"], std::string(text.value_or("")));
            // The listeners added by listen leave no handle to remove them by, so all are dropped
            // at once. Left in place, they would add extra deliveries to the next case.
            engine::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
        }
    }
}

// The results fit three removals in a row: backslash-r pairs, then backslash-n pairs, then the
// backslashes that remain. The text a\r\nb thus becomes a\nb and then ab. Nothing is turned into a
// real line break.
TEST_F(MessageCenterTest, UnescapingRunsItsThreePassesInOrder) {
    // The raw literals hold backslashes as characters. The case with a real line break and
    // carriage return has no backslash and so passes unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({\"a\":\"b\"})", R"({"a":"b"})"},
        {R"(a\r\nb)", "ab"},
        {R"(a\\b)", "ab"},
        {R"(\rn)", "n"},
        // The first pass leaves a backslash-n pair that the second removes.
        {R"(\\rn)", ""},
        {R"(\)", ""},
        {"line\nbreak\r", "line\nbreak\r"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(MessageCenter::unescapeMessage(text), expected) << text;
    }
}

TEST_F(MessageCenterTest, DebugLogLinesGoToTheHostAndIntoTheLogStore) {
    std::vector<std::string> announced;
    // Listens for the event that announces each line entered into the log store.
    events->registerEvent(
        "luaLog", [&](const Value* line) { announced.push_back(line->get<std::string>()); });
    MessageCenter::sendMessage("mirel_debug_log", "tap at 3");
    MessageCenter::sendMessage("mirel_debug_log");
    EXPECT_THAT(host.payloadsOf("cocos_log_info"),
                ElementsAre("cocos_traceback_tap at 3", "cocos_traceback_"));
    const auto& lines = CocosManager::getInstance()->getLogManager()->getLogInfo();
    ASSERT_EQ(lines.size(), 2u);
    // A stored line has something in front of the message, parted from it by two spaces.
    EXPECT_THAT(lines[0], EndsWith("  tap at 3"));
    EXPECT_THAT(lines[1], EndsWith("  "));
    // With an empty message the line ends in those two spaces, so a size above 2 shows that the
    // leading part is there too.
    EXPECT_GT(lines[1].size(), 2u);
    // The event carries the complete stored line, leading part included, and in the order of
    // storing.
    EXPECT_EQ(announced, lines);
}

// A "load" record and the launch configuration it maps onto (null: none).
struct LoadCase {
    const char* name;
    Value record;
    Value expected;
};

TEST_F(MessageCenterTest, ALoadRecordMapsOntoALaunchConfiguration) {
    const Value base = {{"mainScript", "Old"}, {"path", "sd/Old"}, {"log_params", {{"a", 1}}}};
    // A configuration split into "config" and "nativeData". The mapping writes the record's fields
    // into nativeData only, so the mainScript "A" under config survives next to the "B" in
    // nativeData.
    const Value twoHalves = {{"config", {{"mainScript", "A"}}}, {"nativeData", {{"width", 1}}}};
    // A field of the record overrides the base unless it is null, and a member the mapping does
    // not know, such as "other", is dropped. A null configJson counts as missing, while 5, a text
    // holding an array or a text that does not decode refuses the whole record. The result also
    // needs a mainScript that is text and a path that is not empty.
    const LoadCase cases[] = {
        {"record fields win over an object",
         {{"configJson", base}, {"mainScript", "Main"}, {"path", "sd/Game"}, {"width", 750}},
         {{"mainScript", "Main"}, {"path", "sd/Game"}, {"width", 750}, {"log_params", {{"a", 1}}}}},
        {"the JSON text of an object is decoded",
         {{"configJson", base.dump()}, {"height", 1334}},
         {{"mainScript", "Old"}, {"path", "sd/Old"}, {"height", 1334}, {"log_params", {{"a", 1}}}}},
        {"without configJson the record alone",
         {{"mainScript", "Main"}, {"path", "Game"}, {"configJson", nullptr}, {"other", 1}},
         {{"mainScript", "Main"}, {"path", "Game"}}},
        {"null fields keep the base's", {{"configJson", base}, {"mainScript", nullptr}}, base},
        {"a two-half record takes the fields into nativeData",
         {{"configJson", twoHalves}, {"mainScript", "B"}, {"path", "p"}, {"height", 2}},
         {{"config", {{"mainScript", "A"}}},
          {"nativeData", {{"width", 1}, {"mainScript", "B"}, {"path", "p"}, {"height", 2}}}}},
        {"configJson of another kind",
         {{"configJson", 5}, {"mainScript", "M"}, {"path", "p"}},
         nullptr},
        {"configJson text that is no object",
         {{"configJson", "[1]"}, {"mainScript", "M"}, {"path", "p"}},
         nullptr},
        {"configJson text that does not decode",
         {{"configJson", "{oops"}, {"mainScript", "M"}, {"path", "p"}},
         nullptr},
        {"no mainScript", {{"path", "sd/Game"}}, nullptr},
        {"an empty path", {{"mainScript", "M"}, {"path", ""}}, nullptr},
        {"a mainScript that is no text", {{"mainScript", 3}, {"path", "p"}}, nullptr},
        {"a record that is no object", Value::array({1}), nullptr},
    };
    for (const LoadCase& load : cases) {
        SCOPED_TRACE(load.name);
        const std::optional<std::string> text =
            MessageCenter::launchConfigFromLoadMessage(load.record);
        if (load.expected.is_null()) {
            EXPECT_EQ(text, std::nullopt);
        } else {
            ASSERT_TRUE(text.has_value());
            // Comparing decoded values keeps the check free of member order and spacing in the
            // text.
            EXPECT_EQ(readJson(*text), load.expected);
        }
    }
}

TEST_F(MessageCenterTest, ALoadMessageLaunchesAtTheEndOfTheFrameEvenWhilePaused) {
    std::vector<std::string> launched;
    MessageCenter::setLaunchEntry([&](const std::string& text) { launched.push_back(text); });
    listen({"load"});
    // configJson is JSON text inside JSON. Its escaped quotes have to survive until the outer
    // record is decoded, since stripping the backslashes would end the string at the first inner
    // quote.
    const std::string text = R"({"mainScript":"Main","path":"sd/Game","configJson":"{\"a\":1}"})";

    // The call only queues the launch: the entry has not run when it returns, although the "load"
    // event has already been delivered.
    EXPECT_EQ(MessageCenter::sendMessage("load", text), std::nullopt);
    EXPECT_THAT(launched, IsEmpty());
    EXPECT_EQ(deliveries.size(), 1u);

    engine::Director* director = engine::Director::getInstance();
    // The first frame shows that a paused director still runs the queued launch, the second that
    // it runs once and is not repeated.
    director->pause();
    director->mainLoop(1.0f / 30);
    director->mainLoop(1.0f / 30);
    ASSERT_EQ(launched.size(), 1u);
    // The member a comes from configJson and the other two from the record, merged into one
    // configuration text.
    EXPECT_EQ(readJson(launched[0]),
              Value({{"a", 1}, {"mainScript", "Main"}, {"path", "sd/Game"}}));
    EXPECT_THAT(logRecords("WARN"), IsEmpty());
}

TEST_F(MessageCenterTest, ALoadMessageThatCannotLaunchWarnsAndLaunchesNothing) {
    int launches = 0;
    MessageCenter::setLaunchEntry([&](const std::string&) { ++launches; });
    listen({"load"});
    // One text that does not decode, one that is no object, one without mainScript and one missing
    // altogether. Each costs one warning and still raises its "load" event.
    const std::optional<std::string_view> texts[] = {"{broken", "7", R"({"path":"p"})",
                                                     std::nullopt};
    for (const auto& text : texts) {
        MessageCenter::sendMessage("load", text);
    }
    // Launches run at the end of a frame, so without this step a launch queued by mistake would go
    // unnoticed.
    engine::Director::getInstance()->mainLoop(1.0f / 30);
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(logRecords("WARN").size(), 4u);
    EXPECT_EQ(deliveries.size(), 4u);
}

TEST_F(MessageCenterTest, AFailingOrMissingLaunchEntryIsReportedNotThrown) {
    const std::string text = R"({"mainScript":"Main","path":"p"})";
    // The entry runs inside the frame and not inside sendMessage, so its exception would come out
    // of mainLoop if it were not caught there. It is reported as a traceback event instead.
    MessageCenter::setLaunchEntry(
        [](const std::string&) { throw Error("module 'p.src.Main' not found"); });
    MessageCenter::sendMessage("load", text);
    EXPECT_NO_THROW(engine::Director::getInstance()->mainLoop(1.0f / 30));
    const auto events = host.payloadsOf("sensor_log");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["extras"]["event_name"], "AIvideoPage_CocosTraceback_Message");

    // Clearing drops what the failed launch logged, so the count below covers just the case
    // without an entry.
    host.clear();
    // An empty function stands for no launch entry. A valid message then ends in one warning by
    // the end of the frame.
    MessageCenter::setLaunchEntry({});
    MessageCenter::sendMessage("load", text);
    engine::Director::getInstance()->mainLoop(1.0f / 30);
    EXPECT_EQ(logRecords("WARN").size(), 1u);
}

// One wrapper call, its command, and whether it hands the host's value back.
struct WrapperCase {
    const char* name;
    std::function<std::optional<Value>()> call;
    HostCommand command;
    // True where the wrapper returns what the host answered. This shows only on the iPhone route;
    // on Android and Desktop the result is nullopt for every wrapper.
    bool passesResult;
    // The payload on Android where it differs.
    std::optional<Value> androidPayload = std::nullopt;
};

// A wrapper without result, as a table entry.
std::function<std::optional<Value>()> noResult(std::function<void()> call) {
    // The callable is moved into the returned lambda, so the table entry owns it. Returning
    // nullopt gives void wrappers the same signature as those with a result.
    return [call = std::move(call)]() -> std::optional<Value> {
        call();
        return std::nullopt;
    };
}

std::vector<WrapperCase> wrapperCases() {
    using namespace MessageCenter;
    // The values 2 and 1 are what the channel and type constants in the "share" case have to
    // equal, since that call is compared with this record.
    const Value share = {{"channel", 2},           {"shareType", 1}, {"imagePath", "/i.png"},
                         {"shareUrl", "http://s"}, {"title", "T"},   {"desc", "D"},
                         {"rotation", 90}};
    // The requests share one record shape. GET and TGET have no body of their own and send an
    // empty text in its place, not a missing member.
    const auto request = [](const char* method, const Value& body) {
        return Value({{"method", method}, {"url", "http://u"}, {"body", body}, {"key", "k1"}});
    };
    // The expected commands pin details that are easy to lose in a change: a share without
    // rotation sends 0, the image and url shares fill in shareType 1 and 2 with empty texts for
    // what they lack, the point text "5" goes out as the number 5, and the url share drops the
    // result that the plain share returns. Spellings such as add_user_Point are part of the
    // command and have to match exactly.
    return {
        {"ready", noResult(callNativeReady), {"ready", ""}, false},
        {"loading", noResult(callNativeLoading), {"loading", ""}, false},
        {"loaded", noResult(callNativeLoaded), {"loaded", ""}, false},
        {"cleaning", noResult(callNativeCleaning), {"cleaning", ""}, false},
        {"net request",
         noResult([] {
             callNativeNetRequest("PUT", "http://u", {{"n", 1}}, "k1");
         }),
         {"network_request", request("PUT", {{"n", 1}})},
         false},
        {"get",
         noResult([] { callNativeRequestGet("http://u", "k1"); }),
         {"network_request", request("GET", "")},
         false},
        {"post",
         noResult([] { callNativeRequestPost("http://u", "a=1", "k1"); }),
         {"network_request", request("POST", "a=1")},
         false},
        {"tget",
         noResult([] { callNativeRequestTGet("http://u", "k1"); }),
         {"network_request", request("TGET", "")},
         false},
        {"tpost",
         noResult([] { callNativeRequestTPost("http://u", "a=1", "k1"); }),
         {"network_request", request("TPOST", "a=1")},
         false},
        {"image download",
         noResult([] { callNativeImgDownload("http://i/a.png"); }),
         {"image_download", {{"url", "http://i/a.png"}}},
         false,
         Value("http://i/a.png")},
        {"share",
         [] {
             return callNativeShare(CHANNEL_WECHAT_TIMELINE, SHARE_TYPE_IMAGE, "/i.png", "http://s",
                                    "T", "D", 90);
         },
         {"share", share},
         true},
        {"share without rotation",
         [] { return callNativeShare(1, 2, "", "http://s", "T", "D"); },
         {"share",
          {{"channel", 1},
           {"shareType", 2},
           {"imagePath", ""},
           {"shareUrl", "http://s"},
           {"title", "T"},
           {"desc", "D"},
           {"rotation", 0}}},
         true},
        {"image share",
         [] { return callNativeImgShare(1, "/i.png", "T", 180); },
         {"share",
          {{"channel", 1},
           {"shareType", 1},
           {"imagePath", "/i.png"},
           {"shareUrl", ""},
           {"title", "T"},
           {"desc", ""},
           {"rotation", 180}}},
         true},
        {"url share",
         noResult([] { callNativeUrlShare(2, "http://s", "T", "D"); }),
         {"share",
          {{"channel", 2},
           {"shareType", 2},
           {"imagePath", ""},
           {"shareUrl", "http://s"},
           {"title", "T"},
           {"desc", "D"},
           {"rotation", 0}}},
         false},
        {"alert",
         [] { return callNativeShowAlert("T", "M", "No", "Yes"); },
         {"show_alert",
          {{"title", "T"}, {"message", "M"}, {"cancelText", "No"}, {"confirmText", "Yes"}}},
         true},
        {"profile", callNativeProfile, {"profile", ""}, true},
        {"cache path", callNativeCachePath, {"cache_path", ""}, true},
        {"user id", callNativeUserId, {"user_id", ""}, true},
        {"exit game", callNativeExitGame, {"exit_game", ""}, true},
        {"complete game", callNativeCompleteGame, {"complete_game", ""}, true},
        {"user point", callNativeGetUserPoint, {"get_user_point", ""}, true},
        {"add user point", [] { return callNativeAddUserPoint("5"); }, {"add_user_Point", 5}, true},
        {"points left today",
         callNativeGetUserPointRemainToday,
         {"get_user_point_remain_today", ""},
         true},
        {"need resume",
         [] { return callNativeSetNeedResume("yes"); },
         {"set_need_resume", "yes"},
         true},
        {"get toast", callNativeGetShowPointRemainToast, {"get_show_point_remain_toast", ""}, true},
        {"set toast", callNativeSetShowPointRemainToast, {"set_show_point_remain_toast", ""}, true},
        {"device name", callNativeGetDeviceName, {"get_device_name", ""}, true},
        {"ossel",
         noResult([] {
             // The parameters travel as a nested object under osselParameters. The member name
             // catagory is compared as spelled, so correcting it would change what the host
             // receives.
             callNativeOssel("game", "home", "click", {{"id", 3}});
         }),
         {"ossel",
          {{"catagory", "game"},
           {"page", "home"},
           {"type", "click"},
           {"osselParameters", {{"id", 3}}}}},
         false},
    };
}

TEST_F(MessageCenterTest, EveryWrapperSendsItsCommandOnEveryRoute) {
    const Value hostValue = {{"answer", "from the host"}};
    for (const WrapperCase& wrapper : wrapperCases()) {
        for (const TargetPlatform platform :
             {TargetPlatform::Android, TargetPlatform::IPhone, TargetPlatform::Desktop}) {
            SCOPED_TRACE(std::string(wrapper.name) + " on platform " +
                         std::to_string(static_cast<int>(platform)));
            host.clear();
            host.setPlatform(platform);
            // The host is given an answer on each platform, also where none is expected back, so a
            // nullopt result comes from the route and not from a silent host.
            host.answerCommand(wrapper.command.key, [&](const Value&) { return hostValue; });
            const std::optional<Value> result = wrapper.call();

            HostCommand expected = wrapper.command;
            // Only the image download sets this: Android gets the bare url as text, the other two
            // an object with a url member.
            if (platform == TargetPlatform::Android && wrapper.androidPayload) {
                expected.payload = *wrapper.androidPayload;
            }
            // Exactly one command may be sent per call, console lines aside.
            EXPECT_THAT(host.commandsExcept({"clog"}), ElementsAre(expected));
            const bool handsBack = wrapper.passesResult && platform == TargetPlatform::IPhone;
            EXPECT_EQ(result, handsBack ? std::optional<Value>(hostValue) : std::nullopt);
        }
    }
}

TEST_F(MessageCenterTest, LogLinesAreNeverSent) {
    for (const TargetPlatform platform : {TargetPlatform::Android, TargetPlatform::IPad}) {
        host.setPlatform(platform);
        // Both ways of logging return an empty text and not nullopt, and the key "log" is stopped
        // in callCpp as well. The check below looks at all host calls, so not even a console line
        // may appear.
        EXPECT_EQ(MessageCenter::callNativeLog("line"), Value(""));
        EXPECT_EQ(MessageCenter::callCpp("log", "line"), Value(""));
    }
    EXPECT_THAT(host.calls(), IsEmpty());
}

TEST_F(MessageCenterTest, ARecordTheLenientWriterCannotWriteTravelsAsAnAbsentParameter) {
    const std::string invalid = "\xff\xfe";
    // The command is still sent when its record cannot be written, only without a usable
    // parameter: the text "nil" on Android, null on the other two.
    const std::pair<TargetPlatform, Value> routes[] = {
        {TargetPlatform::Android, "nil"},
        {TargetPlatform::IPhone, nullptr},
        {TargetPlatform::Desktop, nullptr},
    };
    for (const auto& [platform, payload] : routes) {
        host.clear();
        host.setPlatform(platform);
        MessageCenter::callNativeShowAlert(invalid, "M", "No", "Yes");
        // NaN has no form in JSON, so this record fails because of a number where the one above
        // fails because of invalid UTF-8.
        MessageCenter::callNativeOssel("c", "p", "t", std::nan(""));
        EXPECT_THAT(host.commandsExcept({"clog"}),
                    ElementsAre(HostCommand{"show_alert", payload}, HostCommand{"ossel", payload}));
    }
}

TEST_F(MessageCenterTest, TheStrictWriterOfNetworkRequestsThrowsAndSendsNothing) {
    // The byte c3 opens a two-byte UTF-8 sequence that never ends. Network requests use the strict
    // writer, so the error reaches the caller and, as the last check shows, no command has gone
    // out before it.
    EXPECT_THROW(MessageCenter::callNativeRequestGet("http://u/\xc3", "k1"), Error);
    EXPECT_THROW(MessageCenter::callNativeRequestPost(
                     "http://u", std::numeric_limits<double>::infinity(), "k1"),
                 Error);
    EXPECT_THAT(host.commands(), IsEmpty());
}

TEST_F(MessageCenterTest, TheJsonFlavoursTellWhatJsonCanExpress) {
    // A single bad spot makes the whole value inexpressible, however deep it lies: NaN, an
    // infinity, binary data, or invalid UTF-8 in a text or a member name. The bytes ed a0 80 would
    // encode the surrogate U+D800, which UTF-8 does not allow, while c3 a9 is a proper two-byte
    // character.
    const std::pair<Value, bool> values[] = {
        {{{"a", {1, 2.5, "x", true, nullptr}}}, true},
        {Value::array(), true},
        {std::nan(""), false},
        {{{"deep", {{"n", -std::numeric_limits<double>::infinity()}}}}, false},
        {Value::binary({1, 2}), false},
        {{{"ok", "caf\xc3\xa9"}}, true},
        {{{"\xc3", 1}}, false},
        {Value::array({"\xed\xa0\x80"}), false},
    };
    for (const auto& [value, expressible] : values) {
        // dump throws on invalid UTF-8 by default, which would end the test while it is still
        // labelling a case. The replace handler avoids that.
        SCOPED_TRACE(value.dump(-1, ' ', false, Value::error_handler_t::replace));
        EXPECT_EQ(MessageCenter::isJsonExpressible(value), expressible);
        // The check and the writer have to agree: the lenient writer returns a text exactly when
        // the value is expressible.
        EXPECT_EQ(MessageCenter::writeJsonLenient(value).has_value(), expressible);
    }
    // The lenient writer puts an empty array out as {}, so a reader of that text cannot tell it
    // from an empty object.
    EXPECT_EQ(MessageCenter::writeJsonLenient({{"list", Value::array()}}), R"({"list":{}})");
    EXPECT_EQ(MessageCenter::writeJsonStrict(Value::object()), "{}");
    EXPECT_EQ(MessageCenter::readJsonLenient(R"({"a":[1]})"), Value({{"a", {1}}}));
    // An empty text, an unclosed object, an invalid byte inside a string and a trailing comma. The
    // lenient reader answers each with nullopt and does not throw.
    for (const std::string_view bad : {"", "{", "\"\xff\"", "[1,]"}) {
        EXPECT_EQ(MessageCenter::readJsonLenient(bad), std::nullopt) << bad;
    }
    // Nesting one level beyond kMaxJsonDepth has to end in nullopt like the other unreadable
    // texts.
    EXPECT_EQ(MessageCenter::readJsonLenient(std::string(kMaxJsonDepth + 1, '[')), std::nullopt);
}

}  // namespace
}  // namespace playdock
