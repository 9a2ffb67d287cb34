// The node and timer helpers of Utils on a real director: search by name, the shake
// animation, the one-shot timer, and the visible size fixed when the module loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/LayerColor.h"
#include "engine/ModuleRegistry.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "util/Utils.h"

namespace {

using engine::Director;
using engine::Node;
using engine::Vec2;
using TouchCode = engine::EventTouch::EventCode;
using playdock::Utils;

// A fresh director with a 750 x 1334 view and an empty module registry for each test.
class UtilsNodeTest : public ::testing::Test {
protected:
    // The old singletons go first so that no scene, timer or loaded module leaks in from an
    // earlier test. The registry matters because Utils fixes its visible size when its module
    // loads, and it must read this test's view.
    void SetUp() override {
        engine::ModuleRegistry::destroyInstance();
        Director::destroyInstance();
        director = Director::getInstance();
        director->setOpenGLView(engine::GLView::create("test", engine::Size(750, 1334)));
        scene = engine::Scene::create();
        director->runWithScene(scene);
    }

    // The file utilities are dropped too because some tests change their search paths, and the
    // texture cache because buttons and masks load images into it.
    void TearDown() override {
        Director::destroyInstance();
        engine::ModuleRegistry::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    // Puts the framework's own resources on the search paths.
    static void useFrameworkResources() {
        // This replaces the whole list of paths. The mask tests call it before createMaskLayer,
        // which finds its image through these paths.
        engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR});
    }

    // Sends one touch change at a scene location.
    void touch(TouchCode code, const Vec2& location, int id = 1) {
        director->getEventDispatcher()->dispatchTouch(code, id, location);
    }

    // A button of the mask image (16 x 16) on the scene at a position.
    std::shared_ptr<engine::ui::Button> button(const Vec2& position) {
        // The full path makes the button independent of the search paths, so it loads even in the
        // test that empties them.
        auto made =
            engine::ui::Button::create(std::string(PLAYDOCK_RESOURCE_DIR) + "/pic_black.png");
        made->setPosition(position);
        scene->addChild(made);
        return made;
    }

    // Runs frames of `step` seconds until `seconds` have passed.
    void advance(double seconds, float step = 0.05f) {
        // Rounding is needed because 0.05f is slightly more than 0.05: 0.1 / 0.05f gives
        // 1.99999997, which would be cut to one frame instead of two.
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

    // Borrowed from the singleton, so it dangles once destroyInstance has run in TearDown.
    Director* director = nullptr;
    // A second reference beside the director's; a test that wants the old scene gone must reset
    // this one as well.
    std::shared_ptr<engine::Scene> scene;
};

// The name "twin" occurs twice: on a grandchild under "first" and on a direct child of the root. A
// breadth-first search would return the direct child, so getting the deeper one proves the
// depth-first order. The start node is tested before its children, and a missing node or name
// gives null.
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

// The node goes 20 to the left in 0.2 s, 40 to the right in 0.4 s and 20 back in 0.2 s, at a
// steady 100 units a second, with y untouched.
TEST_F(UtilsNodeTest, ShakeNodeMovesLeftRightAndBackThenCalls) {
    auto node = child(scene, "shaken");
    node->setPosition(100, 50);
    int calls = 0;
    Utils::shakeNode(node.get(), [&calls] { ++calls; });

    // The first number of a pair is the time since the previous pair, not since the start: they
    // add up to 0.8 s, with x at 80 after 0.2 s and at 120 after 0.6 s.
    const std::vector<std::pair<double, float>> path = {{0.1, 90},  {0.1, 80},  {0.2, 100},
                                                        {0.2, 120}, {0.1, 110}, {0.1, 100}};
    for (const auto& [seconds, x] : path) {
        advance(seconds);
        EXPECT_NEAR(node->getPositionX(), x, 1e-3);
        EXPECT_FLOAT_EQ(node->getPositionY(), 50);
    }
    EXPECT_EQ(calls, 1);
    // Another second would expose a shake that repeats or calls back twice.
    advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// The callback is optional and the move still ends at the starting x after 0.8 s. For a null node
// the callback isn't run either, since no shake exists that could finish.
TEST_F(UtilsNodeTest, ShakeNodeWithoutCallbackOrNode) {
    auto node = child(scene, "shaken");
    Utils::shakeNode(node.get());
    Utils::shakeNode(nullptr, [] { FAIL() << "no node, no call"; });
    advance(0.8);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// At 0.05 s a frame, nine frames reach 0.45 s and must not fire; the tenth reaches 0.5 s and does.
// The handle is valid until then and no longer scheduled afterwards, so a caller can use it to ask
// whether the timer is pending.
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

// The timers belong to the director's scheduler, not to a scene, so replacing the scene leaves
// them running. Only unscheduling by handle stops one before its time.
TEST_F(UtilsNodeTest, DelayDoSomethingOutlivesTheSceneAndCanBeRemoved) {
    int fired = 0;
    int removed = 0;
    Utils::delayDoSomething([&fired] { ++fired; }, 0.2f);
    const auto handle = Utils::delayDoSomething([&removed] { ++removed; }, 0.2f);
    // An empty function is accepted: the timer runs out and leaves the scheduler without calling
    // anything.
    const auto silent = Utils::delayDoSomething({}, 0.1f);
    director->getScheduler()->unschedule(handle);
    director->replaceScene(engine::Scene::create());
    // Drops the fixture's own reference, which would otherwise keep the old scene alive and weaken
    // the test.
    scene.reset();
    advance(0.3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(director->getScheduler()->isScheduled(silent));
}

// A negative delay counts as no delay. Running two frames and expecting one call also shows that
// such a timer doesn't repeat on each frame.
TEST_F(UtilsNodeTest, DelayDoSomethingWithoutDelayFiresAtTheNextFrame) {
    int calls = 0;
    Utils::delayDoSomething([&calls] { ++calls; }, -1);
    director->mainLoop(0.01f);
    director->mainLoop(0.01f);
    EXPECT_EQ(calls, 1);
}

// A press shrinks the button from 1.0 to 0.9 within 0.05 s, so halfway, at 0.025 s, it stands at
// 0.95. Both ENDED and CANCELLED bring it back in the same time, but only ENDED calls the
// listener.
TEST_F(UtilsNodeTest, PressFeedbackScalesAroundTheRestScaleAndCallsOnEndOnly) {
    auto pressed = button(Vec2(100, 100));
    std::vector<Node*> calls;
    Utils::addTouchEventListener(pressed.get(),
                                 [&calls](Node* widget) { calls.push_back(widget); });
    EXPECT_EQ(Utils::getOriScale(pressed.get()), 1.0f);

    touch(TouchCode::BEGAN, Vec2(100, 100));
    advance(0.025, 0.025f);
    EXPECT_NEAR(pressed->getScaleX(), 0.95, 1e-4);
    advance(0.025, 0.025f);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 0.9f);
    EXPECT_FLOAT_EQ(pressed->getScaleY(), 0.9f);
    // Moving the finger within the button neither changes the pressed scale nor calls the
    // listener.
    touch(TouchCode::MOVED, Vec2(101, 100));
    advance(0.05);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 0.9f);
    EXPECT_TRUE(calls.empty());
    touch(TouchCode::ENDED, Vec2(101, 100));
    // Checked before another frame runs: the call comes with the touch itself and doesn't wait for
    // the button to grow back. The assertion stops the test here if the list is empty, since the
    // next line reads its first entry.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], pressed.get());
    advance(0.05);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(pressed->getScaleY(), 1.0f);

    touch(TouchCode::BEGAN, Vec2(100, 100));
    advance(0.05);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 0.9f);
    touch(TouchCode::CANCELLED, Vec2(100, 100));
    advance(0.05);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.0f);
    EXPECT_EQ(calls.size(), 1u);
}

// The offset is added, not multiplied: a rest scale of 2 with 0.25 gives 2.25, where a factor of
// 1.25 would give 2.5. The release returns to 2 and not to 1, so the rest scale has to be the
// button's own.
TEST_F(UtilsNodeTest, PressFeedbackAddsTheOffsetToTheRestScale) {
    auto pressed = button(Vec2(200, 200));
    pressed->setScale(2);
    int calls = 0;
    Utils::addTouchEventListener(
        pressed.get(), [&calls](Node*) { ++calls; }, 0.25f);
    EXPECT_EQ(Utils::getOriScale(pressed.get()), 2.0f);
    touch(TouchCode::BEGAN, Vec2(200, 200));
    advance(0.05);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 2.25f);
    touch(TouchCode::ENDED, Vec2(200, 200));
    advance(0.05);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 2.0f);
    EXPECT_EQ(calls, 1);
}

// An empty listener registers nothing at all: no rest scale is kept, so getOriScale has no value,
// and a press leaves the button at its size.
TEST_F(UtilsNodeTest, PressFeedbackNeedsAWidgetAndAListener) {
    auto plain = button(Vec2(100, 100));
    Utils::addTouchEventListener(plain.get(), {});
    Utils::addTouchEventListener(nullptr, [](Node*) { FAIL() << "no widget, no call"; });
    EXPECT_EQ(Utils::getOriScale(plain.get()), std::nullopt);
    EXPECT_EQ(Utils::getOriScale(nullptr), std::nullopt);
    touch(TouchCode::BEGAN, Vec2(100, 100));
    advance(0.05);
    EXPECT_FLOAT_EQ(plain->getScaleX(), 1.0f);
}

TEST_F(UtilsNodeTest, MaskLayerHoldsTheStretchedBlackImageAtTheOpacity) {
    useFrameworkResources();
    struct Case {
        std::optional<double> opacity;
        int expected;
    };
    // An absent opacity means 127, not Utils::Opacity. Given values are limited to 0 through 255
    // and cut to whole numbers, so 25.5 becomes 25 and 300 becomes 255. NaN needs its own case
    // because converting it to an integer is undefined; it ends as 0.
    const std::vector<Case> cases = {
        {std::nullopt, 127}, {Utils::Opacity, 25}, {255, 255}, {300, 255}, {-3, 0}, {NAN, 0}};
    for (const Case& c : cases) {
        const auto layer = Utils::createMaskLayer(scene.get(), c.opacity, engine::Color3B::RED);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->getChildrenCount(), 1u);
        const auto* mask =
            dynamic_cast<engine::ui::Scale9Sprite*>(layer->getChildren().front().get());
        // The cast gives null for a child of another type, so this has to hold before the mask is
        // read.
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->isScale9Enabled());
        EXPECT_EQ(mask->getCapInsets(), engine::Rect(3, 3, 3, 3));
        EXPECT_EQ(mask->getContentSize(), engine::Size(750, 1334));
        EXPECT_EQ(mask->getOpacity(), c.expected) << c.opacity.value_or(-1);
        EXPECT_EQ(mask->getPosition(), Vec2(0, 0));
        EXPECT_EQ(mask->getAnchorPoint(), Vec2(0.5f, 0.5f));
        // The colour passed in is red, yet the image keeps its white tint.
        EXPECT_EQ(mask->getColor(), engine::Color3B::WHITE);
    }
}

// Two kinds of receiver lie under the mask, a button and a plain listener on the scene, and
// neither may hear a touch. The last location lies outside the view, so swallowing doesn't depend
// on hitting the mask's area.
TEST_F(UtilsNodeTest, MaskLayerSwallowsEveryTouchWhileOnTheStage) {
    useFrameworkResources();
    auto below = button(Vec2(100, 100));
    int presses = 0;
    below->addClickEventListener([&presses](Node*) { ++presses; });
    int heardBelow = 0;
    auto listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&heardBelow](engine::Touch*, engine::Event*) {
        ++heardBelow;
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene.get());

    auto mask = Utils::createMaskLayer();
    scene->addChild(mask, 10);
    for (const Vec2& where : {Vec2(100, 100), Vec2(1, 1), Vec2(749, 1333), Vec2(-50, 2000)}) {
        touch(TouchCode::BEGAN, where);
        touch(TouchCode::ENDED, where);
    }
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(heardBelow, 0);

    // Once the mask is off the stage the same press reaches the button, which shows that the
    // earlier silence came from the mask.
    mask->removeFromParent();
    touch(TouchCode::BEGAN, Vec2(100, 100));
    touch(TouchCode::ENDED, Vec2(100, 100));
    EXPECT_EQ(presses, 1);
}

// The swallowing comes from the layer itself, not from its image: with no search path the image
// isn't found, the layer has no child, and touches still stop there.
TEST_F(UtilsNodeTest, MaskLayerWithoutItsImageStillSwallows) {
    engine::FileUtils::getInstance()->setSearchPaths({});
    auto mask = Utils::createMaskLayer();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getChildrenCount(), 0u);
    auto below = button(Vec2(100, 100));
    int presses = 0;
    below->addClickEventListener([&presses](Node*) { ++presses; });
    scene->addChild(mask, 10);
    touch(TouchCode::BEGAN, Vec2(100, 100));
    touch(TouchCode::ENDED, Vec2(100, 100));
    EXPECT_EQ(presses, 0);
}

TEST_F(UtilsNodeTest, ScreenCaptureShowsTheNodeUprightOverOpaqueBlack) {
    // The scene's upper half is red, its lower half empty.
    auto red = engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 750, 667);
    // Scene coordinates grow upwards, so y from 667 to 1334 is the upper half.
    red->setPosition(0, 667);
    scene->addChild(red);

    const auto capture = Utils::screenCapture(scene.get());
    ASSERT_NE(capture, nullptr);
    // The sprite comes back unattached, so the caller decides where to add it.
    EXPECT_EQ(capture->getParent(), nullptr);
    EXPECT_TRUE(capture->isFlippedY());
    EXPECT_EQ(capture->getContentSize(), engine::Size(750, 1334));

    // Drawing the capture again must give the same picture.
    auto again = engine::RenderTexture::create(750, 1334);
    // This is the middle of a 750 x 1334 target, so a sprite anchored at its centre covers it
    // exactly.
    capture->setPosition(375, 667);
    // The blue background makes gaps visible: where the capture was transparent or didn't reach,
    // blue would show instead of black. Image rows count from the top, so row 10 must be red and
    // row 1320 black.
    again->beginWithClear(0, 0, 1, 1);
    capture->visit();
    again->end();
    const engine::Image image = again->getImage();
    EXPECT_EQ(image.getPixel(10, 10), engine::Color4B(255, 0, 0, 255));    // top
    EXPECT_EQ(image.getPixel(740, 600), engine::Color4B(255, 0, 0, 255));  // top
    EXPECT_EQ(image.getPixel(10, 1320), engine::Color4B(0, 0, 0, 255));    // bottom
    EXPECT_EQ(image.getPixel(740, 700), engine::Color4B(0, 0, 0, 255));    // bottom
    EXPECT_EQ(Utils::screenCapture(nullptr), nullptr);
}

// The first call loads the module and stores the size, so a later change of the frame goes
// unnoticed. Clearing the registry makes the next call load it again and read the new width of
// 1000.
TEST_F(UtilsNodeTest, VisibleSizeIsFixedUntilTheModuleIsLoadedAgain) {
    EXPECT_EQ(Utils::visibleSize(), engine::Size(750, 1334));
    EXPECT_TRUE(engine::ModuleRegistry::getInstance()->isLoaded(playdock::kUtilsModule));
    director->getOpenGLView()->setFrameSize(1000, 1334);
    EXPECT_EQ(Utils::visibleSize(), engine::Size(750, 1334));
    engine::ModuleRegistry::getInstance()->clearLoaded();
    EXPECT_EQ(Utils::visibleSize(), engine::Size(1000, 1334));
}

}  // namespace
