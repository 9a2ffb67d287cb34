// The scene renderer through the director: placement by the full node transform, tint
// and opacity, drawing order, invisible subtrees, clipping, colour layers, the view's
// frame buffer (visible origin, rendering switch, PNG output).
#include <gtest/gtest.h>

#include <limits>

#include "engine/LayerColor.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "visual_test_util.h"

namespace {

using engine::AffineTransform;
using engine::Color3B;
using engine::Color4B;
using engine::Director;
using engine::LayerColor;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::Vec2;
using visual_test::colorNear;
using visual_test::kBlack;
using visual_test::kBlue;
using visual_test::kGreen;
using visual_test::kRed;

// Draws small scenes and checks single pixels of the result, mostly through the director and its
// view, and in one test on a Renderer with a buffer of its own. Sprites come from solid image
// files written by the test, so each expected colour follows from simple arithmetic. Buffer
// coordinates start at the lower left, and a shape covers its first pixel but not the one at its
// far edge. pixelAt() shows changes made to the nodes just before it, without a call of mainLoop()
// in between.
class RendererTest : public visual_test::VisualTest {
protected:
    // A sprite of a new solid image file.
    std::shared_ptr<Sprite> solidSprite(const std::string& name, int width, int height,
                                        Color4B color) {
        // The picture is written to a file before the sprite loads it. Tests that use a name twice
        // write the same size and colour both times, so the name stands for one picture within a
        // test.
        return Sprite::create(writeImage(name, visual_test::solidImage(width, height, color)));
    }
};

TEST_F(RendererTest, RedSpriteWithOpacityLandsOnItsPixels) {
    auto scene = runScene();
    auto sprite = solidSprite("red.png", 10, 6, kRed);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(30, 20);  // centred anchor: covers [25, 35) x [17, 23)
    sprite->setOpacity(128);
    scene->addChild(sprite);
    const auto& frame = drawFrame();
    // Red at opacity 128 over opaque black: 255 * 128 / 255 = 128, and the result stays opaque.
    const Color4B half(128, 0, 0, 255);
    // Two opposite corner pixels of the sprite and its centre. The next loop takes the first pixel
    // outside each of the four sides, so a shift by one pixel fails.
    for (const auto& [x, y] : {std::pair{25, 17}, {34, 22}, {30, 20}}) {
        EXPECT_TRUE(colorNear(frame.getPixel(x, y), half)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{24, 20}, {35, 20}, {30, 16}, {30, 23}}) {
        EXPECT_TRUE(colorNear(frame.getPixel(x, y), kBlack)) << x << "," << y;
    }
}

TEST_F(RendererTest, ParentChainPlacesChildrenWithScaleRotationAndAnchor) {
    auto scene = runScene();
    auto parent = Node::create();
    parent->setPosition(50, 40);
    parent->setScale(2);
    parent->setRotation(90);  // clockwise: the child's +x goes to the screen's -y
    scene->addChild(parent);
    auto child = solidSprite("green.png", 4, 2, kGreen);
    child->setAnchorPoint(Vec2(0, 0));
    child->setPosition(5, 0);
    parent->addChild(child);
    // In the parent: [5, 9) x [0, 2); scaled: [10, 18) x [0, 4); turned: x in [0, 4),
    // y in [-18, -10); moved: [50, 54) x [22, 30).
    const auto& frame = drawFrame();
    // The quarter turn swaps the sides: the 4 x 2 child becomes 4 wide and 8 high. This and the
    // next check are its opposite corners, and the three after them lie just outside the right,
    // top and bottom edges.
    EXPECT_TRUE(colorNear(frame.getPixel(50, 22), kGreen));
    EXPECT_TRUE(colorNear(frame.getPixel(53, 29), kGreen));
    EXPECT_TRUE(colorNear(frame.getPixel(54, 25), kBlack));
    EXPECT_TRUE(colorNear(frame.getPixel(51, 30), kBlack));
    EXPECT_TRUE(colorNear(frame.getPixel(51, 21), kBlack));
}

TEST_F(RendererTest, DisplayedColourTintsAndCascadedOpacityFades) {
    auto scene = runScene();
    auto layer = LayerColor::create(Color4B(255, 255, 255, 255), 20, 20);
    layer->setColor(Color3B{0, 255, 0});
    // Without this the child would keep its own opacity when the layer fades below.
    layer->setCascadeOpacityEnabled(true);
    layer->setOpacity(255);
    scene->addChild(layer);
    auto white = solidSprite("white.png", 4, 4, visual_test::kWhite);
    white->setPosition(40, 40);
    white->setColor(Color3B{255, 0, 0});
    layer->addChild(white);
    EXPECT_TRUE(colorNear(pixelAt(5, 5), kGreen));
    // The layer's green tint is not passed on to the child. Otherwise green times red would give
    // black here.
    EXPECT_TRUE(colorNear(pixelAt(40, 40), kRed));
    layer->setOpacity(51);  // the sprite's displayed opacity follows: 51
    // 51 / 255 is 0.2, so a full channel over black becomes 255 * 0.2 = 51. The child has full
    // opacity of its own and ends with the same factor.
    EXPECT_TRUE(colorNear(pixelAt(5, 5), Color4B(0, 51, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(40, 40), Color4B(51, 0, 0, 255)));
}

TEST_F(RendererTest, DrawsInTreeOrderAndSkipsInvisibleSubtrees) {
    auto scene = runScene();
    auto parent = solidSprite("red.png", 10, 10, kRed);
    // The 10 x 10 parent is centred here and covers [15, 25) both ways. Children are placed from
    // its lower left corner, so (5, 5) puts each child's centre on the checked pixel (20, 20).
    parent->setPosition(20, 20);
    scene->addChild(parent);
    // Children are placed at the parent's centre (5, 5), overlapping its middle.
    auto below = solidSprite("blue.png", 4, 4, kBlue);
    below->setPosition(5, 5);
    parent->addChild(below, -1);
    EXPECT_TRUE(colorNear(pixelAt(20, 20), kRed)) << "negative z draws before the parent";
    auto first = solidSprite("green.png", 4, 4, kGreen);
    first->setPosition(5, 5);
    parent->addChild(first, 1);
    auto second = solidSprite("blue.png", 4, 4, kBlue);
    second->setPosition(5, 5);
    parent->addChild(second, 1);
    EXPECT_TRUE(colorNear(pixelAt(20, 20), kBlue)) << "equal z: the later child on top";
    // At 0 the sprite is still drawn after its parent, but now before the green one, which has z
    // 1.
    second->setLocalZOrder(0);
    EXPECT_TRUE(colorNear(pixelAt(20, 20), kGreen)) << "a lower z draws below";
    // The children stay visible themselves, so this shows that a hidden parent stops the visit of
    // everything below it.
    parent->setVisible(false);
    EXPECT_TRUE(colorNear(pixelAt(20, 20), kBlack)) << "the whole subtree is skipped";
}

TEST_F(RendererTest, NestedClipsIntersect) {
    engine::FrameBuffer buffer(20, 20);
    engine::Renderer renderer(buffer);
    // The first clip covers [2, 12) and the second, moved by 8, covers [8, 14), so drawing is
    // limited to [8, 12). Pixel 12 lies only in the second clip and pixel 7 only in the first, and
    // both stay untouched.
    renderer.pushClip(Rect(2, 2, 10, 10), AffineTransform::identity());
    renderer.pushClip(Rect(0, 0, 6, 6), AffineTransform::translation(8, 8));
    renderer.drawSolidRect(Rect(0, 0, 20, 20), AffineTransform::identity(), kRed);
    EXPECT_EQ(buffer.getPixel(8, 8), kRed);
    EXPECT_EQ(buffer.getPixel(11, 11), kRed);
    EXPECT_EQ(buffer.getPixel(12, 12), Color4B::TRANSPARENT);
    EXPECT_EQ(buffer.getPixel(7, 8), Color4B::TRANSPARENT);
    // Brings back the outer clip, not the whole buffer: blue reaches (2, 2) but not (1, 1).
    renderer.popClip();
    renderer.drawSolidRect(Rect(0, 0, 20, 20), AffineTransform::identity(), kBlue);
    EXPECT_EQ(buffer.getPixel(2, 2), kBlue);
    EXPECT_EQ(buffer.getPixel(1, 1), Color4B::TRANSPARENT);
    // Shares no area with the outer clip that is still in force, so nothing at all could be drawn.
    renderer.pushClip(Rect(50, 50, 5, 5), AffineTransform::identity());
    EXPECT_TRUE(renderer.isClippedAway());
    renderer.popClip();
    renderer.popClip();
    renderer.popClip();  // one too many: ignored
    // Reaching the buffer's corner shows that no clip is left after the extra pop. The line is one
    // unit thick, so (1, 1) is already inside it and stays empty.
    renderer.drawRectOutline(Rect(0, 0, 20, 20), AffineTransform::identity(), kGreen, 1);
    EXPECT_EQ(buffer.getPixel(0, 0), kGreen);
    EXPECT_EQ(buffer.getPixel(19, 10), kGreen);
    EXPECT_EQ(buffer.getPixel(1, 1), Color4B::TRANSPARENT);
}

TEST_F(RendererTest, DirectorDrawsEveryFrameUnlessRenderingIsOff) {
    Director* director = Director::getInstance();
    EXPECT_TRUE(director->isRenderingEnabled());
    auto scene = runScene();
    auto layer = LayerColor::create(Color4B(255, 0, 0, 255));
    scene->addChild(layer);
    director->mainLoop(1.0f / 60);
    // The pointer is used again after later frames, so the test relies on the view keeping the
    // same buffer.
    const engine::FrameBuffer* frame = director->getOpenGLView()->getFrameBuffer();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), static_cast<int>(kViewWidth));
    EXPECT_EQ(frame->getHeight(), static_cast<int>(kViewHeight));
    EXPECT_EQ(frame->getPixel(0, 0), kRed);
    director->setRenderingEnabled(false);
    // Changes the layer so that a frame drawn by mistake would turn the pixel blue.
    layer->setColor(Color3B{0, 0, 255});
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(frame->getPixel(0, 0), kRed) << "not drawn while rendering is off";
    director->setRenderingEnabled(true);
    director->setClearColor(Color4B(0, 255, 0, 255));
    // With the only layer hidden, nothing covers the clear colour.
    layer->setVisible(false);
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(frame->getPixel(0, 0), kGreen) << "cleared to the clear colour";
}

TEST_F(RendererTest, FrameBufferCoversTheVisibleAreaInDesignUnits) {
    engine::GLView* view = Director::getInstance()->getOpenGLView();
    view->setFrameSize(200, 100);  // 2.5 pixels per design unit: the design's sides are cut
    // This policy takes the larger of the scales 200 / 100 = 2 and 100 / 40 = 2.5. The visible
    // part is then 200 / 2.5 = 80 by 100 / 2.5 = 40 units, and the 20 units cut from the width
    // leave an origin of 10.
    view->setDesignResolutionSize(100, 40, engine::ResolutionPolicy::NO_BORDER);
    ASSERT_EQ(view->getVisibleSize(), Size(80, 40));
    ASSERT_EQ(view->getVisibleOrigin(), Vec2(10, 0));
    auto scene = runScene();
    auto corner = LayerColor::create(Color4B(255, 0, 0, 255), 1, 1);
    corner->setPosition(10, 0);
    scene->addChild(corner);
    const auto& frame = drawFrame();
    // The buffer has one pixel per design unit and does not take the window's 200 x 100.
    EXPECT_EQ(frame.getWidth(), 80);
    EXPECT_EQ(frame.getHeight(), 40);
    EXPECT_EQ(frame.getPixel(0, 0), kRed) << "the visible origin is the buffer's corner";
    EXPECT_EQ(frame.getPixel(1, 0), kBlack);
}

TEST_F(RendererTest, ViewSavesTheLastFrameAsPng) {
    engine::GLView* view = Director::getInstance()->getOpenGLView();
    const std::string path = folder.folder() + "shots/frame.png";
    EXPECT_FALSE(view->saveFrameToPNG(path)) << "no frame drawn yet";
    auto scene = runScene();
    auto bar = LayerColor::create(Color4B(0, 0, 255, 255), kViewWidth, 10);
    scene->addChild(bar);
    Director::getInstance()->mainLoop(0);
    ASSERT_TRUE(view->saveFrameToPNG(path));
    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    EXPECT_EQ(image.getWidth(), static_cast<int>(kViewWidth));
    // The image starts at the top row, so the bar along the bottom of the view ends up in the last
    // row.
    EXPECT_EQ(image.getPixel(0, static_cast<int>(kViewHeight) - 1), kBlue) << "bottom row";
    EXPECT_EQ(image.getPixel(0, 0), kBlack) << "top row";
}

TEST_F(RendererTest, BrokenGeometryDrawsNothingAndNeverFails) {
    auto scene = runScene();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    auto clipped = engine::ui::ScrollView::create();
    // NaN compares false with everything, so a clip made from this size and position must not pass
    // range checks by accident.
    clipped->setContentSize(Size(nan, 20));
    clipped->setPosition(nan, 5);
    clipped->addChild(LayerColor::create(kRed, 50, 50));
    scene->addChild(clipped);
    auto huge = solidSprite("red.png", 4, 4, kRed);
    huge->setScale(infinity);
    scene->addChild(huge);
    auto flat = solidSprite("red.png", 4, 4, kRed);
    // A zero scale gives a transform that has no inverse.
    flat->setScale(0);
    flat->setRotation(nan);
    scene->addChild(flat);
    // Coordinates this large do not fit in an int, so they have to be limited before they become
    // pixel positions.
    auto far = LayerColor::create(kRed, 1e30f, 1e30f);
    far->setPosition(-1e30f, -1e30f);
    far->setRotation(45);
    scene->addChild(far);
    Director::getInstance()->mainLoop(0);
    // Either colour is accepted, because the point is that the frame finishes with these nodes in
    // it.
    EXPECT_TRUE(colorNear(pixelAt(1, 1), kBlack) || colorNear(pixelAt(1, 1), kRed));
}

TEST_F(RendererTest, DrawingWithoutViewOrSceneIsHarmless) {
    Director* director = Director::getInstance();
    director->mainLoop(0);  // a view without a scene: cleared only
    ASSERT_NE(director->getOpenGLView()->getFrameBuffer(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getFrameBuffer()->getPixel(3, 3), kBlack);
    // Done last, since the buffer checked above belongs to the view. Without a view drawScene()
    // reports false, and the main loop still runs through.
    director->setOpenGLView(nullptr);
    EXPECT_FALSE(director->drawScene());
    director->mainLoop(0);
}

}  // namespace
