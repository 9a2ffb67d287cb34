// The scheduler: exact firing times in simulated time, ending entries from callbacks,
// keys and targets, pausing, per-frame updates and node-bound entries.
#include "engine/Scheduler.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "EngineFixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Runs the scheduler in simulated time: tests add entries, then step the director frame by frame
// and compare what fired, when and in which order. No real time is waited for, so firings can be
// checked to the exact frame. Entries are found by a key together with the address of a target, or
// by the handle returned when they were added. Each test passes its own steps to mainLoop() or
// advance(), and the expected counts follow from those steps.
class SchedulerTest : public EngineTest {
protected:
    Scheduler& scheduler() { return *director->getScheduler(); }
    int target = 0;  // an address to schedule for
};

// One row of the timing table: the arguments for schedule(), the frame step and count to run, and
// the expected firings.
struct TimingCase {
    const char* name;
    float delay;
    float interval;
    // Counts the firings after the first one: 2 gives three firings and 0 gives one.
    unsigned repeat;
    float step;
    int frames;
    // Frames are numbered from 1. A number appears several times when the entry fires more than
    // once in that frame.
    std::vector<int> firingFrames;
    // The elapsed time passed to the callback, one value for each entry of firingFrames.
    std::vector<float> arguments;
};

// Test listings name a case, instead of dumping its bytes.
void PrintTo(const TimingCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class SchedulerTimingTest : public SchedulerTest,
                            public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SchedulerTimingTest, FiresAtTheDelayThenEveryInterval) {
    const TimingCase& c = GetParam();
    // The callback captures this variable by reference and the loop below counts with it, so each
    // firing records the frame that is running.
    int frame = 0;
    std::vector<int> frames;
    std::vector<float> arguments;
    scheduler().schedule(
        [&](float elapsed) {
            frames.push_back(frame);
            arguments.push_back(elapsed);
        },
        &target, c.interval, c.repeat, c.delay, false, "entry");
    for (frame = 1; frame <= c.frames; ++frame) {
        director->mainLoop(c.step);
    }
    EXPECT_THAT(frames, ElementsAreArray(c.firingFrames));
    // Stops on a different count, so the loop below cannot read past the end of the expected
    // values.
    ASSERT_EQ(arguments.size(), c.arguments.size());
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        EXPECT_NEAR(arguments[index], c.arguments[index], 1e-5) << "firing " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerTimingTest,
    ::testing::Values(
        TimingCase{"interval",
                   0,
                   0.5f,
                   Scheduler::REPEAT_FOREVER,
                   0.1f,
                   16,
                   {5, 10, 15},
                   {0.5f, 0.5f, 0.5f}},
        TimingCase{
            "delay then interval", 0.3f, 0.2f, 2, 1.0f / 30, 40, {9, 15, 21}, {0.3f, 0.2f, 0.2f}},
        TimingCase{"every frame",
                   0,
                   0,
                   Scheduler::REPEAT_FOREVER,
                   0.05f,
                   3,
                   {1, 2, 3},
                   {0.05f, 0.05f, 0.05f}},
        TimingCase{"once after a delay", 1, 0, 0, 0.25f, 8, {4}, {1.0f}},
        TimingCase{"catches up within a long frame",
                   0,
                   0.1f,
                   Scheduler::REPEAT_FOREVER,
                   0.25f,
                   2,
                   {1, 1, 2, 2, 2},
                   {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest allows only letters, digits and underscores in the names of parameterized
        // tests.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SchedulerTest, DoesNotDriftOverLongRuns) {
    int frame = 0;
    std::vector<int> frames;
    scheduler().schedule([&](float) { frames.push_back(frame); }, &target, 0.1f, false, "tick");
    // 6000 frames at 60 a second are 100 seconds, which makes 1000 firings, one every 6 frames.
    // Rounding errors that added up would move some firing to a neighbouring frame.
    for (frame = 1; frame <= 6000; ++frame) {
        director->mainLoop(1.0f / 60);
    }
    ASSERT_EQ(frames.size(), 1000u);
    for (std::size_t index = 0; index < frames.size(); ++index) {
        ASSERT_EQ(frames[index], 6 * static_cast<int>(index + 1));
    }
}

TEST_F(SchedulerTest, EntriesMayEndThemselvesAndOthersFromTheirCallbacks) {
    int a = 0;
    int b = 0;
    int c = 0;
    int count = 0;
    scheduler().schedule(
        [&](float) {
            journal.add("a");
            // Ends its own entry while that entry is running, on the second frame.
            if (++count == 2) {
                scheduler().unschedule("tick", &a);
            }
        },
        &a, 0, false, "tick");
    scheduler().schedule(
        [&](float) {
            journal.add("b");
            // c was added after b and has not had its turn in this frame, so it never fires at
            // all.
            scheduler().unschedule("tick", &c);
            // An entry added during a frame waits for the next one, so "new" is missing from the
            // first frame's journal.
            scheduler().schedule([&](float) { journal.add("new"); }, &b, 0, false, "added");
        },
        &b, 0, 0, 0, false, "tick");
    scheduler().schedule([&](float) { journal.add("c"); }, &c, 0, false, "tick");

    director->mainLoop(0.1f);
    EXPECT_THAT(journal.entries, ElementsAre("a", "b"));
    director->mainLoop(0.1f);
    director->mainLoop(0.1f);
    // Frame 2 adds "a" and "new", and frame 3 only "new", because a has ended itself by then.
    EXPECT_THAT(journal.entries, ElementsAre("a", "b", "a", "new", "new"));
    EXPECT_FALSE(scheduler().isScheduled("tick", &a));
    // This entry had no repeats and ended after its one firing. The entry with the other key on
    // the same target goes on.
    EXPECT_FALSE(scheduler().isScheduled("tick", &b));
    EXPECT_TRUE(scheduler().isScheduled("added", &b));
}

TEST_F(SchedulerTest, KeysBelongToTheirTargetAndReschedulingReplaces) {
    int other = 0;
    scheduler().schedule([&](float) { journal.add("old"); }, &target, 0, false, "key");
    scheduler().schedule([&](float) { journal.add("other"); }, &other, 0, false, "key");
    // Replaces the first entry of this target and goes to the back of the order, so "other" fires
    // before "new". The same key on another target is left alone.
    scheduler().schedule([&](float) { journal.add("new"); }, &target, 0, false, "key");
    director->mainLoop(0.1f);
    EXPECT_THAT(journal.entries, ElementsAre("other", "new"));

    scheduler().unscheduleAllForTarget(&target);
    EXPECT_FALSE(scheduler().isScheduled("key", &target));
    EXPECT_TRUE(scheduler().isScheduled("key", &other));
    // Without a callback nothing is added, and the returned handle is 0, which stands for no
    // entry.
    EXPECT_EQ(scheduler().schedule(nullptr, &target, 0, false, "empty"), 0u);
    EXPECT_FALSE(scheduler().isScheduled("empty", &target));
}

TEST_F(SchedulerTest, HandleEntriesFireUntilEndedByTheirHandle) {
    int fired = 0;
    const ScheduleId id = scheduler().schedule([&fired](float) { ++fired; }, 0.5f, false);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(scheduler().isScheduled("", nullptr));
    // Ten frames of 0.1 reach the interval of 0.5 twice.
    advance(1.0, 0.1f);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(scheduler().isScheduled(id));
    scheduler().unschedule(id);
    advance(1.0, 0.1f);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(scheduler().isScheduled(id));
}

TEST_F(SchedulerTest, OneShotEntriesFireOnceAtTheirDelayUnlessEndedFirst) {
    std::vector<std::string> fired;
    const ScheduleId late = scheduler().scheduleOnce([&](float) { fired.push_back("late"); }, 0.5f);
    // A delay of zero still waits for the next frame and does not call back from inside
    // scheduleOnce().
    scheduler().scheduleOnce([&](float) { fired.push_back("next frame"); }, 0);
    const ScheduleId ended =
        scheduler().scheduleOnce([&](float) { fired.push_back("ended"); }, 0.2f);
    EXPECT_EQ(scheduler().scheduleOnce(nullptr, 1), 0u);
    scheduler().unschedule(ended);
    // "late" is due in the second frame, as 2 * 0.25 = 0.5. The other eight frames show that
    // nothing fires again.
    for (int frame = 0; frame < 10; ++frame) {
        director->mainLoop(0.25f);
    }
    EXPECT_THAT(fired, ElementsAre("next frame", "late"));
    EXPECT_FALSE(scheduler().isScheduled(late));
}

TEST_F(SchedulerTest, PausedDirectorStopsTimeForEveryEntry) {
    int fired = 0;
    scheduler().schedule([&fired](float) { ++fired; }, &target, 0, 0, 1.0f, false, "once");
    advance(0.5, 0.1f);
    director->pause();
    // Time spent paused does not count. The entry has 0.5 before the pause and 0.9 after the next
    // advance, so the single frame that follows completes its delay of 1.0.
    advance(2.0, 0.1f);
    EXPECT_EQ(fired, 0);
    director->resume();
    advance(0.4, 0.1f);
    EXPECT_EQ(fired, 0);
    director->mainLoop(0.1f);
    EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, PausedTargetsKeepTheirTimeUntilResumed) {
    int fired = 0;
    scheduler().schedule([&fired](float) { ++fired; }, &target, 0.5f, false, "tick");
    advance(0.3, 0.1f);
    scheduler().pauseTarget(&target);
    EXPECT_TRUE(scheduler().isTargetPaused(&target));
    // Longer than the whole interval, yet it adds nothing. The entry keeps its 0.3 and fires after
    // two more frames of 0.1.
    advance(1.0, 0.1f);
    scheduler().resumeTarget(&target);
    advance(0.1, 0.1f);
    EXPECT_EQ(fired, 0);
    advance(0.1, 0.1f);
    EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, UpdatesRunFirstByPriorityThenTimers) {
    int low = 0;
    int high = 0;
    int same = 0;
    // Added first but expected last, since updates run before timers. Among updates the lower
    // priority number goes first, and equal numbers keep the order in which they were added.
    scheduler().schedule([&](float) { journal.add("timer"); }, &target, 0, false, "timer");
    scheduler().scheduleUpdate([&](float) { journal.add("high"); }, &high, 5, false);
    scheduler().scheduleUpdate([&](float) { journal.add("low"); }, &low, -5, false);
    scheduler().scheduleUpdate([&](float) { journal.add("same"); }, &same, 5, false);
    director->mainLoop(0.1f);
    EXPECT_THAT(journal.entries, ElementsAre("low", "high", "same", "timer"));

    journal.entries.clear();
    scheduler().unscheduleUpdate(&high);
    // Removes the remaining updates as well as the timer, so the next frame adds nothing to the
    // journal.
    scheduler().unscheduleAll();
    director->mainLoop(0.1f);
    EXPECT_THAT(journal.entries, IsEmpty());
}

TEST_F(SchedulerTest, SchedulerKeepsWorkingAfterACallbackThrows) {
    int fired = 0;
    scheduler().schedule([](float) { throw std::runtime_error("boom"); }, &target, 0, 0, 0, false,
                         "thrower");
    // The exception passes through the main loop to the caller. The entry still counts as
    // finished: the next frame does not throw again, and the key is no longer scheduled at the
    // end.
    EXPECT_THROW(director->mainLoop(0.1f), std::runtime_error);
    scheduler().schedule([&fired](float) { ++fired; }, &target, 0, false, "after");
    director->mainLoop(0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(scheduler().isScheduled("thrower", &target));
}

class Counter : public Node {
public:
    // Adds up the steps, so the total can be compared with the simulated time.
    void update(float dt) override { total += dt; }
    float total = 0;
};

TEST_F(SchedulerTest, NodeEntriesWaitForTheStageAndEndWithCleanup) {
    auto scene = runScene();
    auto node = createNode<Counter>();
    int fired = 0;
    node->scheduleOnce([&fired](float) { ++fired; }, 0.2f, "once");
    node->schedule([&fired](float) { fired += 10; }, 0.5f, "every");
    node->scheduleUpdate();
    // The node is not in the running scene yet, so its entries exist but gather no time.
    advance(1.0, 0.1f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(node->total, 0);

    scene->addChild(node);
    advance(1.0, 0.1f);
    // The weights 1 and 10 keep both entries apart in one number: one firing at 0.2, and two at
    // 0.5 and 1.0, give 1 + 20 = 21.
    EXPECT_EQ(fired, 21);
    EXPECT_NEAR(node->total, 1.0f, 1e-5);
    EXPECT_FALSE(node->isScheduled("once"));
    EXPECT_TRUE(node->isScheduled("every"));

    // Removal ends the entries for good instead of pausing them. The test's own pointer keeps the
    // node alive, so it can still be asked.
    node->removeFromParent();
    EXPECT_FALSE(node->isScheduled("every"));
    advance(1.0, 0.1f);
    EXPECT_EQ(fired, 21);
}

}  // namespace
}  // namespace engine::testing
