// A game package plugin for the searcher tests: "PluginGame" with a manager that shows one
// scene. Loaded from a copy named "PluginGame/libPluginGame.so" under a search path.
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

namespace {

class PluginScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;
};

class PluginManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override {
        _cleanPath = "PluginGame";
        _path = "MainScene";
        createAndShowScene(_path);
    }
};

void registerPluginGame(playdock::GamePackage& package) {
    package.addGameManager<PluginManager>("PluginGame.src.PluginManager");
    package.addScene<PluginScene>("PluginGame.src.MainScene");
}

}  // namespace

PLAYDOCK_GAME_PLUGIN(registerPluginGame)
