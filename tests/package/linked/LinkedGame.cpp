// The linked game: a manager that shows one scene with a green layer, announced through
// the C function playdock_link_linked_game() instead of a plugin entry.
#include "engine/LayerColor.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

namespace {

class LinkedScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    void initUI() override {
        addChild(engine::LayerColor::create(engine::Color4B(40, 200, 40, 255)));
    }
};

class LinkedManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override {
        _cleanPath = "LinkedGame";
        setScreen(engine::Size(320, 240), engine::Size(320, 240),
                  engine::ResolutionPolicy::FIXED_HEIGHT);
        createAndShowScene("LinkedScene");
    }
};

void registerLinkedGame(playdock::GamePackage& package) {
    package.addGameManager<LinkedManager>("LinkedGame.src.LinkedManager");
    package.addScene<LinkedScene>("LinkedGame.src.LinkedScene");
}

}  // namespace

PLAYDOCK_LINKED_GAME_PACKAGE(playdock_link_linked_game, registerLinkedGame)
