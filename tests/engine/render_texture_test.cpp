// Render textures: drawing nodes between begin and end, clearing, the orientation of the
// stored texture and of getSprite() (and of a capture sprite flipped back upright),
// saving PNG files under the writable path with the callback at the end of a frame, and
// refused or broken calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "visual_test_util.h"

namespace {

using engine::Color4B;
using engine::Director;
using engine::Image;
using engine::LayerColor;
using engine::RenderTexture;
using engine::Size;
using engine::Sprite;
using engine::Vec2;
using visual_test::colorNear;
using visual_test::kBlack;
using visual_test::kBlue;
using visual_test::kGreen;
using visual_test::kRed;

// Draws a small known scene into off-screen targets and checks the result pixel by pixel. The
// fixture builds the scene once per test, and capture() visits it between begin and end, so most
// pixel checks start from the same picture. Rows are counted in two ways: an Image has its top row
// first, while frame buffers and textures have their bottom row first. Saving has two stages: the
// file is written during the call, and the callback waits for the director to finish a frame.
class RenderTextureTest : public visual_test::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        scene = runScene();
        // The scene: a red top half over a blue bottom half, and a green square at the
        // lower left corner.
        auto top = LayerColor::create(kRed, kViewWidth, kViewHeight / 2);
        top->setPosition(0, kViewHeight / 2);
        scene->addChild(top);
        scene->addChild(LayerColor::create(kBlue, kViewWidth, kViewHeight / 2));
        // Added last, so it is drawn over the blue half. Marking just one corner makes a picture
        // that is mirrored or upside down show up in the pixel checks.
        scene->addChild(LayerColor::create(kGreen, 4, 4));
    }

    // The scene drawn into a new render texture of the view's size.
    std::shared_ptr<RenderTexture> capture() {
        auto target = RenderTexture::create(kViewWidth, kViewHeight);
        EXPECT_NE(target, nullptr);
        // Visiting the scene draws into whichever target is open, so the visit has to stay between
        // begin and end.
        target->beginWithClear(0, 0, 0, 1);
        scene->visit();
        target->end();
        return target;
    }

    std::shared_ptr<engine::Scene> scene;
};

TEST_F(RenderTextureTest, NodesVisitedBetweenBeginAndEndAreDrawnUpright) {
    auto target = capture();
    const Image image = target->getImage();
    EXPECT_EQ(image.getWidth(), static_cast<int>(kViewWidth));
    EXPECT_EQ(image.getPixel(50, 0), kRed) << "top row";
    EXPECT_EQ(image.getPixel(50, 79), kBlue) << "bottom row";
    // This is the same corner as (0, 0) in the frame buffer below: with 80 rows, image row 79 is
    // buffer row 0.
    EXPECT_EQ(image.getPixel(0, 79), kGreen);
    EXPECT_EQ(target->getFrameBuffer().getPixel(0, 0), kGreen) << "bottom-left origin";
    scene->visit();  // outside begin/end: draws nowhere
    EXPECT_EQ(target->getImage().getPixel(0, 79), kGreen);
}

TEST_F(RenderTextureTest, TextureIsBottomUpAndItsSpriteIsFlippedBack) {
    auto target = capture();
    const auto& sprite = target->getSprite();
    // Stops the test here on null, because the sprite is dereferenced from the next line on.
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getContentSize(), Size(kViewWidth, kViewHeight));
    const auto& texture = sprite->getTexture();
    EXPECT_EQ(texture->getPixel(0, 0), kGreen) << "the first stored row is the bottom row";
    EXPECT_EQ(texture->getPixel(50, 79), kRed);

    // The screen capture recipe: a new sprite of the render texture's frame, flipped.
    auto upright = Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
    // The flip belongs to the sprite and not to the sprite frame, so a new sprite made from that
    // frame has to be flipped again. The second sprite leaves this out and shows blue at the top.
    upright->setFlippedY(true);
    auto unflipped = Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
    for (const auto& [node, topColour, flipped] :
         {std::tuple{upright, kRed, true}, std::tuple{unflipped, kBlue, false}}) {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        auto shown = engine::Scene::create();
        // With the anchor at the lower left corner, a sprite of the view's size at the origin
        // covers the view exactly. A centred anchor would leave the checked top row uncovered.
        node->setAnchorPoint(Vec2());
        shown->addChild(node);
        Director::getInstance()->replaceScene(shown);
        // A step of zero draws the new scene without letting any time pass.
        Director::getInstance()->mainLoop(0);
        const auto* frame = Director::getInstance()->getOpenGLView()->getFrameBuffer();
        EXPECT_TRUE(colorNear(frame->getPixel(50, 79), topColour));
    }
}

TEST_F(RenderTextureTest, RenderTextureInASceneShowsItsPictureUpright) {
    auto target = capture();
    auto shown = engine::Scene::create();
    target->setPosition(kViewWidth / 2, kViewHeight / 2);  // its sprite is centred there
    shown->addChild(target);
    Director::getInstance()->replaceScene(shown);
    Director::getInstance()->mainLoop(0);
    const auto* frame = Director::getInstance()->getOpenGLView()->getFrameBuffer();
    // The view's frame buffer starts at the bottom, so y = 79 is the top row. Red there shows that
    // the node's own sprite is already flipped and needs no further setup.
    EXPECT_TRUE(colorNear(frame->getPixel(50, 79), kRed));
    EXPECT_TRUE(colorNear(frame->getPixel(0, 0), kGreen));
}

TEST_F(RenderTextureTest, ClearsAndNestedTargets) {
    auto outer = RenderTexture::create(8, 8);
    auto inner = RenderTexture::create(4, 4, engine::Texture2D::PixelFormat::RGBA8888, 0x88F0);
    ASSERT_NE(inner, nullptr);
    // A new target is fully transparent before anything is cleared or drawn.
    EXPECT_EQ(outer->getImage().getPixel(0, 0), Color4B::TRANSPARENT);
    outer->beginWithClear(1, 0, 0, 1);
    // Begun while outer is still open: drawing goes to inner until its end(), then back to outer.
    // The 2 x 2 layer therefore lands in inner and the 1 x 1 layer in outer, which leaves outer's
    // pixel (1, 1) red.
    inner->beginWithClear(0, 0, 1, 0.5f);
    EXPECT_TRUE(inner->isDrawing());
    LayerColor::create(kGreen, 2, 2)->visit();
    inner->end();
    LayerColor::create(kGreen, 1, 1)->visit();
    outer->end();
    EXPECT_EQ(inner->getFrameBuffer().getPixel(0, 0), kGreen);
    // An alpha of 0.5 is 127.5 in bytes, hence the comparison with a tolerance.
    EXPECT_TRUE(colorNear(inner->getFrameBuffer().getPixel(3, 3), Color4B(0, 0, 255, 128)));
    EXPECT_EQ(outer->getFrameBuffer().getPixel(0, 0), kGreen);
    EXPECT_EQ(outer->getFrameBuffer().getPixel(1, 1), kRed);
    // Works outside begin and end, and the new colour is visible at once through the sprite's
    // texture.
    outer->clear(0, 1, 0, 1);
    EXPECT_EQ(outer->getSprite()->getTexture()->getPixel(5, 5), kGreen);
    outer->end();  // without begin: ignored
    outer->begin();
    outer->begin();  // twice: ignored
    // Begins are not counted: a single end() closes the target even after two calls of begin().
    outer->end();
    EXPECT_FALSE(outer->isDrawing());
    // A zero side, a negative side and a size of 10,000,000,000 pixels each give null instead of a
    // target.
    for (const auto& [width, height] : {std::pair{0, 10}, {10, -1}, {100000, 100000}}) {
        EXPECT_EQ(RenderTexture::create(width, height), nullptr) << width << " x " << height;
    }
}

TEST_F(RenderTextureTest, DestroyedWhileDrawingLeavesNoTargetBehind) {
    {
        auto target = RenderTexture::create(4, 4);
        // The target goes out of scope without end(). Its destructor has to take it off as the
        // current renderer, or the visit below would draw into freed memory.
        target->begin();
    }
    EXPECT_EQ(engine::Renderer::getCurrent(), nullptr);
    scene->visit();
}

TEST_F(RenderTextureTest, SavedFileDecodesToTheSamePixels) {
    auto target = capture();
    std::vector<std::string> completions;
    ASSERT_TRUE(target->saveToFile("CocosSnapshot/screenshot.png", true,
                                   [&](RenderTexture* saved, const std::string& path) {
                                       EXPECT_EQ(saved, target.get());
                                       completions.push_back(path);
                                   }));
    // The name given to saveToFile() is taken relative to the writable folder, and the callback
    // receives this full path.
    const std::string path = folder.folder() + "writable/CocosSnapshot/screenshot.png";
    EXPECT_TRUE(completions.empty()) << "the callback waits for the end of a frame";
    Image saved;
    ASSERT_TRUE(saved.initWithImageFile(path)) << "written during the call";
    const Image expected = target->getImage();
    EXPECT_EQ(saved.getWidth(), expected.getWidth());
    // PNG is lossless, so the bytes can be compared exactly.
    EXPECT_EQ(saved.getData(), expected.getData());
    Director::getInstance()->mainLoop(0);
    EXPECT_EQ(completions, std::vector<std::string>{path});
    // A second frame shows that a completion is dropped once it has run.
    Director::getInstance()->mainLoop(0);
    EXPECT_EQ(completions.size(), 1u) << "called once";
}

TEST_F(RenderTextureTest, SavingKeepsAlphaOrDropsIt) {
    auto target = RenderTexture::create(2, 1);
    target->beginWithClear(1, 0, 0, 0.5f);
    target->end();
    ASSERT_TRUE(target->saveToFile("with-alpha.png"));
    ASSERT_TRUE(target->saveToFile("opaque.png", false));
    Image withAlpha;
    Image opaque;
    ASSERT_TRUE(withAlpha.initWithImageFile(folder.folder() + "writable/with-alpha.png"));
    ASSERT_TRUE(opaque.initWithImageFile(folder.folder() + "writable/opaque.png"));
    // With alpha kept, the colour is stored at full strength beside its alpha. Without it, the
    // colour is multiplied by the alpha, 255 * 128 / 255 = 128, and the pixel becomes opaque.
    EXPECT_TRUE(colorNear(withAlpha.getPixel(0, 0), Color4B(255, 0, 0, 128)));
    EXPECT_TRUE(colorNear(opaque.getPixel(0, 0), Color4B(128, 0, 0, 255)));
}

TEST_F(RenderTextureTest, KeepsItselfAliveUntilTheCallbackAndRefusesEscapingNames) {
    bool called = false;
    {
        auto target = RenderTexture::create(2, 2);
        // The only pointer the test holds ends with this block, so the pending save has to own the
        // target until its callback has run.
        ASSERT_TRUE(
            target->saveToFile("kept.png", true, [&](RenderTexture* saved, const std::string&) {
                called = true;
                EXPECT_EQ(saved->getFrameBuffer().getWidth(), 2);
            }));
    }
    Director::getInstance()->mainLoop(0);
    EXPECT_TRUE(called);

    auto target = RenderTexture::create(2, 2);
    bool refusedCalled = false;
    // The third name first enters a folder and then climbs two levels, so looking only at the
    // start of a path would miss it.
    for (const char* name : {"", "../outside.png", "a/../../outside.png", "/tmp/absolute.png"}) {
        EXPECT_FALSE(target->saveToFile(name, true, [&](RenderTexture*, const std::string&) {
            refusedCalled = true;
        })) << name;
    }
    // A plain file with the folder's name makes creating the folder fail, and the save reports
    // this by returning false.
    folder.write("writable/blocked", "a file where a folder should be");
    EXPECT_FALSE(target->saveToFile("blocked/shot.png"));
    // Runs a frame so that a callback wrongly queued by a refused save would show.
    Director::getInstance()->mainLoop(0);
    EXPECT_FALSE(refusedCalled);
    EXPECT_FALSE(std::filesystem::exists(folder.folder() + "outside.png"));
    // Left pending: dropped with the director when the test ends.
    EXPECT_TRUE(target->saveToFile("pending.png", true, [](RenderTexture*, const std::string&) {
        ADD_FAILURE() << "called after the director went";
    }));
}

}  // namespace
