// Band-parallel frames: a recorded list of every primitive (textured quads of both samplings
// under many transforms, nine-slices, solid quads, skeleton triangles in every blend,
// clips, a clear, hostile transforms) drawn by 1 to 16 threads gives the
// pixels of drawing the same list directly, again and again; the Director draws the same frame with
// one thread or four; the thread count is clamped.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/BandedFrame.h"
#include "engine/Director.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/Raster.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "media_test_util.h"

namespace {

using engine::AffineTransform;
using engine::Color3B;
using engine::Color4B;
using engine::FrameBuffer;
using engine::PixelRect;
using engine::Rect;
using engine::Sampling;
using engine::Size;
using engine::Texture2D;
namespace raster = engine::raster;

// The sizes that place the primitives below are picked against these two numbers. The last step of
// quadTransforms lands at x 81.4, y 378.6, still inside, and the solid quad's scissor uses the
// width 96 literally, so changing either constant shifts what the list covers.
constexpr int kWidth = 96;
constexpr int kHeight = 420;

// One primitive, drawn directly or recorded, under the clip it is given.
struct Primitive {
    std::string name;
    // Receives no clip because it draws under whatever scissor the buffer holds, so the caller
    // must set the scissor first.
    std::function<void(FrameBuffer&)> direct;
    // Only queues the draw. The clip has to be passed in here, since by the time the frame draws,
    // the buffer's scissor has moved on.
    std::function<void(raster::BandedFrame&, const PixelRect&)> recorded;
    // Empty means the primitive may touch the whole buffer.
    std::optional<PixelRect> scissor;
};

// The transforms every textured quad is drawn under: offsets, scales, turns, mirrors and
// shears that put the quad across band edges, and ones that are not numbers.
std::vector<AffineTransform> quadTransforms() {
    std::vector<AffineTransform> transforms;
    // Each step adds two transforms, one turned and one only scaled, at the same place. Steps move
    // down by 33.9, so the twelve run from y 5.7 to 378.6 over nearly the full height.
    for (int step = 0; step < 12; ++step) {
        const float x = 3.3f + step * 7.1f;
        const float y = 5.7f + step * 33.9f;
        // The vertical scale shrinks by 0.15 a step and ends at 0.75 for step 11. From step 16 on
        // it would be zero or negative, so keep that in mind before raising the step count.
        transforms.push_back(AffineTransform::translation(x, y) *
                             AffineTransform::rotationClockwise(step * 31.0f) *
                             AffineTransform::scale(1.1f + step * 0.35f, 2.4f - step * 0.15f));
        transforms.push_back(AffineTransform::translation(x, y) *
                             AffineTransform::scale(3.1f, 5.3f));
    }
    // Both scales are negative, so the quad grows back from a point near the bottom right corner.
    transforms.push_back(AffineTransform::translation(90, 410) * AffineTransform::scale(-4, -9));
    transforms.push_back(AffineTransform{2.1f, 0.45f, 0, 7.8f, 3.3f, 2.6f});
    // Scales the 12 by 10 quad to 240 by 600, larger than the buffer in both directions, so
    // clipping at the edges matters.
    transforms.push_back(AffineTransform::translation(-30, -40) * AffineTransform::scale(20, 60));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Not-a-number goes once into the offset and once into the scale. The test asks only that both
    // ways of drawing give equal pixels for them.
    transforms.push_back(AffineTransform{1, 0, 0, 1, nan, 4});
    transforms.push_back(AffineTransform{nan, 0, 0, 1, 4, 4});
    return transforms;
}

// A frame of every kind of primitive, in the order they are drawn.
std::vector<Primitive> framePrimitives(const Texture2D& texture) {
    // The lambdas below capture the texture by reference and everything else by value. They stay
    // valid after this function returns, but the caller must keep the texture alive as long as the
    // list.
    std::vector<Primitive> list;
    const Rect whole(0, 0, static_cast<float>(texture.getPixelsWide()),
                     static_cast<float>(texture.getPixelsHigh()));
    const Size quad(12, 10);
    // The clear comes first and has no scissor, so the later blended draws start from the same
    // colour everywhere. Its recorded form takes no clip.
    list.push_back(
        {"clear",
         [](FrameBuffer& b) { b.clear(Color4B(20, 40, 60, 200)); },
         [](raster::BandedFrame& f, const PixelRect&) { f.addClear(Color4B(20, 40, 60, 200)); },
         {}});
    // Counts quads across both loops and picks their variations by remainder. Index 10, for
    // example, is nearest sampled, untinted, fully opaque, uses the whole texture, is rotated, and
    // has a scissor because 10 % 7 is 3.
    int index = 0;
    for (const AffineTransform& transform : quadTransforms()) {
        for (const Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
            const raster::DrawOptions options{
                index % 3 == 0 ? Color3B{250, 128, 30} : Color3B::WHITE,
                static_cast<std::uint8_t>(index % 4 == 0 ? 140 : 255), sampling};
            // Sampling alternates with the index too, so nearest quads take the whole texture and
            // bilinear ones the smaller region. Adding a third sampling would change that pairing.
            const Rect region = index % 2 == 0 ? whole : Rect(2, 1, 9, 7);
            const bool rotated = index % 5 == 0;
            list.push_back(
                {"quad " + std::to_string(index),
                 [=, &texture](FrameBuffer& b) {
                     raster::drawTexturedQuad(b, texture, region, rotated, quad, transform,
                                              options);
                 },
                 [=, &texture](raster::BandedFrame& f, const PixelRect& clip) {
                     f.addTexturedQuad(texture, region, rotated, quad, transform, options, clip);
                 },
                 index % 7 == 3 ? std::optional<PixelRect>({10, 60, 50, 130}) : std::nullopt});
            ++index;
        }
    }
    const AffineTransform sliced =
        AffineTransform::translation(8, 150) * AffineTransform::rotationClockwise(8);
    list.push_back(
        {"nine-slice",
         [&texture, whole, sliced](FrameBuffer& b) {
             raster::drawNineSlice(b, texture, whole, false, Rect(), Size(70, 160), sliced, {});
         },
         [&texture, whole, sliced](raster::BandedFrame& f, const PixelRect& clip) {
             f.addNineSlice(texture, whole, false, Rect(), Size(70, 160), sliced, {}, clip);
         },
         {}});
    const AffineTransform solid =
        AffineTransform::translation(30, 20) * AffineTransform::rotationClockwise(-20);
    list.push_back({"solid quad",
                    [solid](FrameBuffer& b) {
                        raster::drawSolidQuad(b, Size(40, 300), solid, Color4B(0, 200, 90, 120),
                                              200);
                    },
                    [solid](raster::BandedFrame& f, const PixelRect& clip) {
                        f.addSolidQuad(Size(40, 300), solid, Color4B(0, 200, 90, 120), 200, clip);
                    },
                    PixelRect{0, 33, 96, 250}});
    const std::vector<raster::TexturedVertex> corners = {
        {5, 10, 0, 0}, {90, 40, 12, 0}, {20, 400, 0, 10}, {80, 380, 12, 10}};
    // Two full triangles, then a leftover pair that makes no triangle and names vertex 9 when only
    // four exist. Both paths get the same list and must treat the tail alike.
    const std::vector<std::uint16_t> indices = {0, 1, 2, 1, 3, 2, 3, 9};
    for (const raster::Blend blend : {raster::Blend::Normal, raster::Blend::Additive,
                                      raster::Blend::Multiply, raster::Blend::Screen}) {
        const raster::TriangleOptions options{Color4B(255, 220, 200, 170), Sampling::Bilinear,
                                              blend, Rect()};
        list.push_back({"triangles",
                        [=, &texture](FrameBuffer& b) {
                            raster::drawTexturedTriangles(b, texture, corners, indices, options);
                        },
                        [=, &texture](raster::BandedFrame& f, const PixelRect& clip) {
                            f.addTexturedTriangles(texture, corners, indices, options, clip);
                        },
                        std::nullopt});
    }
    return list;
}

// The frame drawn primitive by primitive, each under its scissor.
FrameBuffer drawnDirectly(const std::vector<Primitive>& list) {
    FrameBuffer buffer(kWidth, kHeight);
    for (const Primitive& primitive : list) {
        // Set for every primitive, even when empty, so that one primitive's scissor does not carry
        // over to the next.
        buffer.setScissor(primitive.scissor);
        primitive.direct(buffer);
    }
    return buffer;
}

// The frame recorded, each primitive with its scissor's clip, then drawn by the frame.
FrameBuffer drawnInBands(const std::vector<Primitive>& list, raster::BandedFrame& frame) {
    FrameBuffer buffer(kWidth, kHeight);
    for (const Primitive& primitive : list) {
        buffer.setScissor(primitive.scissor);
        // The drawable rectangle is read right after the scissor is set, which turns the optional
        // scissor into the definite clip that the recorded draw carries.
        primitive.recorded(frame, buffer.getDrawableRect());
    }
    // Without this the last primitive's scissor would still be on the buffer when the whole frame
    // is drawn.
    buffer.setScissor(std::nullopt);
    frame.draw(buffer);
    return buffer;
}

TEST(BandedFrameTest, AnyNumberOfThreadsDrawsThePixelsOfDrawingDirectly) {
    const auto texture = Texture2D::createWithImage(media_test::patternImage(12, 10));
    const std::vector<Primitive> list = framePrimitives(*texture);
    // Drawn once, as the direct path does not depend on the thread count. Comparisons against it
    // are exact, with no tolerance.
    const FrameBuffer reference = drawnDirectly(list);
    // One frame serves all the thread counts and rounds, so the test also covers changing the
    // count between draws and recording again after a draw has emptied the list.
    raster::BandedFrame frame;
    for (const int threads : {1, 2, 3, 4, 7, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        frame.setThreads(threads);
        EXPECT_EQ(frame.getThreads(), threads);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(drawnInBands(list, frame).getPixels(), reference.getPixels());
            EXPECT_EQ(frame.size(), 0u) << "the draws are forgotten once drawn";
        }
    }
}

TEST(BandedFrameTest, ThreadCountsAreClamped) {
    // Pairs of the count asked for and the count expected, which stays within 1 to 16. The
    // constructor and the Director's setter are both held to the same pairs.
    const std::pair<int, int> cases[] = {
        {0, 1}, {-5, 1}, {1, 1}, {4, 4}, {16, 16}, {17, 16}, {std::numeric_limits<int>::max(), 16}};
    for (const auto& [asked, taken] : cases) {
        raster::BandedFrame frame(asked);
        EXPECT_EQ(frame.getThreads(), taken) << asked;
        engine::Director::getInstance()->setRenderThreads(asked);
        EXPECT_EQ(engine::Director::getInstance()->getRenderThreads(), taken) << asked;
    }
    // Drops the shared Director so that the last thread count set here does not reach another
    // test.
    engine::Director::destroyInstance();
}

TEST(BandedFrameTest, TheDirectorDrawsTheSameFrameWithFourThreads) {
    const auto texture = Texture2D::createWithImage(media_test::patternImage(16, 16));
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::create("bands", Size(160, 300)));
    const auto scene = engine::Scene::create();
    // Positions run on to (284.7, 464.1), beyond the 160 by 300 view, so late sprites fall outside
    // it. The growing sprites overlap and every third is translucent, which makes the drawing
    // order show in the pixels.
    for (int i = 0; i < 40; ++i) {
        const auto sprite = engine::Sprite::createWithTexture(texture);
        sprite->setPosition(engine::Vec2(7.3f * i, 11.9f * i));
        sprite->setRotation(i * 17.0f);
        sprite->setScale(0.6f + i * 0.1f);
        sprite->setOpacity(static_cast<std::uint8_t>(i % 3 == 0 ? 150 : 255));
        scene->addChild(sprite);
    }
    director->runWithScene(scene);
    // Returns the pixels by value, so a frame kept from one call is not overwritten when the next
    // call draws into the view's buffer.
    const auto frameOf = [director](int threads) {
        director->setRenderThreads(threads);
        EXPECT_TRUE(director->drawScene());
        return director->getOpenGLView()->getFrameBuffer()->getPixels();
    };
    const std::vector<std::uint32_t> single = frameOf(1);
    EXPECT_EQ(frameOf(4), single);
    // Going back to one thread checks that the scene itself did not change between frames and that
    // the four-thread draw left nothing behind.
    EXPECT_EQ(frameOf(1), single);
    engine::Director::destroyInstance();
}

}  // namespace
