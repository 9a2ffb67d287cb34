// Image sequences: a region showing one of three atlas regions (coin1 red, coin2 green,
// coin3 blue), its setup frame, the frames a looping sequence key plays over time, the
// frame every playing mode gives, and a sequence whose frame the atlas lacks.
#include <gtest/gtest.h>

#include <string>

#include "engine/SkeletonAnimation.h"
#include "nlohmann/json.hpp"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using nlohmann::json;
using namespace visual_test;
using engine::skeleton::SequenceMode;

class SkeletonSequenceTest : public VisualTest {
protected:
    // A page of three 8 x 8 frames and the atlas naming the first `frames` of them.
    void writeAtlas(int frames) {
        engine::Image page = solidImage(24, 8, kRed);
        for (int y = 0; y < 8; ++y) {
            for (int x = 8; x < 24; ++x) {
                page.setPixel(x, y, x < 16 ? kGreen : kBlue);
            }
        }
        writeImage("coin.png", page);
        std::string atlas = "\ncoin.png\nsize: 24,8\nfilter: Nearest,Nearest\n";
        for (int frame = 0; frame < frames; ++frame) {
            atlas += "coin" + std::to_string(frame + 1) + "\n  xy: " + std::to_string(8 * frame) +
                     ", 0\n  size: 8, 8\n";
        }
        folder.write("coin.atlas", atlas);
    }

    // A skeleton whose slot shows the three-frame coin, setup frame 1, and an animation
    // that loops the frames from the first, one every 0.1 s, then holds the third.
    static json coinData() {
        json data = {{"skeleton", {{"spine", "4.1.23"}}},
                     {"bones", {{{"name", "root"}}}},
                     {"slots", {{{"name", "coin"}, {"bone", "root"}, {"attachment", "coin"}}}}};
        data["skins"] = {{{"name", "default"}}};
        data["skins"][0]["attachments"]["coin"]["coin"] = {
            {"x", 50},
            {"y", 40},
            {"width", 20},
            {"height", 20},
            {"sequence", {{"count", 3}, {"setup", 1}}}};
        data["animations"]["spin"]["attachments"]["default"]["coin"]["coin"]["sequence"] = {
            {{"time", 0}, {"mode", "loop"}, {"delay", 0.1}}, {{"time", 0.6}, {"index", 2}}};
        return data;
    }
};

TEST_F(SkeletonSequenceTest, ARegionShowsTheFramesTheKeysPlay) {
    writeAtlas(3);
    folder.write("coin.json", coinData().dump());
    auto node = engine::SkeletonAnimation::createWithJsonFile("coin.json", "coin.atlas");
    ASSERT_NE(node, nullptr);
    runScene()->addChild(node);
    EXPECT_TRUE(colorNear(pixelAt(50, 40), kGreen)) << "the setup frame";
    ASSERT_TRUE(node->setAnimation(0, "spin", false));
    struct Step {
        float dt;
        Color4B color;
    };
    const Step steps[] = {
        {0.05f, kRed}, {0.1f, kGreen}, {0.1f, kBlue}, {0.1f, kRed}, {0.3f, kBlue}};
    for (const Step& step : steps) {
        node->update(step.dt);
        EXPECT_TRUE(colorNear(pixelAt(50, 40), step.color)) << node->getTrackTime(0);
    }
}

TEST_F(SkeletonSequenceTest, EveryModeGivesItsFrame) {
    // Four frames from index 1, one each 0.1 s; the reverse modes count from the last
    // frame down.
    struct Case {
        SequenceMode mode;
        float elapsed;
        int frame;
    };
    const Case cases[] = {
        {SequenceMode::Hold, 0.25f, 1},
        {SequenceMode::Once, 0.25f, 3},
        {SequenceMode::Once, 0.85f, 3},
        {SequenceMode::Loop, 0.25f, 3},
        {SequenceMode::Loop, 0.35f, 0},
        {SequenceMode::Pingpong, 0.35f, 2},
        {SequenceMode::Pingpong, 0.55f, 0},
        {SequenceMode::OnceReverse, 0.05f, 2},
        {SequenceMode::OnceReverse, 0.85f, 0},
        {SequenceMode::LoopReverse, 0.25f, 0},
        {SequenceMode::LoopReverse, 0.35f, 3},
        {SequenceMode::PingpongReverse, 0.0f, 2},
        {SequenceMode::PingpongReverse, 0.15f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::skeleton::sequenceFrame(c.mode, 1, 0.1f, c.elapsed, 4), c.frame)
            << static_cast<int>(c.mode) << " at " << c.elapsed;
    }
}

TEST_F(SkeletonSequenceTest, AFrameMissingFromTheAtlasFailsTheLoad) {
    writeAtlas(2);
    std::string error;
    EXPECT_EQ(engine::SkeletonData::createWithJsonData(coinData().dump(), "coin.atlas", 1, &error),
              nullptr);
    EXPECT_NE(error.find("no region \"coin3\""), std::string::npos) << error;
}

}  // namespace
