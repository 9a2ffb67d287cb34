// Skeletal-animation nodes: loading JSON and binary data with their atlas, skins and
// animations by name (unknown names refused), track timing with loops, completion and
// queues, listeners, per-frame updates while running (physics stepped with the frame
// time), and the drawn attachments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SkeletonAnimation.h"
#include "skeleton_test_util.h"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using engine::SkeletonAnimation;
using visual_test::colorNear;
using visual_test::kBlack;
using visual_test::kWhite;

// The one region, "head", has a position and no size. Neither skeleton loaded with this atlas has
// a slot, so no attachment needs a region from it.
const char* const kAtlas = "\nhero.png\nsize: 64,64\nformat: RGBA8888\nhead\n  xy: 0, 0\n";

// An animation lasts until its last key, so "walk" runs 1 s and "jump" 0.5 s; the timing tests are
// worked out from these lengths. The keys carry no angle, so the root stays still and only track
// time matters.
const char* const kJson = R"({
  "skeleton": {"hash": "h", "spine": "3.8.99", "x": -10, "y": 0, "width": 20, "height": 30},
  "bones": [{"name": "root"}],
  "slots": [],
  "skins": [{"name": "default"}, {"name": "gold"}],
  "animations": {
    "walk": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}}},
    "jump": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 0.5}]}}}
  }
})";

class SkeletonAnimationTest : public visual_test::VisualTest {
protected:
    // The files must be on disk before the node is created from them. A failed ASSERT here makes
    // gtest skip the test body, so the tests can use `node` without a null check.
    void SetUp() override {
        VisualTest::SetUp();
        folder.write("spine/hero.atlas", kAtlas);
        writeImage("spine/hero.png", visual_test::solidImage(64, 64, kWhite));
        folder.write("spine/hero.json", kJson);
        skeleton_test::copyArmData(folder);
        node = SkeletonAnimation::createWithJsonFile("spine/hero.json", "spine/hero.atlas", 2);
        ASSERT_NE(node, nullptr);
        // Records each finished run or loop as "track:name", so one vector shows which track
        // completed, with what, and in which order.
        node->setCompleteListener([this](int track, const std::string& name) {
            completions.push_back(std::to_string(track) + ":" + name);
        });
    }

    std::shared_ptr<SkeletonAnimation> node;
    // Completions in the order reported, such as "0:jump". Tests that run long updates clear it
    // before counting again.
    std::vector<std::string> completions;
};

TEST_F(SkeletonAnimationTest, LoadsJsonAndBinaryDataAndRefusesBrokenFiles) {
    EXPECT_FALSE(node->getSkeletonData()->isBinary());
    EXPECT_EQ(node->getSkeletonData()->getScale(), 2);
    auto binary = SkeletonAnimation::createWithBinaryFile("arm.skel", "arm.atlas");
    ASSERT_NE(binary, nullptr);
    EXPECT_TRUE(binary->getSkeletonData()->isBinary());
    EXPECT_EQ(binary->getSkeletonData()->getVersion(), "3.8.99");
    // A single byte ends before the version string, so this file stops inside the header.
    folder.write("spine/broken.skel", "\x01");
    folder.write("spine/broken.json", "{not json");
    EXPECT_EQ(SkeletonAnimation::createWithBinaryFile("spine/broken.skel", "spine/hero.atlas"),
              nullptr);
    // The atlas is the good one here, so the refusal must come from the skeleton text. The next
    // check turns this round: good skeleton, missing atlas.
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("spine/broken.json", "spine/hero.atlas"),
              nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("spine/hero.json", "spine/absent.atlas"),
              nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithData(nullptr), nullptr);
}

TEST_F(SkeletonAnimationTest, SkinsAndAnimationsByName) {
    // No skin has been chosen yet, which reads as an empty name and not as "default".
    EXPECT_EQ(node->getCurrentSkin(), "");
    EXPECT_TRUE(node->setSkin("gold"));
    // A refused name must leave the earlier choice in place, which is why "gold" is read back
    // afterwards.
    EXPECT_FALSE(node->setSkin("silver"));
    EXPECT_EQ(node->getCurrentSkin(), "gold");
    EXPECT_TRUE(node->setAnimation(0, "walk", true));
    // An unknown animation or a negative track returns false and changes nothing: "walk" is still
    // current and looping below.
    EXPECT_FALSE(node->setAnimation(0, "fly", true));
    EXPECT_FALSE(node->setAnimation(-1, "walk", true));
    EXPECT_FALSE(node->addAnimation(0, "fly", false));
    EXPECT_EQ(node->getCurrentAnimationName(0), "walk");
    EXPECT_TRUE(node->isLooping(0));
    EXPECT_EQ(node->getCurrentAnimationName(3), "");
    // Resetting the pose leaves the tracks alone, so "walk" is still playing after an update of no
    // time.
    node->setToSetupPose();
    node->update(0);
    EXPECT_EQ(node->getCurrentAnimationName(0), "walk");

    auto binary = SkeletonAnimation::createWithBinaryFile("arm.skel", "arm.atlas");
    EXPECT_FALSE(binary->setSkin("anything"));
    EXPECT_TRUE(binary->setSkin("gold"));
    EXPECT_TRUE(binary->setAnimation(0, "reach", false));
    EXPECT_FALSE(binary->setAnimation(0, "", false));
    // 100 s lies far past the end of "reach". Because it does not loop, the track counts as
    // complete instead of starting again.
    binary->update(100);
    EXPECT_TRUE(binary->isTrackComplete(0));
}

TEST_F(SkeletonAnimationTest, TracksKeepTimeLoopCompleteAndFollowTheirQueue) {
    // Track 0 plays "jump" and then its queued "walk", while track 1 loops "walk" on its own. Both
    // advance in the same updates, at half speed until the time scale is set back to 1.
    node->setAnimation(0, "jump", false);
    node->addAnimation(0, "walk", true);
    node->setAnimation(1, "walk", true);
    node->setTimeScale(0.5f);
    node->update(0.6f);  // 0.3 s of animation time
    EXPECT_FLOAT_EQ(node->getTrackTime(0), 0.3f);
    EXPECT_TRUE(completions.empty());
    node->update(0.6f);  // jump ends at 0.5 s; walk follows with 0.1 s done
    EXPECT_EQ(completions, std::vector<std::string>{"0:jump"});
    EXPECT_EQ(node->getCurrentAnimationName(0), "walk");
    // The 0.1 s left over after "jump" ended is carried into "walk". It comes from subtracting
    // floats, hence a tolerance and not an exact match.
    EXPECT_NEAR(node->getTrackTime(0), 0.1f, 1e-5);
    node->setTimeScale(1);
    node->update(2.0f);  // track 0: 0.1 -> 2.1 s, track 1: 0.6 -> 2.6 s; two loop ends each
    // Completions are grouped by track, lowest first, and not merged by the moment each loop
    // ended.
    EXPECT_EQ(completions,
              (std::vector<std::string>{"0:jump", "0:walk", "0:walk", "1:walk", "1:walk"}));
    node->setAnimation(2, "jump", false);
    // This second also moves the looping tracks 0 and 1 and adds to `completions`, so the list is
    // cleared before it is counted again.
    node->update(1);
    EXPECT_TRUE(node->isTrackComplete(2));
    EXPECT_EQ(node->getCurrentAnimationName(2), "jump") << "stays on its last frame";
    node->clearTrack(2);
    EXPECT_EQ(node->getCurrentAnimationName(2), "");
    node->clearTracks();
    EXPECT_EQ(node->getCurrentAnimationName(0), "");
    completions.clear();
    node->setAnimation(0, "walk", true);
    // A 1 s loop would end about 3e38 times in this step. The cap keeps the number of listener
    // calls bounded whatever the frame time.
    node->update(3e38f);
    EXPECT_EQ(completions.size(), 16u) << "a burst of loop ends is reported at most 16 times";
    node->update(3e38f);  // the time overflows to infinity
    node->update(3e38f);
    // Three updates of at most 16 reports each give 48. With an infinite track time the exact
    // number is left open, but the updates must still return.
    EXPECT_LE(completions.size(), 48u);
}

TEST_F(SkeletonAnimationTest, QueuedAnimationWithDelayAndListenerChangingTracks) {
    node->setAnimation(0, "walk", true);
    // The delay counts from the start of "walk", so "jump" takes over at 0.25 s without waiting
    // for the loop to end. After 0.3 s it has played 0.05 s.
    node->addAnimation(0, "jump", false, 0.25f);
    node->update(0.3f);
    EXPECT_EQ(node->getCurrentAnimationName(0), "jump");
    EXPECT_NEAR(node->getTrackTime(0), 0.05f, 1e-5);
    node->addAnimation(5, "walk", false);
    EXPECT_EQ(node->getCurrentAnimationName(5), "walk") << "an empty track starts at once";
    // The listener changes the tracks while update() is still working through them: it starts a
    // new one and clears the one being reported.
    node->setCompleteListener([this](int track, const std::string&) {
        node->setAnimation(track + 10, "jump", false);
        node->clearTrack(track);
    });
    node->update(1);
    // Track 10 still holds "jump", so it did not run to its end in the update that created it. Had
    // it completed there, the listener would have cleared it too.
    EXPECT_EQ(node->getCurrentAnimationName(10), "jump");
    EXPECT_EQ(node->getCurrentAnimationName(0), "");
}

TEST_F(SkeletonAnimationTest, ListenersHearEndsAndEventsOnce) {
    auto arm = SkeletonAnimation::createWithJsonFile("arm-v3.json", "arm.atlas");
    std::vector<std::string> heard;
    arm->setEndListener([&heard](int track, const std::string& name) {
        heard.push_back("end " + std::to_string(track) + ":" + name);
    });
    // Writes track, animation, event name and the key's own integer and string into one line, so a
    // single comparison covers the whole report.
    arm->setEventListener([&heard](int track, const std::string& name,
                                   const engine::skeleton::EventData& event,
                                   const engine::skeleton::EventKey& key) {
        heard.push_back("event " + std::to_string(track) + ":" + name + ":" + event.name + ":" +
                        std::to_string(key.intValue) + ":" + key.stringValue);
    });
    arm->setAnimation(0, "reach", true);
    arm->update(0.2f);
    EXPECT_TRUE(heard.empty());
    // The event lies between 0.2 s and 0.3 s, so it is heard on the update that passes it and not
    // on the one before.
    arm->update(0.1f);
    EXPECT_EQ(heard, std::vector<std::string>{"event 0:reach:hit:3:thud"});
    arm->update(0.5f);  // 0.8 s: once more in the second loop
    // Two entries, both events: starting a second loop does not count as an end.
    EXPECT_EQ(heard.size(), 2u);
    // Replacing an animation reports its end at once, with no update in between.
    arm->setAnimation(0, "wave", true);
    EXPECT_EQ(heard.back(), "end 0:reach") << "replaced";
    arm->addAnimation(0, "reach", false);
    arm->update(1.0f);
    EXPECT_EQ(heard.back(), "end 0:wave") << "followed by the queued animation";
    arm->clearTracks();
    EXPECT_EQ(heard.back(), "end 0:reach") << "cleared";
}

TEST_F(SkeletonAnimationTest, RunningNodesAdvanceEveryFrameAndDrawTheirAttachments) {
    using visual_test::kBlue;
    using visual_test::kGreen;
    using visual_test::kRed;
    constexpr Color4B kYellow(255, 255, 0, 255);
    constexpr Color4B kOrange(255, 165, 0, 255);
    auto scene = runScene();
    scene->addChild(node);
    node->setAnimation(0, "walk", true);
    // Nothing calls update() on the node here. The main loop passes the 0.25 s frame time to it
    // because it is in the running scene.
    engine::Director::getInstance()->mainLoop(0.25f);
    EXPECT_FLOAT_EQ(node->getTrackTime(0), 0.25f);

    auto arm = SkeletonAnimation::createWithBinaryFile("arm.skel", "arm.atlas");
    scene->addChild(arm);
    // The upper arm's region spans [20, 52] x [2, 18]; the lower arm's, stored turned in
    // the atlas, spans [52, 68] x [17, 49] with the picture's top edge along x = 52.
    struct Corner {
        const char* name;
        int x, y;
        Color4B color;
    };
    // The sample points lie a little inside the edges, so they do not depend on how border pixels
    // are rounded. For the turned lower arm the picture's left-to-right runs up the y axis: its
    // top-left is at (53, 18) and its top-right at (53, 47).
    const Corner corners[] = {
        {"upper top-left", 21, 16, kRed},        {"upper top-right", 50, 16, kGreen},
        {"upper bottom-left", 21, 3, kBlue},     {"upper bottom-right", 50, 3, kYellow},
        {"upper middle", 36, 10, kWhite},        {"lower top-left", 53, 18, kRed},
        {"lower top-right", 53, 47, kGreen},     {"lower bottom-left", 66, 18, kBlue},
        {"lower bottom-right", 66, 47, kYellow},
    };
    const auto& frame = drawFrame();
    for (const Corner& corner : corners) {
        EXPECT_TRUE(colorNear(frame.getPixel(corner.x, corner.y), corner.color)) << corner.name;
    }
    // One pixel left of the upper arm's edge at x = 20, and level with its middle.
    EXPECT_TRUE(colorNear(frame.getPixel(19, 10), kBlack)) << "nothing outside";
    EXPECT_TRUE(colorNear(frame.getPixel(52, 56), Color4B(0, 255, 255, 255))) << "the mesh";
    EXPECT_TRUE(colorNear(frame.getPixel(52, 64), Color4B(255, 0, 255, 255)));

    arm->setSkin("gold");
    arm->setColor(engine::Color3B(255, 0, 0));
    arm->setOpacity(128);
    // Moves the arm up by 40, so the upper arm's middle, sampled at (36, 10) before, is now at
    // (36, 50).
    arm->setPosition(0, 40);
    arm->update(0);
    // Orange (255, 165, 0) times red (255, 0, 0) leaves (255, 0, 0); opacity 128 of 255 over black
    // then gives (128, 0, 0).
    const Color4B goldTinted = pixelAt(36, 50);
    EXPECT_TRUE(colorNear(goldTinted, Color4B(128, 0, 0, 255))) << "orange times red, half";
    arm->setColor(engine::Color3B::WHITE);
    arm->setOpacity(255);
    EXPECT_TRUE(colorNear(pixelAt(36, 50), kOrange));
    arm->setAnimation(0, "wave", false);
    arm->update(0.5f);
    EXPECT_TRUE(colorNear(pixelAt(36, 50), kBlack)) << "the upper arm turned away";
}

// A root sliding 40 to the right over a second, and a tail on a spring on it.
const char* const kSpringJson = R"({
  "skeleton": {"spine": "4.2.43"},
  "bones": [{"name": "root"}, {"name": "tail", "parent": "root", "length": 20}],
  "physics": [{"name": "spring", "bone": "tail", "x": 1, "damping": 0.9}],
  "animations": {"slide": {"bones": {"root": {"translate": [{"time": 0}, {"time": 1, "x": 40}]}}}}
})";

TEST_F(SkeletonAnimationTest, UpdatesStepPhysicsWithTheScaledFrameTime) {
    // The node's pose matches a skeleton whose clock and animation advance by the same
    // scaled frame times with physics updated; setToSetupPose starts the spring afresh.
    folder.write("spine/spring.json", kSpringJson);
    auto spring = SkeletonAnimation::createWithJsonFile("spine/spring.json", "spine/hero.atlas");
    ASSERT_NE(spring, nullptr);
    const auto model = spring->getSkeletonData()->getModel();
    engine::skeleton::Skeleton reference(model);
    engine::skeleton::AnimationState state(model);
    // The node finds "slide" by name, while the reference state takes an index; 0 is the only
    // animation in the data.
    ASSERT_TRUE(spring->setAnimation(0, "slide", false));
    state.setAnimation(0, 0, false);
    spring->setTimeScale(0.5f);
    // Each frame is 1/30 s times the scale 0.5, or 1/60 s. Forty of them make about 0.67 s, so the
    // root is still sliding when the poses are compared.
    for (int frame = 0; frame < 40; ++frame) {
        spring->update(1.0f / 30);
        state.update(1.0f / 60);
        // The skeleton's own clock must advance before the pose is applied, since the physics step
        // works from that time.
        reference.update(1.0f / 60);
        state.apply(reference, engine::skeleton::Physics::Update);
    }
    const auto& posed = spring->getSkeleton();
    EXPECT_FLOAT_EQ(posed.getTime(), reference.getTime());
    EXPECT_FLOAT_EQ(posed.getBones()[1].worldX, reference.getBones()[1].worldX);
    // The tail has no offset of its own, so without the spring both bones would share one x.
    EXPECT_LT(posed.getBones()[1].worldX, posed.getBones()[0].worldX) << "the tail trails";
    spring->setToSetupPose();
    // `posed` refers to the node's own skeleton, so it shows the reset without being fetched
    // again.
    EXPECT_EQ(posed.getPhysicsConstraints()[0].xOffset, 0);
    EXPECT_EQ(posed.getBones()[1].worldX, 0);
}

}  // namespace
