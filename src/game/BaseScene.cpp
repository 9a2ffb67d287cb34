// The scene base: creation steps, state forwarding, the stage notifications and the
// back-key listener (the overlays and fades are in BaseSceneOverlays.cpp and
// BaseSceneFades.cpp).
#include "game/BaseScene.h"

#include "bridge/NativeInterFace.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "game/GameManager.h"
#include "util/Utils.h"

namespace playdock {

namespace {

// Seconds after the entry to the stage at which the memory figures are asked for.
constexpr float kMemoryRequestDelay = 2;

}  // namespace

// Takes a scene from creation to clean-up, sending LOADING in init(), LOADED in onEnter() and
// CLEANING in cleanup() through udpateSceneState(). The manager is held weakly and locked at each
// use, so a scene that outlives it keeps its own state and skips the forwarding. Back-key releases
// come in through a listener tied to a child layer and end in onKeyBack().
BaseScene::BaseScene(const std::shared_ptr<GameManager>& app, SharedValue configJson)
    : _app(app), _configJson(std::move(configJson)) {}

BaseScene::~BaseScene() = default;

bool BaseScene::init() {
    if (!Scene::init()) {
        return false;
    }
    ccSensorLog(Value("BaseScene_ctor_start"));
    // Set directly, so the manager is not told; the first state it receives is LOADING.
    _sceneState = SceneState::INVALID;
    udpateSceneState(SceneState::LOADING);
    setCsbPathName();
    // Needs the names that setCsbPathName() may record just above; with none recorded, no tree is
    // built.
    buildDescriptionTree();
    _actionNode = engine::Node::create();
    addChild(_actionNode);
    addPicBack();
    addCocosMark();
    checkShowAIEntry();
    initKeyListener();
    // Runs after the other steps, so a subclass's hook finds the tree, the action node and the key
    // layer in place.
    onCreate();
    ccSensorLog(Value("BaseScene_ctor_end"));
    return true;
}

void BaseScene::setCsbPathName() {}

void BaseScene::onCreate() {
    initUI();
}

void BaseScene::initUI() {}

void BaseScene::onEnterTransitionFinish() {}

void BaseScene::onExitTransitionStart() {}

void BaseScene::onKeyBack() {}

void BaseScene::onEnter() {
    Scene::onEnter();
    udpateSceneState(SceneState::LOADED);
    ccSensorLog(Value("cocos_enter"));
    executeCommand("load_success", "");
    sendCachedTextureInfo();
    const std::weak_ptr<GameManager> app = _app;
    // The delayed call captures the manager weakly: the wait does not keep it alive, and nothing
    // is asked if it has gone by then.
    engine::performWithDelay(
        _actionNode.get(),
        [app] {
            if (const auto manager = app.lock()) {
                manager->getMemoryInfo();
            }
        },
        kMemoryRequestDelay);
}

void BaseScene::sendCachedTextureInfo() {
    Value report = Utils::getCachedTextureInfo();
    if (const Value* mainScript = member(_configJson.get(), "mainScript")) {
        report["mainScript"] = quotedName(*mainScript);
    }
    newSensorLog(Value("monitor_cocos_texture_ram"), &report);
}

void BaseScene::onExit() {
    Scene::onExit();
}

void BaseScene::cleanup() {
    Scene::cleanup();
    udpateSceneState(SceneState::CLEANING);
}

void BaseScene::onEnterTransitionDidFinish() {
    Scene::onEnterTransitionDidFinish();
    onEnterTransitionFinish();
}

void BaseScene::udpateSceneState(SceneState state) {
    // Stored first, because the forwarding reads _sceneState.
    _sceneState = state;
    updatGameManagerState();
}

void BaseScene::updatGameManagerState() {
    if (const auto manager = _app.lock()) {
        // The cast relies on both enums having the same numbers: LOADED goes out as 2, so renumber
        // them together.
        manager->updateGameManagerState(static_cast<GMState>(_sceneState));
    }
}

void BaseScene::initKeyListener() {
    removeKeyBackLayer();
    keyBackLayer = engine::Layer::create();
    auto listener = engine::EventListenerKeyboard::create();
    // shared_from_this() needs a shared_ptr owner, which a scene still in its constructor lacks.
    // The weak capture stops the listener from keeping the scene alive.
    const std::weak_ptr<BaseScene> self = std::static_pointer_cast<BaseScene>(shared_from_this());
    listener->onKeyReleased = [self](engine::KeyCode keyCode, engine::Event* event) {
        if (const auto scene = self.lock()) {
            scene->onKeyReleased(keyCode, event);
        }
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, keyBackLayer.get());
    addChild(keyBackLayer);
}

void BaseScene::removeKeyBackLayer() {
    if (keyBackLayer) {
        removeChild(keyBackLayer);
        keyBackLayer.reset();
    }
}

void BaseScene::onKeyReleased(engine::KeyCode keyCode, engine::Event*) {
    if (keyCode == engine::KeyCode::KEY_BACK) {
        onKeyBack();
    }
}

}  // namespace playdock
