// FailingGame: a game package whose scene raises an error from a delayed call half a second
// in, as a game's bug would during a frame. The runner's tests launch it to see that such
// a run fails, and that --keep-going lets it pass.
#include <stdexcept>

#include "engine/Actions.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

namespace {

class FailingScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    // Raises the error 0.5 s after the scene is set up.
    void initUI() override {
        engine::performWithDelay(
            this, [] { throw std::runtime_error("the ball fell off the table"); }, 0.5f);
    }
};

class FailingManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    // Shows the one scene.
    void onCreate() override {
        _cleanPath = "FailingGame";
        createAndShowScene("MainScene");
    }
};

// Adds the game's modules.
void registerFailingGame(playdock::GamePackage& package) {
    package.addGameManager<FailingManager>("FailingGame.src.FailingManager");
    package.addScene<FailingScene>("FailingGame.src.MainScene");
}

}  // namespace

PLAYDOCK_GAME_PLUGIN(registerFailingGame)
