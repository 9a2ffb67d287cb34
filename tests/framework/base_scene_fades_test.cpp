// The scene base's fades and scale-and-fade transitions: how long each lasts, counted in
// frames, what a fade leaves behind, and the eased shape of the scale-and-fade pair.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "LaunchFixture.h"
#include "engine/Sprite.h"

namespace playdock {
namespace {

// A manager that shows no scene of its own.
class FadeManager : public GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override { _cleanPath = "Fades"; }
};

class FadeTest : public LaunchFixture {
protected:
    // The scene has to be the running one, since the tests advance its actions only through the
    // director's main loop. The child shows whether the scene's opacity reaches what is below it.
    FadeTest() {
        const auto record = std::make_shared<Value>(Value::object());
        manager = GameManager::create<FadeManager>(record);
        scene = BaseScene::create<BaseScene>(manager, record);
        engine::Director::getInstance()->runWithScene(scene);
        child = engine::Node::create();
        scene->addChild(child);
    }

    // Steps frames of the frame time until the callback has run; the number of frames,
    // or -1 when it has not run within the limit.
    int framesUntil(const bool& done, float frameTime, int limit = 200) const {
        // The flag is a reference to the test's own variable and is read after each step, so the
        // count includes the frame in which the callback ran. A callback that ran before the first
        // step also gives 1.
        for (int frame = 1; frame <= limit; ++frame) {
            engine::Director::getInstance()->mainLoop(frameTime);
            if (done) {
                return frame;
            }
        }
        return -1;
    }

    static void frames(int count, float frameTime) {
        for (int frame = 0; frame < count; ++frame) {
            engine::Director::getInstance()->mainLoop(frameTime);
        }
    }

    std::shared_ptr<FadeManager> manager;
    std::shared_ptr<BaseScene> scene;
    std::shared_ptr<engine::Node> child;
};

TEST_F(FadeTest, EachTransitionLastsItsTimeInFrames) {
    using Start = std::function<void(BaseScene&, BaseScene::FadeCallback)>;
    struct Case {
        const char* name;
        Start start;
        float frameTime;
        int frames;
        std::uint8_t endOpacity;
    };
    // A plain fade without a time lasts 60 / 30 = 2 s, and one of 0 s is over after the first
    // frame. The scale-and-fade pair ignores the time it is given: 5 s, 0 s and none each end
    // after 27 * 0.02 = 0.54 s.
    const Case cases[] = {
        {"fade in, no time", [](BaseScene& s, auto done) { s.onFadeIn(std::nullopt, done); },
         1.0f / 30, 60, 255},
        {"fade out, no time", [](BaseScene& s, auto done) { s.onFadeOut(std::nullopt, done); },
         1.0f / 30, 60, 0},
        {"fade in, 0 s", [](BaseScene& s, auto done) { s.onFadeIn(0.0f, done); }, 1.0f / 30, 1,
         255},
        {"fade out, 0 s", [](BaseScene& s, auto done) { s.onFadeOut(0.0f, done); }, 1.0f / 30, 1,
         0},
        {"fade in, 0.5 s", [](BaseScene& s, auto done) { s.onFadeIn(0.5f, done); }, 1.0f / 30, 15,
         255},
        {"scale and fade in, 5 s given",
         [](BaseScene& s, auto done) { s.onScaleAndFadeIn(5.0f, done); }, 0.02f, 27, 255},
        {"scale and fade out, 0 s given",
         [](BaseScene& s, auto done) { s.onScaleAndFadeOut(0.0f, done); }, 0.02f, 27, 0},
        {"scale and fade in, no time",
         [](BaseScene& s, auto done) { s.onScaleAndFadeIn(std::nullopt, done); }, 0.02f, 27, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene. An action left over from an earlier case would go on changing
        // the opacity, and could call back into that case's flag, which no longer exists.
        scene->stopAllActions();
        bool done = false;
        c.start(*scene, [&done] { done = true; });
        EXPECT_EQ(framesUntil(done, c.frameTime), c.frames);
        EXPECT_EQ(scene->getOpacity(), c.endOpacity);
        EXPECT_TRUE(scene->isCascadeOpacityEnabled());
        // The child's own opacity is not touched here, so its displayed opacity follows the
        // scene's only because the opacity cascades.
        EXPECT_EQ(child->getDisplayedOpacity(), c.endOpacity);
    }
}

TEST_F(FadeTest, FadeInShowsTheNodeFadeOutLeavesItsVisibility) {
    child->setVisible(false);
    // Hidden and at 200, the node shows that a fade in makes it visible at once and starts from 0,
    // not from the opacity it had.
    child->setOpacity(200);
    BaseScene::onFadeNode(child, true, 1.0f);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->getOpacity(), 0);
    frames(15, 1.0f / 30);
    // Half of the 30 frames have passed, so the opacity is near 255 / 2 = 127.5; the tolerance
    // covers the rounding to a whole number.
    EXPECT_NEAR(child->getOpacity(), 127, 1);
    frames(15, 1.0f / 30);
    EXPECT_EQ(child->getOpacity(), 255);

    BaseScene::onFadeNode(child, false, 1.0f);
    frames(30, 1.0f / 30);
    EXPECT_EQ(child->getOpacity(), 0);
    // A fade out ends with a node that is transparent but still visible, so a caller that wants it
    // hidden must do that itself.
    EXPECT_TRUE(child->isVisible());
}

TEST_F(FadeTest, AbsentOrDestroyedNodesAreLeftAlone) {
    std::weak_ptr<engine::Node> gone;
    {
        // The block holds the only strong reference, so the node is destroyed at its end and the
        // weak pointer expires. The calls below pair this expired pointer with one that never
        // pointed to a node.
        const auto node = engine::Node::create();
        gone = node;
    }
    bool called = false;
    const auto mark = [&called] { called = true; };
    BaseScene::onFadeNode(gone, true, 0.0f, mark);
    BaseScene::onFadeNode(std::weak_ptr<engine::Node>(), false, 0.0f, mark);
    BaseScene::onScaleAndFadeInNode(gone, mark);
    BaseScene::onScaleAndFadeOutNode(std::weak_ptr<engine::Node>(), mark);
    // One second is longer than the 0.54 s of the scale-and-fade pair, so a callback that was
    // merely delayed would be noticed too.
    frames(30, 1.0f / 30);
    EXPECT_FALSE(called);
}

TEST_F(FadeTest, ScaleAndFadeFollowTheirEasedShape) {
    // Frame 14 of the 27-frame swell is eased by a sine that starts fast: about 0.727 of the way,
    // so the scale is near 1.006 and the opacity near 185.
    const double swellIn = std::sin(std::numbers::pi / 2 * 14 / 27);
    // The shrink is eased at both ends: 14 of its 27 frames give about 0.529, so the scale is near
    // 0.994 and the opacity near 120.
    const double shrinkOut = (1 - std::cos(std::numbers::pi * 14 / 27)) / 2;
    struct Sample {
        int frame;  // at 0.01 s per frame
        double scale;
        double opacity;
    };
    struct Case {
        bool in;
        std::vector<Sample> samples;
    };
    // Going in, the node swells for 27 frames, holds 1.02 until frame 34 and settles to 1.0 by
    // frame 54, with full opacity from frame 27 on. Going out, it first swells to 1.02 at full
    // opacity and shrinks and fades only from frame 27, so frame 41 is the shrink's 14th.
    const Case cases[] = {
        {true,
         {{0, 0.97, 0},
          {14, 0.97 + 0.05 * swellIn, 255 * swellIn},
          {27, 1.02, 255},
          {34, 1.02, 255},
          {44, 1.01, 255},
          {54, 1.0, 255}}},
        {false,
         {{0, 1.0, 255},
          {27, 1.02, 255},
          {41, 1.02 - 0.05 * shrinkOut, 255 * (1 - shrinkOut)},
          {54, 0.97, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in ? "in" : "out");
        child->stopAllActions();
        // Hidden first, because both directions are expected to show the node as they start.
        child->setVisible(false);
        if (c.in) {
            BaseScene::onScaleAndFadeInNode(child);
        } else {
            BaseScene::onScaleAndFadeOutNode(child);
        }
        EXPECT_TRUE(child->isVisible());
        int at = 0;
        for (const Sample& sample : c.samples) {
            // Only the frames since the last sample are stepped, 13 from frame 14 to 27, so
            // samples must be in ascending order. Frame 0 steps nothing and checks the values set
            // by the call itself.
            frames(sample.frame - at, 0.01f);
            at = sample.frame;
            EXPECT_NEAR(child->getScale(), sample.scale, 1e-4) << "frame " << sample.frame;
            EXPECT_NEAR(child->getOpacity(), sample.opacity, 1) << "frame " << sample.frame;
        }
    }
}

}  // namespace
}  // namespace playdock
