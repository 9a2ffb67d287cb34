// The director and the view: scene switching at frame boundaries, pausing, frame
// callbacks, frame timing, resolution policies and touch conversion.
#include "engine/Director.h"

#include <gmock/gmock.h>

#include <cmath>

#include "EngineFixture.h"
#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/GLView.h"
#include "engine/Scheduler.h"
#include "engine/Touch.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The scene writes "<name> <phase>" to the journal for each lifecycle event, so a test can compare
// a whole scene switch with one ordered list. The journal is captured by reference and has to
// outlive the scene.
std::shared_ptr<Scene> tracedScene(const std::string& name, Journal& journal) {
    auto scene = Scene::create();
    scene->setName(name);
    // The handler belongs to the scene, so it captures a raw pointer: a shared_ptr here would make
    // the scene own itself and it would not be freed.
    Scene* raw = scene.get();
    scene->registerLifecycleHandler([raw, &journal](NodeEvent event) {
        // The event's integer value indexes this table, so the names must stay in the order of the
        // NodeEvent values, starting at zero.
        static const char* const names[] = {"enter", "entered", "exiting", "exit", "cleanup"};
        journal.add(raw->getName() + " " + names[static_cast<int>(event)]);
    });
    return scene;
}

// The tests share the director and the journal of the base fixture. Most drive time by hand
// through mainLoop(seconds), then compare journal entries or counters, so no real clock is
// involved.
class DirectorTest : public EngineTest {};

TEST_F(DirectorTest, RunsTheFirstSceneAtOnceAndReplacesAtTheNextFrame) {
    auto first = tracedScene("first", journal);
    // With no scene running there is nothing to tear down, so the scene enters within this call
    // and needs no mainLoop.
    director->runWithScene(first);
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_THAT(journal.entries, ElementsAre("first enter", "first entered"));

    journal.entries.clear();
    auto dropped = tracedScene("dropped", journal);
    auto second = tracedScene("second", journal);
    // One pending slot holds the request. The scene named "dropped" is overwritten before a frame
    // runs, so it must leave no trace in the journal.
    director->replaceScene(dropped);
    director->replaceScene(second);  // replaces the pending scene
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_EQ(director->getNextScene(), second);
    // A replacement is only noted down here; the lifecycle events wait for the next mainLoop.
    EXPECT_THAT(journal.entries, IsEmpty());

    director->mainLoop(0.1f);
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_EQ(director->getNextScene(), nullptr);
    EXPECT_FALSE(first->isRunning());
    // The old scene goes through its whole tear-down, cleanup included, before the new one enters,
    // so the two are not on stage together.
    EXPECT_THAT(journal.entries, ElementsAre("first exiting", "first exit", "first cleanup",
                                             "second enter", "second entered"));

    journal.entries.clear();
    // This makes the first scene pending. Asking for the running scene afterwards also withdraws
    // that request, which is why the next frame switches nothing and the journal stays empty.
    director->runWithScene(first);   // with a scene running: a replacement
    director->replaceScene(second);  // the running scene itself: nothing to do
    director->mainLoop(0.1f);
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_THAT(journal.entries, IsEmpty());
    // Null requests are ignored. The check follows at once, without a frame in between.
    director->replaceScene(nullptr);
    director->runWithScene(nullptr);
    EXPECT_EQ(director->getRunningScene(), second);
}

TEST_F(DirectorTest, SceneSwitchRequestedDuringTheSwitchWaitsForTheNextFrame) {
    auto first = tracedScene("first", journal);
    auto second = tracedScene("second", journal);
    auto third = tracedScene("third", journal);
    director->runWithScene(first);
    // This handler runs inside mainLoop, in the middle of the switch to the second scene. The
    // request it makes must neither start a nested switch nor be lost when the finished one is
    // cleared.
    second->registerLifecycleHandler([&](NodeEvent event) {
        if (event == NodeEvent::Enter) {
            director->replaceScene(third);
        }
    });
    director->replaceScene(second);
    director->mainLoop(0.1f);
    // One frame performs one switch: the second scene stays for the rest of this frame, and the
    // third takes over in the next.
    EXPECT_EQ(director->getRunningScene(), second);
    director->mainLoop(0.1f);
    EXPECT_EQ(director->getRunningScene(), third);
    EXPECT_TRUE(third->isRunning());
}

// Counts each call of onExit, whether it comes from the director or straight from a test, so a
// repeated exit shows up as 2.
class CountingScene : public Scene {
public:
    void onExit() override {
        Scene::onExit();
        ++exits;
    }
    int exits = 0;
};

TEST_F(DirectorTest, ReplacedSceneThatAlreadyLeftTheStageIsNotExitedAgain) {
    auto scene = createNode<CountingScene>();
    bool cleanedUp = false;
    // The flag latches: once a Cleanup event has been seen, later events cannot reset it.
    scene->registerLifecycleHandler(
        [&cleanedUp](NodeEvent event) { cleanedUp = cleanedUp || event == NodeEvent::Cleanup; });
    director->runWithScene(scene);
    scene->onExit();  // a framework's own tear-down may call the hook directly
    EXPECT_FALSE(scene->isRunning());
    // The director still holds this scene as the running one, although the scene no longer counts
    // as running. The switch has to skip the exit, so the count stays at the 1 of the direct call,
    // yet still clean the scene up.
    director->replaceScene(Scene::create());
    director->mainLoop(0.1f);
    EXPECT_EQ(scene->exits, 1);
    EXPECT_TRUE(cleanedUp);

    // The ordinary case for comparison: a scene still on stage when it is replaced gets its one
    // exit from the director.
    auto running = createNode<CountingScene>();
    director->replaceScene(running);
    director->mainLoop(0.1f);
    director->replaceScene(Scene::create());
    director->mainLoop(0.1f);
    EXPECT_EQ(running->exits, 1);
}

TEST_F(DirectorTest, PauseStopsActionsAndCallsButNotFrameCallbacks) {
    auto scene = runScene();
    auto node = Node::create();
    scene->addChild(node);
    // The move covers 10 units in one second, so the position shows how much time the action has
    // received.
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    int scheduled = 0;
    int frames = 0;
    node->schedule([&scheduled](float) { ++scheduled; }, "tick");
    director->addFrameCallback([&frames](float) { ++frames; });

    director->pause();
    EXPECT_TRUE(director->isPaused());
    // A paused frame is still a frame: delta time, the frame count and frame callbacks advance,
    // while the action and the scheduled call stand still.
    director->mainLoop(0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_EQ(scheduled, 0);
    EXPECT_EQ(frames, 1);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    director->resume();
    director->mainLoop(0.5f);
    // Half a second after resuming gives x = 5. Had the paused 0.25 s been caught up, x would be
    // 7.5. Both times are exact in binary, so an exact comparison works.
    EXPECT_EQ(node->getPosition(), Vec2(5, 0));
    EXPECT_EQ(scheduled, 1);
    EXPECT_EQ(frames, 2);
}

TEST_F(DirectorTest, FrameCallbacksMayChangeTheListWhileTheyRun) {
    // Zero serves as "no callback", the same value that adding a null callback returns. The
    // variable exists before the first lambda because that lambda captures it by reference and
    // reads the id assigned later.
    FrameCallbackId second = 0;
    director->addFrameCallback([&](float dt) {
        // Time is journaled in rounded hundredths, 0.25 as 25, which keeps float formatting out of
        // the comparison.
        journal.add("first " + std::to_string(static_cast<int>(std::lround(dt * 100))));
        // The list changes in the first frame only. Without the reset to zero, every frame would
        // add another callback.
        if (second != 0) {
            director->removeFrameCallback(second);
            second = 0;
            director->addFrameCallback([&](float) { journal.add("added"); });
        }
    });
    second = director->addFrameCallback([&](float) { journal.add("second"); });
    EXPECT_EQ(director->addFrameCallback(nullptr), 0u);

    director->mainLoop(0.25f);
    director->mainLoop(0.5f);
    // Frame one: "first 25" is logged, "second" is removed before its turn, and "added" has to
    // wait. Frame two: "first 50", then "added".
    EXPECT_THAT(journal.entries, ElementsAre("first 25", "first 50", "added"));
}

TEST_F(DirectorTest, OneShotFrameCallbacksRunOnceAtTheEndOfTheirFrame) {
    // This callback registers another one while it runs. The new one must go to the next frame, or
    // a callback that keeps re-registering itself would hold up the frame forever.
    director->addFrameCallbackOnce([&](float dt) {
        journal.add("once " + std::to_string(static_cast<int>(std::lround(dt * 100))));
        director->addFrameCallbackOnce([&](float) { journal.add("added inside"); });
    });
    const FrameCallbackId removed =
        director->addFrameCallbackOnce([&](float) { journal.add("removed"); });
    // One-shot callbacks share removeFrameCallback with the repeating ones, and removal before the
    // frame means the callback is not run at all.
    director->removeFrameCallback(removed);
    EXPECT_EQ(director->addFrameCallbackOnce(nullptr), 0u);

    director->mainLoop(0.25f);
    director->mainLoop(0.5f);
    // The third frame adds no entry, which shows that the callback added inside also ran just
    // once.
    director->mainLoop(0.5f);
    EXPECT_THAT(journal.entries, ElementsAre("once 25", "added inside"));
}

TEST_F(DirectorTest, FrameRateFollowsTheLastFrameOrTheAnimationInterval) {
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    // Before the first frame there is no frame time to measure, so the rate is the inverse of the
    // interval.
    EXPECT_FLOAT_EQ(director->getFrameRate(), 60);
    director->setAnimationInterval(1.0f / 30);
    // Zero and NaN are refused and leave 1/30 in place; either would make the inverse meaningless.
    director->setAnimationInterval(0);
    director->setAnimationInterval(NAN);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 30);
    director->mainLoop(1.0f / 30);
    // Compared exactly on purpose: 1.0f / 30 is rounded slightly up, so a plain float inverse
    // lands just below 30, and the test insists on 30 itself.
    EXPECT_EQ(director->getFrameRate(), 30.0f);
    director->mainLoop(0.04f);
    // The last frame now decides: 1 / 0.04 = 25, although the interval is still 1/30.
    EXPECT_FLOAT_EQ(director->getFrameRate(), 25);
    // A negative time counts as 0. A frame of zero length has no inverse, so the rate falls back
    // to the interval's 30.
    director->mainLoop(-1);
    EXPECT_EQ(director->getDeltaTime(), 0);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 30);
}

TEST_F(DirectorTest, FrameTimesKeepDoublePrecision) {
    double seen = 0;
    director->addFrameCallback([&seen](double dt) { seen = dt; });
    director->setAnimationInterval(1.0 / 30);
    // Neither 1.0 / 30 nor 0.05 survives a trip through float unchanged, so these exact
    // comparisons fail if any step on the way narrows the value.
    EXPECT_EQ(director->getAnimationInterval(), 1.0 / 30);
    director->mainLoop(0.05);
    EXPECT_EQ(director->getDeltaTime(), 0.05);
    EXPECT_EQ(seen, 0.05);

    director->setDisplayStats(true);
    EXPECT_TRUE(director->isDisplayStats());
}

TEST_F(DirectorTest, MainLoopCalledFromInsideAFrameIsRefused) {
    int frames = 0;
    director->addFrameCallback([&](float) {
        ++frames;
        // The inner call has to return without starting a frame. If it ran one, this callback
        // would call itself without end.
        director->mainLoop(1);
    });
    director->mainLoop(0.1f);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorTest, DestroyingTheDirectorTakesTheSceneOffTheStage) {
    auto scene = tracedScene("scene", journal);
    director->runWithScene(scene);
    // The listener and the scheduled call are left registered, so the director is destroyed with
    // work still pending in both.
    director->getEventDispatcher()->addCustomEventListener("ping", [](EventCustom*) {});
    director->getScheduler()->schedule([](float) {}, 1, false);
    journal.entries.clear();

    Director::destroyInstance();
    EXPECT_THAT(journal.entries, ElementsAre("scene exiting", "scene exit", "scene cleanup"));
    // The fixture's pointer refers to the destroyed director until it is fetched again here, so
    // nothing may use it in between.
    director = Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getEventDispatcher()->getListenerCount(), 0u);
    // The new director starts with no view, and without one the window size is zero.
    EXPECT_EQ(director->getWinSize(), Size(0, 0));
}

// One row per case: the frame in pixels, the design size and the policy go in, the rest is
// expected output. The name becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores.
struct PolicyCase {
    const char* name;
    Size frame;
    Size design;
    ResolutionPolicy policy;
    Size winSize;
    // The part of the scene that fits in the frame. For no_border_crops the larger scale, 200 /
    // 100 = 2, wins, so 100 x 50 units remain visible, and the origin's y is (100 - 50) / 2 = 25.
    Size visibleSize;
    Vec2 visibleOrigin;
    // It can lie outside the scene. In show_all_letterbox the scale is 1 and the 100-pixel square
    // sits centred in 300 pixels, leaving 100 above it, so the top is 100 + 100 = 200.
    Vec2 viewTopLeft;  // the scene point under the view's top-left pixel
};

// Test listings name a case, instead of dumping its bytes.
void PrintTo(const PolicyCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class ResolutionPolicyTest : public EngineTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(ResolutionPolicyTest, FitsTheDesignResolutionIntoTheFrame) {
    const PolicyCase& c = GetParam();
    auto view = GLView::create("policy", c.frame);
    ASSERT_TRUE(view->setDesignResolutionSize(c.design.width, c.design.height, c.policy));
    // The design size is set before the director gets the view, and the sizes below are then read
    // back through the director.
    director->setOpenGLView(view);
    EXPECT_EQ(director->getWinSize(), c.winSize);
    EXPECT_NEAR(director->getVisibleSize().width, c.visibleSize.width, 1e-3);
    EXPECT_NEAR(director->getVisibleSize().height, c.visibleSize.height, 1e-3);
    EXPECT_NEAR(director->getVisibleOrigin().x, c.visibleOrigin.x, 1e-3);
    EXPECT_NEAR(director->getVisibleOrigin().y, c.visibleOrigin.y, 1e-3);
    // View coordinates start at the top left with y going down, scene coordinates at the bottom
    // left with y going up, so pixel (0, 0) maps to a high y.
    const Vec2 topLeft = view->convertToScene(Vec2(0, 0));
    EXPECT_NEAR(topLeft.x, c.viewTopLeft.x, 1e-3);
    EXPECT_NEAR(topLeft.y, c.viewTopLeft.y, 1e-3);
    // Bars and cropped margins are centred, so the opposite corner mirrors the first one: in
    // show_all_letterbox (100, 100) - (0, 200) = (100, -100).
    const Vec2 bottomRight = view->convertToScene(Vec2(c.frame.width, c.frame.height));
    EXPECT_NEAR(bottomRight.x, c.winSize.width - c.viewTopLeft.x, 1e-3);
    EXPECT_NEAR(bottomRight.y, c.winSize.height - c.viewTopLeft.y, 1e-3);
}

// In fixed_height_rounds_up the scale is 1920 / 1334, so 1080 pixels span 750.375 units. The width
// is rounded up to 751, and half the excess of 0.625 puts the left edge at x = 0.3125. In
// fixed_width the scale is 750 / 375 = 2, so the height becomes 1000 / 2 = 500.
// exact_fit_stretches scales each axis by itself, x by 2 and y by 1, so the whole scene stays
// visible.
INSTANTIATE_TEST_SUITE_P(Policies, ResolutionPolicyTest,
                         ::testing::Values(PolicyCase{"fixed_height_wide",
                                                      {1000, 1334},
                                                      {750, 1334},
                                                      ResolutionPolicy::FIXED_HEIGHT,
                                                      {1000, 1334},
                                                      {1000, 1334},
                                                      {0, 0},
                                                      {0, 1334}},
                                           PolicyCase{"fixed_height_rounds_up",
                                                      {1080, 1920},
                                                      {750, 1334},
                                                      ResolutionPolicy::FIXED_HEIGHT,
                                                      {751, 1334},
                                                      {751, 1334},
                                                      {0, 0},
                                                      {(751 - 1080 * 1334.0f / 1920) / 2, 1334}},
                                           PolicyCase{"fixed_width",
                                                      {750, 1000},
                                                      {375, 667},
                                                      ResolutionPolicy::FIXED_WIDTH,
                                                      {375, 500},
                                                      {375, 500},
                                                      {0, 0},
                                                      {0, 500}},
                                           PolicyCase{"show_all_letterbox",
                                                      {100, 300},
                                                      {100, 100},
                                                      ResolutionPolicy::SHOW_ALL,
                                                      {100, 100},
                                                      {100, 100},
                                                      {0, 0},
                                                      {0, 200}},
                                           PolicyCase{"no_border_crops",
                                                      {200, 100},
                                                      {100, 100},
                                                      ResolutionPolicy::NO_BORDER,
                                                      {100, 100},
                                                      {100, 50},
                                                      {0, 25},
                                                      {0, 75}},
                                           PolicyCase{"exact_fit_stretches",
                                                      {200, 100},
                                                      {100, 100},
                                                      ResolutionPolicy::EXACT_FIT,
                                                      {100, 100},
                                                      {100, 100},
                                                      {0, 0},
                                                      {0, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectorTest, ViewRefusesUnusableSizesAndRefitsOnFrameChanges) {
    GLView* view = director->getOpenGLView();
    EXPECT_EQ(director->getWinSize(), Size(750, 1334));  // no design resolution yet: the frame
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    EXPECT_FALSE(view->setDesignResolutionSize(0, 100, ResolutionPolicy::SHOW_ALL));
    EXPECT_FALSE(view->setDesignResolutionSize(NAN, 100, ResolutionPolicy::SHOW_ALL));
    EXPECT_FALSE(view->setDesignResolutionSize(100, 100, ResolutionPolicy::UNKNOWN));
    ASSERT_TRUE(view->setDesignResolutionSize(750, 1334, ResolutionPolicy::FIXED_HEIGHT));
    // The view keeps the design size and policy and applies them again: the scale becomes 2668 /
    // 1334 = 2 and the visible width 2000 / 2 = 1000.
    view->setFrameSize(2000, 2668);
    EXPECT_EQ(director->getVisibleSize(), Size(1000, 1334));
    EXPECT_FLOAT_EQ(view->getScaleX(), 2);
    // One bad dimension rejects the whole size, so the valid height of 5 is not taken over either.
    view->setFrameSize(-1, 5);
    EXPECT_EQ(view->getFrameSize(), Size(2000, 2668));
    view->setContentScaleFactor(0);
    view->setContentScaleFactor(2);
    EXPECT_EQ(view->getContentScaleFactor(), 2);
}

TEST_F(DirectorTest, ViewTouchesReachListenersInSceneCoordinates) {
    // The frame is twice the design size, so one scene unit is two pixels on both axes.
    auto view = GLView::create("touch", Size(1500, 2668));
    view->setDesignResolutionSize(750, 1334, ResolutionPolicy::FIXED_HEIGHT);
    director->setOpenGLView(view);
    auto scene = runScene();
    std::vector<Vec2> seen;
    auto listener = EventListenerTouchOneByOne::create();
    // Each phase records a different value: location, then delta, then start location. Returning
    // true claims the touch, without which the later phases would not arrive.
    listener->onTouchBegan = [&seen](Touch* touch, Event*) {
        seen.push_back(touch->getLocation());
        return true;
    };
    listener->onTouchMoved = [&seen](Touch* touch, Event*) { seen.push_back(touch->getDelta()); };
    listener->onTouchEnded = [&seen](Touch* touch, Event*) {
        seen.push_back(touch->getStartLocation());
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene.get());

    view->handleTouchBegin(3, 100, 2668);
    view->handleTouchMove(3, 120, 2600);
    view->handleTouchEnd(3, 120, 2600);
    view->handleTouchCancel(3, 0, 0);  // already ended: ignored
    // Pixel (100, 2668) is on the bottom edge and becomes (50, 0). Pixel (120, 2600) becomes (60,
    // (2668 - 2600) / 2) = (60, 34), hence the delta (10, 34).
    EXPECT_THAT(seen, ElementsAre(Vec2(50, 0), Vec2(10, 34), Vec2(50, 0)));
}

}  // namespace
}  // namespace engine::testing
