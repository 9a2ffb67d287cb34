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
// manager's clean() calls onExit() directly; the scene has then left the stage, so the
// engine does not call it again when it replaces the scene: it runs once.
//
// Above what the game adds, the base puts its own children: on Android a back picture
// ("back.png"), four corner marks ("mark/mark.png") and, when the launch configuration asks
// for it, the AI entry ("ai_btn.png"), which snapshots the scene to
// "CocosSnapshot/screenshot.png" under the writable path and hands the picture to the host
// (BaseSceneOverlays.cpp). Fades and scale-and-fade transitions are in BaseSceneFades.cpp.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Button.h"
#include "engine/Event.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "util/Value.h"

namespace playdock {

class BaseScene;
class CoinRewardLayer;
class CreatorNode;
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

class PLAYDOCK_API BaseScene : public engine::Scene {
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

    // A list of nodes to hide or show; null entries are skipped.
    using NodeList = std::vector<std::shared_ptr<engine::Node>>;
    // What a fade calls when it has ended.
    using FadeCallback = std::function<void()>;

    // The creation steps: state LOADING, setCsbPathName, the description tree, the action
    // node, the back picture, the corner marks, the AI entry, the key listener, onCreate,
    // with the telemetry around them.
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

    // On Android, when the configuration's pixes is a number other than 0: the "back.png"
    // picture centred at (48, H - 90). Nothing, silently, when it cannot be made.
    virtual void addPicBack();
    // The four "mark/mark.png" corner marks; "cocos_mark_path_nil" when the file is not
    // found, "cocos_mark_file_error" when the top left one cannot be made.
    virtual void addCocosMark();
    // When the configuration's ai_entry_visible is set: the hidden "ai_btn.png" button at
    // the bottom right of (W - 35, 455), shown 5 s later unless the host has decided first;
    // a click sends its telemetry, then snapshots the scene without the button and the back
    // picture. "cocos_ai_entry_path_nil" / "cocos_ai_entry_file_error" when it cannot be made.
    virtual void checkShowAIEntry();
    // Shows or hides the AI entry, if any, as the host asked; the delayed reveal then
    // leaves it as it is.
    void setAIEntryVisible(bool visible);
    // Draws the scene with the nodes hidden into "CocosSnapshot/screenshot.png" under the
    // writable path and, 0.25 s later, hands it to the host through onEnterAI(). Nothing
    // while a snapshot is under way. When the picture cannot be saved, the failure is
    // logged and nothing is handed over.
    virtual void onSnapshotAndSave(const NodeList& nodes);
    // Sends "click_ai_entry" with {"imagePath": the full path}, then pauses the game.
    virtual void onEnterAI(const std::string& imagePath);
    // Gives every node of the list the visibility; nothing without a list.
    static void setNodeVisible(const NodeList* nodes, bool visible);

    // Fades the scene in (out) over the time (2 s when absent; 0 ends at the next frame),
    // then calls the callback, if any.
    void onFadeIn(std::optional<float> time = std::nullopt, FadeCallback callback = {});
    void onFadeOut(std::optional<float> time = std::nullopt, FadeCallback callback = {});
    // Fades one node in (from transparent, made visible) or out (visibility unchanged);
    // nothing when the node is absent or gone.
    static void onFadeNode(const std::weak_ptr<engine::Node>& node, bool fadeIn,
                           std::optional<float> time = std::nullopt, FadeCallback callback = {});
    // Scales and fades the scene in (out) in 0.54 s, whatever the time given.
    void onScaleAndFadeIn(std::optional<float> time = std::nullopt, FadeCallback callback = {});
    void onScaleAndFadeOut(std::optional<float> time = std::nullopt, FadeCallback callback = {});
    // The same for one node; nothing when the node is absent or gone.
    static void onScaleAndFadeInNode(const std::weak_ptr<engine::Node>& node,
                                     FadeCallback callback = {});
    static void onScaleAndFadeOutNode(const std::weak_ptr<engine::Node>& node,
                                      FadeCallback callback = {});

    // Adds a fresh coin reward layer at REWARD_LAYER and keeps it as the newest; earlier
    // layers stay until they have played.
    virtual void onCoinRewardInit();
    // Plays the coin reward with the coins won and the coin total, passed on unchanged, on
    // the newest layer (a fresh one when there is none yet).
    virtual void onCoinRewardShow(const Value* rewardGoldNum, const Value* totalGoldNum);

    // The game manager; null once it is gone.
    std::shared_ptr<GameManager> getApp() const { return _app.lock(); }
    const SharedValue& getConfigJson() const { return _configJson; }
    SceneState getSceneState() const { return _sceneState; }
    // The empty child that carries the scene's delayed calls.
    const std::shared_ptr<engine::Node>& getActionNode() const { return _actionNode; }
    // The AI entry control; null when the scene shows none.
    const std::shared_ptr<engine::ui::Button>& getAIEntryButton() const { return _aiEntryBtn; }
    // The Android back picture; null when there is none.
    const std::shared_ptr<engine::Node>& getBackPicture() const { return _backPic; }
    // True while a snapshot for the AI entry is under way.
    bool isScreenshotUnderWay() const { return _isScreenshot; }
    const std::shared_ptr<engine::Layer>& getKeyBackLayer() const { return keyBackLayer; }
    // The newest coin reward layer; null before the first.
    const std::shared_ptr<CoinRewardLayer>& getRewardLayer() const { return _rewardLayer; }

    // ---- The scene description (BaseSceneDescription.cpp) ----

    // Names the scene's description, for the class Self only (call it from
    // setCsbPathName()): `dir` is RESOURCE_DIR, the scene's resource folder (the loader
    // gets dir + "/res"), `name` is RESOURCE_FILENAME, the description's module name. A
    // scene of a class derived from Self builds no tree from it.
    template <class Self>
    void useDescription(std::string dir, std::string name) {
        setDescription(typeid(Self), std::move(dir), std::move(name));
    }
    // RESOURCE_DIR and RESOURCE_FILENAME of this object's own class; empty when its class
    // named none (a parent class's naming does not count).
    std::string getResourceDir() const;
    std::string getResourceFilename() const;
    // Builds the description tree of a module through CreatorManager and adds it, replacing
    // an earlier one. Throws Error when no tree comes of it (or the description fails its
    // checks), engine::ModuleNotFound when there is no such module.
    void createResourceNode(const std::string& resourceFilename);
    // The creation step: createResourceNode when the scene's own class names a description.
    void buildDescriptionTree();
    // The root engine node of the description tree, and its root node object; null
    // without a tree.
    const std::shared_ptr<engine::Node>& getResourceNode() const { return resourceNode_; }
    const std::shared_ptr<CreatorNode>& getResMap() const { return resMap_; }
    // Named access to the tree: scene["Canvas"]["start"]. Throws Error without a tree or
    // without a child of that name.
    CreatorNode& operator[](std::string_view name) const;

protected:
    std::weak_ptr<GameManager> _app;
    SharedValue _configJson;
    SceneState _sceneState = SceneState::INVALID;
    std::shared_ptr<engine::Node> resourceNode_;
    std::shared_ptr<CreatorNode> resMap_;
    std::shared_ptr<engine::Node> _actionNode;
    std::shared_ptr<engine::Node> _backPic;
    std::shared_ptr<engine::ui::Button> _aiEntryBtn;
    bool _isScreenshot = false;
    // Whether the host has shown or hidden the AI entry ("scene_transition").
    bool _aiEntryVisibilitySetByHost = false;
    std::shared_ptr<engine::Layer> keyBackLayer;
    std::shared_ptr<CoinRewardLayer> _rewardLayer;

private:
    // Records the description naming of a class.
    void setDescription(const std::type_info& owner, std::string dir, std::string name);

    const std::type_info* descriptionClass_ = nullptr;
    std::string resourceDir_;
    std::string resourceFilename_;
};

}  // namespace playdock
