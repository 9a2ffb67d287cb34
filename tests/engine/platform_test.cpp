// Platform services: the target platform, the console sink, the collector tuning, and the
// checks the Java and Objective-C bridges make before and after the host is called.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"
#include "engine/ScriptRuntime.h"

namespace {

using engine::JavaBridge;
using engine::JavaCall;
using engine::JavaCallResult;
using engine::ObjCBridge;
using engine::ObjCCall;
using engine::ObjCCallResult;
using engine::Platform;
using engine::TargetPlatform;
using ::testing::ElementsAre;

// Changes process-wide settings and hooks through static calls and checks what the engine then
// reports. That state outlives a test, so each test or its fixture puts back what it set. The
// bridge tests install a lambda in place of the Java or Objective-C host and look at two things:
// what the caller gets back and which calls reached the lambda. A call is checked first, handed to
// the host second, and its result is filtered last.
constexpr const char* kTwoTexts = "(Ljava/lang/String;Ljava/lang/String;)V";

// The checks are EXPECT, which carry on after a failure, so the line that restores the previous
// platform is still reached.
TEST(Platform, IsARunTimeSetting) {
    const TargetPlatform previous = Platform::getTargetPlatform();
    struct Case {
        TargetPlatform platform;
        bool ios;
        const char* name;
    };
    for (const Case& c :
         {Case{TargetPlatform::Desktop, false, "desktop"},
          Case{TargetPlatform::Android, false, "android"},
          Case{TargetPlatform::IPhone, true, "iphone"}, Case{TargetPlatform::IPad, true, "ipad"},
          Case{TargetPlatform::Other, false, "other"}}) {
        Platform::setTargetPlatform(c.platform);
        EXPECT_EQ(Platform::getTargetPlatform(), c.platform);
        EXPECT_EQ(Platform::isIOS(), c.ios) << c.name;
        EXPECT_EQ(Platform::isAndroid(), c.platform == TargetPlatform::Android) << c.name;
        EXPECT_EQ(Platform::isDesktop(), c.platform == TargetPlatform::Desktop) << c.name;
        EXPECT_EQ(Platform::getPlatformName(c.platform), c.name);
    }
    Platform::setTargetPlatform(previous);
}

TEST(Console, WritesLinesToStandardOutputOrTheInstalledSink) {
    testing::internal::CaptureStdout();
    // The braces come out unchanged, so print does no formatting. It adds the newline on standard
    // output, while a sink gets the line without one.
    engine::Console::print("executeCommand\t{}");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "executeCommand\t{}\n");

    std::vector<std::string> lines;
    engine::Console::setSink([&](std::string_view line) { lines.emplace_back(line); });
    engine::Console::print("one");
    // The explicit length 9 counts the zero byte in the middle; built from the literal alone, the
    // view would end after two.
    engine::Console::print(std::string_view("two\0bytes", 9));
    // The sink refers to the local vector, so it has to be removed before the vector goes.
    engine::Console::resetSink();
    EXPECT_THAT(lines, ElementsAre("one", std::string("two\0bytes", 9)));

    testing::internal::CaptureStdout();
    engine::Console::print("back");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\n");
}

TEST(ScriptRuntime, RemembersTheCollectorTuning) {
    engine::ScriptRuntime::setCollectorPause(100);
    engine::ScriptRuntime::setCollectorStepMultiplier(5000);
    EXPECT_EQ(engine::ScriptRuntime::getCollectorPause(), 100);
    EXPECT_EQ(engine::ScriptRuntime::getCollectorStepMultiplier(), 5000);
    engine::ScriptRuntime::resetCollectorTuning();
    EXPECT_EQ(engine::ScriptRuntime::getCollectorPause(), 0);
}

class BridgeTest : public ::testing::Test {
protected:
    // Installed lambdas capture the fixture or test locals, which are gone after the test, while
    // the implementation is shared by the whole process. Clearing both also gives the test that
    // expects no host its starting point.
    void TearDown() override {
        JavaBridge::setImplementation(nullptr);
        ObjCBridge::setImplementation(nullptr);
    }

    // Installs a Java host that records calls and answers with `answer`.
    void installJava(JavaCallResult answer) {
        JavaBridge::setImplementation([this, answer](const JavaCall& call) {
            javaCalls.push_back(call);
            return answer;
        });
    }

    std::vector<JavaCall> javaCalls;
};

TEST_F(BridgeTest, CallsFailWithoutAnImplementation) {
    EXPECT_FALSE(JavaBridge::callStaticMethod("a/B", "m", "()V").ok);
    EXPECT_FALSE(ObjCBridge::callStaticMethod("CocosView", "end", nlohmann::json::object()).ok);
}

TEST_F(BridgeTest, JavaCallsMustMatchTheirSignature) {
    installJava({true, "text", 3});
    struct Case {
        const char* signature;
        std::vector<std::string> args;
        bool ok;
    };
    // Arguments are texts, so each parameter must be a String and the counts must agree; (I)V is
    // refused even for the text 5. Other refused rows break the descriptor's grammar, for example
    // by a missing return type, a class name without its semicolon, V as a parameter or an array
    // without an element type.
    const Case cases[] = {
        {kTwoTexts, {"key", "param"}, true},
        {"()V", {}, true},
        {"(Ljava/lang/String;)Ljava/lang/String;", {"x"}, true},
        {"()[I", {}, true},
        {kTwoTexts, {"only one"}, false},
        {"()V", {"extra"}, false},
        {"(I)V", {"5"}, false},
        {"", {}, false},
        {"()", {}, false},
        {"(Ljava/lang/String)V", {"x"}, false},
        {"(L;)V", {"x"}, false},
        {"()VV", {}, false},
        {"(V)V", {"x"}, false},
        {"()Q", {}, false},
        {"([)V", {"x"}, false},
        {"Ljava/lang/String;", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JavaBridge::callStaticMethod("a/B", "m", c.signature, c.args).ok, c.ok)
            << c.signature;
    }
    EXPECT_FALSE(JavaBridge::callStaticMethod("", "m", "()V").ok);
    EXPECT_FALSE(JavaBridge::callStaticMethod("a/B", "", "()V").ok);
    // Four rows of the table are accepted; the other twelve and the two calls with an empty name
    // leave no record.
    EXPECT_EQ(javaCalls.size(), 4u) << "rejected calls never reach the host";
}

// The host offers both a text and a number, and the bridge passes on only what the return type can
// hold: neither for V, the text for String, the number for I, Z, D and J. A failed call does not
// pass on its text.
TEST_F(BridgeTest, JavaResultCarriesWhatTheReturnTypeCan) {
    installJava({true, "text", 3});
    const auto none = JavaBridge::callStaticMethod("a/B", "m", "()V");
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.text, std::nullopt);
    EXPECT_EQ(none.number, std::nullopt);

    const auto text = JavaBridge::callStaticMethod("a/B", "m", "()Ljava/lang/String;");
    EXPECT_EQ(text.text, "text");
    EXPECT_EQ(text.number, std::nullopt);

    for (const char* signature : {"()I", "()Z", "()D", "()J"}) {
        const auto number = JavaBridge::callStaticMethod("a/B", "m", signature);
        EXPECT_EQ(number.number, 3) << signature;
        EXPECT_EQ(number.text, std::nullopt) << signature;
    }

    installJava({false, "ignored", 1});
    const auto failed = JavaBridge::callStaticMethod("a/B", "m", "()Ljava/lang/String;");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.text, std::nullopt);
}

// The record keeps the class name as the caller wrote it; jniClassName turns dots into slashes, so
// both spellings give the form JNI looks up.
TEST_F(BridgeTest, JavaClassNameIsFoundFromEitherForm) {
    installJava({true, std::nullopt, std::nullopt});
    JavaBridge::callStaticMethod("com/tovik/Iface", "m", "()V");
    JavaBridge::callStaticMethod("com.tovik.Iface", "m", "()V");
    ASSERT_EQ(javaCalls.size(), 2u);
    EXPECT_EQ(javaCalls[1].className, "com.tovik.Iface");
    EXPECT_EQ(javaCalls[0].jniClassName(), "com/tovik/Iface");
    EXPECT_EQ(javaCalls[1].jniClassName(), "com/tovik/Iface");
}

TEST_F(BridgeTest, ObjCArgumentIsADictionaryOrNothing) {
    std::vector<ObjCCall> calls;
    ObjCBridge::setImplementation([&](const ObjCCall& call) {
        calls.push_back(call);
        return ObjCCallResult{true, nlohmann::json("value")};
    });
    EXPECT_TRUE(
        ObjCBridge::callStaticMethod("CocosView", "executeCommand", {{"cmd", "k"}, {"params", "p"}})
            .ok);
    EXPECT_TRUE(ObjCBridge::callStaticMethod("CocosView", "end").ok);
    // The argument may be an object or be left out, in which case the host sees null; an array, a
    // text or a number is refused before the host is called.
    for (const auto& wrong :
         {nlohmann::json::array({1}), nlohmann::json("text"), nlohmann::json(1)}) {
        EXPECT_FALSE(ObjCBridge::callStaticMethod("CocosView", "end", wrong).ok) << wrong;
    }
    EXPECT_FALSE(ObjCBridge::callStaticMethod("", "end").ok);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments, (nlohmann::json{{"params", "p"}, {"cmd", "k"}}));
    EXPECT_TRUE(calls[1].arguments.is_null());

    // This host fails and still hands over a value, which must not reach the caller.
    ObjCBridge::setImplementation([](const ObjCCall&) {
        return ObjCCallResult{false, nlohmann::json("stale")};
    });
    const auto failed = ObjCBridge::callStaticMethod("CocosView", "end");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.value, std::nullopt);
}

TEST_F(BridgeTest, EachFailedCallLeavesOneLineNamingIt) {
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool ok;
        const char* line;  // nullptr: the call leaves no line
    };
    // The return type is spelled out because the body only throws and would otherwise be deduced
    // as void.
    const auto throwing = [](const auto&) -> JavaCallResult { throw std::runtime_error("boom"); };
    const Case cases[] = {
        {"no host", [] { return JavaBridge::callStaticMethod("a/B", "m", "()V").ok; }, false,
         nullptr},
        {"success",
         [this] {
             installJava({true, std::nullopt, std::nullopt});
             return JavaBridge::callStaticMethod("a/B", "m", "()V").ok;
         },
         true, nullptr},
        {"host failure",
         [this] {
             installJava({});
             return JavaBridge::callStaticMethod("a/B", "m", "()V").ok;
         },
         false, "engine: Java call a/B.m failed in the host\n"},
        {"host throws",
         [&throwing] {
             JavaBridge::setImplementation(throwing);
             return JavaBridge::callStaticMethod("a/B", "m", "()V").ok;
         },
         false, "engine: Java call a/B.m threw in the host: boom\n"},
        {"arguments that do not fit",
         [this] {
             installJava({true, std::nullopt, std::nullopt});
             return JavaBridge::callStaticMethod("a/B", "m", "(I)V", {"5"}).ok;
         },
         false, "engine: Java call a/B.m(I)V refused: the arguments do not fit the signature\n"},
        {"objective-c failure",
         [] {
             ObjCBridge::setImplementation([](const ObjCCall&) { return ObjCCallResult{}; });
             return ObjCBridge::callStaticMethod("CocosView", "end").ok;
         },
         false, "engine: Objective-C call CocosView.end failed in the host\n"},
        {"objective-c throws",
         [] {
             // An int is no std::exception, so there is no message to quote and the line says
             // unknown.
             ObjCBridge::setImplementation([](const ObjCCall&) -> ObjCCallResult { throw 7; });
             return ObjCBridge::callStaticMethod("CocosView", "end").ok;
         },
         false, "engine: Objective-C call CocosView.end threw in the host: an unknown exception\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const bool ok = c.call();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(errors, c.line != nullptr ? c.line : "");
        // Clears the hosts by hand so that no row inherits the one before; the fixture's own call
        // at the end sets null once more.
        TearDown();
    }
}

// The lambda removes itself from the bridge while it is running, so the bridge must keep the
// callable alive until it returns. The first call still succeeds; the second finds no host and
// leaves the counter at 1.
TEST_F(BridgeTest, ImplementationMayReplaceItselfDuringACall) {
    int calls = 0;
    JavaBridge::setImplementation([&](const JavaCall&) {
        ++calls;
        JavaBridge::setImplementation(nullptr);
        return JavaCallResult{true, std::nullopt, std::nullopt};
    });
    EXPECT_TRUE(JavaBridge::callStaticMethod("a/B", "m", "()V").ok);
    EXPECT_FALSE(JavaBridge::callStaticMethod("a/B", "m", "()V").ok);
    EXPECT_EQ(calls, 1);
}

}  // namespace
