// The C host interface seen from inside: keys reach the running scene, and a shutdown
// drops every object and setting the framework and the engine held, so that a new start
// begins from nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "core/config.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/HostBridge.h"
#include "engine/ModuleRegistry.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"
#include "playdock/playdock.h"
#include "util/Value.h"

namespace playdock {
namespace {

// The scene of the key game: it counts its back-key calls in a table that outlives it.
class KeyScene : public BaseScene {
public:
    using BaseScene::BaseScene;

    // The count is static, so a test can read it without holding the scene. It also carries over
    // from one test to the next, which is why SetUp sets it back to zero.
    static int& backKeys() {
        static int count = 0;
        return count;
    }

    void onKeyBack() override { ++backKeys(); }
};

// Shows KeyScene at once.
class KeyGameManager : public GameManager {
public:
    using GameManager::GameManager;

    // Both sizes equal the 750 by 1334 window that SetUp starts the host with, so the screen needs
    // no scaling here.
    void onCreate() override {
        _cleanPath = "KeyGame";
        setScreen(engine::Size(750, 1334), engine::Size(750, 1334),
                  engine::ResolutionPolicy::FIXED_HEIGHT);
        createAndShowScene("MainScene");
    }
};

// A game manager whose creation fails.
class RefusingGameManager : public GameManager {
public:
    using GameManager::GameManager;

    // The exception leaves onCreate in the middle of a launch. The host interface has to turn it
    // into a status and keep its text for playdock_last_error.
    void onCreate() override { throw Error("game refused to start"); }
};

// A launch builds the module name from the last part of "path", then ".src.", then "mainScript":
// "sdcard/KeyGame" with "KeyManager" asks for "KeyGame.src.KeyManager". The names registered here
// must keep that form or the launches below will not find them.
void registerKeyGame(GamePackage& package) {
    package.addGameManager<KeyGameManager>("KeyGame.src.KeyManager");
    package.addScene<KeyScene>("KeyGame.src.MainScene");
    package.addGameManager<RefusingGameManager>("KeyGame.src.RefusingManager");
    // A module whose loading needs a module that is nowhere.
    package.addModule("KeyGame.src.NeedyManager", [](const std::string&) {
        // The module that was asked for exists, and the one missing is a second one that its
        // loader requires. The launch must therefore count as failed, not as missing its game
        // module.
        return engine::ModuleRegistry::getInstance()->require("KeyGame.src.Elsewhere");
    });
}

// Console lines of the engine while a test runs.
std::vector<std::string>& consoleLines() {
    // The console callback is a plain function without captures, so it reaches the lines through
    // this function-local static.
    static std::vector<std::string> lines;
    return lines;
}

// Copies the text into a string of its own, so the kept lines do not depend on how long the host
// keeps its buffer. The first argument is the user pointer, which SetUp registers as null.
void keepLine(void*, const char* line) {
    consoleLines().emplace_back(line);
}

// Gives each test a started host with the key game loaded and one frame run. TearDown expects a
// successful shutdown, so a test that shuts the host down itself starts it again before it ends.
class HostInterfaceTest : public ::testing::Test {
protected:
    // The order matters: the package is registered before the load that looks its modules up, and
    // the console callback is set before the start so that start-up lines are caught too. A failed
    // ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        registerStaticGamePackage(registerKeyGame);
        KeyScene::backKeys() = 0;
        consoleLines().clear();
        ASSERT_EQ(playdock_set_console_line(keepLine, nullptr), PLAYDOCK_OK);
        ASSERT_EQ(playdock_start(750, 1334), PLAYDOCK_OK);
        const std::string config =
            Value{{"mainScript", "KeyManager"}, {"path", "sdcard/KeyGame"}}.dump();
        ASSERT_EQ(playdock_load(config.c_str()), PLAYDOCK_OK) << playdock_last_error();
        ASSERT_EQ(playdock_run_frame(1.0 / 30), PLAYDOCK_OK);
    }

    void TearDown() override { EXPECT_EQ(playdock_shutdown(), PLAYDOCK_OK); }
};

TEST_F(HostInterfaceTest, TheBackKeyReachesTheSceneWhenReleased) {
    struct Press {
        int key;
        int pressed;
        int backKeysAfter;
    };
    // The rows build on each other because the count is not reset between them. Pressing back
    // leaves 0, releasing it gives 1, releasing escape or enter keeps 1, and a second release of
    // back, without a press before it, gives 2.
    const std::vector<Press> presses = {
        {PLAYDOCK_KEY_BACK, 1, 0},  {PLAYDOCK_KEY_BACK, 0, 1}, {PLAYDOCK_KEY_ESCAPE, 0, 1},
        {PLAYDOCK_KEY_ENTER, 0, 1}, {PLAYDOCK_KEY_BACK, 0, 2},
    };
    for (const Press& press : presses) {
        EXPECT_EQ(playdock_key(press.key, press.pressed), PLAYDOCK_OK);
        EXPECT_EQ(KeyScene::backKeys(), press.backKeysAfter)
            << "key " << press.key << " pressed " << press.pressed;
    }
    // Zero and the code just above PLAYDOCK_KEY_DOWN lie outside the accepted range. A new key
    // code after PLAYDOCK_KEY_DOWN would need this bound moved.
    EXPECT_EQ(playdock_key(0, 0), PLAYDOCK_INVALID_ARGUMENT);
    EXPECT_EQ(playdock_key(PLAYDOCK_KEY_DOWN + 1, 0), PLAYDOCK_INVALID_ARGUMENT);
    EXPECT_EQ(KeyScene::backKeys(), 2);
}

TEST_F(HostInterfaceTest, LaunchFailuresOfTheGameModuleAreToldApart) {
    struct Launch {
        const char* mainScript;
        playdock_status status;
        const char* message;
    };
    // "Absent" is itself unregistered, while "NeedyManager" is found and fails inside its loader,
    // so two similar "not found" texts come with different statuses. The good launch stands last
    // to show that the failures before it leave the host able to load.
    const std::vector<Launch> launches = {
        {"Absent", PLAYDOCK_GAME_MODULE_MISSING, "'KeyGame.src.Absent' not found"},
        {"RefusingManager", PLAYDOCK_GAME_MODULE_FAILED, "game refused to start"},
        {"NeedyManager", PLAYDOCK_GAME_MODULE_FAILED, "'KeyGame.src.Elsewhere' not found"},
        {"KeyManager", PLAYDOCK_OK, ""},
    };
    for (const Launch& launch : launches) {
        const std::string config =
            Value{{"mainScript", launch.mainScript}, {"path", "sdcard/KeyGame"}}.dump();
        EXPECT_EQ(playdock_load(config.c_str()), launch.status) << launch.mainScript;
        // Searching for an empty text succeeds at position 0, so the successful launch is judged
        // by its status alone.
        EXPECT_NE(std::string(playdock_last_error()).find(launch.message), std::string::npos)
            << launch.mainScript << ": " << playdock_last_error();
    }
}

TEST_F(HostInterfaceTest, LongAndNulNamesGiveShortWholeMessages) {
    struct Launch {
        std::string mainScript;
        std::string path;
        playdock_status status;
        std::string message;
    };
    // 1 << 20 is 1048576 characters. The module name adds the 12 characters of "KeyGame.src.", so
    // the shortened message must state 1048588 bytes.
    const std::string huge(1 << 20, 'a');
    // The strings with a NUL are built with explicit lengths, 3 + 1 + 7 = 11 and 7 + 1 + 7 = 15,
    // because building them from a plain literal would stop at the NUL. The expected messages show
    // a question mark in its place.
    const std::vector<Launch> launches = {
        {huge, "sdcard/KeyGame", PLAYDOCK_GAME_MODULE_MISSING,
         "\u2026 (" + std::to_string(huge.size() + 12) + " bytes)' not found"},
        {std::string("Key\0Manager", 11), "sdcard/KeyGame", PLAYDOCK_MALFORMED_CONFIGURATION,
         "\"mainScript\" holds a NUL byte: \"Key?Manager\""},
        {"KeyManager", std::string("sdcard/\0KeyGame", 15), PLAYDOCK_MALFORMED_CONFIGURATION,
         "\"path\" holds a NUL byte: \"sdcard/?KeyGame\""},
    };
    for (const Launch& launch : launches) {
        consoleLines().clear();
        // JSON writes a NUL as an escape sequence, so the C string passed on still holds the whole
        // record and the NUL comes back only when it is decoded.
        const std::string config =
            Value{{"mainScript", launch.mainScript}, {"path", launch.path}}.dump();
        EXPECT_EQ(playdock_load(config.c_str()), launch.status);
        const std::string error = playdock_last_error();
        EXPECT_NE(error.find(launch.message), std::string::npos) << error.substr(0, 400);
        // These limits must hold even for the name of over a million bytes, both for the stored
        // error and for each console line of this launch.
        EXPECT_LE(error.size(), 4096u);
        for (const std::string& line : consoleLines()) {
            EXPECT_LE(line.size(), 8192u) << line.substr(0, 200);
        }
    }
}

TEST_F(HostInterfaceTest, ShutdownLeavesNothingBehind) {
    // Weak pointers watch the scene and its manager without owning them. They expire only if the
    // shutdown releases the last owner, whereas a shared pointer kept here would hold the objects
    // alive.
    const std::weak_ptr<engine::Scene> scene = engine::Director::getInstance()->getRunningScene();
    ASSERT_FALSE(scene.expired());
    const std::weak_ptr<GameManager> manager =
        std::dynamic_pointer_cast<BaseScene>(scene.lock())->getApp();
    ASSERT_FALSE(manager.expired());
    // Moves the settings away from their starting values first, so that the checks after the
    // shutdown can tell a real reset from a value that was never changed.
    ASSERT_EQ(playdock_set_target_platform(PLAYDOCK_PLATFORM_IPHONE), PLAYDOCK_OK);
    ASSERT_EQ(playdock_set_writable_path("/tmp/host-interface-test/"), PLAYDOCK_OK);
    ASSERT_TRUE(config().CC_CONFIG_JSON);

    ASSERT_EQ(playdock_shutdown(), PLAYDOCK_OK);
    EXPECT_TRUE(scene.expired());
    EXPECT_TRUE(manager.expired());
    // Looks for a director without creating one, which getInstance() would do.
    EXPECT_EQ(engine::Director::getInstanceIfCreated(), nullptr);
    EXPECT_FALSE(config().CC_CONFIG_JSON);
    EXPECT_EQ(engine::Platform::getTargetPlatform(), engine::TargetPlatform::Desktop);
    EXPECT_FALSE(engine::JavaBridge::getImplementation());
    EXPECT_FALSE(engine::ObjCBridge::getImplementation());
    EXPECT_NE(engine::FileUtils::getInstance()->getWritablePath(), "/tmp/host-interface-test/");

    // The console callback went too: the next start prints to standard output.
    consoleLines().clear();
    // Only the start is captured, so the window size line found below must come from it. This
    // start also leaves TearDown a running host to shut down.
    testing::internal::CaptureStdout();
    ASSERT_EQ(playdock_start(750, 1334), PLAYDOCK_OK);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(consoleLines().empty());
    EXPECT_NE(printed.find("The window size"), std::string::npos);
}

}  // namespace
}  // namespace playdock
