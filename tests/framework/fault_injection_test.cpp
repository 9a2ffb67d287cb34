// Faults injected one at a time: host calls that fail or throw, an Objective-C class that
// is missing, a writable folder that cannot be written, a missing resource. No fault may
// let an exception out; each one in the framework's own work leaves a line on the error
// stream or the console saying what failed; and the framework keeps working: the next log
// record reaches a healthy host exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "CoreFixture.h"
#include "bridge/NativeInterFace.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using testsupport::FakeHost;
using testsupport::HostAnswer;

struct FaultCase {
    const char* name;
    TargetPlatform platform;
    std::function<void(FakeHost&)> inject;
    std::function<void()> act;
    // A text the error stream or the console lines must hold; nullptr where the fault is
    // the host itself, which has no channel left to be told on.
    const char* expectedLine;
};

// Sends one remote log record, the traffic every fault case disturbs.
void sendRecord() {
    cclogInfo("record under fault");
}

// The texts a fault left: the error stream and the console lines of the faulty host.
std::string linesOf(const std::string& stderrText, const FakeHost& host) {
    std::string text = stderrText;
    for (const auto& line : host.consoleLines()) {
        text += line + "\n";
    }
    return text;
}

class FaultInjection : public CoreFixture {};

TEST_F(FaultInjection, EachFaultIsReportedAndTheNextCallWorks) {
    const std::string unwritable = "/proc/playdock-not-writable/";
    const FaultCase cases[] = {
        {"java call fails", TargetPlatform::Android,
         [](FakeHost& host) { host.fail("executeCommand"); }, sendRecord, nullptr},
        {"java call throws", TargetPlatform::Android,
         [](FakeHost& host) {
             host.answer("executeCommand", [](const testsupport::HostCall&) -> HostAnswer {
                 throw std::runtime_error("java.lang.IllegalStateException");
             });
         },
         sendRecord, nullptr},
        {"objc class missing", TargetPlatform::IPhone,
         [](FakeHost& host) { host.fail("executeCommand"); }, sendRecord, nullptr},
        {"render texture into an unwritable folder", TargetPlatform::Android,
         [&unwritable](FakeHost&) {
             engine::FileUtils::getInstance()->setWritablePath(unwritable);
         },
         [] {
             auto texture = engine::RenderTexture::create(8, 8);
             EXPECT_FALSE(texture->saveToFile("CocosSnapshot/screenshot.png"));
         },
         "CocosSnapshot"},
        {"missing picture", TargetPlatform::Android, [](FakeHost&) {},
         [] { EXPECT_EQ(engine::Sprite::create("no/such/picture.png"), nullptr); },
         "no/such/picture.png"},
    };
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(fault.name);
        {
            FakeHost faulty(fault.platform);
            fault.inject(faulty);
            testing::internal::CaptureStderr();
            EXPECT_NO_THROW(fault.act());
            const std::string errors = testing::internal::GetCapturedStderr();
            if (fault.expectedLine != nullptr) {
                EXPECT_NE(linesOf(errors, faulty).find(fault.expectedLine), std::string::npos)
                    << linesOf(errors, faulty);
            }
        }
        engine::FileUtils::getInstance()->setWritablePath("");
        host.clear();
        host.setPlatform(fault.platform);
        cclogInfo(std::string("after ") + fault.name);
        const auto records = host.payloadsOf("cocos_clog");
        ASSERT_EQ(records.size(), 1u) << host.describe();
        EXPECT_NE(records[0].dump().find(std::string("after ") + fault.name), std::string::npos)
            << records[0].dump();
    }
}

}  // namespace
}  // namespace playdock
