// Skeletal-animation nodes: loading JSON and binary data with their atlas, skins and
// animations by name (unknown names refused), track timing with loops, completion and
// queues, per-frame updates while running, and the placeholder drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SkeletonAnimation.h"
#include "visual_test_util.h"

namespace {

using engine::SkeletonAnimation;
using visual_test::colorNear;
using visual_test::kBlack;

const char* const kAtlas = "\nhero.png\nsize: 64,64\nformat: RGBA8888\nhead\n  xy: 0, 0\n";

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

// Binary data with a readable header: hash and version strings, then the rest.
std::string binaryData() {
    std::string bytes;
    for (const std::string text : {"kV3ZmWyHNMQ", "3.8.95"}) {
        bytes.push_back(static_cast<char>(text.size() + 1));
        bytes += text;
    }
    bytes += std::string("\x42\xC8\0\0", 4);
    return bytes;
}

class SkeletonAnimationTest : public visual_test::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        folder.write("spine/hero.atlas", kAtlas);
        folder.write("spine/hero.json", kJson);
        folder.write("spine/hero.skel", binaryData());
        node = SkeletonAnimation::createWithJsonFile("spine/hero.json", "spine/hero.atlas", 2);
        ASSERT_NE(node, nullptr);
        node->setCompleteListener([this](int track, const std::string& name) {
            completions.push_back(std::to_string(track) + ":" + name);
        });
    }

    std::shared_ptr<SkeletonAnimation> node;
    std::vector<std::string> completions;
};

TEST_F(SkeletonAnimationTest, LoadsJsonAndBinaryDataAndRefusesBrokenFiles) {
    EXPECT_FALSE(node->getSkeletonData()->isBinary());
    EXPECT_EQ(node->getSkeletonData()->getScale(), 2);
    auto binary = SkeletonAnimation::createWithBinaryFile("spine/hero.skel", "spine/hero.atlas");
    ASSERT_NE(binary, nullptr);
    EXPECT_TRUE(binary->getSkeletonData()->isBinary());
    EXPECT_EQ(binary->getSkeletonData()->getVersion(), "3.8.95");
    folder.write("spine/broken.skel", "\x01");
    folder.write("spine/broken.json", "{not json");
    EXPECT_EQ(SkeletonAnimation::createWithBinaryFile("spine/broken.skel", "spine/hero.atlas"),
              nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("spine/broken.json", "spine/hero.atlas"),
              nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("spine/hero.json", "spine/absent.atlas"),
              nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithData(nullptr), nullptr);
}

TEST_F(SkeletonAnimationTest, SkinsAndAnimationsByName) {
    EXPECT_EQ(node->getCurrentSkin(), "");
    EXPECT_TRUE(node->setSkin("gold"));
    EXPECT_FALSE(node->setSkin("silver"));
    EXPECT_EQ(node->getCurrentSkin(), "gold");
    EXPECT_TRUE(node->setAnimation(0, "walk", true));
    EXPECT_FALSE(node->setAnimation(0, "fly", true));
    EXPECT_FALSE(node->setAnimation(-1, "walk", true));
    EXPECT_FALSE(node->addAnimation(0, "fly", false));
    EXPECT_EQ(node->getCurrentAnimationName(0), "walk");
    EXPECT_TRUE(node->isLooping(0));
    EXPECT_EQ(node->getCurrentAnimationName(3), "");
    node->setToSetupPose();
    node->update(0);
    EXPECT_EQ(node->getCurrentAnimationName(0), "walk");

    auto binary = SkeletonAnimation::createWithBinaryFile("spine/hero.skel", "spine/hero.atlas");
    EXPECT_TRUE(binary->setSkin("anything")) << "binary data names nothing to check against";
    EXPECT_TRUE(binary->setAnimation(0, "idle", false));
    EXPECT_FALSE(binary->setAnimation(0, "", false));
    binary->update(100);
    EXPECT_FALSE(binary->isTrackComplete(0)) << "no known length: never completes";
}

TEST_F(SkeletonAnimationTest, TracksKeepTimeLoopCompleteAndFollowTheirQueue) {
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
    EXPECT_NEAR(node->getTrackTime(0), 0.1f, 1e-5);
    node->setTimeScale(1);
    node->update(2.0f);  // track 0: 0.1 -> 2.1 s, track 1: 0.6 -> 2.6 s; two loop ends each
    EXPECT_EQ(completions,
              (std::vector<std::string>{"0:jump", "0:walk", "0:walk", "1:walk", "1:walk"}));
    node->setAnimation(2, "jump", false);
    node->update(1);
    EXPECT_TRUE(node->isTrackComplete(2));
    EXPECT_EQ(node->getCurrentAnimationName(2), "jump") << "stays on its last frame";
    node->clearTrack(2);
    EXPECT_EQ(node->getCurrentAnimationName(2), "");
    node->clearTracks();
    EXPECT_EQ(node->getCurrentAnimationName(0), "");
    completions.clear();
    node->setAnimation(0, "walk", true);
    node->update(3e38f);
    EXPECT_EQ(completions.size(), 16u) << "a burst of loop ends is reported at most 16 times";
    node->update(3e38f);  // the time overflows to infinity
    node->update(3e38f);
    EXPECT_LE(completions.size(), 48u);
}

TEST_F(SkeletonAnimationTest, QueuedAnimationWithDelayAndListenerChangingTracks) {
    node->setAnimation(0, "walk", true);
    node->addAnimation(0, "jump", false, 0.25f);
    node->update(0.3f);
    EXPECT_EQ(node->getCurrentAnimationName(0), "jump");
    EXPECT_NEAR(node->getTrackTime(0), 0.05f, 1e-5);
    node->addAnimation(5, "walk", false);
    EXPECT_EQ(node->getCurrentAnimationName(5), "walk") << "an empty track starts at once";
    node->setCompleteListener([this](int track, const std::string&) {
        node->setAnimation(track + 10, "jump", false);
        node->clearTrack(track);
    });
    node->update(1);
    EXPECT_EQ(node->getCurrentAnimationName(10), "jump");
    EXPECT_EQ(node->getCurrentAnimationName(0), "");
}

TEST_F(SkeletonAnimationTest, RunningNodesAdvanceEveryFrameAndDrawAPlaceholder) {
    auto scene = runScene();
    node->setPosition(50, 20);
    scene->addChild(node);
    node->setAnimation(0, "walk", true);
    engine::Director::getInstance()->mainLoop(0.25f);
    EXPECT_FLOAT_EQ(node->getTrackTime(0), 0.25f);
    // The bounds x -10, y 0, 20 x 30 at scale 2: [30, 70) x [20, 80), outlined 2 wide.
    const auto& frame = drawFrame();
    EXPECT_FALSE(colorNear(frame.getPixel(30, 50), kBlack)) << "left edge";
    EXPECT_FALSE(colorNear(frame.getPixel(69, 50), kBlack)) << "right edge";
    EXPECT_FALSE(colorNear(frame.getPixel(50, 20), kBlack)) << "bottom edge";
    EXPECT_TRUE(colorNear(frame.getPixel(50, 50), kBlack)) << "hollow inside";
    EXPECT_TRUE(colorNear(frame.getPixel(29, 50), kBlack));
    auto binary = SkeletonAnimation::createWithBinaryFile("spine/hero.skel", "spine/hero.atlas");
    binary->setPosition(50, 40);
    scene->addChild(binary);
    EXPECT_FALSE(colorNear(pixelAt(18, 40), kBlack)) << "a 64 x 64 box around the origin";
}

}  // namespace
