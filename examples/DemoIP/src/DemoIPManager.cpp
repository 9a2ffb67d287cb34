// DemoIP's game manager and the package's registration as a plugin.
#include "DemoIP.h"

#include "game/GamePackages.h"

namespace demoip {

void DemoIPManager::onCreate() {
    _cleanPath = "DemoIP";
    _path = "MainScene";
    setScreen(engine::Size(static_cast<float>(_width), static_cast<float>(_height)),
              engine::Size(kDesignWidth, kDesignHeight), engine::ResolutionPolicy::FIXED_HEIGHT);
    createAndShowScene(_path);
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
}

}  // namespace demoip

PLAYDOCK_GAME_PLUGIN(demoip::registerDemoIP)
