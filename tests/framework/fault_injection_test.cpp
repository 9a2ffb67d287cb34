// Faults injected one at a time: host calls that fail, a writable folder that cannot be written or
// is full, a missing resource, and memory running out while a picture is decoded. No fault may let
// an exception out; each one leaves exactly one line on the error stream or the console saying what
// failed; the work that failed succeeds once the fault is gone; and the framework keeps working:
// the next log record reaches a healthy host exactly once. Faults the fake host can only imitate
// are tested where a real host makes them: a Java method that throws in the JVM host test
// (android_java_host), an Objective-C class that is missing on the GNUstep runtime
// (ios_missing_class_test).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "CoreFixture.h"
#include "TempDir.h"
#include "bridge/NativeInterFace.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using testsupport::FakeHost;
using testsupport::TempDir;

struct FaultCase {
    const char* name;
    TargetPlatform platform;
    // Sets the fault up, on the faulty host or in the engine.
    std::function<void(FakeHost&)> inject;
    // The work the fault disturbs, with its checks under the fault.
    std::function<void(FakeHost&)> act;
    // The text the one line about the fault holds, on the error stream or the console.
    std::string expectedLine;
    // The same work once the fault is gone, with its checks; empty where the next log
    // record is the work.
    std::function<void()> retry;
};

// A manager that shows no scene of its own.
class QuietManager : public GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override { _cleanPath = "Faults"; }
};

// A scene with nothing but the base's own overlays.
class PlainScene : public BaseScene {
public:
    using BaseScene::BaseScene;
};

// Sends one remote log record; the faulty host was asked once, not again.
void sendRecord(FakeHost& faulty) {
    cclogInfo("record under fault");
    EXPECT_EQ(faulty.payloadsOf("cocos_clog").size(), 1u) << faulty.describe();
}

// The texts a fault left: the error stream, and the console lines and printed texts of the
// faulty host.
std::string linesOf(const std::string& stderrText, const FakeHost& host) {
    std::string text = stderrText;
    for (const auto& line : host.consoleLines()) {
        text += line + "\n";
    }
    for (const auto& printed : host.printed()) {
        text += printed + "\n";
    }
    return text;
}

// How many lines of a text hold a part.
int linesHolding(const std::string& text, const std::string& part) {
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        count += text.substr(start, end - start).find(part) != std::string::npos ? 1 : 0;
        start = end + 1;
    }
    return count;
}

// A writable path whose parent is a regular file: nothing can be created below it, not
// even by the superuser.
std::string pathUnderAFile(const TempDir& folder) {
    return folder.write("blocker", "a file where a folder goes") + "/";
}

// Saves a small render texture; whether it was saved.
bool saveTexture(const std::string& fileName) {
    return engine::RenderTexture::create(8, 8)->saveToFile(fileName);
}

class FaultInjection : public CoreFixture {
protected:
    FaultInjection() {
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("faults", engine::Size(64, 64)));
        engine::Image picture;
        picture.initWithSize(4, 4, engine::Color4B(10, 200, 30, 255));
        picture.saveToPNG(resources.folder() + "square.png");
        engine::FileUtils::getInstance()->setSearchPaths({resources.folder()});
    }

    ~FaultInjection() override { engine::Image::setDecodeMemoryLimit(engine::Image::kMaxByteSize); }

    // A scene of the base class under a manager, made once.
    std::shared_ptr<BaseScene> scene() {
        if (!scene_) {
            const auto record = std::make_shared<Value>(Value::object());
            manager_ = GameManager::create<QuietManager>(record);
            scene_ = BaseScene::create<PlainScene>(manager_, record);
        }
        return scene_;
    }

    TempDir resources;
    TempDir writable;

private:
    std::shared_ptr<GameManager> manager_;
    std::shared_ptr<BaseScene> scene_;
};

TEST_F(FaultInjection, EachFaultIsReportedOnceAndTheNextCallWorks) {
    const std::string unwritable = "/proc/playdock-not-writable/";
    const std::string underAFile = pathUnderAFile(writable);
    const std::string snapshot = underAFile + "CocosSnapshot/screenshot.png";
    const std::string healthyFolder = writable.folder();
    const auto saveIntoHealthyFolder = [&healthyFolder] {
        engine::FileUtils::getInstance()->setWritablePath(healthyFolder);
        EXPECT_TRUE(saveTexture("CocosSnapshot/screenshot.png"));
        EXPECT_TRUE(std::filesystem::exists(healthyFolder + "CocosSnapshot/screenshot.png"));
    };
    const FaultCase cases[] = {
        {"java call fails",
         TargetPlatform::Android,
         [](FakeHost& host) { host.fail("receiveLuaMessage"); },
         sendRecord,
         "CocosV2NativeInterface.receiveLuaMessage failed in the host",
         {}},
        {"render texture into a folder that cannot be made", TargetPlatform::Android,
         [&unwritable](FakeHost&) {
             engine::FileUtils::getInstance()->setWritablePath(unwritable);
         },
         [](FakeHost&) { EXPECT_FALSE(saveTexture("CocosSnapshot/screenshot.png")); },
         "cannot create the folder /proc/playdock-not-writable/CocosSnapshot",
         saveIntoHealthyFolder},
        {"render texture under a regular file", TargetPlatform::Android,
         [&underAFile](FakeHost&) {
             engine::FileUtils::getInstance()->setWritablePath(underAFile);
         },
         [](FakeHost&) { EXPECT_FALSE(saveTexture("CocosSnapshot/screenshot.png")); },
         "cannot create the folder", saveIntoHealthyFolder},
        {"render texture over a device file", TargetPlatform::Android,
         [](FakeHost&) { engine::FileUtils::getInstance()->setWritablePath("/dev/"); },
         [](FakeHost&) { EXPECT_FALSE(saveTexture("full")); },
         "RenderTexture: cannot write /dev/full", saveIntoHealthyFolder},
        {"snapshot under a regular file", TargetPlatform::Android,
         [this, &underAFile](FakeHost&) {
             scene();
             engine::FileUtils::getInstance()->setWritablePath(underAFile);
         },
         [this](FakeHost&) {
             scene()->onSnapshotAndSave({});
             EXPECT_FALSE(scene()->isScreenshotUnderWay());
         },
         "snapshotAndSaveFailure: " + snapshot,
         [this, &healthyFolder] {
             engine::FileUtils::getInstance()->setWritablePath(healthyFolder);
             scene()->onSnapshotAndSave({});
             EXPECT_TRUE(scene()->isScreenshotUnderWay());
             EXPECT_TRUE(std::filesystem::exists(healthyFolder + "CocosSnapshot/screenshot.png"));
         }},
        {"missing picture",
         TargetPlatform::Android,
         [](FakeHost&) {},
         [](FakeHost&) { EXPECT_EQ(engine::Sprite::create("no/such/picture.png"), nullptr); },
         "cannot load the image \"no/such/picture.png\"",
         {}},
        {"memory runs out while a picture is decoded", TargetPlatform::Android,
         [](FakeHost&) { engine::Image::setDecodeMemoryLimit(4 * 4 * 4 - 1); },
         [](FakeHost&) { EXPECT_EQ(engine::Sprite::create("square.png"), nullptr); },
         "Image: out of memory for the pixels of a 4 x 4 picture",
         [] {
             const auto sprite = engine::Sprite::create("square.png");
             ASSERT_NE(sprite, nullptr);
             EXPECT_EQ(sprite->getContentSize().width, 4);
         }},
    };
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(fault.name);
        {
            FakeHost faulty(fault.platform);
            fault.inject(faulty);
            testing::internal::CaptureStderr();
            EXPECT_NO_THROW(fault.act(faulty));
            const std::string lines = linesOf(testing::internal::GetCapturedStderr(), faulty);
            EXPECT_EQ(linesHolding(lines, fault.expectedLine), 1) << lines;
        }
        engine::FileUtils::getInstance()->setWritablePath("");
        engine::Image::setDecodeMemoryLimit(engine::Image::kMaxByteSize);
        if (fault.retry) {
            fault.retry();
            engine::FileUtils::getInstance()->setWritablePath("");
        }
        host.clear();
        host.setPlatform(fault.platform);
        cclogInfo(std::string("after ") + fault.name);
        const auto records = host.payloadsOf("cocos_clog");
        ASSERT_EQ(records.size(), 1u) << host.describe();
        EXPECT_NE(records[0].dump().find(std::string("after ") + fault.name), std::string::npos)
            << records[0].dump();
    }
}

// The process's address space in use, in bytes.
std::size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs one picture under a real address-space limit of `room` bytes above what is in use,
// in this (child) process; a bit set for each check that failed.
int pictureUnderALimit(FakeHost& host, std::size_t room, const std::string& expectedLine) {
    rlimit original{};
    ::getrlimit(RLIMIT_AS, &original);
    testing::internal::CaptureStderr();
    rlimit limited = original;
    limited.rlim_cur = addressSpaceInUse() + room;
    ::setrlimit(RLIMIT_AS, &limited);
    const bool missing = engine::Sprite::create("big.png") == nullptr;
    ::setrlimit(RLIMIT_AS, &original);
    const std::string lines = testing::internal::GetCapturedStderr();
    int failed = missing ? 0 : 1;
    failed |= linesHolding(lines, expectedLine) == 1 ? 0 : 2;
    const auto big = engine::Sprite::create("big.png");
    failed |= big != nullptr && big->getContentSize().width == 4096 ? 0 : 4;
    host.clear();
    cclogInfo("after the limit");
    failed |= host.payloadsOf("cocos_clog").size() == 1 ? 0 : 8;
    return failed;
}

// Under a real address-space limit (not the decoding limit the table above sets), memory
// that runs out while a 4096 x 4096 picture is decoded, or while its texture is made, fails
// that picture only. Each limit runs in a child process; sanitizer builds reserve too much
// address space for a limit.
TEST_F(FaultInjection, ARealAddressSpaceLimitFailsOnlyThePicture) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than a limit leaves";
#endif
#if defined(PLAYDOCK_TESTS_EMULATED)
    GTEST_SKIP() << "under an emulator the limit also bounds the emulator's own memory";
#endif
    engine::Image big;
    ASSERT_TRUE(big.initWithSize(4096, 4096, engine::Color4B(200, 10, 10, 255)));
    ASSERT_TRUE(big.saveToPNG(resources.folder() + "big.png"));
    big = engine::Image();
    host.setPlatform(TargetPlatform::Android);
    struct Limit {
        std::size_t room;
        const char* line;
    };
    const Limit limits[] = {
        {std::size_t{32} << 20, "Image: out of memory for the pixels of a 4096 x 4096 picture"},
        {std::size_t{100} << 20, "Texture2D: out of memory for a 4096 x 4096 texture"},
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.line);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::_Exit(pictureUnderALimit(host, limit.room, limit.line));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
        const int failed = WEXITSTATUS(status);
        EXPECT_EQ(failed & 1, 0) << "the picture is missing under the limit";
        EXPECT_EQ(failed & 2, 0) << "one line says so";
        EXPECT_EQ(failed & 4, 0) << "it loads once the limit is gone";
        EXPECT_EQ(failed & 8, 0) << "the next log record reaches the host once";
    }
}

}  // namespace
}  // namespace playdock
