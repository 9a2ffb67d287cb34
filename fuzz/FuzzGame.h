// The game package the fuzz targets that launch games register: "FuzzGame", whose manager
// FuzzManager shows the empty scene FuzzScene, so a fuzzed launch configuration that names
// it gets a real launch.
#pragma once

#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

namespace fuzzgame {

class FuzzScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;
};

class FuzzManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override {
        _cleanPath = "FuzzGame";
        createAndShowScene("FuzzScene");
    }
};

// Registers FuzzGame as a statically linked game package; call once.
inline void registerFuzzGame() {
    playdock::registerStaticGamePackage([](playdock::GamePackage& package) {
        package.addGameManager<FuzzManager>("FuzzGame.src.FuzzManager");
        package.addScene<FuzzScene>("FuzzGame.src.FuzzScene");
    });
}

}  // namespace fuzzgame
