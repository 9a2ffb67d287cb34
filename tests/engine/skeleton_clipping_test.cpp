// Skeleton clipping: a white square region cut to an L-shaped (concave) clipping polygon
// while the slots up to the clipping's end slot are drawn, a slot after the end slot drawn
// whole, and the cut pieces' texture coordinates following the original triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/SkeletonAnimation.h"
#include "nlohmann/json.hpp"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using nlohmann::json;
using namespace visual_test;

class SkeletonClippingTest : public VisualTest {
protected:
    // A page with a white square and a two-coloured square (red left half, blue right).
    void writeAtlas() {
        engine::Image page = solidImage(64, 32, kWhite);
        for (int y = 0; y < 32; ++y) {
            for (int x = 32; x < 64; ++x) {
                page.setPixel(x, y, x < 48 ? kRed : kBlue);
            }
        }
        writeImage("clip.png", page);
        folder.write("clip.atlas",
                     "\nclip.png\nsize: 64,32\nfilter: Nearest,Nearest\nwhite\n  xy: 0, 0\n  size: "
                     "32, 32\nhalves\n  xy: 32, 0\n  size: 32, 32\n");
    }

    // A skeleton with a clipping slot, the square it clips and, after the end slot, a
    // small square; the clipping polygon is an L over the square's left and bottom.
    std::shared_ptr<engine::SkeletonAnimation> clippedSquare(const char* squareRegion,
                                                             const json& polygon = {
                                                                 30, 20, 70, 20, 70, 40, 50, 40, 50,
                                                                 60, 30, 60}) {
        writeAtlas();
        json data = {{"bones", {{{"name", "root"}}}},
                     {"slots",
                      {{{"name", "clip"}, {"bone", "root"}, {"attachment", "clip"}},
                       {{"name", "square"}, {"bone", "root"}, {"attachment", "square"}},
                       {{"name", "late"}, {"bone", "root"}, {"attachment", "late"}}}}};
        data["skins"]["default"] = {
            {"clip",
             {{"clip",
               {{"type", "clipping"},
                {"end", "square"},
                {"vertexCount", polygon.size() / 2},
                {"vertices", polygon}}}}},
            {"square",
             {{"square",
               {{"path", squareRegion}, {"x", 50}, {"y", 40}, {"width", 40}, {"height", 40}}}}},
            {"late",
             {{"late", {{"path", "white"}, {"x", 65}, {"y", 55}, {"width", 8}, {"height", 8}}}}}};
        folder.write("clip.json", data.dump());
        auto node = engine::SkeletonAnimation::createWithJsonFile("clip.json", "clip.atlas");
        EXPECT_NE(node, nullptr);
        runScene()->addChild(node);
        return node;
    }
};

TEST_F(SkeletonClippingTest, SlotsUpToTheEndSlotAreCutToAConcavePolygon) {
    clippedSquare("white");
    struct Probe {
        const char* name;
        int x, y;
        Color4B color;
    };
    const Probe probes[] = {
        {"the L's foot", 60, 30, kWhite},        {"the L's corner", 40, 30, kWhite},
        {"the L's stem", 40, 50, kWhite},        {"the notch", 60, 50, kBlack},
        {"just inside the cut", 49, 50, kWhite}, {"just past the cut", 51, 50, kBlack},
        {"below the polygon", 40, 19, kBlack},   {"after the end slot", 65, 55, kWhite},
    };
    const auto& frame = drawFrame();
    for (const Probe& probe : probes) {
        EXPECT_TRUE(colorNear(frame.getPixel(probe.x, probe.y), probe.color)) << probe.name;
    }
}

TEST_F(SkeletonClippingTest, CutPiecesKeepTheirTextureCoordinates) {
    // The square shows red on its left half (x < 50) and blue on its right; the cut keeps
    // each part where the picture has it.
    clippedSquare("halves");
    const auto& frame = drawFrame();
    EXPECT_TRUE(colorNear(frame.getPixel(35, 25), kRed));
    EXPECT_TRUE(colorNear(frame.getPixel(45, 55), kRed));
    EXPECT_TRUE(colorNear(frame.getPixel(65, 25), kBlue));
    EXPECT_TRUE(colorNear(frame.getPixel(65, 45), kBlack));
}

TEST_F(SkeletonClippingTest, APolygonOfManyCornersStillClips) {
    // A circle of radius 15 around the square's centre, in 300 corners (more than are
    // ear-clipped each frame), clockwise.
    json circle = json::array();
    for (int corner = 0; corner < 300; ++corner) {
        const double angle = -2 * 3.14159265358979 * corner / 300;
        circle.push_back(50 + 15 * std::cos(angle));
        circle.push_back(40 + 15 * std::sin(angle));
    }
    clippedSquare("white", circle);
    const auto& frame = drawFrame();
    EXPECT_TRUE(colorNear(frame.getPixel(50, 40), kWhite));
    EXPECT_TRUE(colorNear(frame.getPixel(63, 40), kWhite));
    EXPECT_TRUE(colorNear(frame.getPixel(67, 40), kBlack));
    EXPECT_TRUE(colorNear(frame.getPixel(33, 23), kBlack));
}

}  // namespace
