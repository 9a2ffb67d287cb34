// Sprites (files through the search paths, textures, frames by object and by name,
// trimmed frames, flips, stretching) and scale-9 sprites (corners kept, default and set
// cap insets, nine-slice off).
#include <gtest/gtest.h>

#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using engine::Image;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::TextureCache;
using engine::Vec2;
using engine::ui::Scale9Sprite;
using visual_test::colorNear;
using visual_test::kBlack;
using visual_test::kBlue;
using visual_test::kGreen;
using visual_test::kRed;
using visual_test::kWhite;

// An image whose left half is red and right half blue, with a green top row.
Image halvesImage(int width, int height) {
    // Red fills the whole image first and the later loops paint over it, so their order decides
    // the result. An 8 x 4 image ends up red in columns 0 to 3 and blue in 4 to 7, below a green
    // row.
    Image image = visual_test::solidImage(width, height, kRed);
    for (int y = 0; y < height; ++y) {
        for (int x = width / 2; x < width; ++x) {
            image.setPixel(x, y, kBlue);
        }
    }
    // Green comes last so that it covers both halves. Row 0 is the top of the picture.
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, 0, kGreen);
    }
    return image;
}

// A 9 x 9 image in nine 3 x 3 blocks: red corners, blue edges, a white centre.
Image nineBlockImage() {
    Image image = visual_test::solidImage(9, 9, kBlue);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            // A pixel in the middle band of both axes belongs to the centre, and one in neither
            // band to a corner. One in exactly one band is an edge and keeps the blue the image
            // was filled with.
            const bool middleX = x >= 3 && x < 6;
            const bool middleY = y >= 3 && y < 6;
            if (!middleX && !middleY) {
                image.setPixel(x, y, kRed);
            } else if (middleX && middleY) {
                image.setPixel(x, y, kWhite);
            }
        }
    }
    return image;
}

// Screen pixels in these tests count y upwards from the bottom, while image rows count down from
// the top, so row 0 of a picture shows up at the highest y of its sprite.
class SpriteTest : public visual_test::VisualTest {};

TEST_F(SpriteTest, ComesFromFilesTexturesAndFrames) {
    const std::string name = writeImage("pics/halves.png", halvesImage(8, 4));
    auto fromFile = Sprite::create(name);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getContentSize(), Size(8, 4));
    EXPECT_EQ(fromFile->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // This compares pointers, so the sprite must have taken its texture from the shared cache
    // rather than loaded a copy of its own.
    EXPECT_EQ(fromFile->getTexture(), TextureCache::getInstance()->addImage(name))
        << "one cached texture per file";

    auto part = Sprite::create(name, Rect(4, 0, 4, 2));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getContentSize(), Size(4, 2));

    auto fromTexture = Sprite::createWithTexture(fromFile->getTexture());
    ASSERT_NE(fromTexture, nullptr);
    EXPECT_EQ(fromTexture->getTexture(), fromFile->getTexture());

    // The frame is registered by hand, so the lookup by name needs no list file.
    const auto frame = SpriteFrame::create(fromFile->getTexture(), Rect(0, 0, 4, 4));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "left.png");
    auto fromName = Sprite::createWithSpriteFrameName("left.png");
    ASSERT_NE(fromName, nullptr);
    EXPECT_EQ(fromName->getContentSize(), Size(4, 4));
    EXPECT_TRUE(fromName->isFrameDisplayed(frame));

    // Changing the frame also changes the content size, from the 8 x 4 of the file to the 4 x 4 of
    // the frame.
    EXPECT_TRUE(fromFile->setSpriteFrame("left.png"));
    EXPECT_EQ(fromFile->getContentSize(), Size(4, 4));
    EXPECT_EQ(fromFile->getSpriteFrame()->getRect(), Rect(0, 0, 4, 4));
}

TEST_F(SpriteTest, MissingSourcesGiveNoSprite) {
    EXPECT_EQ(Sprite::create("absent.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("absent frame"), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    auto sprite = Sprite::create(writeImage("a.png", visual_test::solidImage(2, 2, kRed)));
    ASSERT_NE(sprite, nullptr);
    // Both setters report failure and leave the sprite as it was, which the unchanged 2 x 2 size
    // confirms.
    EXPECT_FALSE(sprite->setSpriteFrame("absent frame"));
    EXPECT_FALSE(sprite->setTexture("absent.png"));
    EXPECT_EQ(sprite->getContentSize(), Size(2, 2)) << "a failed change keeps the picture";
    // Unlike a failed lookup, creation without a source gives a real sprite that has no frame yet
    // and can be put in a scene.
    auto empty = Sprite::create();
    EXPECT_EQ(empty->getSpriteFrame(), nullptr);
    auto scene = runScene();
    scene->addChild(empty);
    EXPECT_TRUE(colorNear(pixelAt(0, 0), kBlack)) << "an empty sprite draws nothing";
}

TEST_F(SpriteTest, TrimmedFrameKeepsItsOriginalSizeAndOffset) {
    auto texture = TextureCache::getInstance()->addImage(
        writeImage("dot.png", visual_test::solidImage(2, 2, kRed)));
    // A 2 x 2 picture trimmed from a 10 x 10 original, its centre 3 right and 2 up.
    const auto frame =
        SpriteFrame::create(texture, Rect(0, 0, 2, 2), false, Vec2(3, 2), Size(10, 10));
    auto sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(10, 10));
    // With the anchor at the lower-left corner, the position is the origin of the untrimmed 10 x
    // 10 box, so screen pixel (27, 26) is local (7, 6).
    sprite->setAnchorPoint(Vec2());
    sprite->setPosition(20, 20);
    auto scene = runScene();
    scene->addChild(sprite);
    // Centre of the box (5, 5) + offset (3, 2): the picture covers [7, 9) x [6, 8) locally.
    EXPECT_TRUE(colorNear(pixelAt(27, 26), kRed));
    // The two red checks are opposite corners of the 2 x 2 picture. The black ones lie just left
    // of it and just above it, so a shift of one pixel in any direction fails.
    EXPECT_TRUE(colorNear(pixelAt(28, 27), kRed));
    EXPECT_TRUE(colorNear(pixelAt(26, 26), kBlack));
    EXPECT_TRUE(colorNear(pixelAt(27, 28), kBlack));
}

TEST_F(SpriteTest, FlipsMirrorThePictureAndStretchingFollowsTheContentSize) {
    auto sprite = Sprite::create(writeImage("halves.png", halvesImage(8, 4)));
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2());
    sprite->setPosition(10, 10);
    auto scene = runScene();
    scene->addChild(sprite);
    // Nearest-pixel sampling keeps colour borders sharp. With smoothing, the pixels beside a
    // border would be blends once the sprite is stretched below.
    sprite->getTexture()->setAliasTexParameters();
    struct Case {
        bool flipX;
        bool flipY;
        Color4B bottomLeft;
        Color4B topLeft;
    };
    // The sprite covers rows 10 to 13 on screen, so the two colours are read at its lowest and
    // highest row. A vertical flip brings the green row to the bottom, and a horizontal one puts
    // blue on the left.
    const Case cases[] = {
        {false, false, kRed, kGreen},
        {true, false, kBlue, kGreen},
        {false, true, kGreen, kRed},
        {true, true, kGreen, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip x " << c.flipX << ", y " << c.flipY);
        // Both flags are set in each case, so no case depends on what the one before it left
        // behind.
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        EXPECT_EQ(sprite->getContentSize(), Size(8, 4));
        EXPECT_TRUE(colorNear(pixelAt(10, 10), c.bottomLeft));
        EXPECT_TRUE(colorNear(pixelAt(10, 13), c.topLeft));
    }
    // The flips are cleared first, because the colours expected after stretching are those of the
    // unflipped picture.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    // Twice the size turns each image pixel into 2 x 2 screen pixels: red spans x 10 to 17, blue
    // starts at 18, and the green row covers y 16 and 17.
    sprite->setContentSize(Size(16, 8));
    EXPECT_TRUE(colorNear(pixelAt(17, 12), kRed)) << "the red half now spans 8 pixels";
    EXPECT_TRUE(colorNear(pixelAt(18, 12), kBlue));
    EXPECT_TRUE(colorNear(pixelAt(10, 16), kGreen)) << "the top row spans 2 pixels";
    EXPECT_TRUE(colorNear(pixelAt(10, 15), kRed));
}

class Scale9SpriteTest : public visual_test::VisualTest {
protected:
    // The base set-up runs first because the picture is written into the test folder it prepares.
    // Sampling is set on the cached texture, which the sprites later made from the same path
    // share, so block borders stay sharp at any stretch.
    void SetUp() override {
        VisualTest::SetUp();
        picture = writeImage("nine.png", nineBlockImage());
        TextureCache::getInstance()->addImage(picture)->setAliasTexParameters();
    }

    // Draws a scale-9 sprite with its lower-left corner at (10, 10).
    void show(const std::shared_ptr<Scale9Sprite>& sprite) {
        // Anchor and position put the local origin at (10, 10), so an expected screen pixel is the
        // local one plus 10 on both axes.
        sprite->setAnchorPoint(Vec2());
        sprite->setPosition(10, 10);
        runScene()->addChild(sprite);
    }

    std::string picture;
};

TEST_F(Scale9SpriteTest, KeepsCornersAndStretchesEdgesAndCentre) {
    auto sprite = Scale9Sprite::create(picture);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isScale9Enabled());
    // An empty rectangle means that no insets were set. The effective ones are then derived from
    // the picture: 9 / 3 = 3 on each axis.
    EXPECT_EQ(sprite->getCapInsets(), Rect());
    EXPECT_EQ(sprite->getEffectiveCapInsets(), Rect(3, 3, 3, 3)) << "the middle third";
    // At 30 x 20 the sprite covers x 10 to 39 and y 10 to 29. Taking 3 pixels off each side leaves
    // a 24 x 14 centre, x 13 to 36 and y 13 to 26, and the checks sit on both sides of those
    // borders.
    sprite->setContentSize(Size(30, 20));
    show(sprite);
    // The scene is drawn once and all pixels are read from that one frame.
    const auto& frame = drawFrame();
    // Corners stay 3 x 3: red up to x 12, blue edge from x 13.
    EXPECT_TRUE(colorNear(frame.getPixel(10, 10), kRed));
    EXPECT_TRUE(colorNear(frame.getPixel(12, 12), kRed));
    EXPECT_TRUE(colorNear(frame.getPixel(13, 11), kBlue));
    EXPECT_TRUE(colorNear(frame.getPixel(11, 13), kBlue));
    EXPECT_TRUE(colorNear(frame.getPixel(37, 27), kRed)) << "top-right corner";
    EXPECT_TRUE(colorNear(frame.getPixel(39, 29), kRed));
    EXPECT_TRUE(colorNear(frame.getPixel(36, 27), kBlue));
    EXPECT_TRUE(colorNear(frame.getPixel(13, 13), kWhite)) << "the centre stretches";
    EXPECT_TRUE(colorNear(frame.getPixel(36, 26), kWhite));
    EXPECT_TRUE(colorNear(frame.getPixel(40, 30), kBlack)) << "nothing past the content size";
}

TEST_F(Scale9SpriteTest, CapInsetsAndSwitchingNineSliceOff) {
    // The inset rectangle is the stretchable middle: starting at 1 with size 7, it leaves 9 - 1 -
    // 7 = 1 pixel on the far side as well.
    auto sprite = Scale9Sprite::create(picture, Rect(1, 1, 7, 7));  // one-pixel borders
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getCapInsets(), Rect(1, 1, 7, 7));
    sprite->setPreferredSize(Size(18, 18));
    show(sprite);
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
    // The middle stretches 7 image pixels over 16. Its first screen pixel samples about 1 + 0.5 *
    // 7 / 16 = 1.2, which is still inside the 3-pixel red block.
    EXPECT_TRUE(colorNear(pixelAt(11, 11), kRed)) << "the stretched middle still begins red";
    EXPECT_TRUE(colorNear(pixelAt(27, 27), kRed));
    // The content size stays 18 x 18 when slicing is turned off, so the scale is 2 everywhere: red
    // ends at x 15 and blue starts at 16.
    sprite->setScale9Enabled(false);  // plain stretch: each block becomes 6 x 6
    EXPECT_TRUE(colorNear(pixelAt(15, 15), kRed));
    EXPECT_TRUE(colorNear(pixelAt(16, 15), kBlue));
    EXPECT_TRUE(colorNear(pixelAt(16, 16), kWhite));
}

TEST_F(Scale9SpriteTest, FromFrameNamesAndMissingSources) {
    auto texture = TextureCache::getInstance()->addImage(picture);
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture),
                                                    "nine frame");
    // Until a size is set, the sprite takes that of its frame, here the whole 9 x 9 texture.
    auto sprite = Scale9Sprite::createWithSpriteFrameName("nine frame", Rect(3, 3, 3, 3));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(9, 9));
    EXPECT_EQ(sprite->getCapInsets(), Rect(3, 3, 3, 3));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("absent"), nullptr);
    EXPECT_EQ(Scale9Sprite::create("absent.png"), nullptr);
    auto tiny = Scale9Sprite::create(picture);
    // Two 3-pixel corners need 6 pixels but only 2 are available, so each shrinks to 1. The four
    // visible pixels are then all corners and red, and nothing spills over to (12, 12).
    tiny->setContentSize(Size(2, 2));  // smaller than two corners: they shrink
    show(tiny);
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
    EXPECT_TRUE(colorNear(pixelAt(11, 11), kRed));
    EXPECT_TRUE(colorNear(pixelAt(12, 12), kBlack));
}

}  // namespace
