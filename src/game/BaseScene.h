// The base class of every scene of a game module: an engine scene that knows its game
// manager (`_app`, held weakly: the module manager owns the manager) and the launch
// configuration, forwards its state to the manager at every change, tells the host when
// it enters the stage ("load_success") and asks for the memory figures 2 s later, and
// routes the device's back key to onKeyBack().
//
// Creation runs in two phases so that a subclass's hooks are the ones that run: the
// constructor stores the manager and the configuration, then init() runs the creation
// steps and the hooks. Build scenes through create<T>() (or hand classOf<T>() to the module
// registry). Subclasses construct with (app, configJson).
//
// The engine's stage notifications are the overrides onEnter(), onExit(), cleanup() and
// onEnterTransitionDidFinish(); an override calls the BaseScene version first. The game
// manager's clean() calls onExit() directly as well, so it runs twice then.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "util/Value.h"

namespace playdock {

class BaseScene;
class GameManager;

// The scene's state; the numbers are those of the game manager's states.
enum class SceneState {
    INVALID = 0,
    LOADING = 1,
    LOADED = 2,
    CLEANING = 3,
};

// The drawing orders of the base's own children.
enum SceneNodeZOrder {
    REWARD_LAYER = 1000,
    BACK_PIC = 1001,
    MARK_PIC = 1002,
    AI_ENTRY = 1003,
};

// What a scene module holds: the class, called with the game manager and the launch
// configuration.
using SceneClass = std::function<std::shared_ptr<BaseScene>(const std::shared_ptr<GameManager>&,
                                                            const SharedValue&)>;

class BaseScene : public engine::Scene {
public:
    // A scene of class T, created for the game manager with the launch configuration.
    template <class T>
    static std::shared_ptr<T> create(const std::shared_ptr<GameManager>& app,
                                     const SharedValue& configJson) {
        return engine::createNode<T>(app, configJson);
    }
    // The class value of T for a scene module.
    template <class T>
    static SceneClass classOf() {
        return [](const std::shared_ptr<GameManager>& app,
                  const SharedValue& configJson) -> std::shared_ptr<BaseScene> {
            return create<T>(app, configJson);
        };
    }

    BaseScene(const std::shared_ptr<GameManager>& app, SharedValue configJson);
    ~BaseScene() override;

    // The creation steps: state LOADING, setCsbPathName, the action node, the key
    // listener, onCreate, with the telemetry around them.
    bool init() override;

    // Hook: sets the scene's resource constants; empty in the base.
    virtual void setCsbPathName();
    // Hook: the last creation step; the base's calls initUI().
    virtual void onCreate();
    // Hook: builds the scene's own content; empty in the base.
    virtual void initUI();
    // Hook: the enter transition has finished; empty in the base.
    virtual void onEnterTransitionFinish();
    // Hook: never called by the base.
    virtual void onExitTransitionStart();
    // Hook: the device's back key was released; empty in the base.
    virtual void onKeyBack();

    // Entry to the stage: state LOADED, "cocos_enter", "load_success", the cached-texture
    // report, and the memory request 2 s later.
    void onEnter() override;
    // Sends the cached-texture report, with the configuration's mainScript, as the
    // telemetry event "monitor_cocos_texture_ram".
    void sendCachedTextureInfo();
    // Leaving the stage.
    void onExit() override;
    // The engine's clean-up of the scene: state CLEANING.
    void cleanup() override;
    // Passes the end of the enter transition to onEnterTransitionFinish().
    void onEnterTransitionDidFinish() override;

    // Stores the state and forwards it to the game manager.
    void udpateSceneState(SceneState state);
    // Forwards the state to the game manager, if it is still there.
    void updatGameManagerState();

    // Replaces the key layer with a fresh one that listens to key releases.
    void initKeyListener();
    // Removes the key layer, if any.
    void removeKeyBackLayer();
    // Routes the back key to onKeyBack(); other keys are ignored.
    virtual void onKeyReleased(engine::KeyCode keyCode, engine::Event* event);

    // The game manager; null once it is gone.
    std::shared_ptr<GameManager> getApp() const { return _app.lock(); }
    const SharedValue& getConfigJson() const { return _configJson; }
    SceneState getSceneState() const { return _sceneState; }
    // The empty child that carries the scene's delayed calls.
    const std::shared_ptr<engine::Node>& getActionNode() const { return _actionNode; }
    // The AI entry control; null when the scene shows none.
    const std::shared_ptr<engine::Node>& getAIEntryButton() const { return _aiEntryBtn; }
    const std::shared_ptr<engine::Layer>& getKeyBackLayer() const { return keyBackLayer; }

protected:
    std::weak_ptr<GameManager> _app;
    SharedValue _configJson;
    SceneState _sceneState = SceneState::INVALID;
    std::shared_ptr<engine::Node> resourceNode_;
    std::shared_ptr<engine::Node> _actionNode;
    std::shared_ptr<engine::Node> _backPic;
    std::shared_ptr<engine::Node> _aiEntryBtn;
    bool _isScreenshot = false;
    std::shared_ptr<engine::Layer> keyBackLayer;
};

}  // namespace playdock
