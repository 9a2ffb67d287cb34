// The crash handler and protected calls, as the host sees a failure.
#include "core/CrashHandler.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "CoreFixture.h"
#include "base/Error.h"
#include "bridge/internal/BridgeModules.h"
#include "core/internal/HostSide.h"
#include "util/Value.h"

// Outside any anonymous namespace so that the names are in the dynamic symbol table.
__attribute__((noinline)) void playdockCrashTestFailingHelper() {
    throw playdock::Error("launch failed: module 'Game.src.Main' not found");
}

__attribute__((noinline)) void playdockCrashTestCaller() {
    playdockCrashTestFailingHelper();
    // Keeps the call above from becoming a tail call, which would remove this function's frame
    // from the stack.
    asm volatile("");
}

__attribute__((noinline)) void playdockCrashTestStandardThrower() {
    throw std::out_of_range("index 9");
}

__attribute__((noinline)) int playdockCrashTestLibraryThrower(const std::vector<int>& items) {
    // The tests pass three items, so at() throws from within the standard library and not from
    // this function.
    return items.at(9);
}

__attribute__((noinline)) void playdockCrashTestIntThrower() {
    // Not a std::exception, so there is no what() to read; the report is expected to say "unknown
    // exception".
    throw 42;
}

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using testsupport::HostRoute;

class CrashTest : public CoreFixture {};

TEST_F(CrashTest, FailureInsideAProtectedCallReachesTheHostInOrder) {
    host.setPlatform(TargetPlatform::IPhone);
    EXPECT_FALSE(protectedCall([] { playdockCrashTestCaller(); }));

    const auto calls = host.calls(HostRoute::ObjC);
    std::vector<std::string> sequence;
    for (const auto& call : calls) {
        sequence.push_back(call.className + "." + call.method);
    }
    // Two log lines, the exception report, then the "sensor_log" and "cocos_clog" commands, each
    // followed by its success line. The four clog calls are the four printed lines checked next.
    EXPECT_THAT(sequence, ElementsAre("CocosInterface.clog", "CocosInterface.clog",
                                      "CocosReporter.reportException", "CocosView.executeCommand",
                                      "CocosInterface.clog", "CocosView.executeCommand",
                                      "CocosInterface.clog"));
    EXPECT_THAT(
        host.printed(),
        ElementsAre("lua_trackback", "launch failed: module 'Game.src.Main' not found",
                    "lua -> native success: sensor_log", "lua -> native success: cocos_clog"));

    // Index 2 is the reportException call in the sequence above, so a change of that order has to
    // be followed here.
    const Value report = calls[2].dictionary;
    EXPECT_EQ(report["message"], "launch failed: module 'Game.src.Main' not found");
    const std::string stack = report["stack"].get<std::string>();
    // The trace starts at the function that threw, not at the handler or at protectedCall.
    EXPECT_THAT(stack, StartsWith("stack traceback:\n\tplaydockCrashTestFailingHelper()"));

    const auto events = host.payloadsOf("sensor_log");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["url"], "d_trigger");
    EXPECT_EQ(events[0]["extras"]["event_name"], "AIvideoPage_CocosTraceback_Message");
    // The event carries the very same trace text as the exception report, not one taken
    // separately.
    EXPECT_EQ(events[0]["extras"]["cocos_stack"], stack);
    EXPECT_EQ(host.payloadsOf("cocos_clog").at(0)["level"], "ERROR");
}

// Before the bridge installs the core's host side, the crash report still goes somewhere:
// to standard error, with its message and stack, and no host call.
TEST_F(CrashTest, WithoutTheBridgeTheReportGoesToStandardError) {
    // Takes out the host side that the bridge installed, the state before the bridge is loaded.
    setHostSide(nullptr);
    ::testing::internal::CaptureStderr();
    handleCrash("lost nowhere", "stack traceback:\n\tsomewhere");
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Puts back what the line at the start of the test took out, so that nothing after this runs
    // without a host side.
    installCoreHostSide();
    EXPECT_EQ(written,
              "playdock: lua_trackback\nplaydock: lost nowhere\nplaydock: exception: lost "
              "nowhere\nplaydock: stack traceback:\n\tsomewhere\n");
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(CrashTest, AndroidGetsNoExceptionReport) {
    host.setPlatform(TargetPlatform::Android);
    EXPECT_FALSE(protectedCall([] { playdockCrashTestCaller(); }));
    // The same order as on iOS, but without the exception report and without success lines, which
    // would show here as further "clog" keys.
    EXPECT_THAT(host.commandKeys(), ElementsAre("clog", "clog", "sensor_log", "cocos_clog"));
    EXPECT_TRUE(host.calls(HostRoute::ObjC).empty());
}

// The reported stack of every kind of exception starts where it was thrown: in the
// function with the throw, or, for a throw inside the standard library, in the library
// with the caller right above it.
TEST_F(CrashTest, EveryExceptionReportsItsThrowSite) {
    // Three elements, so that the access to index 9 is out of range.
    const std::vector<int> items(3);
    const struct {
        std::function<void()> fail;
        std::string message;
        std::string firstFrames;
    } cases[] = {
        {[] { playdockCrashTestStandardThrower(); }, "index 9", "playdockCrashTestStandardThrower"},
        {[&] { playdockCrashTestLibraryThrower(items); }, "",
         "playdockCrashTestLibraryThrower(std::vector<int, std::allocator<int> > const&)"},
        {[] { playdockCrashTestIntThrower(); }, "unknown exception", "playdockCrashTestIntThrower"},
    };
    for (const auto& [fail, message, firstFrames] : cases) {
        // Each case must find exactly one "sensor_log" event, so those of the previous case have
        // to go.
        host.clear();
        EXPECT_FALSE(protectedCall(fail));
        const auto events = host.payloadsOf("sensor_log");
        ASSERT_EQ(events.size(), 1u);
        const std::string stack = events[0]["extras"]["cocos_stack"].get<std::string>();
        EXPECT_THAT(stack, StartsWith("stack traceback:\n\t")) << stack;
        const std::size_t line = stack.find(firstFrames);
        EXPECT_NE(line, std::string::npos) << stack;
        // Counts the line breaks before the match. The heading ends with the first one, so 1 means
        // the first frame and 4 the fourth, which leaves room for up to three library frames
        // before the caller. The min() keeps the iterator in range when find() gave npos.
        EXPECT_LE(std::count(stack.begin(), stack.begin() + std::min(line, stack.size()), '\n'), 4)
            << stack;
        // An empty message marks a text that the standard library words itself, which is not
        // compared.
        if (!message.empty()) {
            EXPECT_EQ(events[0]["extras"]["cocos_message"], message);
        }
    }
}

TEST_F(CrashTest, ExceptionNeverThrownReportsTheCatchSite) {
    // The pointer is made without a throw, so there is no throw site to report. The message still
    // comes from what(), and the trace is introduced by a line with the exception's type that says
    // it shows the place of the catch.
    handleCrash(std::make_exception_ptr(std::out_of_range("index 9")));
    const auto events = host.payloadsOf("sensor_log");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["extras"]["cocos_message"], "index 9");
    EXPECT_THAT(events[0]["extras"]["cocos_stack"].get<std::string>(),
                StartsWith("std::out_of_range carries no stack; stack where it was caught:\n"
                           "stack traceback:\n\t"));
}

TEST_F(CrashTest, ProtectedCallThatReturnsReportsNothing) {
    bool ran = false;
    EXPECT_TRUE(protectedCall([&] { ran = true; }));
    EXPECT_TRUE(ran);
    // Success is silent: not even a log line goes to the host.
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(CrashTest, HandlerCalledDirectlyTakesTheCurrentStack) {
    // Called with a message alone, the handler collects the trace itself; the test above that
    // reads standard error passes one in instead.
    handleCrash("direct");
    const auto events = host.payloadsOf("sensor_log");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_THAT(events[0]["extras"]["cocos_stack"].get<std::string>(),
                StartsWith("stack traceback:\n\t"));
    // The heading and the message are printed as separate lines, and the trace is not printed at
    // all.
    EXPECT_THAT(host.printed(), ElementsAre("lua_trackback", "direct"));
}

}  // namespace
}  // namespace playdock
