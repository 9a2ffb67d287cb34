// The tiny game: a manager that shows one scene with a coloured layer, and throws a
// framework error or a standard exception from its own code when the host sends
// "tiny_framework_error" or "tiny_standard_error".
#include <stdexcept>

#include "base/Error.h"
#include "engine/LayerColor.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

// Throws the framework's error from the game package's code.
[[gnu::noinline]] void throwTinyFrameworkError() {
    throw playdock::Error("tiny framework error");
}

// Throws a standard exception from the game package's code.
[[gnu::noinline]] void throwTinyStandardError() {
    throw std::runtime_error("tiny standard error");
}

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
        setScreen(engine::Size(320, 240), engine::Size(320, 240),
                  engine::ResolutionPolicy::FIXED_HEIGHT);
        createAndShowScene("TinyScene");
        registerEvent("tiny_framework_error",
                      [](const playdock::Value*) { throwTinyFrameworkError(); });
        registerEvent("tiny_standard_error",
                      [](const playdock::Value*) { throwTinyStandardError(); });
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
