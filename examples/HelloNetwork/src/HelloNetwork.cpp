// HelloNetwork: a network request through the message center. The manager asks the host
// for the weather with callNativeRequestGet under the key "weather"; the host's answer,
// "network_response" to the message center, reaches the listeners of that key as a record,
// and the scene shows what it says.
#include <memory>

#include "bridge/MessageCenter.h"
#include "bridge/NativeInterFace.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"

namespace hellonetwork {

// The request's address and the key its answer comes back under.
constexpr const char* kWeatherUrl = "https://weather.example/today";
constexpr const char* kWeatherKey = "weather";

// A scene with one line of text, which the manager changes.
class HelloScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    // The line of text.
    void initUI() override {
        const engine::Size size = engine::Director::getInstance()->getVisibleSize();
        label_ = engine::Label::createWithSystemFont("Asking for the weather", "", 28);
        label_->setPosition(size.width / 2, size.height / 2);
        addChild(label_);
    }

    // Shows a text instead.
    void say(const std::string& text) {
        if (label_) {
            label_->setString(text);
        }
    }

private:
    std::shared_ptr<engine::Label> label_;
};

class HelloNetworkManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    // The screen, the scene, the listener of the answer, then the request.
    void onCreate() override {
        _cleanPath = "HelloNetwork";
        setScreen(engine::Size(static_cast<float>(_width), static_cast<float>(_height)),
                  engine::Size(640, 360), engine::ResolutionPolicy::FIXED_HEIGHT);
        const std::weak_ptr<playdock::BaseScene> scene = createAndShowScene("HelloScene");
        registerEvent(kWeatherKey, [scene](const playdock::Value* record) {
            const playdock::Value* data = record ? playdock::member(*record, "data") : nullptr;
            const std::string sky =
                playdock::textOf(data ? playdock::member(*data, "sky") : nullptr);
            playdock::ccprint("weather: %s", sky);
            if (auto shown = std::dynamic_pointer_cast<HelloScene>(scene.lock())) {
                shown->say("The sky is " + sky);
            }
        });
        playdock::MessageCenter::callNativeRequestGet(kWeatherUrl, kWeatherKey);
    }
};

// Adds the game's modules.
void registerHelloNetwork(playdock::GamePackage& package) {
    package.addGameManager<HelloNetworkManager>("HelloNetwork.src.HelloNetworkManager");
    package.addScene<HelloScene>("HelloNetwork.src.HelloScene");
}

}  // namespace hellonetwork

PLAYDOCK_GAME_PLUGIN(hellonetwork::registerHelloNetwork)
