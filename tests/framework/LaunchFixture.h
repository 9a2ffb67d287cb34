// The fixture of the launch tests: a fresh engine with a 750 × 1334 view, the fake host on
// a chosen platform, the linked test game packages, and the entry script already run (its
// host calls forgotten). story() reads the host's commands back as short labels, so a test
// states the order of a launch in a few lines.
//
// Test game packages (linked, registered through registerStaticGamePackage):
//   "TestGame": TestGameManager ("TestGame.src.TestManager") shows TestGameScene
//   ("TestGame.src.MainScene");
//   "FailingGame": FailingGameManager ("FailingGame.src.FailingManager") throws "game
//   refused to start" from onCreate.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "base/Error.h"
#include "core/CocosManager.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/ModuleRegistry.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"
#include "launch/main.h"

namespace playdock {
namespace testgames {

// The one scene of the test game.
class TestGameScene : public BaseScene {
public:
    using BaseScene::BaseScene;
};

// A game manager that shows its scene on a 750 × 1334 fixed-height screen.
class TestGameManager : public GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override {
        _cleanPath = "TestGame";
        _path = "MainScene";
        setScreen(engine::Size(750, 1334), engine::Size(750, 1334),
                  engine::ResolutionPolicy::FIXED_HEIGHT);
        createAndShowScene(_path);
    }
};

// A game manager whose creation fails.
class FailingGameManager : public GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override { throw Error("game refused to start"); }
};

inline void registerTestGames(GamePackage& package) {
    package.addGameManager<TestGameManager>("TestGame.src.TestManager");
    package.addScene<TestGameScene>("TestGame.src.MainScene");
    package.addGameManager<FailingGameManager>("FailingGame.src.FailingManager");
}

}  // namespace testgames

// The launch configuration text of the test game under a root folder.
inline std::string testGameConfig(const std::string& root = "sdcard") {
    return Value{{"mainScript", "TestManager"}, {"path", root + "/TestGame"}}.dump();
}

class LaunchFixture : public ::testing::Test {
protected:
    explicit LaunchFixture(engine::TargetPlatform platform = engine::TargetPlatform::Desktop)
        : host(platform) {
        resetEngine();
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("test", engine::Size(750, 1334)));
        registerStaticGamePackage(testgames::registerTestGames);
        runEntryScript();
        host.clear();
    }

    ~LaunchFixture() override { resetEngine(); }

    // The host's commands as labels: a telemetry event by its name ("log <message>" for
    // ccSensorLog messages, "crash" for the crash handler's event), a console line as
    // "print <text>", the launch summary as "summary", other commands by their key. The
    // remote-log mirrors of telemetry and console lines are left out.
    std::vector<std::string> story() const {
        std::vector<std::string> labels;
        for (const testsupport::HostCommand& command : host.commands()) {
            if (command.key == "sensor_log") {
                labels.push_back(telemetryLabel(command.payload));
            } else if (command.key == "clog") {
                labels.push_back("print " + command.payload.get<std::string>());
            } else if (command.key == "cocos_clog") {
                if (command.payload.value("log.param.message", "") == kSummaryMessage) {
                    labels.push_back("summary");
                }
            } else {
                labels.push_back(command.key);
            }
        }
        return labels;
    }

    // The labels of story() that are among the wanted ones, in their order.
    std::vector<std::string> storyOf(const std::vector<std::string>& wanted) const {
        const std::set<std::string> kept(wanted.begin(), wanted.end());
        std::vector<std::string> labels = story();
        std::erase_if(labels, [&](const std::string& label) { return !kept.contains(label); });
        return labels;
    }

    // The request data of the last launch summary, without the "log.param." prefixes.
    Value summary() const {
        Value data = Value::object();
        for (const testsupport::HostCommand& command : host.commands()) {
            if (command.key == "cocos_clog" &&
                command.payload.value("log.param.message", "") == kSummaryMessage) {
                data = Value::object();
                for (const auto& [key, value] : command.payload.items()) {
                    if (key.starts_with("log.param.") && key != "log.param.message") {
                        data[key.substr(10)] = value;
                    }
                }
            }
        }
        return data;
    }

    static std::vector<std::string> searchPaths() {
        return engine::FileUtils::getInstance()->getSearchPaths();
    }

    static std::shared_ptr<CocosManager> cocosManager() { return CocosManager::getInstance(); }

    static constexpr const char* kSummaryMessage = "Cocos启动配置解析完成";

    testsupport::FakeHost host;

private:
    static std::string telemetryLabel(const Value& record) {
        const Value& extras = record.at("extras");
        const std::string name = extras.value("event_name", "");
        if (name == "AIvideoPage_CocosLog_Message") {
            return "log " + extras.value("cocos_message", "");
        }
        if (name == "AIvideoPage_CocosTraceback_Message") {
            return "crash";
        }
        return name;
    }

    static void resetEngine() {
        engine::ModuleRegistry::destroyInstance();
        engine::Director::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::AudioEngine::setErrorHandler(nullptr);
    }
};

}  // namespace playdock
