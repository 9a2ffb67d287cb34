// The node and timer helpers of Utils on a real director: search by name, the shake
// animation, the one-shot timer, and the visible size fixed when the module loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/ModuleRegistry.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"

namespace {

using engine::Director;
using engine::Node;
using playdock::Utils;

// A fresh director with a 750 x 1334 view and an empty module registry for each test.
class UtilsNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ModuleRegistry::destroyInstance();
        Director::destroyInstance();
        director = Director::getInstance();
        director->setOpenGLView(engine::GLView::create("test", engine::Size(750, 1334)));
        scene = engine::Scene::create();
        director->runWithScene(scene);
    }

    void TearDown() override {
        Director::destroyInstance();
        engine::ModuleRegistry::destroyInstance();
    }

    // Runs frames of `step` seconds until `seconds` have passed.
    void advance(double seconds, float step = 0.05f) {
        const long frames = std::lround(seconds / step);
        for (long frame = 0; frame < frames; ++frame) {
            director->mainLoop(step);
        }
    }

    // A new node with a name, added to the parent.
    static std::shared_ptr<Node> child(const std::shared_ptr<Node>& parent, const std::string& name,
                                       int zOrder = 0) {
        auto node = Node::create();
        node->setName(name);
        parent->addChild(node, zOrder);
        return node;
    }

    Director* director = nullptr;
    std::shared_ptr<engine::Scene> scene;
};

TEST_F(UtilsNodeTest, SeekNodeByNameSearchesDepthFirstInChildOrder) {
    auto root = Node::create();
    root->setName("root");
    auto first = child(root, "first");
    auto deep = child(first, "twin");
    auto second = child(root, "twin");
    auto behind = child(root, "behind", -1);  // drawn first, so first in the child list
    auto inner = child(behind, "inner");

    EXPECT_EQ(Utils::seekNodeByName(root.get(), "root"), root);
    EXPECT_EQ(Utils::seekNodeByName(root.get(), "twin"), deep);
    EXPECT_EQ(Utils::seekNodeByName(root.get(), "inner"), inner);
    EXPECT_EQ(Utils::seekNodeByName(second.get(), "twin"), second);
    EXPECT_EQ(Utils::seekNodeByName(root.get(), "missing"), nullptr);
    EXPECT_EQ(Utils::seekNodeByName(root.get(), std::nullopt), nullptr);
    EXPECT_EQ(Utils::seekNodeByName(nullptr, "root"), nullptr);
}

TEST_F(UtilsNodeTest, ShakeNodeMovesLeftRightAndBackThenCalls) {
    auto node = child(scene, "shaken");
    node->setPosition(100, 50);
    int calls = 0;
    Utils::shakeNode(node.get(), [&calls] { ++calls; });

    const std::vector<std::pair<double, float>> path = {{0.1, 90},  {0.1, 80},  {0.2, 100},
                                                        {0.2, 120}, {0.1, 110}, {0.1, 100}};
    for (const auto& [seconds, x] : path) {
        advance(seconds);
        EXPECT_NEAR(node->getPositionX(), x, 1e-3);
        EXPECT_FLOAT_EQ(node->getPositionY(), 50);
    }
    EXPECT_EQ(calls, 1);
    advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(UtilsNodeTest, ShakeNodeWithoutCallbackOrNode) {
    auto node = child(scene, "shaken");
    Utils::shakeNode(node.get());
    Utils::shakeNode(nullptr, [] { FAIL() << "no node, no call"; });
    advance(0.8);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(UtilsNodeTest, DelayDoSomethingFiresOnceAfterTheDelay) {
    int calls = 0;
    const engine::ScheduleId handle = Utils::delayDoSomething([&calls] { ++calls; }, 0.5f);
    EXPECT_TRUE(director->getScheduler()->isScheduled(handle));
    advance(0.45);
    EXPECT_EQ(calls, 0);
    advance(0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(director->getScheduler()->isScheduled(handle));
    advance(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(UtilsNodeTest, DelayDoSomethingOutlivesTheSceneAndCanBeRemoved) {
    int fired = 0;
    int removed = 0;
    Utils::delayDoSomething([&fired] { ++fired; }, 0.2f);
    const auto handle = Utils::delayDoSomething([&removed] { ++removed; }, 0.2f);
    const auto silent = Utils::delayDoSomething({}, 0.1f);
    director->getScheduler()->unschedule(handle);
    director->replaceScene(engine::Scene::create());
    scene.reset();
    advance(0.3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(director->getScheduler()->isScheduled(silent));
}

TEST_F(UtilsNodeTest, DelayDoSomethingWithoutDelayFiresAtTheNextFrame) {
    int calls = 0;
    Utils::delayDoSomething([&calls] { ++calls; }, -1);
    director->mainLoop(0.01f);
    director->mainLoop(0.01f);
    EXPECT_EQ(calls, 1);
}

TEST_F(UtilsNodeTest, VisibleSizeIsFixedUntilTheModuleIsLoadedAgain) {
    EXPECT_EQ(Utils::visibleSize(), engine::Size(750, 1334));
    EXPECT_TRUE(engine::ModuleRegistry::getInstance()->isLoaded(playdock::kUtilsModule));
    director->getOpenGLView()->setFrameSize(1000, 1334);
    EXPECT_EQ(Utils::visibleSize(), engine::Size(750, 1334));
    engine::ModuleRegistry::getInstance()->clearLoaded();
    EXPECT_EQ(Utils::visibleSize(), engine::Size(1000, 1334));
}

}  // namespace
