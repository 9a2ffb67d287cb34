// DemoIP's game manager and the package's registration as a plugin.
#include "DemoIP.h"

#include "engine/Actions.h"
#include "game/GamePackages.h"

namespace demoip {

namespace {

// Seconds after the scene appears at which the demo reports its questions.
constexpr float kReportDelay = 0.5f;

}  // namespace

// Starts the game, reports its questions and ends it. The screen is set before the scene is
// created because MainScene lays itself out from the visible size; the created scene then carries
// the delayed report, and the main scene's back key leads to leaveGame().
void DemoIPManager::onCreate() {
    _cleanPath = "DemoIP";
    _path = "MainScene";
    // With FIXED_HEIGHT the height stays 750 and the width follows the screen: 2400 by 1080 gives
    // about 1667 by 750.
    setScreen(engine::Size(static_cast<float>(_width), static_cast<float>(_height)),
              engine::Size(kDesignWidth, kDesignHeight), engine::ResolutionPolicy::FIXED_HEIGHT);
    scheduleReport(createAndShowScene(_path));
}

void DemoIPManager::scheduleReport(const std::shared_ptr<playdock::BaseScene>& scene) {
    // A weak reference keeps the pending delay from holding the manager alive; if the manager is
    // gone, nothing is reported.
    const std::weak_ptr<GameManager> self = weak_from_this();
    engine::performWithDelay(
        scene.get(),
        [self] {
            if (auto manager = std::dynamic_pointer_cast<DemoIPManager>(self.lock())) {
                manager->reportQuestions();
            }
        },
        kReportDelay);
}

void DemoIPManager::reportQuestions() {
    const playdock::Value records = playdock::Value::array({
        {{"questionId", "demo-1"}, {"answer", "B"}, {"isRight", true}, {"costTime", 3.2}},
        {{"questionId", "demo-2"}, {"answer", "A"}, {"isRight", false}, {"costTime", 5.0}},
    });
    sendReport(&records);
}

void DemoIPManager::leaveGame() {
    _exitType = 1;
    _isShowCompleted = false;
    exitGame();
}

// Adds the game's modules.
void registerDemoIP(playdock::GamePackage& package) {
    package.addGameManager<DemoIPManager>("DemoIP.src.DemoIPManager");
    package.addScene<MainScene>("DemoIP.src.MainScene");
    package.addScene<PlayScene>("DemoIP.src.PlayScene");
}

}  // namespace demoip

PLAYDOCK_GAME_PLUGIN(demoip::registerDemoIP)
