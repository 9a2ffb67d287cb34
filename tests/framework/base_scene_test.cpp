// The scene base: creation steps and child order, state forwarding, what every entry to the
// stage sends, the delayed memory request, and the back key.
#include "game/BaseScene.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "LaunchFixture.h"
#include "engine/EventDispatcher.h"

namespace playdock {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Scene and manager write to the same list, so a test can check the order of calls across both.
std::vector<std::string>& hooks() {
    static std::vector<std::string> entries;
    return entries;
}

// A scene that records its hooks and adds one child of its own.
class HookScene : public BaseScene {
public:
    using BaseScene::BaseScene;

    void setCsbPathName() override { hooks().push_back("setCsbPathName"); }
    void initUI() override {
        hooks().push_back("initUI");
        ownChild = engine::Node::create();
        addChild(ownChild);
    }
    // This hook and onKeyBack only record; the base's versions do not run in these tests.
    void onEnterTransitionFinish() override { hooks().push_back("onEnterTransitionFinish"); }
    void onKeyBack() override { hooks().push_back("onKeyBack"); }

    std::shared_ptr<engine::Node> ownChild;
};

// A manager that records the states its scenes forward.
class StateManager : public GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override { _cleanPath = "Hooks"; }
    void updateGameManagerState(GMState state) override {
        GameManager::updateGameManagerState(state);
        // The state is recorded by its number, after the base has handled it. The tests expect 1
        // during creation and 3 once the scene has been replaced.
        hooks().push_back("state " + std::to_string(static_cast<int>(state)));
    }
};

class BaseSceneTest : public LaunchFixture {
protected:
    // The manager is a member with an initialiser, so it is created before this body runs and
    // anything recorded meanwhile is discarded.
    BaseSceneTest() { hooks().clear(); }

    std::shared_ptr<HookScene> createScene() {
        return BaseScene::create<HookScene>(manager, manager->getConfigJson());
    }

    static void frames(float seconds) {
        // Adding a half rounds to the nearest frame instead of cutting off: 1.9 s gives 57 frames
        // even if the product comes out slightly below that.
        for (int frame = 0; frame < static_cast<int>(seconds * 30 + 0.5f); ++frame) {
            engine::Director::getInstance()->mainLoop(1.0f / 30);
        }
    }

    std::shared_ptr<StateManager> manager = GameManager::create<StateManager>(
        std::make_shared<Value>(Value{{"mainScript", "HookMain"}}));
};

TEST_F(BaseSceneTest, CreationRunsTheHooksAndAddsTheBasesChildrenFirst) {
    host.clear();
    const auto scene = createScene();

    // The manager hears of the loading state before the first of the scene's own hooks runs.
    EXPECT_THAT(hooks(), ElementsAre("state 1", "setCsbPathName", "initUI"));
    EXPECT_THAT(storyOf({"log BaseScene_ctor_start", "log BaseScene_ctor_end"}),
                ElementsAre("log BaseScene_ctor_start", "log BaseScene_ctor_end"));
    EXPECT_EQ(scene->getSceneState(), SceneState::LOADING);
    EXPECT_EQ(scene->getApp(), manager);
    // The base's two children come first, so a game's own nodes are added after them.
    EXPECT_THAT(scene->getChildren(),
                ElementsAre(scene->getActionNode(), scene->getKeyBackLayer(), scene->ownChild));
}

TEST_F(BaseSceneTest, EveryEntrySendsLoadSuccessAndTheTextureReportThenAsksForMemory) {
    host.clear();
    const auto scene = createScene();
    engine::Director::getInstance()->runWithScene(scene);
    // Leaving and entering again by hand makes a second entry, so whatever an entry sends is
    // expected twice below.
    scene->onExit();
    scene->onEnter();
    // The checks at 1.9 s and 2.1 s lie on either side of the two-second delay. Two requests
    // arrive, so the exit in between did not drop the first one.
    frames(1.9f);
    EXPECT_THAT(host.payloadsOf("memory_info"), IsEmpty());
    frames(0.2f);

    EXPECT_EQ(host.payloadsOf("load_success").size(), 2u);
    EXPECT_EQ(host.payloadsOf("memory_info").size(), 2u);
    const auto reports = storyOf({"monitor_cocos_texture_ram"});
    EXPECT_EQ(reports.size(), 2u);
    for (const Value& record : host.payloadsOf("sensor_log")) {
        // Other events share the "sensor_log" name, so only the texture reports are examined.
        if (record["extras"]["event_name"] == "monitor_cocos_texture_ram") {
            EXPECT_EQ(record["extras"]["mainScript"], "HookMain");
            EXPECT_TRUE(record["extras"].contains("cocos_texture_ram"));
        }
    }
    EXPECT_EQ(scene->getSceneState(), SceneState::LOADED);
    EXPECT_THAT(hooks(), testing::Contains("onEnterTransitionFinish"));
}

TEST_F(BaseSceneTest, MemoryRequestIsDroppedWhenTheSceneGoesAwayFirst) {
    const auto scene = createScene();
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    // Both lists are cleared after the replacement was requested, so "state 3" below was recorded
    // while the frames ran, not by the call itself.
    host.clear();
    hooks().clear();
    // Three seconds run past the delay. The test still holds the scene, so the request is dropped
    // because the scene left the stage, not because it was destroyed.
    frames(3);

    EXPECT_THAT(host.payloadsOf("memory_info"), IsEmpty());
    EXPECT_THAT(hooks(), ElementsAre("state 3"));
    EXPECT_EQ(scene->getSceneState(), SceneState::CLEANING);
}

TEST_F(BaseSceneTest, BackKeyReachesOnKeyBackAndOtherKeysDoNot) {
    const auto scene = createScene();
    engine::Director::getInstance()->runWithScene(scene);
    scene->initKeyListener();
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();

    // The escape key is sent with the same flag as the last back key, so only the key differs.
    dispatcher->dispatchKeyboard(engine::KeyCode::KEY_ESCAPE, false);
    dispatcher->dispatchKeyboard(engine::KeyCode::KEY_BACK, true);
    dispatcher->dispatchKeyboard(engine::KeyCode::KEY_BACK, false);

    // The back key was sent with both flag values, yet onKeyBack ran once, so a full press and
    // release counts as a single back action.
    EXPECT_EQ(std::count(hooks().begin(), hooks().end(), "onKeyBack"), 1);
    scene->removeKeyBackLayer();
    // Removing the layer also ends the listening: the same event no longer reaches the scene and
    // the count stays at 1.
    dispatcher->dispatchKeyboard(engine::KeyCode::KEY_BACK, false);
    EXPECT_EQ(std::count(hooks().begin(), hooks().end(), "onKeyBack"), 1);
    EXPECT_EQ(scene->getKeyBackLayer(), nullptr);
}

}  // namespace
}  // namespace playdock
