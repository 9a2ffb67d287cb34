// The tiny game: a manager that shows one scene with a coloured layer.
#include "engine/LayerColor.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

namespace {

class TinyScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    void initUI() override {
        // Opaque, and the very colour that the tiny host looks for in the first pixel: 200, 40 and
        // alpha 255.
        addChild(engine::LayerColor::create(engine::Color4B(200, 40, 40, 255)));
    }
};

class TinyManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override {
        _cleanPath = "TinyGame";
        // Design and screen size are equal and match the 320 by 240 stage that the host starts.
        setScreen(engine::Size(320, 240), engine::Size(320, 240),
                  engine::ResolutionPolicy::FIXED_HEIGHT);
        createAndShowScene("TinyScene");
    }
};

// The full names carry the package prefix, while the manager shows its scene by the short name
// alone.
void registerTinyGame(playdock::GamePackage& package) {
    package.addGameManager<TinyManager>("TinyGame.src.TinyManager");
    package.addScene<TinyScene>("TinyGame.src.TinyScene");
}

}  // namespace

PLAYDOCK_GAME_PLUGIN(registerTinyGame)
