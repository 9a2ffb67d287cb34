// HelloMessages: typed messages both ways. The manager listens for the web view's
// role-action message, which the typed-message channel dispatches under its full type
// name, and answers the host's native code with the role's state in an envelope of its
// own. Run it with a host that has the channel (Android or iOS): the desktop build has
// none.
#include "bridge/NativeInterFace.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"
#include "proto/ProtoManager.h"

namespace hellomessages {

// The inner message the web view sends, as game code listens for it.
constexpr const char* kRoleAction = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage";
// The envelope type number of the role state sent to the native code.
constexpr int kRoleStateType = 2;

// A plain scene with a line of text in its middle.
class HelloScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    // The line of text.
    void initUI() override {
        const engine::Size size = engine::Director::getInstance()->getVisibleSize();
        auto label = engine::Label::createWithSystemFont("Waiting for the web view", "", 28);
        label->setPosition(size.width / 2, size.height / 2);
        addChild(label);
    }
};

class HelloMessagesManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    // The screen, the listener for the role actions, then the scene.
    void onCreate() override {
        _cleanPath = "HelloMessages";
        setScreen(engine::Size(static_cast<float>(_width), static_cast<float>(_height)),
                  engine::Size(640, 360), engine::ResolutionPolicy::FIXED_HEIGHT);
        registerEvent(kRoleAction, [](const playdock::Value* message) { answer(message); });
        createAndShowScene("HelloScene");
    }

private:
    // Tells the native code that the role now plays the action the web view asked for.
    static void answer(const playdock::Value* message) {
        const playdock::Value* role = message ? playdock::member(*message, "role_id") : nullptr;
        const playdock::Value* action = message ? playdock::member(*message, "action") : nullptr;
        playdock::ccprint("role action: %s %s", playdock::textOf(role), playdock::textOf(action));
        const playdock::Value state = {{"role_id", role ? *role : playdock::Value("")},
                                       {"animation", "action-" + playdock::textOf(action)},
                                       {"playing", true}};
        playdock::ProtoManager::getInstance()->sendMessageToNative(
            "Nimbra2dxToNativeRoleStateMessage", state, kRoleStateType);
    }
};

// Adds the game's modules.
void registerHelloMessages(playdock::GamePackage& package) {
    package.addGameManager<HelloMessagesManager>("HelloMessages.src.HelloMessagesManager");
    package.addScene<HelloScene>("HelloMessages.src.HelloScene");
}

}  // namespace hellomessages

PLAYDOCK_GAME_PLUGIN(hellomessages::registerHelloMessages)
