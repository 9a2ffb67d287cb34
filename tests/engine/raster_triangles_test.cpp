// Textured triangles of the software rasteriser: texel mapping, shared edges drawn once,
// the four blend modes and the colour, clamping to the allowed texels, and hostile
// positions and indices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/FrameBuffer.h"
#include "engine/Raster.h"
#include "media_test_util.h"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using engine::FrameBuffer;
using engine::Rect;
using engine::Sampling;
using engine::Texture2D;
using visual_test::colorNear;
namespace raster = engine::raster;

// Both triangles run along the diagonal from corner 0 (bottom-left) to corner 2 (top-right), in
// opposite directions, so every quad here also exercises the shared edge.
constexpr std::uint16_t kQuad[] = {0, 1, 2, 2, 3, 0};

// The corners of an axis-aligned quad from (x0, y0) to (x1, y1) showing texels (u0, v0)
// at its bottom-left to (u1, v1) at its top-right: bottom-left, top-left, top-right,
// bottom-right.
std::vector<raster::TexturedVertex> quad(float x0, float y0, float x1, float y1, float u0, float v0,
                                         float u1, float v1) {
    // Target y grows upwards while texel rows count down from the top of the picture, so callers
    // pass v0 as the texture height and v1 as 0 to show the picture upright.
    return {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}, {x1, y0, u1, v0}};
}

// A texture of one colour.
std::shared_ptr<Texture2D> solidTexture(Color4B color, int width = 4, int height = 4) {
    return Texture2D::createWithImage(media_test::solidImage(width, height, color));
}

// Nearest sampling returns an unmixed texel, which is why the probes can demand exact equality
// with the texture's own pixels.
TEST(RasterTrianglesTest, TexelsLandWhereTheCornersSay) {
    const auto texture = Texture2D::createWithImage(media_test::patternImage(4, 4));
    FrameBuffer target(12, 12);
    raster::TriangleOptions options;
    options.sampling = Sampling::Nearest;
    // Texel row 3 (the bottom of the picture) at the quad's bottom, two pixels per texel.
    raster::drawTexturedTriangles(target, *texture, quad(2, 2, 10, 10, 0, 4, 4, 0), kQuad, options);
    struct Probe {
        int x, y, texelX, texelY;
    };
    // Texels are looked up at pixel centres. Probe (5, 6) has its centre at (5.5, 6.5), giving u =
    // 3.5 / 2 = 1.75 and v = 4 - 4.5 / 2 = 1.75, hence texel (1, 1). The other four probes are the
    // quad's corner pixels, where an error of one pixel in the covered area would show.
    for (const Probe& probe : {Probe{2, 2, 0, 3}, Probe{9, 2, 3, 3}, Probe{2, 9, 0, 0},
                               Probe{9, 9, 3, 0}, Probe{5, 6, 1, 1}}) {
        EXPECT_EQ(target.getPixel(probe.x, probe.y), texture->getPixel(probe.texelX, probe.texelY))
            << probe.x << ", " << probe.y;
    }
    EXPECT_EQ(target.getPixel(1, 5).a, 0) << "left of the quad";
    EXPECT_EQ(target.getPixel(10, 5).a, 0) << "right of the quad";
    EXPECT_EQ(target.getPixel(5, 10).a, 0) << "above the quad";
}

TEST(RasterTrianglesTest, TrianglesSharingAnEdgeDrawItsPixelsOnce) {
    // Half-transparent white makes a repeated draw visible: over black, one pass gives 128 and a
    // second would raise it to about 192.
    const auto texture = solidTexture(Color4B(255, 255, 255, 128));
    for (const float offset : {0.0f, 0.25f, 0.5f, 0.37f}) {
        SCOPED_TRACE(offset);
        FrameBuffer target(16, 16);
        target.clear(Color4B(0, 0, 0, 255));
        // A slanted quad: its diagonal crosses many pixel centres at fractional places.
        const std::vector<raster::TexturedVertex> corners = {{1 + offset, 1, 0, 4},
                                                             {3, 14 + offset, 0, 0},
                                                             {15 - offset, 13, 4, 0},
                                                             {12, 2 - offset, 4, 4}};
        raster::drawTexturedTriangles(target, *texture, corners, kQuad);
        const Color4B once = Color4B(128, 128, 128, 255);
        int drawn = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const Color4B pixel = target.getPixel(x, y);
                // The target was cleared to black, so any red means the quad reached this pixel.
                if (pixel.r != 0) {
                    ++drawn;
                    EXPECT_TRUE(colorNear(pixel, once, 1)) << x << ", " << y;
                }
            }
        }
        // The quad's area is about 138 pixels, split by the diagonal into roughly 79 and 59.
        // Neither triangle alone can pass 100, so the colour check above cannot succeed with half
        // of the quad missing.
        EXPECT_GT(drawn, 100);
    }
}

TEST(RasterTrianglesTest, BlendModesAndTheColourCombineAsPremultipliedColours) {
    const Color4B below(100, 150, 200, 255);
    struct Case {
        const char* name;
        raster::Blend blend;
        // The texture's colour; the next field is the one that multiplies it through the options,
        // its alpha acting as opacity.
        Color4B source;
        Color4B color;
        Color4B expected;
    };
    // The backdrop is opaque, so each result can be worked out per channel. For red in "normal,
    // half": 200 * 128/255 + 100 * 127/255 = 150. Multiply gives 200 * 100 / 255 = 78, and at half
    // opacity that is mixed with the backdrop to 89. Screen gives 200 + 100 - 78 = 222, and
    // additive stops at 255 instead of wrapping from 300.
    const Case cases[] = {
        {"normal, opaque",
         raster::Blend::Normal,
         {200, 100, 50, 255},
         {255, 255, 255, 255},
         {200, 100, 50, 255}},
        {"normal, half",
         raster::Blend::Normal,
         {200, 100, 50, 255},
         {255, 255, 255, 128},
         {150, 125, 125, 255}},
        {"normal, tinted",
         raster::Blend::Normal,
         {200, 100, 50, 255},
         {255, 0, 128, 255},
         {200, 0, 25, 255}},
        {"additive",
         raster::Blend::Additive,
         {200, 100, 50, 255},
         {255, 255, 255, 255},
         {255, 250, 250, 255}},
        {"multiply",
         raster::Blend::Multiply,
         {200, 100, 50, 255},
         {255, 255, 255, 255},
         {78, 59, 39, 255}},
        {"multiply, half",
         raster::Blend::Multiply,
         {200, 100, 50, 255},
         {255, 255, 255, 128},
         {89, 104, 119, 255}},
        {"screen",
         raster::Blend::Screen,
         {200, 100, 50, 255},
         {255, 255, 255, 255},
         {222, 191, 211, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBuffer target(4, 4);
        target.clear(below);
        raster::TriangleOptions options;
        options.blend = c.blend;
        options.color = c.color;
        raster::drawTexturedTriangles(target, *solidTexture(c.source), quad(0, 0, 4, 4, 0, 4, 4, 0),
                                      kQuad, options);
        // The centre of pixel (1, 1) lies exactly on the quad's diagonal, so blending it twice
        // would also fail here: additive blue would reach 255 instead of 250.
        EXPECT_TRUE(colorNear(target.getPixel(1, 1), c.expected));
    }
}

TEST(RasterTrianglesTest, SamplingStaysInsideTheAllowedTexels) {
    engine::Image image = media_test::solidImage(8, 4, Color4B(255, 0, 0, 255));
    // The right half turns green, directly beside the last texel column that the draw may use.
    for (int y = 0; y < 4; ++y) {
        for (int x = 4; x < 8; ++x) {
            image.setPixel(x, y, Color4B(0, 255, 0, 255));
        }
    }
    const auto texture = Texture2D::createWithImage(image);
    FrameBuffer target(40, 40);
    raster::TriangleOptions options;
    // At ten pixels per texel, the centre of the last pixel column maps to u = 3.95. Mixing the
    // two nearest texel columns there would take 45% from green column 4 unless sampling is held
    // to this rectangle.
    options.texels = Rect(0, 0, 4, 4);
    raster::drawTexturedTriangles(target, *texture, quad(0, 0, 40, 40, 0, 4, 4, 0), kQuad, options);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(target.getPixel(x, y).g, 0) << "green bled in at " << x << ", " << y;
        }
    }
    // Shows that the quad did reach its right edge; an untouched target would also have no green.
    EXPECT_EQ(target.getPixel(39, 20).r, 255);
}

TEST(RasterTrianglesTest, HostilePositionsAndIndicesDrawNothingWrong) {
    const auto texture = solidTexture(Color4B(255, 255, 255, 255));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    FrameBuffer target(8, 8);
    const std::vector<raster::TexturedVertex> bad = {
        {nan, 0, 0, 0}, {0, infinity, 0, 0}, {4, 4, nan, 0}, {1, 1, 0, 0},
        {1, 1, 0, 0},   {2, 2, 0, 0},        {3, 3, 0, 0}};
    // In threes: a NaN position, an infinite position, a NaN texel coordinate, two coincident
    // corners, three corners on one line, and an index past the vertex list. The last two indices
    // form no whole triangle.
    const std::uint16_t indices[] = {0, 3, 5, 1, 3, 5, 2, 3,     5, 3,
                                     4, 5, 3, 5, 6, 3, 5, 60000, 3, 5};
    raster::drawTexturedTriangles(target, *texture, bad, indices);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(target.getPixel(x, y).a, 0) << x << ", " << y;
        }
    }
    // A huge triangle is clipped to the buffer, and texels far outside are clamped.
    const std::vector<raster::TexturedVertex> huge = {
        {-1e30f, -1e30f, -1e30f, 1e30f}, {-1e30f, 1e30f, 0, 0}, {1e30f, 0, 1e30f, 1e30f}};
    const std::uint16_t one[] = {0, 1, 2};
    raster::drawTexturedTriangles(target, *texture, huge, one);
    // The first draw had to leave the buffer transparent, so this alpha can only come from the
    // huge triangle. Products of its coordinates reach 1e60, beyond the range of float.
    EXPECT_EQ(target.getPixel(0, 0).a, 255);
    EXPECT_EQ(target.getPixel(7, 7).a, 255);
    // A texture with no image: the call only has to return, and no pixel is checked afterwards.
    raster::drawTexturedTriangles(target, Texture2D(), huge, one);
}

TEST(RasterTrianglesTest, SourceOverRunsBlendEveryPixelOverItsOwnBackground) {
    // Runs of 13 pixels: groups of four and a remainder; texels from clear to opaque.
    constexpr int kWidth = 13;
    constexpr int kHeight = 6;
    engine::Image image;
    image.initWithSize(kWidth, kHeight);
    // The fixed seed makes a failing pixel come back on the next run. The exact values do not
    // matter, since the expectation is computed from the texture's stored pixels.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Clear and opaque texels recur every five pixels along a row and shift by one per
            // row, so they fall at varying places within the groups of four, next to partly
            // transparent ones.
            const int alpha = (x + y) % 5 == 0 ? 0 : (x + y) % 5 == 1 ? 255 : channel(random);
            image.setPixel(x, y,
                           Color4B(static_cast<std::uint8_t>(channel(random)),
                                   static_cast<std::uint8_t>(channel(random)),
                                   static_cast<std::uint8_t>(channel(random)),
                                   static_cast<std::uint8_t>(alpha)));
        }
    }
    const auto texture = Texture2D::createWithImage(image);
    FrameBuffer target(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Rows hold premultiplied pixels, so the colour is converted before the raw write. Odd
            // columns have alpha from 60 to 210, which tests blending over a translucent
            // background too.
            target.rowAt(y)[x] = engine::premultipliedPixel(
                Color4B(static_cast<std::uint8_t>(x * 19), 90, static_cast<std::uint8_t>(y * 40),
                        static_cast<std::uint8_t>(x % 2 == 0 ? 255 : 60 + 30 * y)));
        }
    }
    // Taken before the draw, because blending overwrites the destination values that the
    // expectation needs.
    const FrameBuffer background = target;
    raster::TriangleOptions options;
    options.sampling = Sampling::Nearest;
    raster::drawTexturedTriangles(
        target, *texture, quad(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0), kQuad, options);
    const std::uint32_t* texels = texture->getPixels().data();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The quad is drawn one pixel per texel and upright, so target row 0 shows texel row
            // 5.
            const std::uint32_t source = texels[(kHeight - 1 - y) * kWidth + x];
            const std::uint32_t destination = background.rowAt(y)[x];
            std::uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Alpha sits in the top byte and goes through the same formula as the colours.
                // Adding 127 rounds the division to nearest: 90 kept at 100/255 is 9000, and 9127
                // / 255 gives 35. Premultiplied channels never exceed their alpha, so the sum
                // stays within 255 and cannot carry into the next channel.
                const std::uint32_t kept = ((destination >> shift) & 0xFF) * (255 - (source >> 24));
                expected |= (((source >> shift) & 0xFF) + (kept + 127) / 255) << shift;
            }
            // Compared exactly, with no tolerance, so grouped and remainder pixels must round in
            // the same way.
            EXPECT_EQ(target.rowAt(y)[x], expected) << x << ", " << y;
        }
    }
}

}  // namespace
