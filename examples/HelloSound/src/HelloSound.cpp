// HelloSound: a sound whose completion drives the game. The manager has the host play the
// chime with a completion callback; each time the host reports the end, the game counts it,
// plays the chime again, and after the second one ends the game (the host hears
// "exit_game").
#include <memory>

#include "audio/NativeAudioPlayer.h"
#include "bridge/NativeInterFace.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

namespace hellosound {

// The sound, found through the search paths, and how many times it plays.
constexpr const char* kChime = "HelloSound/res/sound/chime.wav";
constexpr int kChimes = 2;

// A plain scene with a line of text in its middle.
class HelloScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    // The line of text.
    void initUI() override {
        const engine::Size size = engine::Director::getInstance()->getVisibleSize();
        auto label = engine::Label::createWithSystemFont("Listen", "", 28);
        label->setPosition(size.width / 2, size.height / 2);
        addChild(label);
    }
};

class HelloSoundManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    // The screen, the scene, then the first chime.
    void onCreate() override {
        _cleanPath = "HelloSound";
        setScreen(engine::Size(static_cast<float>(_width), static_cast<float>(_height)),
                  engine::Size(640, 360), engine::ResolutionPolicy::FIXED_HEIGHT);
        createAndShowScene("HelloScene");
        chime();
    }

private:
    // Plays the chime; its end counts and leads to the next chime or to the game's end.
    void chime() {
        const std::weak_ptr<GameManager> self = weak_from_this();
        playdock::NativeAudioPlayer::getInstance()->playWithCallback(
            kChime, [self](const playdock::Value* id, const playdock::Value*) {
                auto manager = std::dynamic_pointer_cast<HelloSoundManager>(self.lock());
                if (manager) {
                    manager->chimed(playdock::textOf(id));
                }
            });
    }

    // One chime has ended.
    void chimed(const std::string& id) {
        ++chimes_;
        playdock::ccprint("chime %s ended (%d of %d)", id, chimes_, kChimes);
        if (chimes_ < kChimes) {
            chime();
            return;
        }
        exitGame();
    }

    int chimes_ = 0;
};

// Adds the game's modules.
void registerHelloSound(playdock::GamePackage& package) {
    package.addGameManager<HelloSoundManager>("HelloSound.src.HelloSoundManager");
    package.addScene<HelloScene>("HelloSound.src.HelloScene");
}

}  // namespace hellosound

PLAYDOCK_GAME_PLUGIN(hellosound::registerHelloSound)
