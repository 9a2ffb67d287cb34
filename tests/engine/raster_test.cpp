// The software rasteriser: frame buffer orientation, exact copies at integer positions,
// atlas regions (rotated ones included) against their upright originals, transforms,
// tint, opacity and blending, clipping and degenerate input, coverage bitmaps and
// nine-slice quads; the portable and the wide vector loops against the clamped scalar loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/FrameBuffer.h"
#include "engine/Raster.h"
#include "media_test_util.h"

namespace {

using engine::AffineTransform;
using engine::Color3B;
using engine::Color4B;
using engine::FrameBuffer;
using engine::Image;
using engine::PixelRect;
using engine::Rect;
using engine::Sampling;
using engine::Size;
using engine::Texture2D;
namespace raster = engine::raster;

// Draws textures, solid quads, coverage bitmaps and nine-slices into small frame buffers and
// compares the resulting pixels. Expected values come from the source image, from arithmetic
// written into a table, or from a second drawing that serves as reference. Buffer rows count from
// the bottom and image rows from the top, so many checks flip y. Pixels are stored premultiplied,
// while getPixel returns plain colours. The switches for the vector loops are shared by the whole
// process, so the helpers that change them turn them back on before they return.
constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kMagenta(255, 0, 255, 255);

// Every pixel of two buffers, compared with a tolerance per channel.
void expectSameBuffers(const FrameBuffer& actual, const FrameBuffer& expected, int tolerance = 0) {
    // Sizes come first because getPixel answers transparent outside a buffer, which could hide a
    // size mismatch. ASSERT leaves only this helper, at the first pixel that differs; the calling
    // test runs on.
    ASSERT_EQ(actual.getWidth(), expected.getWidth());
    ASSERT_EQ(actual.getHeight(), expected.getHeight());
    for (int y = 0; y < actual.getHeight(); ++y) {
        for (int x = 0; x < actual.getWidth(); ++x) {
            const Color4B a = actual.getPixel(x, y);
            const Color4B e = expected.getPixel(x, y);
            const bool close = std::abs(a.r - e.r) <= tolerance &&
                               std::abs(a.g - e.g) <= tolerance &&
                               std::abs(a.b - e.b) <= tolerance && std::abs(a.a - e.a) <= tolerance;
            ASSERT_TRUE(close) << "at " << x << "," << y << ": (" << int(a.r) << "," << int(a.g)
                               << "," << int(a.b) << "," << int(a.a) << ") vs (" << int(e.r) << ","
                               << int(e.g) << "," << int(e.b) << "," << int(e.a) << ")";
        }
    }
}

void expectNear(Color4B actual, Color4B expected, int tolerance = 1) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Stores an upright content image into an atlas turned 90 degrees clockwise at (x0, y0).
void storeRotated(Image& atlas, const Image& content, int x0, int y0) {
    for (int y = 0; y < content.getHeight(); ++y) {
        for (int x = 0; x < content.getWidth(); ++x) {
            // The last content row becomes the first atlas column, and x runs down. A 3 x 2
            // content stored at (2, 1) thus fills 2 columns and 3 rows: its top left texel goes to
            // (3, 1) and its bottom left one to (2, 1).
            atlas.setPixel(x0 + content.getHeight() - 1 - y, y0 + x, content.getPixel(x, y));
        }
    }
}

// Stores an upright content image into an atlas at (x0, y0).
void storeUpright(Image& atlas, const Image& content, int x0, int y0) {
    for (int y = 0; y < content.getHeight(); ++y) {
        for (int x = 0; x < content.getWidth(); ++x) {
            atlas.setPixel(x0 + x, y0 + y, content.getPixel(x, y));
        }
    }
}

TEST(FrameBufferTest, OriginIsBottomLeftAndImagesComeOutUpright) {
    FrameBuffer buffer(3, 2);
    EXPECT_EQ(buffer.getPixel(0, 0), Color4B::TRANSPARENT);
    buffer.clear(kBlue);
    // Row 0 is the bottom row and holds premultiplied pixels; for an opaque colour the
    // premultiplied and the plain values are equal.
    buffer.rowAt(0)[0] = engine::premultipliedPixel(kRed);
    EXPECT_EQ(buffer.getPixel(0, 0), kRed);
    EXPECT_EQ(buffer.getPixel(0, 1), kBlue);
    EXPECT_EQ(buffer.getPixel(3, 0), Color4B::TRANSPARENT);
    EXPECT_EQ(buffer.getMemorySize(), 3u * 2u * 4u);
    const Image image = buffer.toImage();
    EXPECT_EQ(image.getPixel(0, 1), kRed);  // bottom row of the scene, last row of the image
    EXPECT_EQ(image.getPixel(0, 0), kBlue);
    // A zero or negative side, or one over the limit, gives an empty buffer rather than an
    // exception.
    EXPECT_TRUE(FrameBuffer(0, 5).isEmpty());
    EXPECT_TRUE(FrameBuffer(-3, 5).isEmpty());
    EXPECT_TRUE(FrameBuffer(Image::kMaxDimension + 1, 1).isEmpty());
}

TEST(RasterTest, IntegerPlacementCopiesTexelsExactlyWithEitherSampling) {
    const Image content = media_test::patternImage(5, 4);
    const auto texture = Texture2D::createWithImage(content);
    for (const Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
        FrameBuffer buffer(12, 10);
        buffer.clear(Color4B::BLACK);
        raster::drawTexture(buffer, *texture, Size(5, 4), AffineTransform::translation(3, 2),
                            {Color3B::WHITE, 255, sampling});
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                // The quad covers x 3 to 7 and y 2 to 5. Buffer rows count up and image rows down,
                // so y = 2 shows image row 3 and y = 5 shows row 0. Pixel centres meet texel
                // centres here, so the bilinear weight falls on a single texel and both samplings
                // agree.
                const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
                const Color4B expected =
                    inside ? content.getPixel(x - 3, 3 - (y - 2)) : Color4B::BLACK;
                ASSERT_EQ(buffer.getPixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(RasterTest, TransformsPlaceTheTextureWhereTheSceneExpects) {
    Image corners;
    corners.initWithSize(2, 2);
    corners.setPixel(0, 0, kRed);    // top left
    corners.setPixel(1, 0, kGreen);  // top right
    corners.setPixel(0, 1, kBlue);   // bottom left
    corners.setPixel(1, 1, Color4B::WHITE);
    const auto texture = Texture2D::createWithImage(corners);
    const raster::DrawOptions nearest{Color3B::WHITE, 255, Sampling::Nearest};

    FrameBuffer scaled(6, 6);
    // The right-hand factor applies first: a coordinate p goes to 2p + 1, and the quad covers
    // pixels 1 to 4. Pixel (2, 2) has its centre at 2.5, which maps back to 0.75 on both axes,
    // still inside the lower left texel.
    raster::drawTexture(scaled, *texture, Size(2, 2),
                        AffineTransform::translation(1, 1) * AffineTransform::scale(2, 2), nearest);
    EXPECT_EQ(scaled.getPixel(1, 1), kBlue);
    EXPECT_EQ(scaled.getPixel(2, 2), kBlue);
    EXPECT_EQ(scaled.getPixel(4, 4), kGreen);
    EXPECT_EQ(scaled.getPixel(1, 4), kRed);
    EXPECT_EQ(scaled.getPixel(4, 1), Color4B::WHITE);
    EXPECT_EQ(scaled.getPixel(5, 5), Color4B::TRANSPARENT);

    FrameBuffer turned(6, 6);
    // A clockwise quarter turn sends (x, y) to (y, -x), and the translation makes it (1 + y, 5 -
    // x). The top left texel's centre (0.5, 1.5) lands on (2.5, 4.5), which is pixel (2, 4).
    raster::drawTexture(turned, *texture, Size(2, 2),
                        AffineTransform::translation(1, 5) * AffineTransform::rotationClockwise(90),
                        nearest);
    EXPECT_EQ(turned.getPixel(2, 4), kRed);  // top left went to the top right
    EXPECT_EQ(turned.getPixel(1, 4), kBlue);
    EXPECT_EQ(turned.getPixel(2, 3), kGreen);
    EXPECT_EQ(turned.getPixel(1, 3), Color4B::WHITE);
}

TEST(RasterTest, AtlasRegionsDrawLikeTheirUprightOriginalsWithoutBleeding) {
    const Image content = media_test::patternImage(3, 2);
    const auto reference = Texture2D::createWithImage(content);
    // Magenta around the stored content would tint the result as soon as a sample at the region's
    // edge mixed in a neighbour.
    Image uprightAtlas = media_test::solidImage(8, 8, kMagenta);
    storeUpright(uprightAtlas, content, 2, 3);
    Image rotatedAtlas = media_test::solidImage(8, 8, kMagenta);
    storeRotated(rotatedAtlas, content, 2, 1);
    const auto upright = Texture2D::createWithImage(uprightAtlas);
    const auto rotated = Texture2D::createWithImage(rotatedAtlas);

    struct Case {
        const char* name;
        AffineTransform transform;
        Sampling sampling;
        // One step of slack is given only to the turned bilinear row, where interpolation along
        // swapped axes may round differently; the other rows must match exactly.
        int rotatedTolerance;
    };
    const Case cases[] = {
        {"integer offset", AffineTransform::translation(4, 3), Sampling::Bilinear, 0},
        {"scaled nearest", AffineTransform::translation(2, 2) * AffineTransform::scale(3.5f, 2.25f),
         Sampling::Nearest, 0},
        {"turned nearest",
         AffineTransform::translation(10, 4) * AffineTransform::rotationClockwise(-30) *
             AffineTransform::scale(3, 3),
         Sampling::Nearest, 0},
        {"turned bilinear",
         AffineTransform::translation(10, 4) * AffineTransform::rotationClockwise(20) *
             AffineTransform::scale(2.5f, 2.5f),
         Sampling::Bilinear, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const raster::DrawOptions options{Color3B::WHITE, 255, c.sampling};
        FrameBuffer expected(24, 16);
        raster::drawTexture(expected, *reference, Size(3, 2), c.transform, options);
        FrameBuffer fromUpright(24, 16);
        raster::drawTexturedQuad(fromUpright, *upright, Rect(2, 3, 3, 2), false, Size(3, 2),
                                 c.transform, options);
        expectSameBuffers(fromUpright, expected);
        FrameBuffer fromRotated(24, 16);
        // The region of a rotated entry is given with the upright size 3 x 2, although it takes up
        // 2 columns and 3 rows of the atlas.
        raster::drawTexturedQuad(fromRotated, *rotated, Rect(2, 1, 3, 2), true, Size(3, 2),
                                 c.transform, options);
        expectSameBuffers(fromRotated, expected, c.rotatedTolerance);
    }
}

TEST(RasterTest, TintOpacityAndBlendingFollowPremultipliedSourceOver) {
    const auto white = Texture2D::createWithImage(media_test::solidImage(2, 2, Color4B::WHITE));
    const auto halfRed =
        Texture2D::createWithImage(media_test::solidImage(2, 2, Color4B(255, 0, 0, 128)));
    struct Case {
        const char* name;
        const Texture2D& texture;
        Color3B tint;
        std::uint8_t opacity;
        Color4B background;
        Color4B expected;
    };
    // Half alpha over blue adds red 128, and blue keeps 255 * (255 - 128) / 255 = 127. Over an
    // empty background the colour is read back without premultiplication, so red returns as 255
    // with alpha 128. With tint and opacity together, red becomes 255 * 128 / 255 = 128 and alpha
    // 128 * 128 / 255 = 64.
    const Case cases[] = {
        {"tint multiplies", *white, Color3B{255, 0, 128}, 255, Color4B::BLACK,
         Color4B(255, 0, 128, 255)},
        {"opacity over black", *white, Color3B::WHITE, 128, Color4B::BLACK,
         Color4B(128, 128, 128, 255)},
        {"half alpha over blue", *halfRed, Color3B::WHITE, 255, kBlue, Color4B(128, 0, 127, 255)},
        {"half alpha over nothing", *halfRed, Color3B::WHITE, 255, Color4B::TRANSPARENT,
         Color4B(255, 0, 0, 128)},
        {"tint and opacity together", *halfRed, Color3B{128, 255, 255}, 128, Color4B::TRANSPARENT,
         Color4B(128, 0, 0, 64)},
        {"zero opacity draws nothing", *white, Color3B::WHITE, 0, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBuffer buffer(4, 4);
        buffer.clear(c.background);
        raster::drawTexture(buffer, c.texture, Size(2, 2), AffineTransform::translation(1, 1),
                            {c.tint, c.opacity, {}});
        expectNear(buffer.getPixel(1, 1), c.expected);
        EXPECT_EQ(buffer.getPixel(0, 0), c.background);
    }
}

TEST(RasterTest, QuadsBeyondTheEdgesAreClippedAndDegenerateOnesDrawNothing) {
    const auto texture = Texture2D::createWithImage(media_test::patternImage(4, 4));
    FrameBuffer covering(10, 10);
    // The quad spans -10 to 20 on both axes, so every buffer pixel lies inside. The buffer starts
    // transparent, and a gap in the drawing would show as an alpha below 255.
    raster::drawTexture(covering, *texture, Size(30, 30), AffineTransform::translation(-10, -10));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(covering.getPixel(x, y).a, 255) << x << "," << y;
        }
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // These quads have no area, no usable coordinates or no overlap with the buffer. The flattened
    // transform has no inverse, NaN fails every ordered comparison, and the infinite and far
    // values exceed what an integer pixel position can hold.
    const std::pair<const char*, std::pair<Size, AffineTransform>> cases[] = {
        {"zero size", {Size(0, 4), AffineTransform::identity()}},
        {"negative size", {Size(-4, 4), AffineTransform::identity()}},
        {"nan size", {Size(nan, 4), AffineTransform::identity()}},
        {"flattened", {Size(4, 4), AffineTransform::scale(0, 1)}},
        {"nan transform", {Size(4, 4), AffineTransform{nan, 0, 0, 1, 0, 0}}},
        {"infinite translation", {Size(4, 4), AffineTransform::translation(infinity, 0)}},
        {"far away", {Size(4, 4), AffineTransform::translation(1e30f, -1e30f)}},
        {"entirely off the buffer", {Size(4, 4), AffineTransform::translation(-20, 3)}},
    };
    for (const auto& [name, quad] : cases) {
        SCOPED_TRACE(name);
        FrameBuffer buffer(8, 8);
        raster::drawTexture(buffer, *texture, quad.first, quad.second);
        raster::drawSolidQuad(buffer, quad.first, quad.second, kRed);
        EXPECT_EQ(buffer.getPixels(), std::vector<std::uint32_t>(64, 0u));
    }

    FrameBuffer huge(8, 8);
    // Large is not degenerate: this quad runs from -5e19 to 5e19 and covers the buffer. Its bounds
    // must be clipped while they are still floating point, since converting such values to an
    // integer is undefined.
    raster::drawSolidQuad(huge, Size(1e20f, 1e20f), AffineTransform::translation(-5e19f, -5e19f),
                          kRed);
    EXPECT_EQ(huge.getPixel(7, 7), kRed);

    FrameBuffer region(8, 8);
    raster::drawTexturedQuad(region, *texture, Rect(-9, -9, 2, 2), false, Size(8, 8),
                             AffineTransform::identity());
    EXPECT_EQ(region.getPixels(), std::vector<std::uint32_t>(64, 0u))
        << "region outside the texture";
    // The region starts on the last texel of the 4 x 4 texture and reaches far past it. Each
    // buffer pixel advances 50 / 8 = 6.25 texels, so even the first sample lies outside and clamps
    // to (3, 3).
    raster::drawTexturedQuad(region, *texture, Rect(3, 3, 50, 50), false, Size(8, 8),
                             AffineTransform::identity(), {Color3B::WHITE, 255, Sampling::Nearest});
    EXPECT_EQ(region.getPixel(0, 7), texture->getPixel(3, 3)) << "sampling clamps to the texture";
    EXPECT_EQ(region.getPixel(7, 0), texture->getPixel(3, 3));
}

TEST(RasterTest, TheScissorLimitsDrawingButNotClearing) {
    FrameBuffer buffer(8, 8);
    buffer.setScissor(PixelRect{2, 3, 3, 2});
    EXPECT_EQ(buffer.getDrawableRect(), (PixelRect{2, 3, 3, 2}));
    raster::drawSolidQuad(buffer, Size(8, 8), AffineTransform::identity(), kRed);
    int drawn = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(buffer.getPixel(x, y), inside ? kRed : Color4B::TRANSPARENT) << x << "," << y;
            drawn += inside ? 1 : 0;
        }
    }
    EXPECT_EQ(drawn, 6);
    // The rectangle is cut to the buffer: x from 6 to 16 ends at 8, and y from -4 to 2 starts at
    // 0, which leaves 2 x 2.
    buffer.setScissor(PixelRect{6, -4, 10, 6});
    EXPECT_EQ(buffer.getDrawableRect(), (PixelRect{6, 0, 2, 2}));
    // A scissor wholly outside leaves nothing to draw on, yet clear still reaches pixel (0, 0).
    // Passing nullopt lifts the limit again.
    buffer.setScissor(PixelRect{20, 20, 4, 4});
    EXPECT_EQ(buffer.getDrawableRect().width, 0);
    raster::drawSolidQuad(buffer, Size(8, 8), AffineTransform::identity(), kGreen);
    buffer.clear(kBlue);
    EXPECT_EQ(buffer.getPixel(0, 0), kBlue);
    buffer.setScissor(std::nullopt);
    EXPECT_EQ(buffer.getDrawableRect(), (PixelRect{0, 0, 8, 8}));
}

TEST(RasterTest, SolidQuadsCoverTheirAreaAndBlend) {
    FrameBuffer buffer(64, 64);
    buffer.clear(Color4B::BLACK);
    // The turned square reaches from x 32 to about 60 and from y 4 to about 32, so nothing is
    // clipped and its area stays 20 * 20 = 400. Pixels on the slanted edges may fall either way,
    // hence the margin of 20.
    raster::drawSolidQuad(
        buffer, Size(20, 20),
        AffineTransform::translation(32, 18) * AffineTransform::rotationClockwise(45),
        Color4B(0, 255, 0, 255));
    int covered = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            covered += buffer.getPixel(x, y) == kGreen ? 1 : 0;
        }
    }
    EXPECT_NEAR(covered, 400, 20);
    // Opacity 51 is a fifth of 255, so white over black gives 51 while alpha stays 255. This
    // corner lies outside the turned square, so its background is still black.
    raster::drawSolidQuad(buffer, Size(2, 2), AffineTransform::identity(),
                          Color4B(255, 255, 255, 255), 51);
    expectNear(buffer.getPixel(0, 0), Color4B(51, 51, 51, 255));
    raster::drawSolidQuad(buffer, Size(2, 2), AffineTransform::identity(), Color4B(255, 0, 0, 0));
    expectNear(buffer.getPixel(1, 1), Color4B(51, 51, 51, 255));
}

TEST(RasterTest, CoverageBitmapsBlendTheirColourByCoverage) {
    // Rows are stored from the top, so 0, 128, 255 is the upper row. Moved by (1, 1), it lands on
    // buffer row 2, and the fully covered lower row lands on row 1.
    raster::AlphaBitmap bitmap{3, 2, {0, 128, 255, 255, 255, 255}};
    for (const Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
        FrameBuffer buffer(6, 4);
        buffer.clear(Color4B::BLACK);
        raster::drawAlphaBitmap(buffer, bitmap, AffineTransform::translation(1, 1), kRed, 255,
                                sampling);
        EXPECT_EQ(buffer.getPixel(1, 2), Color4B::BLACK);  // top row, no coverage
        expectNear(buffer.getPixel(2, 2), Color4B(128, 0, 0, 255));
        EXPECT_EQ(buffer.getPixel(3, 2), kRed);
        EXPECT_EQ(buffer.getPixel(1, 1), kRed);  // bottom row
        EXPECT_EQ(buffer.getPixel(4, 1), Color4B::BLACK);
    }
    FrameBuffer faded(6, 4);
    raster::drawAlphaBitmap(faded, bitmap, AffineTransform::identity(), kRed, 128);
    expectNear(faded.getPixel(0, 0), Color4B(255, 0, 0, 128));
    FrameBuffer untouched(6, 4);
    // Two values cannot fill 3 x 2, so the bitmap is ignored as a whole, just like the empty one.
    raster::drawAlphaBitmap(untouched, raster::AlphaBitmap{3, 2, {1, 2}},
                            AffineTransform::identity(), kRed);
    raster::drawAlphaBitmap(untouched, raster::AlphaBitmap{}, AffineTransform::identity(), kRed);
    EXPECT_EQ(untouched.getPixels(), std::vector<std::uint32_t>(24, 0u));
    EXPECT_EQ(bitmap.at(2, 0), 255);
    EXPECT_EQ(bitmap.at(3, 0), 0);
}

// A 9 x 9 image of nine 3 x 3 blocks, each of its own colour.
Color4B blockColor(int column, int row) {
    // Red tells the column and green the row, with 40, 120 or 200 for the indices 0 to 2, so a
    // pixel's colour says which block it came from.
    return Color4B(static_cast<std::uint8_t>(40 + column * 80),
                   static_cast<std::uint8_t>(40 + row * 80), 90, 255);
}

Image nineBlocks() {
    Image image;
    image.initWithSize(9, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            image.setPixel(x, y, blockColor(x / 3, y / 3));
        }
    }
    return image;
}

// The block column or row a buffer coordinate falls in, given the quad length along it.
int blockAlong(int coordinate, int length, int border) {
    return coordinate < border ? 0 : coordinate >= length - border ? 2 : 1;
}

TEST(RasterTest, NineSliceKeepsCornersAndStretchesEdgesAndCentre) {
    const Image blocks = nineBlocks();
    const auto texture = Texture2D::createWithImage(blocks);
    Image rotatedAtlas = media_test::solidImage(12, 12, kMagenta);
    storeRotated(rotatedAtlas, blocks, 1, 2);
    const auto rotated = Texture2D::createWithImage(rotatedAtlas);

    FrameBuffer expected(15, 12);
    // The centre rectangle leaves borders of 3 on each side, so the corners keep 3 x 3 pixels
    // while the middle grows from 3 to 9 across and from 3 to 6 upwards. The exact comparison also
    // shows that no block bleeds into the next.
    raster::drawNineSlice(expected, *texture, Rect(0, 0, 9, 9), false, Rect(3, 3, 3, 3),
                          Size(15, 12), AffineTransform::identity());
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 15; ++x) {
            const int column = blockAlong(x, 15, 3);
            const int row = 2 - blockAlong(y, 12, 3);  // image rows count from the top
            ASSERT_EQ(expected.getPixel(x, y), blockColor(column, row)) << x << "," << y;
        }
    }

    FrameBuffer defaults(15, 12);
    // An empty centre rectangle selects a default, which for this 9 x 9 image gives the same
    // result as the thirds above.
    raster::drawNineSlice(defaults, *texture, Rect(0, 0, 9, 9), false, Rect(), Size(15, 12),
                          AffineTransform::identity());
    expectSameBuffers(defaults, expected);
    FrameBuffer fromRotated(15, 12);
    raster::drawNineSlice(fromRotated, *rotated, Rect(1, 2, 9, 9), true, Rect(3, 3, 3, 3),
                          Size(15, 12), AffineTransform::identity());
    expectSameBuffers(fromRotated, expected);

    FrameBuffer small(4, 4);
    // Borders of 3 + 3 do not fit into 4, so each shrinks to 2 and the centre disappears: along
    // each axis pixels 0 and 1 show the near corner, 2 and 3 the far one.
    raster::drawNineSlice(small, *texture, Rect(0, 0, 9, 9), false, Rect(3, 3, 3, 3), Size(4, 4),
                          AffineTransform::identity(), {Color3B::WHITE, 255, Sampling::Nearest});
    EXPECT_EQ(small.getPixel(0, 0), blockColor(0, 2));
    EXPECT_EQ(small.getPixel(1, 1), blockColor(0, 2));
    EXPECT_EQ(small.getPixel(2, 2), blockColor(2, 0));
    EXPECT_EQ(small.getPixel(3, 0), blockColor(2, 2));

    FrameBuffer uneven(12, 9);
    // The centre starts at (2, 1) from the top left and measures 6 x 7, so the borders are left 2,
    // right 9 - 2 - 6 = 1, top 1 and bottom 9 - 1 - 7 = 1.
    raster::drawNineSlice(uneven, *texture, Rect(0, 0, 9, 9), false, Rect(2, 1, 6, 7), Size(12, 9),
                          AffineTransform::identity(), {Color3B::WHITE, 255, Sampling::Nearest});
    EXPECT_EQ(uneven.getPixel(11, 8), blockColor(2, 0)) << "right border 1 wide, top border 1 high";
    EXPECT_EQ(uneven.getPixel(0, 0), blockColor(0, 2));
}

// A 12 x 10 image with flat opaque blocks, a transparent corner, a translucent band and
// per-pixel noise, so that every shortcut of the vector loops and the full mix all occur.
Image mixedContentImage() {
    // The fixed seed repeats the image from run to run. The drawings compared later all use one
    // image, so the exact noise values do not matter.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> channel(0, 255);
    Image image;
    image.initWithSize(12, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            Color4B color(200, 60, 30, 255);
            if (x + y < 4) {
                color = Color4B::TRANSPARENT;
            } else if (y == 5) {
                color = Color4B(20, 90, 250, 96);
            } else if (x >= 8) {
                color = Color4B(static_cast<std::uint8_t>(channel(random)),
                                static_cast<std::uint8_t>(channel(random)),
                                static_cast<std::uint8_t>(channel(random)),
                                static_cast<std::uint8_t>(channel(random)));
            }
            image.setPixel(x, y, color);
        }
    }
    return image;
}

// The roads a textured quad's pixels can take.
enum class Loops { ClampedScalar, PortableVectors, WideVectors };

// Draws one quad over a striped translucent background through the given loops.
FrameBuffer drawnWithLoops(Loops loops, const Texture2D& texture, const Rect& region, bool rotated,
                           const AffineTransform& transform, const raster::DrawOptions& options) {
    FrameBuffer buffer(48, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 48; ++x) {
            // The background makes each blend depend on its place: every third row is opaque, the
            // others have an alpha of 90 to 137. The largest channel values, 47 * 5 = 235 and 39 *
            // 6 = 234, still fit into a byte.
            buffer.rowAt(y)[x] = engine::premultipliedPixel(
                Color4B(static_cast<std::uint8_t>(x * 5), 70, static_cast<std::uint8_t>(y * 6),
                        static_cast<std::uint8_t>(y % 3 == 0 ? 255 : 90 + x)));
        }
    }
    // Both switches hold for the whole process. WideVectors needs both on, PortableVectors only
    // the first, and the scalar loop neither. They go back on after the drawing, so that later
    // tests run with the vector loops.
    raster::setVectorLoopsEnabled(loops != Loops::ClampedScalar);
    raster::setWideVectorLoopsEnabled(loops == Loops::WideVectors);
    raster::drawTexturedQuad(buffer, texture, region, rotated, Size(12, 10), transform, options);
    raster::setVectorLoopsEnabled(true);
    raster::setWideVectorLoopsEnabled(true);
    return buffer;
}

// The clamped scalar loop is the reference, and the comparison allows no tolerance. With 3
// sources, 12 transforms, 3 settings and 2 samplings there are 216 references, each matched
// against two vector drawings.
TEST(RasterTest, VectorLoopsDrawTheSamePixelsAsTheClampedLoop) {
    const Image content = mixedContentImage();
    const auto whole = Texture2D::createWithImage(content);
    Image uprightAtlas = media_test::solidImage(20, 20, kMagenta);
    storeUpright(uprightAtlas, content, 5, 4);
    Image rotatedAtlas = media_test::solidImage(20, 20, kMagenta);
    storeRotated(rotatedAtlas, content, 3, 6);
    const auto upright = Texture2D::createWithImage(uprightAtlas);
    const auto rotated = Texture2D::createWithImage(rotatedAtlas);
    struct Source {
        const char* name;
        const Texture2D& texture;
        Rect region;
        bool rotated;
    };
    const Source sources[] = {{"whole texture", *whole, Rect(0, 0, 12, 10), false},
                              {"atlas region", *upright, Rect(5, 4, 12, 10), false},
                              {"rotated atlas region", *rotated, Rect(3, 6, 12, 10), true}};
    // The transforms vary how the texel position advances from one pixel to the next: by exactly
    // one, by more or less than one, backwards, or along both axes at once when the quad is
    // turned. The last one adds clipping at the buffer's edges.
    const std::pair<const char*, AffineTransform> transforms[] = {
        {"integer offset", AffineTransform::translation(7, 5)},
        {"sub-pixel offset", AffineTransform::translation(7.3f, 5.6f)},
        {"enlarged", AffineTransform::translation(2.2f, 1.7f) * AffineTransform::scale(3.3f, 2.6f)},
        {"shrunk",
         AffineTransform::translation(20.5f, 12.25f) * AffineTransform::scale(0.4f, 0.7f)},
        {"stretched a little",
         AffineTransform::translation(4.6f, 3.1f) * AffineTransform::scale(1.3f, 1.2f)},
        {"squeezed a little",
         AffineTransform::translation(5.2f, 4.4f) * AffineTransform::scale(0.8f, 0.9f)},
        {"slightly narrowed",
         AffineTransform::translation(3.4f, 2.2f) * AffineTransform::scale(0.95f, 2.0f)},
        {"mirrored", AffineTransform::translation(40, 30) * AffineTransform::scale(-2.5f, -2.1f)},
        {"sheared upright sides", AffineTransform{2.1f, 0.45f, 0, 1.8f, 3.3f, 2.6f}},
        {"turned", AffineTransform::translation(24, 2) * AffineTransform::rotationClockwise(-37) *
                       AffineTransform::scale(2.2f, 2.2f)},
        {"turned a quarter", AffineTransform::translation(30.5f, 35) *
                                 AffineTransform::rotationClockwise(90) *
                                 AffineTransform::scale(2, 2.9f)},
        {"past the edges", AffineTransform::translation(-9.4f, -6.2f) *
                               AffineTransform::rotationClockwise(12) *
                               AffineTransform::scale(6, 6)},
    };
    const std::pair<const char*, raster::DrawOptions> settings[] = {
        {"plain", {Color3B::WHITE, 255, {}}},
        {"faded", {Color3B::WHITE, 140, {}}},
        {"tinted", {Color3B{250, 128, 30}, 200, {}}},
    };
    for (const Source& source : sources) {
        for (const auto& [transformName, transform] : transforms) {
            for (const auto& [settingName, setting] : settings) {
                for (const Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
                    SCOPED_TRACE(std::string(source.name) + ", " + transformName + ", " +
                                 settingName +
                                 (sampling == Sampling::Nearest ? ", nearest" : ", bilinear"));
                    raster::DrawOptions options = setting;
                    options.sampling = sampling;
                    const FrameBuffer reference =
                        drawnWithLoops(Loops::ClampedScalar, source.texture, source.region,
                                       source.rotated, transform, options);
                    for (const Loops loops : {Loops::PortableVectors, Loops::WideVectors}) {
                        const FrameBuffer fast =
                            drawnWithLoops(loops, source.texture, source.region, source.rotated,
                                           transform, options);
                        ASSERT_EQ(fast.getPixels(), reference.getPixels())
                            << (loops == Loops::WideVectors ? "wide" : "portable") << " vectors";
                    }
                }
            }
        }
    }
    EXPECT_TRUE(raster::areVectorLoopsEnabled());
}

// Every texel alpha over every destination channel value: texel column x has alpha x, and
// buffer row y holds y in each channel (y / 2 and y / 3 in green and blue).
TEST(RasterTest, VectorBlendsMatchTheClampedLoopForEveryAlphaOverEveryDestination) {
    // One row of 256 texels is stretched over 256 buffer rows: x selects the source alpha and y
    // the destination, so one drawing covers all 256 * 256 = 65,536 pairs.
    Image ramp;
    ramp.initWithSize(256, 1);
    for (int x = 0; x < 256; ++x) {
        ramp.setPixel(x, 0, Color4B(255, 128, 40, static_cast<std::uint8_t>(x)));
    }
    const auto texture = Texture2D::createWithImage(ramp);
    const auto drawn = [&](Loops loops, const raster::DrawOptions& options) {
        FrameBuffer buffer(256, 256);
        for (std::uint32_t y = 0; y < 256; ++y) {
            // Alpha y with the channels y, y / 2 and y / 3 keeps each channel at or below alpha,
            // as premultiplied pixels require.
            std::fill_n(buffer.rowAt(static_cast<int>(y)), 256,
                        engine::packPixel(y, y / 2, y / 3, y));
        }
        raster::setVectorLoopsEnabled(loops != Loops::ClampedScalar);
        raster::setWideVectorLoopsEnabled(loops == Loops::WideVectors);
        raster::drawTexture(buffer, *texture, Size(256, 256), AffineTransform::identity(), options);
        raster::setVectorLoopsEnabled(true);
        raster::setWideVectorLoopsEnabled(true);
        return buffer;
    };
    // At 255 the last column is opaque and replaces the destination outright; at 140 even that
    // texel is translucent and has to be mixed.
    for (const std::uint8_t opacity : {255, 140}) {
        for (const Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
            SCOPED_TRACE("opacity " + std::to_string(opacity) +
                         (sampling == Sampling::Nearest ? ", nearest" : ", bilinear"));
            const raster::DrawOptions options{Color3B::WHITE, opacity, sampling};
            const FrameBuffer reference = drawn(Loops::ClampedScalar, options);
            EXPECT_EQ(drawn(Loops::PortableVectors, options).getPixels(), reference.getPixels());
            EXPECT_EQ(drawn(Loops::WideVectors, options).getPixels(), reference.getPixels());
        }
    }
}

TEST(RasterTest, HugeRegionsAndLongRunsKeepTheirCoordinatesInRange) {
    const auto texture = Texture2D::createWithImage(media_test::patternImage(4, 4));
    FrameBuffer buffer(4000, 2);
    // The region gives a step of 1e25 / 4000 = 2.5e21 texels per pixel, far beyond the range of an
    // integer coordinate. Samples must clamp to texel (3, 3) at the start of the row as well as at
    // its end.
    raster::drawTexturedQuad(buffer, *texture, Rect(0, 0, 1e25f, 1e25f), false, Size(4000, 2),
                             AffineTransform::identity(), {Color3B::WHITE, 255, Sampling::Nearest});
    EXPECT_EQ(buffer.getPixel(0, 1), texture->getPixel(3, 3));
    EXPECT_EQ(buffer.getPixel(3999, 0), texture->getPixel(3, 3));
    // Emptied so that the alpha of 255 below can only come from the second drawing. That one is
    // huge in width alone, so its vertical coordinates stay ordinary while the horizontal ones
    // have to be clamped.
    buffer.clear(Color4B::TRANSPARENT);
    raster::drawTexturedQuad(buffer, *texture, Rect(0, 0, 1e25f, 4), false, Size(4000, 2),
                             AffineTransform::identity(),
                             {Color3B::WHITE, 255, Sampling::Bilinear});
    EXPECT_EQ(buffer.getPixel(0, 0).a, 255);
    EXPECT_EQ(buffer.getPixel(3999, 0).a, 255);
}

}  // namespace
