// The fake host: what it records, how it reads commands back on each route, how it
// answers, and that it puts the previous host back when it goes away.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "engine/Console.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"

namespace {

using engine::Console;
using engine::JavaBridge;
using engine::ObjCBridge;
using engine::TargetPlatform;
using nlohmann::json;
using ::testing::ElementsAre;
using testsupport::FakeHost;
using testsupport::HostAnswer;
using testsupport::HostCommand;
using testsupport::HostRoute;
using namespace nlohmann::literals;

// Used for the Java calls in these tests except the one to a.B; a recorded call must give it back
// unchanged as its className.
constexpr const char* kInterface =
    "com/tovik/android/lumba/dp/service/cocos/CocosV2NativeInterface";
// JNI signature for two Java strings and no result. The one below takes the same two strings but
// returns a string, for commands that are answered.
constexpr const char* kTwoTexts = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kTwoTextsToText = "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";

// The parameter texts as the framework would hand them to each route.
const std::string kParam = R"({"b":2,"a":[1,{"c":null}]})";

// Sends the same five commands down the console, Java and Objective-C routes and compares each
// result with one list, so a difference in how any route reads its parameters shows up here.
TEST(FakeHost, ReadsTheSameCommandsFromEveryRoute) {
    // Parameter text that parses as JSON becomes that value, so "30" turns into the number 30. The
    // empty text, the URL and "50% {done}" do not parse and stay strings. Member order differs
    // from kParam on purpose, because JSON objects compare by content.
    const std::vector<HostCommand> expected = {
        {"memory_info", R"({"a":[1,{"c":null}],"b":2})"_json},
        {"frame_rate", 30},
        {"ready", ""},
        {"image_download", "http://x/y.png"},
        {"clog", "50% {done}"},
    };
    {
        // Each route gets its own block, so one fake is gone before the next is built and no
        // recorded calls carry over.
        FakeHost host(TargetPlatform::Desktop);
        // A console command is a verb, a tab and a JSON object. The params member is itself text,
        // so dump() escapes the quotes in kParam and the host has to parse twice.
        Console::print("executeCommand\t" +
                       json{{"cmd", "memory_info"}, {"params", kParam}}.dump());
        // Here params comes before cmd and the verb asks for an answer; neither may change the
        // command that is read.
        Console::print(R"(executeCommandWithReturn	{"params":"30","cmd":"frame_rate"})");
        Console::print(R"(executeCommand	{"cmd":"ready","params":""})");
        Console::print(
            "executeCommand\t"
            R"({"cmd":"image_download","params":"http://x/y.png"})");
        // This line has no JSON envelope: everything after the tab is the payload, and it is
        // listed under the key clog.
        Console::print("ccprint\t50% {done}");
        // The expected list has no entry for this line, so text without a command verb must be
        // skipped rather than reported as a command.
        Console::print("a line that is no command");
        host.expectCommands(expected);
    }
    {
        FakeHost host(TargetPlatform::Android);
        for (const auto& [key, param] :
             std::vector<std::pair<std::string, std::string>>{{"memory_info", kParam},
                                                              {"frame_rate", "30"},
                                                              {"ready", ""},
                                                              {"image_download", "http://x/y.png"},
                                                              {"clog", "50% {done}"}}) {
            JavaBridge::callStaticMethod(kInterface, "receiveLuaMessage", kTwoTexts, {key, param});
        }
        host.expectCommands(expected);
    }
    {
        FakeHost host(TargetPlatform::IPad);
        ObjCBridge::callStaticMethod("CocosView", "executeCommand",
                                     {{"cmd", "memory_info"}, {"params", kParam}});
        // The returnable form must land in the same list, in call order, as the plain one.
        ObjCBridge::callStaticMethod("CocosView", "executeReturnableCommand",
                                     {{"cmd", "frame_rate"}, {"params", "30"}});
        ObjCBridge::callStaticMethod("CocosView", "executeCommand",
                                     {{"cmd", "ready"}, {"params", ""}});
        ObjCBridge::callStaticMethod("CocosView", "executeCommand",
                                     {{"cmd", "image_download"}, {"params", "http://x/y.png"}});
        // Logging uses another class and carries its text under log instead of cmd and params. It
        // counts as a clog command and also appears in printed().
        ObjCBridge::callStaticMethod("CocosInterface", "clog", {{"log", "50% {done}"}});
        // The call to end is absent from the expected list, so not each Objective-C call counts as
        // a command.
        ObjCBridge::callStaticMethod("CocosView", "end", json::object());
        host.expectCommands(expected);
        EXPECT_THAT(host.printed(), ElementsAre("50% {done}"));
    }
}

// A Java method other than receiveLuaMessage becomes a command named after the method. Without
// arguments its payload is null; a single text argument is parsed, so {"e":1} arrives as an
// object.
TEST(FakeHost, AndroidMethodsOfTheirOwnAreCommandsToo) {
    FakeHost host(TargetPlatform::Android);
    JavaBridge::callStaticMethod(kInterface, "load_success", "()V");
    JavaBridge::callStaticMethod(kInterface, "sensor_log", "(Ljava/lang/String;)V", {R"({"e":1})"});
    JavaBridge::callStaticMethod(kInterface, "receiveLuaMessage", kTwoTexts, {"exit_game", "nil"});
    // Recorded as a call but not turned into a command, which is why five Java calls give four
    // commands below.
    JavaBridge::callStaticMethod(kInterface, "_exitGame", "()V");
    // A clog payload stays text even when it would parse: "5" is expected as a string, while "30"
    // for frame_rate became a number.
    JavaBridge::callStaticMethod(kInterface, "receiveLuaMessage", kTwoTexts, {"clog", "5"});

    host.expectCommands({{"load_success", nullptr},
                         {"sensor_log", {{"e", 1}}},
                         {"exit_game", "nil"},
                         {"clog", "5"}});
    EXPECT_THAT(host.commandKeys(), ElementsAre("load_success", "sensor_log", "exit_game", "clog"));
    EXPECT_THAT(host.payloadsOf("sensor_log"), ElementsAre(json{{"e", 1}}));
    // Filtering goes by key and keeps the remaining commands in their original order.
    EXPECT_THAT(testsupport::keysOf(host.commandsExcept({"clog", "sensor_log"})),
                ElementsAre("load_success", "exit_game"));

    const auto java = host.calls(HostRoute::Java);
    // Must be an ASSERT, because the lines below index into the list.
    ASSERT_EQ(java.size(), 5u);
    EXPECT_EQ(java[3].method, "_exitGame");
    EXPECT_EQ(java[3].className, kInterface);
    EXPECT_EQ(java[2].signature, kTwoTexts);
    EXPECT_THAT(java[2].args, ElementsAre("exit_game", "nil"));
}

// One fake receives calls on all three routes, whatever its platform, and keeps them in a single
// list, so tests can check order across routes.
TEST(FakeHost, RecordsEveryRouteInOneOrder) {
    FakeHost host;
    Console::print("first");
    ObjCBridge::callStaticMethod("CocosReporter", "reportException",
                                 {{"stack", "s"}, {"message", "m"}});
    JavaBridge::callStaticMethod("a.B", "getPoint", "()I");
    ASSERT_EQ(host.calls().size(), 3u);
    EXPECT_EQ(host.calls()[0].route, HostRoute::Console);
    EXPECT_EQ(host.calls()[1].route, HostRoute::ObjC);
    EXPECT_EQ(host.calls()[1].dictionary, (json{{"message", "m"}, {"stack", "s"}}));
    EXPECT_EQ(host.calls()[2].route, HostRoute::Java);
    EXPECT_THAT(host.consoleLines(), ElementsAre("first"));

    host.clear();
    EXPECT_TRUE(host.calls().empty());
}

TEST(FakeHost, AnswersAsTold) {
    FakeHost host(TargetPlatform::Android);
    // These answers are matched by method name. answerCommand below is matched by command key, so
    // it holds whichever method or route delivers the command.
    host.answer("getPoint", HostAnswer::withNumber(42));
    host.answer("profile", HostAnswer::withValue({{"name", "kid"}}));
    host.fail("_exitGame");
    // The responder sees the parsed payload, so it can look up members directly. Play gets a JSON
    // string and other operations get a number, to show how each is converted.
    host.answerCommand("media_audio", [](const json& payload) {
        return payload.value("operation", "") == "play" ? json("7") : json(2.5);
    });

    EXPECT_EQ(JavaBridge::callStaticMethod(kInterface, "getPoint", "()I").number, 42);
    EXPECT_FALSE(JavaBridge::callStaticMethod(kInterface, "_exitGame", "()V").ok);
    EXPECT_TRUE(JavaBridge::callStaticMethod(kInterface, "load_success", "()V").ok)
        << "unanswered methods succeed";
    const auto play =
        JavaBridge::callStaticMethod(kInterface, "receiveLuaMessageWithReturnValue",
                                     kTwoTextsToText, {"media_audio", R"({"operation":"play"})"});
    // The Java route can only return text: the JSON string "7" comes back without its quotes, and
    // the number 2.5 below is written out as "2.5".
    EXPECT_EQ(play.text, "7");
    const auto duration = JavaBridge::callStaticMethod(
        kInterface, "receiveLuaMessageWithReturnValue", kTwoTextsToText,
        {"media_audio", R"({"operation":"duration"})"});
    EXPECT_EQ(duration.text, "2.5");

    // Switching platform keeps the registered answers, so the same host now serves them through
    // Objective-C.
    host.setPlatform(TargetPlatform::IPhone);
    const auto iosPlay = ObjCBridge::callStaticMethod(
        "CocosView", "executeReturnableCommand",
        {{"cmd", "media_audio"}, {"params", R"({"operation":"play"})"}});
    // This route hands back the JSON value itself, so "7" is still a string and profile below is
    // still an object.
    EXPECT_EQ(iosPlay.value, json("7"));
    EXPECT_EQ(ObjCBridge::callStaticMethod("CocosView", "profile").value, (json{{"name", "kid"}}));
}

// A responder may call the bridge while it is answering. The nested call must be recorded and must
// not disturb the answer to the outer one.
TEST(FakeHost, ResponderMayCallTheHostAgain) {
    FakeHost host(TargetPlatform::IPhone);
    host.answer("executeCommand", [](const testsupport::HostCall& call) {
        // Only outer triggers the nested call; without this test inner would call itself without
        // end.
        if (call.dictionary.value("cmd", "") == "outer") {
            ObjCBridge::callStaticMethod("CocosView", "executeCommand", {{"cmd", "inner"}});
        }
        return HostAnswer::withValue(call.dictionary["cmd"]);
    });
    EXPECT_EQ(ObjCBridge::callStaticMethod("CocosView", "executeCommand", {{"cmd", "outer"}}).value,
              json("outer"));
    // Outer comes first although inner finishes first, so a call is recorded before its responder
    // runs. Neither call has params, hence the null payloads.
    host.expectCommands({{"outer", nullptr}, {"inner", nullptr}});
}

TEST(FakeHost, ExpectCommandsComparesParsedPayloads) {
    FakeHost host;
    Console::print(R"(executeCommand	{"cmd":"k","params":"{\"x\":1,\"y\":[true]}"})");
    // Equality is on values: member order does not matter, and 1.0 equals 1.
    host.expectCommands({{"k", R"({"y":[true],"x":1.0})"_json}});
    EXPECT_NONFATAL_FAILURE(host.expectCommands({{"k", R"({"x":2})"_json}}),
                            "host commands differ");
    // The expected payload here is a string holding JSON text, which is not equal to the parsed
    // object, so the check must fail.
    EXPECT_NONFATAL_FAILURE(host.expectCommands({{"k", R"({"x":1,"y":[true]})"}}),
                            "host commands differ");
    // With nothing expected, the failure message must still show the raw call that did arrive.
    EXPECT_NONFATAL_FAILURE(host.expectCommands({}), "executeCommand");
}

TEST(FakeHost, PutsThePreviousHostBack) {
    const TargetPlatform platform = engine::Platform::getTargetPlatform();
    std::vector<std::string> outerLines;
    // This sink stands in for whatever was installed before the fakes; it must receive only what
    // is printed after both are gone.
    Console::setSink([&](std::string_view line) { outerLines.emplace_back(line); });
    {
        FakeHost outer(TargetPlatform::Android);
        {
            // Nested fakes have to unwind in reverse order: when inner goes, outer's platform and
            // console sink must be back.
            FakeHost inner(TargetPlatform::IPad);
            Console::print("to inner");
            EXPECT_THAT(inner.consoleLines(), ElementsAre("to inner"));
        }
        EXPECT_EQ(engine::Platform::getTargetPlatform(), TargetPlatform::Android);
        Console::print("to outer");
        EXPECT_THAT(outer.consoleLines(), ElementsAre("to outer"));
    }
    Console::print("to the test");
    // The sink captures outerLines by reference, so it has to be removed before that vector goes
    // out of scope.
    Console::resetSink();
    EXPECT_THAT(outerLines, ElementsAre("to the test"));
    EXPECT_EQ(engine::Platform::getTargetPlatform(), platform);
    // No bridge implementation was installed before the fakes, so none may remain, and a call
    // without one reports failure.
    EXPECT_FALSE(JavaBridge::getImplementation());
    EXPECT_FALSE(ObjCBridge::callStaticMethod("CocosView", "end").ok);
}

}  // namespace
