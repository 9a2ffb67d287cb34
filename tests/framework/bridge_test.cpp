// The command bridge: outbound routes per platform, inbound commands and host entries,
// host operations, the console channel and the two small commands.
#include "bridge/NativeInterFace.h"

#include <gmock/gmock.h>

#include "CoreFixture.h"
#include "bridge/internal/CommandInterceptors.h"
#include "core/CocosManager.h"
#include "core/GlobalConfig.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::ElementsAre;
using testsupport::HostAnswer;
using testsupport::HostCall;
using testsupport::HostCommand;
using testsupport::HostRoute;

// Calls without a text result are expected with this slashed class name, the returnable command
// with the dotted one below; expectCall compares the texts exactly, so the two are not
// interchangeable.
constexpr const char* kInterface =
    "com/tovik/android/lumba/dp/service/cocos/CocosV2NativeInterface";
constexpr const char* kInterfaceDots =
    "com.tovik.android.lumba.dp.service.cocos.CocosV2NativeInterface";

class BridgeTest : public CoreFixture {
protected:
    // Every recorded call of a route.
    std::vector<HostCall> callsOf(HostRoute route) const { return host.calls(route); }
};

// The expected host call of one outbound command.
struct RouteCase {
    TargetPlatform platform;
    std::string key;
    // No value means a command sent without params: Android's two-string call then carries the
    // text "nil", while the iOS dictionary has no "params" entry at all.
    std::optional<std::string> params;
    HostCall expected;
};

// Uses EXPECT for each field, so one run shows all the differences of a call. A java() expectation
// leaves the dictionary at its default and an objc() one leaves signature and args at theirs, so
// the fields of the other route are checked to be unset too.
void expectCall(const HostCall& actual, const HostCall& expected) {
    EXPECT_EQ(actual.route, expected.route);
    EXPECT_EQ(actual.className, expected.className);
    EXPECT_EQ(actual.method, expected.method);
    EXPECT_EQ(actual.signature, expected.signature);
    EXPECT_EQ(actual.args, expected.args);
    EXPECT_EQ(actual.dictionary, expected.dictionary);
}

HostCall java(std::string className, std::string method, std::string signature,
              std::vector<std::string> args) {
    HostCall call;
    call.route = HostRoute::Java;
    call.className = std::move(className);
    call.method = std::move(method);
    call.signature = std::move(signature);
    call.args = std::move(args);
    return call;
}

// A call without arguments is expected with Value::object(), an empty dictionary, as in the "end"
// call of the exit test.
HostCall objc(std::string className, std::string method, Value dictionary) {
    HostCall call;
    call.route = HostRoute::ObjC;
    call.className = std::move(className);
    call.method = std::move(method);
    call.dictionary = std::move(dictionary);
    return call;
}

TEST_F(BridgeTest, ExecuteCommandTakesThePlatformsRoute) {
    const char* twoStrings = "(Ljava/lang/String;Ljava/lang/String;)V";
    const RouteCase cases[] = {
        {TargetPlatform::Android, "k", "{\"a\":1}",
         java(kInterface, "receiveLuaMessage", twoStrings, {"k", "{\"a\":1}"})},
        {TargetPlatform::Android, "k", std::nullopt,
         java(kInterface, "receiveLuaMessage", twoStrings, {"k", "nil"})},
        {TargetPlatform::Android, "load_success", "anything",
         java(kInterface, "load_success", "()V", {})},
        {TargetPlatform::Android, "sensor_log", "{}",
         java(kInterface, "sensor_log", "(Ljava/lang/String;)V", {"{}"})},
        {TargetPlatform::IPhone, "k", "p",
         objc("CocosView", "executeCommand", {{"cmd", "k"}, {"params", "p"}})},
        {TargetPlatform::IPad, "k", std::nullopt,
         objc("CocosView", "executeCommand", {{"cmd", "k"}})},
    };
    for (const RouteCase& c : cases) {
        host.setPlatform(c.platform);
        // Drops the calls of the previous case, so that front() below belongs to this command.
        host.clear();
        // The view points into the case's own string, which outlives the call.
        const auto params = c.params ? std::optional<std::string_view>(*c.params) : std::nullopt;
        executeCommand(c.key, params);
        const auto calls = callsOf(c.expected.route);
        // Has to be an ASSERT: front() on an empty vector is undefined.
        ASSERT_FALSE(calls.empty()) << c.key << "\n" << host.describe();
        // Only the first call of the route is compared, because a command on iOS is followed by
        // its "success" line on the same route.
        expectCall(calls.front(), c.expected);
    }

    // On the desktop neither function has a result, and each command becomes a console line: the
    // function's name, a tab and the JSON, without "params" when none were given.
    host.setPlatform(TargetPlatform::Desktop);
    host.clear();
    EXPECT_EQ(executeCommand("k", "p"), std::nullopt);
    EXPECT_EQ(executeCommandWithReturn("media_audio", std::nullopt), std::nullopt);
    EXPECT_THAT(host.consoleLines(),
                ElementsAre("executeCommand\t{\"cmd\":\"k\",\"params\":\"p\"}",
                            "executeCommandWithReturn\t{\"cmd\":\"media_audio\"}"));
}

// The Android route reuses one call's texts from command to command: a command that the host
// sends while it handles another (long texts, so a shared buffer would show) leaves the
// outer call's texts as they were, and the next command is sent whole.
TEST_F(BridgeTest, CommandSentWhileTheHostHandlesAnotherLeavesItsCallIntact) {
    host.setPlatform(TargetPlatform::Android);
    const std::string outer(300, 'o');
    const std::string inner(200, 'i');
    std::vector<std::vector<std::string>> seen;
    engine::JavaBridge::setImplementation([&](const engine::JavaCall& call) {
        // Only the outer command triggers a nested one; without the key check the inner command
        // would send itself again without end.
        if (call.args.size() == 2 && call.args[0] == "outer") {
            executeCommand("inner", inner);
        }
        // Recorded after the nested command has returned, so texts overwritten by it would show up
        // here. This also explains the expected order: "inner" is recorded before "outer".
        seen.push_back(call.args);
        return engine::JavaCallResult{true, {}, {}};
    });
    executeCommand("outer", outer);
    executeCommand("next", "short");
    const std::vector<std::vector<std::string>> expected = {
        {"inner", inner}, {"outer", outer}, {"next", "short"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(BridgeTest, ClassMethodRouteReturnsTheValueAndPrintsTheOutcome) {
    host.setPlatform(TargetPlatform::IPhone);
    host.answer("executeCommand", HostAnswer::withValue("user-7"));
    EXPECT_EQ(executeCommand("user_id"), Value("user-7"));
    host.fail("executeCommand");
    // A failed call gives no value, and the printed outcome names only the key, not the params or
    // the result.
    EXPECT_EQ(executeCommand("profile", "{}"), std::nullopt);
    EXPECT_THAT(host.printed(),
                ElementsAre("lua -> native success: user_id", "lua -> native failed: profile"));
}

TEST_F(BridgeTest, ReturnableRouteGivesTheResultOnAndroidAndIos) {
    host.setPlatform(TargetPlatform::Android);
    host.answer("receiveLuaMessageWithReturnValue", HostAnswer::withText("7"));
    EXPECT_EQ(executeCommandWithReturn("media_audio", "{\"operation\":\"play\"}"), Value("7"));
    const auto javaCalls = callsOf(HostRoute::Java);
    ASSERT_FALSE(javaCalls.empty());
    expectCall(javaCalls.front(), java(kInterfaceDots, "receiveLuaMessageWithReturnValue",
                                       "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                                       {"media_audio", "{\"operation\":\"play\"}"}));
    // A failed host call gives no value and prints "failed"; compare the empty answer further
    // down.
    host.fail("receiveLuaMessageWithReturnValue");
    EXPECT_EQ(executeCommandWithReturn("media_audio"), std::nullopt);

    host.setPlatform(TargetPlatform::IPad);
    host.answer("executeReturnableCommand", HostAnswer::withValue(2.5));
    EXPECT_EQ(executeCommandWithReturn("media_audio", "{}"), Value(2.5));
    // The host succeeds but returns nothing. The caller gets nullopt just as after a failure, and
    // only the printed line tells them apart: "success" with ret = nil here, "failed" with ret =
    // nil above.
    host.answer("executeReturnableCommand", HostAnswer{});
    EXPECT_EQ(executeCommandWithReturn("media_audio", "{}"), std::nullopt);

    EXPECT_THAT(host.printed(), ElementsAre("lua -> native success: cmd = media_audio, ret = 7",
                                            "lua -> native failed: cmd = media_audio, ret = nil",
                                            "lua -> native success: cmd = media_audio, ret = 2.5",
                                            "lua -> native success: cmd = media_audio, ret = nil"));
}

TEST_F(BridgeTest, HandleCommandPrintsAndDispatchesTheParameterUncopied) {
    const Value parameter = "{\"x\":1}";
    // Keeps addresses, not values, so the check below proves that the listener gets the caller's
    // own object and that a command without a parameter arrives as a null pointer.
    std::vector<const Value*> received;
    auto eventManager = CocosManager::getInstance()->getEventManager();
    eventManager->registerEvent("frame_rate", [&](const Value* data) { received.push_back(data); });
    eventManager->registerEvent("rtc_phonemes",
                                [&](const Value* data) { received.push_back(data); });

    handleCommand("frame_rate", &parameter);
    handleCommand("frame_rate");
    handleCommand("rtc_phonemes", &parameter);
    handleCommand("nobody_listens", &parameter);

    EXPECT_THAT(received, ElementsAre(&parameter, nullptr, &parameter));
    // Three lines for four commands: "rtc_phonemes" is delivered without being printed, while a
    // command nobody listens to is printed all the same.
    EXPECT_THAT(host.printed(),
                ElementsAre("native -> lua command: frame_rate, params: {\"x\":1}",
                            "native -> lua command: frame_rate, params: nil",
                            "native -> lua command: nobody_listens, params: {\"x\":1}"));
}

// "rtc_phonemes" without a listener returns before the handler runs; that shortcut must
// not bypass a replaced handler, miss a listener added later, or skip building the
// launch's manager that the send would build.
TEST_F(BridgeTest, PhonemesWithoutAListenerStillReachWhatWouldHearThem) {
    const Value parameter = "[1,2]";
    // Nothing listens and no handler is replaced yet, so this command must leave no trace; the
    // empty printed() at the end of the test covers it.
    handleCommand("rtc_phonemes", &parameter);

    std::vector<const Value*> received;
    auto eventManager = CocosManager::getInstance()->getEventManager();
    auto listener = eventManager->registerEvent(
        "rtc_phonemes", [&](const Value* data) { received.push_back(data); });
    handleCommand("rtc_phonemes", &parameter);
    // The third command comes after the removal, so received holds one entry and not two.
    eventManager->removeListener(listener);
    handleCommand("rtc_phonemes", &parameter);
    EXPECT_THAT(received, ElementsAre(&parameter));

    std::vector<std::string> hooked;
    // Fetched before the replacement, so that the hook can pass the command on; asking for the
    // handler inside the hook would return the hook itself and recurse.
    const CommandHandler plain = getHandleCommand();
    setHandleCommand([&](const std::string& key, const Value* params) {
        hooked.push_back(key);
        plain(key, params);
    });
    // No listener is registered at this point, yet the replaced handler has to see the command.
    handleCommand("rtc_phonemes", &parameter);
    EXPECT_THAT(hooked, ElementsAre("rtc_phonemes"));

    // Loading the bridge again drops the hook, and the second clear leaves the bridge's handler in
    // place with no manager built, which is the state the last part needs.
    clearLoadedModules();
    requireModule(kNativeInterFaceModule);
    clearLoadedModules();
    // Without this precondition the EXPECT_TRUE below could pass on a manager that existed before
    // the command.
    ASSERT_FALSE(CocosManager::isBuilt());
    handleCommand("rtc_phonemes", &parameter);
    EXPECT_TRUE(CocosManager::isBuilt());
    EXPECT_TRUE(host.printed().empty());
}

TEST_F(BridgeTest, ReplacedHandleCommandIsReachedByEveryEntryUntilTheBridgeLoadsAgain) {
    std::vector<std::string> hooked;
    const CommandHandler plain = getHandleCommand();
    setHandleCommand([&](const std::string& key, const Value* params) {
        hooked.push_back(key);
        plain(key, params);
    });
    int delivered = 0;
    CocosManager::getInstance()->getEventManager()->registerEvent(
        "k", [&](const Value*) { ++delivered; });

    handleCommand("k");
    // The host's JSON entry has to go through the replaced handler as well, not straight to the
    // listeners.
    NCLMessage(R"({"keyStr":"k"})");
    EXPECT_THAT(hooked, ElementsAre("k", "k"));
    EXPECT_EQ(delivered, 2);

    // Loading the bridge module anew puts its own handler back, so hooked stays at two entries
    // from here on. Listeners survive the reload: the next command reaches both, which takes
    // delivered from 2 to 4.
    clearLoadedModules();
    requireModule(kNativeInterFaceModule);
    CocosManager::getInstance()->getEventManager()->registerEvent(
        "k", [&](const Value*) { ++delivered; });
    handleCommand("k");
    EXPECT_EQ(hooked.size(), 2u);
    EXPECT_EQ(delivered, 4);  // the old listener and the new one
}

// The interceptors see a command in the order they were added; one that takes it ends its
// way there; one removed while it runs finishes, and the list it ran on stays whole.
TEST_F(BridgeTest, InterceptorsRunInOrderUntilOneTakesTheCommand) {
    std::vector<std::string> seen;
    // Declared ahead of the first interceptor, which captures it by reference and reads it only
    // when "drop" arrives, after the id has been assigned.
    InterceptorId second = 0;
    addCommandInterceptor([&](const std::string& key, const Value*) {
        seen.push_back("first " + key);
        if (key == "drop") {
            // Removes the second interceptor while the list is being walked. It still sees and
            // takes this "drop", but the "passed" that follows reaches only the first one.
            removeCommandInterceptor(second);
        }
        // Returning false passes the command on to the next interceptor, and true takes it.
        return false;
    });
    second = addCommandInterceptor([&](const std::string& key, const Value*) {
        seen.push_back("second " + key);
        return key == "taken" || key == "drop";
    });
    int delivered = 0;
    for (const char* key : {"taken", "passed", "drop"}) {
        CocosManager::getInstance()->getEventManager()->registerEvent(
            key, [&](const Value*) { ++delivered; });
    }
    // A null interceptor is refused with id 0 and adds nothing to the list.
    EXPECT_EQ(addCommandInterceptor(nullptr), 0u);

    handleCommand("taken");
    NCLMessage(R"({"keyStr":"passed"})");
    handleCommand("drop");
    handleCommand("passed");
    EXPECT_THAT(seen, ElementsAre("first taken", "second taken", "first passed", "second passed",
                                  "first drop", "second drop", "first passed"));
    // Only the two "passed" commands reach a listener; "taken" and "drop" end at the second
    // interceptor.
    EXPECT_EQ(delivered, 2);
    // Commands that were taken are not printed either, so the interceptors run before the handler
    // that prints.
    EXPECT_THAT(host.printed(), ElementsAre("native -> lua command: passed, params: nil",
                                            "native -> lua command: passed, params: nil"));

    // Loading the bridge again also drops the first interceptor, which was never removed: "taken"
    // now leaves seen empty.
    seen.clear();
    clearLoadedModules();
    requireModule(kNativeInterFaceModule);
    handleCommand("taken");
    EXPECT_THAT(seen, ElementsAre());
    // This id was already removed during "drop", and the list has been reset since; a stale id has
    // to be accepted without effect.
    removeCommandInterceptor(second);
}

TEST_F(BridgeTest, HandlerReplacedWhileItRunsFinishesSafely) {
    std::string seen;
    // The handler reloads the bridge while it runs, which replaces the stored handler. The
    // 100-character capture lives in the closure itself, so reading it after the reloads would
    // touch freed memory if the running handler were destroyed. The expected "kx" is the key plus
    // the first captured character.
    setHandleCommand([&seen, text = std::string(100, 'x')](const std::string& key, const Value*) {
        requireModule(kNativeInterFaceModule);
        clearLoadedModules();
        requireModule(kNativeInterFaceModule);
        seen = key + text.substr(0, 1);
    });
    handleCommand("k");
    EXPECT_EQ(seen, "kx");
}

TEST_F(BridgeTest, NclMessageHandsKeyAndDecodedDataOn) {
    std::vector<Value> received;
    auto eventManager = CocosManager::getInstance()->getEventManager();
    eventManager->registerEvent("scene_transition", [&](const Value* data) {
        // A marker text keeps a missing "dataStr" (null pointer) apart from any value that was
        // really sent.
        received.push_back(data == nullptr ? Value("<absent>") : *data);
    });
    // Despite its name, "dataStr" may hold any JSON value: object, text and array arrive decoded,
    // not as JSON text.
    NCLMessage(R"({"keyStr":"scene_transition","dataStr":{"when":2}})");
    NCLMessage(R"({"keyStr":"scene_transition","dataStr":"text"})");
    NCLMessage(R"({"keyStr":"scene_transition"})");
    NCLMessage(R"({"keyStr":"scene_transition","dataStr":[1,2]})");
    EXPECT_THAT(received,
                ElementsAre(Value({{"when", 2}}), Value("text"), Value("<absent>"), Value({1, 2})));
}

TEST_F(BridgeTest, NclMessageWithoutAKeyPrintsOneLineAndDispatchesNothing) {
    int dispatched = 0;
    // The keys "5" and "nil" would catch an entry that turned a JSON number or an absent key into
    // text and dispatched it.
    for (const char* key : {"k", "5", "nil"}) {
        CocosManager::getInstance()->getEventManager()->registerEvent(
            key, [&](const Value*) { ++dispatched; });
    }
    // 100000 nested arrays could exhaust the stack of a recursive parser. The text built from this
    // has a valid key and balanced brackets, but is expected to count as a message without a key.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string texts[] = {
        "",
        "not json",
        "5",
        "\"keyStr\"",
        "[{\"keyStr\":\"k\"}]",
        R"({"dataStr":"k"})",
        R"({"keyStr":null})",
        "{\"keyStr\":\"k\"",
        "{\"keyStr\":\"\xff\"",
        "{\"keyStr\":\"k\",\"dataStr\":" + deep + "}",
    };
    for (const std::string& text : texts) {
        host.clear();
        NCLMessage(text);
        // Shortened because the deeply nested text is over 200000 characters long.
        EXPECT_THAT(host.printed(), ElementsAre("NCLMessage keyStr is nil")) << text.substr(0, 40);
    }
    EXPECT_EQ(dispatched, 0);
}

TEST_F(BridgeTest, NclEntriesSendTheirEventsWithoutUserData) {
    std::vector<std::string> events;
    auto eventManager = CocosManager::getInstance()->getEventManager();
    for (const char* name :
         {"event_come_to_background", "event_come_to_foreground", "exit_cocos"}) {
        // The name is captured by value since the loop variable changes with each round; events is
        // shared by reference to record the order of the calls.
        eventManager->registerEvent(name, [&events, name](const Value* data) {
            events.push_back(std::string(name) + (data == nullptr ? "" : "+data"));
        });
    }
    NCLEnterBackground();
    NCLEnterForeground();
    NCLExitCocos();
    EXPECT_THAT(events,
                ElementsAre("event_come_to_background", "event_come_to_foreground", "exit_cocos"));
    // Only the exit entry prints a line; going to the background or foreground prints nothing.
    EXPECT_THAT(host.printed(), ElementsAre("NCLExitCocos----"));
}

TEST_F(BridgeTest, ExitGameEndsTheGameOnTheHostFirst) {
    host.setPlatform(TargetPlatform::Android);
    INFExitGame(R"({"exitType":1})");
    auto calls = host.calls();
    // The method without arguments comes first, then the "exit_game" command with the decoded
    // JSON; Android adds no success line, so there are two calls where iOS has three.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "_exitGame");
    EXPECT_EQ(calls[0].signature, "()V");
    host.expectCommands({{"exit_game", {{"exitType", 1}}}});

    host.setPlatform(TargetPlatform::IPhone);
    host.clear();
    INFExitGame(R"({"exitType":2})");
    calls = host.calls();
    ASSERT_EQ(calls.size(), 3u);  // "end", the command, its success line
    expectCall(calls[0], objc("CocosView", "end", Value::object()));
    EXPECT_EQ(host.payloadsOf("exit_game"), std::vector<Value>{Value({{"exitType", 2}})});
}

TEST_F(BridgeTest, ExceptionReportAndJavaTestCall) {
    host.setPlatform(TargetPlatform::Android);
    INFReportException("stack", "message");
    // On Android the exception report makes no host call at all.
    EXPECT_TRUE(host.calls().empty());
    host.answer("getPoint", HostAnswer::withNumber(42));
    INFTestLuaCallJava();
    expectCall(host.calls(HostRoute::Java).front(), java(kInterface, "getPoint", "()I", {}));
    EXPECT_THAT(host.printed(), ElementsAre("testLuaCallJava  42"));

    for (TargetPlatform platform : {TargetPlatform::Desktop, TargetPlatform::IPhone}) {
        host.setPlatform(platform);
        host.clear();
        INFReportException("stack", 3);
        INFTestLuaCallJava();
        // Exactly one call, the exception report: away from Android the Java test call does
        // nothing. The desktop uses the same Objective-C style call as the iPhone, and the number
        // 3 arrives as the text "3".
        ASSERT_EQ(host.calls().size(), 1u);
        expectCall(host.calls().front(), objc("CocosReporter", "reportException",
                                              {{"stack", "stack"}, {"message", "3"}}));
    }
}

TEST_F(BridgeTest, ConsoleChannelOnEachRoute) {
    // A text without further arguments is not treated as a format, so the lone percent sign is
    // printed as it is.
    ccprint("50%");
    ccprint("%s has %d", "a", 2);
    host.setPlatform(TargetPlatform::Android);
    ccprint("android");
    host.setPlatform(TargetPlatform::IPhone);
    ccprint("ios");
    EXPECT_THAT(host.printed(), ElementsAre("50%", "a has 2", "android", "ios"));
    EXPECT_EQ(host.consoleLines().front(), "ccprint\t50%");
    expectCall(host.calls(HostRoute::Java).front(),
               java(kInterface, "receiveLuaMessage", "(Ljava/lang/String;Ljava/lang/String;)V",
                    {"clog", "android"}));
    expectCall(host.calls(HostRoute::ObjC).front(),
               objc("CocosInterface", "clog", {{"log", "ios"}}));

    // Silences ccprint on all three routes, and also the line that NCLExitCocos prints, which is
    // that entry's only host call here.
    globalConfig().DISABLE_LOG = true;
    host.clear();
    for (TargetPlatform platform :
         {TargetPlatform::Desktop, TargetPlatform::Android, TargetPlatform::IPhone}) {
        host.setPlatform(platform);
        ccprint("silenced %d", 1);
        NCLExitCocos();
    }
    EXPECT_TRUE(host.calls().empty()) << host.describe();
}

TEST_F(BridgeTest, CheckFileListsEverySearchPathWithEveryRelativePath) {
    engine::FileUtils::getInstance()->setSearchPaths({"/r/", "/s/"});
    // The search paths form the outer loop: both relative paths under "/r/", then both under
    // "/s/", four in all.
    checkFileExists("a.png", {"a.png", "b/a.png"});
    // Without relative paths the list is sent as an empty object, not as an empty array.
    checkFileExists("none", {});
    // Expected to add no command to the two listed below.
    ccdump(nullptr, "ignored", 3);
    host.expectCommands(
        {{"check_file",
          {{"fileName", "a.png"}, {"paths", {"/r/a.png", "/r/b/a.png", "/s/a.png", "/s/b/a.png"}}}},
         {"check_file", {{"fileName", "none"}, {"paths", Value::object()}}}});
}

TEST_F(BridgeTest, MultipleTouchCommand) {
    setMultipleTouchEnabled(false);
    setMultipleTouchEnabled(true);
    // Without an argument the "enabled" entry is left out instead of being filled with a default.
    setMultipleTouchEnabled();
    host.expectCommands({{"set_multiple_touch_enabled", {{"enabled", false}}},
                         {"set_multiple_touch_enabled", {{"enabled", true}}},
                         {"set_multiple_touch_enabled", Value::object()}});
}

}  // namespace
}  // namespace playdock
