// Actions: exact durations and overshoot carried through composites, eases, repeats,
// instant actions, stopping, and calls that remove their own node.
#include "engine/Actions.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "EngineFixture.h"
#include "engine/ActionManager.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// Puts one node under the running scene, so actions given to it advance with each
// director->mainLoop(step). The tests pick step sizes whose results can be worked out by hand.
// They compare exactly where an action must land on its end value, and within a tolerance part way
// through.
class ActionsTest : public EngineTest {
protected:
    void SetUp() override {
        // The base must go first: it creates the director that runScene() hands the scene to.
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }

    // Steps frames until the call has happened; the number of frames it took.
    int framesUntil(const bool& happened, float step, int limit = 1000) {
        int frames = 0;
        // The flag is a reference because the action's callback sets it inside mainLoop. The limit
        // ends the loop when the call never comes, so a broken action gives a wrong count of 1000
        // instead of a hang.
        while (!happened && frames < limit) {
            director->mainLoop(step);
            ++frames;
        }
        return frames;
    }

    std::shared_ptr<Scene> scene;
    // A second reference beside the one the scene holds, so a node taken out of the scene lives on
    // until this is reset.
    std::shared_ptr<Node> node;
};

// One frame length in seconds and the number of such frames after which the closing call must have
// run.
struct SequenceCase {
    float step;
    int frames;
};

class SequenceTimingTest : public ActionsTest,
                           public ::testing::WithParamInterface<SequenceCase> {};

// The parts last 0.2 + 0.1 = 0.3 s, and the call must come in the first frame that reaches that
// sum. The position is compared exactly, so the move may not run past its end even when the last
// frame overshoots.
TEST_P(SequenceTimingTest, EndsExactlyAtTheSumOfItsParts) {
    bool called = false;
    node->runAction(Sequence::create(MoveBy::create(0.2f, Vec2(100, 0)), DelayTime::create(0.1f),
                                     CallFunc::create([&called] { called = true; })));
    EXPECT_EQ(framesUntil(called, GetParam().step), GetParam().frames);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Steps of 0.05, 1/30, 0.1 and 0.3 divide 0.3 s evenly, so rounding in the summed floats must not
// cost an extra frame. 0.07 does not divide it: four frames give 0.28 s, so the fifth, at 0.35 s,
// ends it.
INSTANTIATE_TEST_SUITE_P(Steps, SequenceTimingTest,
                         ::testing::Values(SequenceCase{0.05f, 6}, SequenceCase{1.0f / 30, 9},
                                           SequenceCase{0.1f, 3}, SequenceCase{0.3f, 1},
                                           SequenceCase{0.07f, 5}));

TEST_F(ActionsTest, OvershootOfOnePartCarriesIntoTheNext) {
    node->runAction(
        Sequence::create(MoveBy::create(0.25f, Vec2(100, 0)), MoveBy::create(0.25f, Vec2(0, 100))));
    // The third frame crosses the end of the first move at 0.25 s. The remaining 0.05 s goes to
    // the second move: 0.05 / 0.25 × 100 = 20. Dropping the remainder would leave y at 0.
    advance(0.3, 0.1f);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
    advance(0.2, 0.1f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
}

TEST_F(ActionsTest, ZeroDurationActionsActAtTheNextStepInOrder) {
    node->setVisible(false);
    node->runAction(Sequence::create(
        CallFunc::create([&] { journal.add("first"); }), DelayTime::create(0), Show::create(),
        Place::create(Vec2(5, 6)), CallFunc::create([&] { journal.add("second"); })));
    // runAction only registers the sequence; even an instant call waits for a frame.
    EXPECT_TRUE(journal.entries.empty());
    director->mainLoop(0.01f);
    EXPECT_THAT(journal.entries, ElementsAre("first", "second"));
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));

    bool hidden = false;
    node->runAction(
        Sequence::create(Hide::create(), CallFunc::create([&hidden] { hidden = true; })));
    // A frame of zero length is still a step, so instant actions complete in it.
    director->mainLoop(0);
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(ActionsTest, ActionsStartedByACallWaitForTheNextFrame) {
    // Chained by callbacks, each step starts where the one before it ended.
    std::vector<int> frames;
    // Declared outside the loop because the callback reads it by reference to note the frame it
    // runs in.
    int frame = 0;
    std::function<void()> chain;
    chain = [&] {
        frames.push_back(frame);
        if (frames.size() < 3) {
            node->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create(chain)));
        }
    };
    node->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create(chain)));
    for (frame = 1; frame <= 30; ++frame) {
        director->mainLoop(0.05f);
    }
    // Each delay takes 0.2 / 0.05 = 4 frames. If a new action were also stepped in the frame that
    // started it, the calls would come at 4, 7 and 10.
    EXPECT_THAT(frames, ElementsAre(4, 8, 12));
}

TEST_F(ActionsTest, ActionsStartedByACallThatGoesOnStepFromTheNextFrame) {
    // The call is in the middle of a sequence that keeps running, so nothing ends in the
    // frame that starts the new action.
    const auto other = Node::create();
    scene->addChild(other);
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                         other->runAction(MoveBy::create(0.2f, Vec2(100, 0)));
                                     }),
                                     DelayTime::create(1)));
    std::vector<float> xs;
    for (int frame = 1; frame <= 6; ++frame) {
        director->mainLoop(0.05f);
        xs.push_back(other->getPositionX());
    }
    // The call runs in frame 2, at 0.1 s, and the new move stays at 0 there. From frame 3 on, each
    // frame adds 0.05 / 0.2 × 100 = 25.
    EXPECT_THAT(xs, ElementsAre(0, 0, 25, 50, 75, 100));
}

TEST_F(ActionsTest, StoppingLeavesTheNodeWhereItStands) {
    auto move = node->runAction(MoveTo::create(1, Vec2(100, 50)));
    node->runAction(FadeTo::create(1, 55));
    advance(0.5, 0.1f);
    // Only the move is stopped here; the fade has gone half of the way from 255 to 55, which is
    // 155, and is ended by stopAllActions below.
    node->stopAction(move);
    const Vec2 halfway = node->getPosition();
    EXPECT_NEAR(halfway.x, 50, 1e-3);
    EXPECT_NEAR(halfway.y, 25, 1e-3);
    EXPECT_EQ(node->getOpacity(), 155);
    node->stopAllActions();
    advance(1, 0.1f);
    EXPECT_EQ(node->getPosition(), halfway);
    EXPECT_EQ(node->getOpacity(), 155);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // The test still holds the action, so this shows that a stopped action lets go of its node.
    EXPECT_EQ(move->getTarget(), nullptr);
}

TEST_F(ActionsTest, CallsMayRemoveTheirOwnNodeOrStopItsActions) {
    std::weak_ptr<Node> weak = node;
    Node* raw = node.get();
    bool after = false;
    node->runAction(Sequence::create(DelayTime::create(0.1f),
                                     CallFunc::create([raw] { raw->removeFromParent(); }),
                                     CallFunc::create([&after] { after = true; })));
    // A second, endless action checks that removal ends everything on the node, not just the
    // sequence that asked for it.
    node->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    node.reset();  // the scene holds the last reference
    advance(0.5, 0.05f);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(after);

    auto stopper = Node::create();
    scene->addChild(stopper);
    Node* stopperRaw = stopper.get();
    // Had the sequence gone on after stopping itself, the move would have reached x = 5 after 0.5
    // s.
    stopper->runAction(
        Sequence::create(CallFunc::create([stopperRaw] { stopperRaw->stopAllActions(); }),
                         MoveBy::create(1, Vec2(10, 0))));
    auto remover = Node::create();
    // Hidden beforehand, so that a Show running after the removal would be noticed.
    remover->setVisible(false);
    scene->addChild(remover);
    remover->runAction(Sequence::create(RemoveSelf::create(), Show::create()));
    advance(0.5, 0.1f);
    EXPECT_EQ(stopper->getPosition(), Vec2(0, 0));
    EXPECT_EQ(stopper->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(remover->getParent(), nullptr);
    EXPECT_FALSE(remover->isVisible());
    EXPECT_EQ(remover->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SpawnLastsAsLongAsItsLongestPart) {
    bool done = false;
    node->runAction(
        Sequence::create(Spawn::create(MoveBy::create(0.2f, Vec2(10, 0)),
                                       ScaleTo::create(0.4f, 2, 3), FadeOut::create(0.3f)),
                         CallFunc::create([&done] { done = true; })));
    advance(0.2, 0.1f);
    EXPECT_EQ(node->getPosition(), Vec2(10, 0));
    // Halfway through its 0.4 s the scale is 1 + (2 - 1) × 0.5 = 1.5, while the move has already
    // ended and holds its place.
    EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-5);
    EXPECT_FALSE(done);
    advance(0.2, 0.1f);
    EXPECT_TRUE(done);
    EXPECT_EQ(node->getScaleX(), 2);
    EXPECT_EQ(node->getScaleY(), 3);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionsTest, SineEasesShapeProgressAndEndExactly) {
    auto a = Node::create();
    auto b = Node::create();
    auto c = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(c);
    a->runAction(EaseSineOut::create(MoveTo::create(1, Vec2(100, 0))));
    b->runAction(EaseSineIn::create(MoveTo::create(1, Vec2(100, 0))));
    c->runAction(EaseSineInOut::create(
        Spawn::create(MoveTo::create(1, Vec2(100, 0)), ScaleTo::create(1, 2))));
    advance(0.5, 0.1f);
    // At half time the sine-out curve gives sin(π/4), about 70.7, and the sine-in curve 1 -
    // cos(π/4), about 29.3. The in-out curve crosses the middle at 50.
    EXPECT_NEAR(a->getPositionX(), 100 * std::sin(std::numbers::pi / 4), 1e-3);
    EXPECT_NEAR(b->getPositionX(), 100 * (1 - std::cos(std::numbers::pi / 4)), 1e-3);
    EXPECT_NEAR(c->getPositionX(), 50, 1e-3);
    advance(0.5, 0.1f);
    for (const auto& eased : {a, b, c}) {
        // Compared exactly: rounding in the sine and cosine must not leave the eased action just
        // short of its end.
        EXPECT_EQ(eased->getPosition(), Vec2(100, 0));
    }
    EXPECT_EQ(c->getScale(), 2);
}

TEST_F(ActionsTest, RepeatsReplayTheirPartExactly) {
    bool done = false;
    node->runAction(Sequence::create(Repeat::create(MoveBy::create(0.1f, Vec2(10, 0)), 3),
                                     CallFunc::create([&done] { done = true; })));
    // Three rounds of 0.1 s take 6 frames, each round moving on from where the last one stopped:
    // 10, 20, 30.
    EXPECT_EQ(framesUntil(done, 0.05f), 6);
    EXPECT_EQ(node->getPosition(), Vec2(30, 0));

    // The shake: left, right twice as far, back; it ends where it began.
    auto shaker = Node::create();
    shaker->setPosition(200, 300);
    scene->addChild(shaker);
    bool shaken = false;
    shaker->runAction(Sequence::create(
        MoveBy::create(0.2f, Vec2(-20, 0)), MoveBy::create(0.4f, Vec2(40, 0)),
        MoveBy::create(0.2f, Vec2(-20, 0)), CallFunc::create([&shaken] { shaken = true; })));
    // The parts add up to 0.8 s, which is 24 frames at 1/30 s.
    EXPECT_EQ(framesUntil(shaken, 1.0f / 30), 24);
    EXPECT_EQ(shaker->getPosition(), Vec2(200, 300));

    auto swinger = Node::create();
    scene->addChild(swinger);
    swinger->runAction(RepeatForever::create(
        Sequence::create(RotateTo::create(0.2f, 20), RotateTo::create(0.2f, 0))));
    advance(0.3, 0.1f);
    // One cycle lasts 0.4 s. At 0.3 s the node is halfway back from 20 to 0; at 0.5 s it is
    // halfway up again in the second cycle, so both readings are 10.
    EXPECT_NEAR(swinger->getRotation(), 10, 1e-3);
    advance(0.2, 0.1f);
    EXPECT_NEAR(swinger->getRotation(), 10, 1e-3);
    EXPECT_EQ(swinger->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

TEST_F(ActionsTest, MovesRunningTogetherAddUp) {
    node->runAction(MoveBy::create(1, Vec2(100, 0)));
    node->runAction(MoveBy::create(0.5f, Vec2(0, 40)));
    // Each move must add its own change instead of writing a position counted from its start, or
    // one would overwrite the other.
    advance(1, 0.1f);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 40, 1e-4);
}

TEST_F(ActionsTest, ActionsWaitWhileTheNodeIsOffStageOrTheDirectorPaused) {
    auto offStage = Node::create();
    offStage->runAction(MoveBy::create(1, Vec2(10, 0)));
    advance(1, 0.1f);
    // Time spent off stage is not saved up: after joining the scene the move begins from zero and
    // reaches 5 in 0.5 s.
    EXPECT_EQ(offStage->getPosition(), Vec2(0, 0));
    scene->addChild(offStage);
    advance(0.5, 0.1f);
    EXPECT_NEAR(offStage->getPositionX(), 5, 1e-4);
    director->pause();
    advance(1, 0.1f);
    EXPECT_NEAR(offStage->getPositionX(), 5, 1e-4);
    director->resume();
    advance(0.5, 0.1f);
    EXPECT_EQ(offStage->getPosition(), Vec2(10, 0));
}

TEST_F(ActionsTest, TagsFindAndStopActions) {
    auto fade = FadeOut::create(1);
    fade->setTag(7);
    auto runningFade = node->runAction(fade);
    EXPECT_EQ(runningFade, fade);
    auto move = MoveBy::create(1, Vec2(1, 0));
    move->setTag(7);
    node->runAction(move);
    // With two actions under one tag, the one started first is found, and stopActionByTag below
    // likewise stops only that one.
    EXPECT_EQ(node->getActionByTag(7), fade);
    EXPECT_EQ(node->getActionByTag(8), nullptr);

    EXPECT_EQ(node->runAction(fade), nullptr);  // already running
    auto other = Node::create();
    // A running action belongs to one node, so another node is refused it too.
    EXPECT_EQ(other->runAction(fade), nullptr);
    EXPECT_EQ(node->runAction(nullptr), nullptr);

    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), move);
    node->stopAllActionsByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_NE(node->runAction(fade), nullptr);  // a stopped action may run again
}

TEST_F(ActionsTest, FadesRoundToTheNearestStepAndEndOnTheirValue) {
    node->setOpacity(0);
    node->runAction(FadeIn::create(1));
    advance(0.5, 0.1f);
    // Half of 255 is 127.5, which rounds up; cutting off the fraction would give 127.
    EXPECT_EQ(node->getOpacity(), 128);
    advance(0.5, 0.1f);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(ActionsTest, ClonesRunIndependently) {
    auto original = Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), ScaleTo::create(0.1f, 2));
    auto copy = std::static_pointer_cast<Sequence>(original->clone());
    auto twin = Node::create();
    scene->addChild(twin);
    node->runAction(original);
    twin->runAction(copy);
    advance(0.2, 0.1f);
    // The copy keeps its own progress and target, so both nodes end alike though they run at the
    // same time.
    EXPECT_EQ(node->getPosition(), twin->getPosition());
    EXPECT_EQ(twin->getScale(), 2);
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.2f);
}

TEST_F(ActionsTest, DelayedCallsFireOnceAndDieWithTheirNode) {
    int fired = 0;
    ASSERT_NE(performWithDelay(
                  node.get(), [&fired] { ++fired; }, 0.5f),
              nullptr);
    advance(0.4, 0.1f);
    EXPECT_EQ(fired, 0);
    advance(1, 0.1f);
    EXPECT_EQ(fired, 1);

    performWithDelay(
        node.get(), [&fired] { ++fired; }, 0.5f);
    // Removal discards the waiting call instead of pausing it, so adding the node back does not
    // revive it. The fixture's own reference keeps the node alive in between.
    node->removeFromParent();
    scene->addChild(node);
    advance(1, 0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(performWithDelay(
                  nullptr, [] {}, 1),
              nullptr);
}

TEST_F(ActionsTest, NonFiniteAndNegativeTimesCountAsZero) {
    bool done = false;
    node->runAction(Sequence::create(DelayTime::create(-1), MoveBy::create(NAN, Vec2(3, 4)),
                                     CallFunc::create([&done] { done = true; })));
    // The single frame must finish the sequence, and the exact position below shows that neither
    // the NaN duration nor the infinite step got into the arithmetic.
    director->mainLoop(INFINITY);
    EXPECT_TRUE(done);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
}

}  // namespace
}  // namespace engine::testing
