// The OpenGL ES backend under Mesa's EGL (surfaceless, llvmpipe): each kind of node drawn
// through GL equals the software frame of the same draw list within the tolerance,
// quads of one texture share a draw call, textures are uploaded once and go with their
// owner, and a lost context is rebuilt by the next frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../engine/media_test_util.h"
#include "GlesFixture.h"
#include "TempDir.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Font.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Director;
using engine::DrawingBackend;
using engine::GlesRenderer;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Texture2D;
using engine::Vec2;

// Width and height are shared by the EGL context, the engine's GL view and the snapshot target.
// The GL frame and the software frame are compared pixel by pixel, and comparePixels counts
// pictures of different sizes as wholly different, so these must change together. The node
// positions and the 320-wide colour layers in the tests are written for this size too.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A 64 x 64 picture with detail everywhere (gradients and a checker), so that sampling
// differences show; some texels are translucent.
engine::Image patternImage() {
    engine::Image image;
    std::vector<std::uint8_t> data(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Rows are packed, four bytes to a pixel: x = 10, y = 2 starts at byte (2 * 64 + 10) *
            // 4 = 552.
            std::uint8_t* pixel = &data[(static_cast<std::size_t>(y) * 64 + x) * 4];
            // Cells are 8 x 8 texels: x = 0..7 in the first row of cells gives an even sum and
            // blue 255, x = 8..15 an odd one and blue 40.
            const bool checker = ((x / 8) + (y / 8)) % 2 == 0;
            // The largest value is 63 * 4 = 252, so neither gradient wraps around in a byte.
            pixel[0] = static_cast<std::uint8_t>(x * 4);
            pixel[1] = static_cast<std::uint8_t>(y * 4);
            pixel[2] = checker ? 255 : 40;
            // The last 16 rows have alpha 120 to 183, rising with x. No texel is fully
            // transparent, so a sprite of any part leaves a mark wherever it is drawn.
            pixel[3] = y < 48 ? 255 : static_cast<std::uint8_t>(120 + x);
        }
    }
    image.initWithRawData(data, 64, 64);
    return image;
}

// Gives each test its own context, director, scene and atlas. Tests add nodes to the scene, then
// draw through drawWithGles for the frame's costs or through drawBothWays for the picture; both
// leave the backend on Software, so a test that wants its render texture passes recorded for the
// GPU must select OpenGLES itself first. The renderer is a singleton that outlives a test, which
// is why TearDown clears it.
class GlesRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context comes first: without one there is nothing to draw with, and the test is
        // skipped before any engine object is set up.
        context = std::make_unique<gles_test::EglContext>(kWidth, kHeight);
        if (!context->isOpen()) {
            // The skip returns from SetUp and GoogleTest leaves out the test body, but TearDown
            // still runs, so it has to cope with a half-built fixture.
            GTEST_SKIP() << "no EGL display with GL ES 2.0 here";
        }
        Director::getInstance()->setOpenGLView(
            engine::GLView::create("gles", Size(kWidth, kHeight)));
        Director::getInstance()->setClearColor(Color4B(30, 40, 50, 255));
        // The scratch folder is the single search path, so the files a test loads by bare name
        // must be written there first.
        engine::FileUtils::getInstance()->setSearchPaths({folder.folder()});
        atlas = Texture2D::createWithImage(patternImage());
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        // One loop with a zero time step runs while the scene is still empty, so the tests add
        // their nodes to a scene that has been through a whole frame.
        Director::getInstance()->mainLoop(0);
    }

    void TearDown() override {
        // The engine's singletons are dropped so that no cached frame, texture or search path
        // reaches the next test. The scene and atlas members still hold their objects at this
        // point and release them after TearDown.
        Director::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::destroyInstance();
        // The renderer forgets the textures of this test's context, which is destroyed with the
        // fixture's members. Otherwise the next test would start with names that mean nothing in
        // its new context.
        GlesRenderer::getInstance().contextLost();
    }

    // Draws the scene through GL and returns the frame's costs.
    engine::GlesFrameStats drawWithGles() {
        Director* director = Director::getInstance();
        director->setDrawingBackend(DrawingBackend::OpenGLES);
        EXPECT_TRUE(director->drawScene());
        // Going back to Software draws nothing, so the statistics read next are still those of the
        // GL frame. A plain drawScene after this call is therefore a software frame, which the
        // texture release test relies on.
        director->setDrawingBackend(DrawingBackend::Software);
        return GlesRenderer::getInstance().getLastFrameStats();
    }

    // Draws the scene through GL ES, then the same scene (render textures included) in
    // software, after building it while frames go through GL ES, so that what is drawn into
    // render textures is drawn by the GPU for the GL frame.
    gles_test::FrameDifference buildOnGpuAndDrawBothWays(
        const std::function<void(engine::Node&)>& build) {
        // The backend has to be chosen before the build, because the build itself draws into
        // render textures. drawBothWays ends on Software, so this is needed again for each case.
        Director::getInstance()->setDrawingBackend(DrawingBackend::OpenGLES);
        scene->removeAllChildren();
        build(*scene);
        return gles_test::drawBothWays(*context);
    }

    // Draws a node into a render texture cleared to a colour.
    static void drawInto(engine::RenderTexture& target, engine::Node& node, Color4B clear) {
        // Colours have channels of 0 to 255 while the clear takes 0 to 1: an alpha of 180 becomes
        // about 0.71.
        target.beginWithClear(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f,
                              clear.a / 255.0f);
        // The node need not be in the scene: visiting it between begin and end sends its drawing
        // to the target. The tests pass detached nodes, even temporaries.
        node.visit();
        target.end();
    }

    // A sprite of a part of the atlas at a place.
    std::shared_ptr<Sprite> atlasSprite(const Rect& part, Vec2 position, bool rotated = false) {
        // Each sprite made here uses the one atlas texture, which is what lets neighbours in the
        // scene share a draw call. For a rotated frame the last argument has the part's sides
        // swapped: the 16 x 32 part at (32, 0) is given the size 32 x 16.
        auto frame =
            SpriteFrame::create(atlas, part, rotated, Vec2(),
                                rotated ? Size(part.size.height, part.size.width) : part.size);
        auto sprite = Sprite::createWithSpriteFrame(frame);
        sprite->setPosition(position);
        return sprite;
    }

    // Writes the pattern as a PNG file in the scratch folder; returns its name there.
    std::string writePattern(const std::string& name) const {
        folder.write(name, "");
        // The folder's path and the name are joined as they are, so the path must end in a
        // separator. A failed save is recorded as a test failure, but the name is still returned
        // and the caller goes on.
        EXPECT_TRUE(patternImage().saveToPNG(folder.folder() + name));
        return name;
    }

    // Members are destroyed in reverse order: the scene and the atlas go while the context still
    // exists, and the folder goes last.
    testsupport::TempDir folder;
    // Held by pointer so that the lost-context tests can destroy it and open another in the middle
    // of a test.
    std::unique_ptr<gles_test::EglContext> context;
    std::shared_ptr<Texture2D> atlas;
    std::shared_ptr<engine::Scene> scene;
};

// Runs a table of scenes, each built alone into the emptied scene and drawn by both renderers. A
// new kind of node is covered by adding a case; the loop at the end needs no change.
TEST_F(GlesRendererTest, EveryKindOfNodeDrawsAsTheSoftwareRendererDrawsIt) {
    const auto sans = engine::FontCache::getInstance()->findSystemFontFile("DejaVu Sans");
    // The label case needs this font, so a machine without it fails the whole test here instead of
    // skipping that case.
    ASSERT_TRUE(sans.has_value());
    struct Case {
        const char* name;
        std::function<void(engine::Node&)> build;
    };
    // The builders capture by reference, the font and the fixture included, so they may be called
    // only while this test body is running.
    const std::vector<Case> cases = {
        {"sprites: atlas parts, a rotated frame, scaled, turned, tinted, faded",
         [&](engine::Node& root) {
             root.addChild(atlasSprite(Rect(0, 0, 32, 32), Vec2(40, 40)));
             auto rotatedFrame = atlasSprite(Rect(32, 0, 16, 32), Vec2(100, 40), true);
             root.addChild(rotatedFrame);
             auto scaled = atlasSprite(Rect(0, 32, 32, 32), Vec2(180, 60));
             // Unequal factors turn 32 x 32 into 80 x 56, so the texture is stretched differently
             // along each axis.
             scaled->setScale(2.5f, 1.75f);
             root.addChild(scaled);
             auto turned = atlasSprite(Rect(16, 16, 32, 32), Vec2(270, 70));
             turned->setRotation(30);
             turned->setColor(Color3B(255, 128, 64));
             root.addChild(turned);
             // The whole atlas is used, so the opacity of 140 also multiplies the texels that are
             // translucent already.
             auto faded = atlasSprite(Rect(0, 0, 64, 64), Vec2(80, 170));
             faded->setOpacity(140);
             root.addChild(faded);
         }},
        {"nearest sampling, stretched",
         [&](engine::Node& root) {
             // A texture of its own: the sampling mode is set on the texture, so changing the
             // atlas would switch every later atlas sprite to nearest sampling as well.
             auto sharp = Texture2D::createWithImage(patternImage());
             sharp->setAliasTexParameters();
             auto sprite = Sprite::createWithTexture(sharp);
             sprite->setPosition(160, 120);
             sprite->setScale(3.0f);
             root.addChild(sprite);
         }},
        {"scale-9 sprites stretched and squeezed",
         [&](engine::Node& root) {
             const std::string file = writePattern("nine.png");
             // The centre rectangle leaves borders of 16 on each side. At 200 x 90 the corners
             // keep their size and the middle grows from 32 x 32 to 168 x 58.
             auto wide = engine::ui::Scale9Sprite::create(file, Rect(16, 16, 32, 32));
             wide->setContentSize(Size(200, 90));
             wide->setPosition(120, 80);
             root.addChild(wide);
             auto small = engine::ui::Scale9Sprite::create(file);
             // A width of 30 is less than half of the picture's 64 while the height is more than
             // doubled, so one axis is squeezed as the other is stretched.
             small->setContentSize(Size(30, 150));
             small->setPosition(280, 120);
             root.addChild(small);
         }},
        {"labels with an outline, a colour layer over them",
         [&](engine::Node& root) {
             auto label = engine::Label::createWithTTF("Pip 42 ok", sans->path, 36);
             // A failed assertion leaves only this builder. The test still draws and compares what
             // was added so far, and the failure stays recorded.
             ASSERT_NE(label, nullptr);
             label->setTextColor(Color4B(250, 220, 60, 255));
             label->enableOutline(Color4B(20, 20, 120, 255), 2);
             label->setPosition(160, 150);
             root.addChild(label);
             root.addChild(engine::LayerColor::create(Color4B(200, 40, 40, 100), 180, 120));
         }},
        {"a button and a cascade of colour and opacity",
         [&](engine::Node& root) {
             auto button = engine::ui::Button::create(writePattern("button.png"));
             ASSERT_NE(button, nullptr);
             button->setScale9Enabled(true);
             button->setContentSize(Size(140, 60));
             button->setPosition(Vec2(160, 120));
             button->setCascadeOpacityEnabled(true);
             button->setCascadeColorEnabled(true);
             button->setOpacity(180);
             button->setColor(Color3B(160, 255, 200));
             root.addChild(button);
         }},
        {"a scroll view clipping its content",
         [&](engine::Node& root) {
             auto view = engine::ui::ScrollView::create();
             view->setPosition(40, 30);
             view->setContentSize(Size(150, 110));
             view->setInnerContainerSize(Size(400, 300));
             // The offset makes the view's edges cut through sprites. The third one, at (150, 110)
             // in the container, lands at (113, 89) in the view and reaches y = 121, past the
             // height of 110; the last lands at (293, 194), wholly outside.
             view->setInnerContainerPosition(Vec2(-37, -21));
             for (int i = 0; i < 6; ++i) {
                 auto sprite = atlasSprite(Rect(0, 0, 64, 64), Vec2(30 + 60 * i, 40 + 35 * i));
                 view->addChild(sprite);
             }
             root.addChild(view);
             // Drawn after the view and outside its rectangle, so it would vanish if the clip were
             // still in force.
             root.addChild(atlasSprite(Rect(0, 0, 48, 48), Vec2(260, 180)));
         }},
        {"a render texture's sprite",
         [&](engine::Node& root) {
             // By this case the backend is Software, left so by the cases before, so the target is
             // painted in software and GL shows its pixels as an uploaded texture. Passes drawn by
             // the GPU have their own test below.
             auto target = engine::RenderTexture::create(96, 64);
             ASSERT_NE(target, nullptr);
             target->beginWithClear(0.2f, 0.6f, 0.9f, 0.8f);
             atlasSprite(Rect(0, 0, 64, 64), Vec2(40, 32))->visit();
             target->end();
             target->setPosition(160, 120);
             root.addChild(target);
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        scene->removeAllChildren();
        entry.build(*scene);
        const gles_test::FrameDifference difference = gles_test::drawBothWays(*context);
        // An expectation, not an assertion, so one bad case does not hide the results of the rest.
        EXPECT_TRUE(difference.isAccepted()) << difference.describe();
    }
}

TEST_F(GlesRendererTest, SkeletonsMidAnimationDrawWithTheirBlendModes) {
    // The skeleton's files are copied into the scratch folder because that is where the loader
    // looks for them.
    for (const char* file : {"arm-v4.json", "arm-v4.atlas", "arm.png"}) {
        folder.write(
            file, media_test::readFile(std::string(PLAYDOCK_TEST_DATA_DIR) + "/skeleton/" + file));
    }
    auto arm = engine::SkeletonAnimation::createWithJsonFile("arm-v4.json", "arm-v4.atlas", 3);
    ASSERT_NE(arm, nullptr);
    arm->setPosition(160, 60);
    arm->setAnimation(0, "wave", true);
    // Added before the arm and so drawn behind it. It covers only the lower half of the frame,
    // which makes the arm blend with two different backgrounds.
    scene->addChild(engine::LayerColor::create(Color4B(90, 140, 200, 255), 320, 120));
    scene->addChild(arm);
    for (const float time : {0.0f, 0.35f, 0.8f}) {
        SCOPED_TRACE(time);
        // The same arm is moved on by each value without a restart. Both frames are drawn between
        // two updates, so GL and software show one pose.
        arm->update(time);
        const gles_test::FrameDifference difference = gles_test::drawBothWays(*context);
        EXPECT_TRUE(difference.isAccepted()) << difference.describe();
    }
}

TEST_F(GlesRendererTest, QuadsThatShareTextureBlendAndShaderShareADrawCall) {
    struct Case {
        const char* name;
        std::function<void(engine::Node&)> build;
        std::size_t drawCalls;
    };
    // The same picture as the atlas but another texture object: batches are split by the texture's
    // identity, not by its contents.
    const auto other = Texture2D::createWithImage(patternImage());
    const std::vector<Case> cases = {
        {"200 sprites of one atlas",
         [&](engine::Node& root) {
             for (int i = 0; i < 200; ++i) {
                 // Sprites cycle through the 16 cells of the atlas and fill rows of 20: number 25
                 // takes the cell at (16, 32) and stands at (85, 32). Different parts and places
                 // do not split a batch.
                 root.addChild(atlasSprite(Rect((i % 4) * 16, (i / 4 % 4) * 16, 16, 16),
                                           Vec2(10 + (i % 20) * 15, 10 + (i / 20) * 22)));
             }
         },
         1},
        {"two textures taking turns",
         [&](engine::Node& root) {
             for (int i = 0; i < 10; ++i) {
                 // Each neighbour has the other texture, so no two quads in a row can be joined:
                 // ten sprites cost ten calls. Joining them by texture would need a change of
                 // order, which could alter what overlaps what.
                 auto sprite = i % 2 == 0 ? atlasSprite(Rect(0, 0, 16, 16), Vec2(20 * i, 20))
                                          : Sprite::createWithTexture(other);
                 root.addChild(sprite);
             }
         },
         10},
        {"colour layers between atlas sprites",
         [&](engine::Node& root) {
             root.addChild(atlasSprite(Rect(0, 0, 16, 16), Vec2(20, 20)));
             root.addChild(atlasSprite(Rect(16, 0, 16, 16), Vec2(40, 20)));
             // The two layers differ in colour and size yet share a call, which gives three runs:
             // two atlas sprites, two layers, one atlas sprite.
             root.addChild(engine::LayerColor::create(Color4B(0, 0, 0, 90), 50, 50));
             root.addChild(engine::LayerColor::create(Color4B(90, 0, 0, 90), 30, 70));
             root.addChild(atlasSprite(Rect(0, 16, 16, 16), Vec2(60, 20)));
         },
         3},
        {"a scroll view's clip starts and ends a batch",
         [&](engine::Node& root) {
             root.addChild(atlasSprite(Rect(0, 0, 16, 16), Vec2(20, 20)));
             auto view = engine::ui::ScrollView::create();
             view->setContentSize(Size(100, 100));
             // All four sprites use the atlas, so only the clip can split them: one before it, two
             // inside it, one after it.
             view->addChild(atlasSprite(Rect(0, 0, 16, 16), Vec2(20, 20)));
             view->addChild(atlasSprite(Rect(16, 0, 16, 16), Vec2(40, 20)));
             root.addChild(view);
             root.addChild(atlasSprite(Rect(0, 0, 16, 16), Vec2(20, 20)));
         },
         3},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        scene->removeAllChildren();
        entry.build(*scene);
        EXPECT_EQ(drawWithGles().drawCalls, entry.drawCalls);
    }
}

TEST_F(GlesRendererTest, TexturesAreUploadedOnceAndReleasedWithTheirOwner) {
    GlesRenderer& renderer = GlesRenderer::getInstance();
    // Counts are checked against this start value, so the test does not depend on what the
    // renderer already holds.
    const std::size_t before = renderer.getTextureCount();
    // The sprite is the only owner of this texture here, so letting go of the sprite lets go of
    // the texture too.
    auto own = Sprite::createWithTexture(Texture2D::createWithImage(patternImage()));
    scene->addChild(own);
    scene->addChild(atlasSprite(Rect(0, 0, 16, 16), Vec2(100, 100)));
    EXPECT_EQ(drawWithGles().textureUploads, 2u);
    EXPECT_EQ(renderer.getTextureCount(), before + 2);
    EXPECT_EQ(drawWithGles().textureUploads, 0u) << "the second frame uploads nothing";

    own->removeFromParent();
    own.reset();
    // The scene and the local pointer have let go, but the last draw list still refers to the
    // sprite's texture. drawWithGles left the backend on Software, so this frame replaces the list
    // without touching GL; the GL frame after it shows the lower count.
    Director::getInstance()->drawScene();  // the software frame drops the list's hold
    EXPECT_EQ(drawWithGles().textureUploads, 0u);
    EXPECT_EQ(renderer.getTextureCount(), before + 1) << "the sprite's texture went with it";

    // A render texture's pixels change: its texture is uploaded again, once.
    auto target = engine::RenderTexture::create(32, 32);
    scene->addChild(target);
    EXPECT_EQ(drawWithGles().textureUploads, 1u);
    // The backend is Software here, so the clear changes the pixels held in memory and the next GL
    // frame has to send them again.
    target->clear(1, 0, 0, 1);
    EXPECT_EQ(drawWithGles().textureUploads, 1u);
    EXPECT_EQ(drawWithGles().textureUploads, 0u);
}

TEST_F(GlesRendererTest, ALostContextIsRebuiltByTheNextFrameInTheNewOne) {
    scene->addChild(atlasSprite(Rect(0, 0, 64, 64), Vec2(100, 100)));
    scene->addChild(engine::LayerColor::create(Color4B(0, 200, 0, 120), 60, 60));
    EXPECT_TRUE(gles_test::drawBothWays(*context).isAccepted());

    // Android's pause: the context goes; the engine is told; a new context comes.
    GlesRenderer::getInstance().contextLost();
    EXPECT_EQ(GlesRenderer::getInstance().getTextureCount(), 0u);
    context.reset();
    context = std::make_unique<gles_test::EglContext>(kWidth, kHeight);
    ASSERT_TRUE(context->isOpen());
    // One upload for two nodes: the atlas is sent again, and the colour layer needs no texture
    // upload.
    EXPECT_EQ(drawWithGles().textureUploads, 1u);
    const gles_test::FrameDifference difference = gles_test::drawBothWays(*context);
    EXPECT_TRUE(difference.isAccepted()) << difference.describe();
    EXPECT_EQ(scene->getChildrenCount(), 2u) << "the scene is left alone";
}

// Here the passes into render textures are recorded for the GPU while the scene is built. The
// software frame must then come to the same pictures from the same passes, so each case checks
// both the drawing and the order of the passes.
TEST_F(GlesRendererTest, RenderTexturesDrawIntoFramebufferObjectsAsInSoftware) {
    struct Case {
        const char* name;
        std::function<void(engine::Node&)> build;
    };
    const std::vector<Case> cases = {
        {"children drawn into a render texture, shown scaled and turned, and through a "
         "sprite of its frame that outlives it",
         [&](engine::Node& root) {
             auto target = engine::RenderTexture::create(120, 90);
             ASSERT_NE(target, nullptr);
             auto content = engine::Node::create();
             content->addChild(atlasSprite(Rect(0, 0, 64, 64), Vec2(40, 45)));
             auto turned = atlasSprite(Rect(16, 16, 32, 32), Vec2(90, 30));
             turned->setRotation(25);
             turned->setOpacity(170);
             content->addChild(turned);
             content->addChild(engine::LayerColor::create(Color4B(250, 200, 0, 90), 60, 40));
             drawInto(*target, *content, Color4B(25, 80, 130, 180));
             target->setPosition(170, 125);
             target->setScale(1.6f, 1.2f);
             target->setRotation(20);
             root.addChild(target);
             auto copy = Sprite::createWithSpriteFrame(target->getSprite()->getSpriteFrame());
             copy->setFlippedY(true);
             copy->setPosition(60, 190);
             copy->setScale(0.6f);
             root.addChild(copy);
             // This render texture goes out of scope when the builder returns, before any frame
             // has carried out its pass. Only the sprite frame below keeps its picture, so the
             // pass has to be drawn all the same.
             auto once = engine::RenderTexture::create(48, 48);
             drawInto(*once, *atlasSprite(Rect(0, 0, 48, 48), Vec2(24, 24)), Color4B(0, 0, 0, 0));
             auto kept = Sprite::createWithSpriteFrame(once->getSprite()->getSpriteFrame());
             kept->setPosition(280, 40);
             root.addChild(kept);
         }},
        {"a render texture drawn into another, then redrawn: the other keeps the first "
         "picture",
         [&](engine::Node& root) {
             auto inner = engine::RenderTexture::create(64, 64);
             auto outer = engine::RenderTexture::create(150, 100);
             drawInto(*inner, *atlasSprite(Rect(0, 0, 64, 64), Vec2(32, 32)),
                      Color4B(200, 30, 30, 255));
             outer->beginWithClear(0, 0.2f, 0, 0.5f);
             // The inner texture's own sprite is moved for each of the two visits. It is put back
             // to the origin afterwards because the same sprite shows the texture when it is added
             // to the scene.
             inner->getSprite()->setPosition(40, 50);
             inner->getSprite()->visit();
             inner->getSprite()->setPosition(105, 45);
             inner->getSprite()->setRotation(40);
             inner->getSprite()->visit();
             outer->end();
             inner->getSprite()->setPosition(0, 0);
             inner->getSprite()->setRotation(0);
             // Redrawn after the outer one has used it, so the passes must run in the order
             // recorded: inner, outer, inner. Doing both inner passes first would put the blue
             // picture into the outer texture.
             drawInto(*inner, *atlasSprite(Rect(32, 32, 32, 32), Vec2(20, 20)),
                      Color4B(30, 30, 200, 255));
             outer->setPosition(100, 150);
             inner->setPosition(250, 60);
             root.addChild(outer);
             root.addChild(inner);
         }},
        {"a render texture drawn into itself, and one drawn into over passes and cleared",
         [&](engine::Node& root) {
             auto mirror = engine::RenderTexture::create(96, 96);
             drawInto(*mirror, *atlasSprite(Rect(0, 0, 64, 64), Vec2(40, 40)),
                      Color4B(90, 90, 90, 255));
             mirror->begin();
             // The sprite reads the texture that is being drawn into. OpenGL ES leaves such a
             // feedback loop undefined, so a match with the software frame needs the source to be
             // kept apart from the target during the pass.
             auto self = Sprite::createWithTexture(mirror->getSprite()->getTexture());
             self->setFlippedY(true);
             self->setScale(0.5f);
             self->setPosition(70, 70);
             self->visit();
             mirror->end();
             mirror->setPosition(80, 120);
             root.addChild(mirror);
             auto board = engine::RenderTexture::create(100, 80);
             for (int stroke = 0; stroke < 5; ++stroke) {
                 board->begin();
                 // Each begin without a clear adds to what is there. The sprite is a temporary,
                 // gone before a frame is drawn, so a pass must keep what it needs from the visit.
                 atlasSprite(Rect(0, 0, 16, 16), Vec2(15 + stroke * 17, 20 + stroke * 9))->visit();
                 board->end();
             }
             // Wipes the five strokes above: the final picture is this colour with only the three
             // later strokes, at x = 20, 45 and 70.
             board->clear(0.8f, 0.8f, 1, 0.6f);
             for (int stroke = 0; stroke < 3; ++stroke) {
                 board->begin();
                 atlasSprite(Rect(16, 0, 16, 16), Vec2(20 + stroke * 25, 40))->visit();
                 board->end();
             }
             board->setPosition(240, 150);
             root.addChild(board);
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const gles_test::FrameDifference difference = buildOnGpuAndDrawBothWays(entry.build);
        EXPECT_TRUE(difference.isAccepted()) << difference.describe();
    }
}

TEST_F(GlesRendererTest, ARenderTexturePassIsDrawnOnceBeforeTheSceneAndNeverInSoftware) {
    Director* director = Director::getInstance();
    // Chosen before anything is drawn into the target, so that the pass waits for a GL frame
    // instead of being painted in software at once.
    director->setDrawingBackend(DrawingBackend::OpenGLES);
    auto target = engine::RenderTexture::create(100, 100);
    auto content = engine::Node::create();
    for (int i = 0; i < 3; ++i) {
        content->addChild(atlasSprite(Rect(i * 16, 0, 16, 16), Vec2(20 + i * 30, 50)));
    }
    drawInto(*target, *content, Color4B(255, 255, 255, 255));
    target->setPosition(160, 120);
    scene->addChild(atlasSprite(Rect(0, 0, 16, 16), Vec2(20, 20)));
    // The target's texture stands between two atlas sprites, which makes three runs in the scene.
    // The three sprites inside the pass share the atlas and cost one call, so the first frame has
    // four.
    scene->addChild(target);
    scene->addChild(atlasSprite(Rect(0, 0, 16, 16), Vec2(300, 20)));

    ASSERT_TRUE(director->drawScene());
    const engine::GlesFrameStats first = GlesRenderer::getInstance().getLastFrameStats();
    EXPECT_EQ(first.renderTexturePasses, 1u);
    EXPECT_EQ(first.drawCalls, 1u + 3u) << "the pass's sprites, then the scene's three runs";
    // The clear is opaque white and a sprite is centred on this very pixel, so any software
    // drawing of the pass would show here.
    EXPECT_EQ(target->getFrameBuffer().getPixel(50, 50), Color4B::TRANSPARENT)
        << "nothing was drawn into the render texture in software";

    ASSERT_TRUE(director->drawScene());
    const engine::GlesFrameStats second = GlesRenderer::getInstance().getLastFrameStats();
    // The finished picture stays in the GPU's texture, so later frames draw only the scene's three
    // runs until the target is drawn into again.
    EXPECT_EQ(second.renderTexturePasses, 0u);
    EXPECT_EQ(second.drawCalls, 3u);
    EXPECT_EQ(second.textureUploads, 0u);

    // Its framebuffer object and texture go with it.
    const std::size_t held = GlesRenderer::getInstance().getTextureCount();
    // The scene and the local pointer are the holders given up here. The atlas is still in use, so
    // the count may fall by just one.
    target->removeFromParent();
    target.reset();
    ASSERT_TRUE(director->drawScene());  // the list of the frame before let go of it
    ASSERT_TRUE(director->drawScene());
    EXPECT_EQ(GlesRenderer::getInstance().getTextureCount(), held - 1);
    director->setDrawingBackend(DrawingBackend::Software);
}

TEST_F(GlesRendererTest, ALostContextDrawsLiveRenderTexturesAgain) {
    Director* director = Director::getInstance();
    director->setDrawingBackend(DrawingBackend::OpenGLES);
    auto once = engine::RenderTexture::create(120, 90);
    // A single pass, never repeated by the test: after the context is lost, this picture can come
    // back only if the renderer still has the means to draw it again.
    drawInto(*once, *atlasSprite(Rect(0, 0, 64, 64), Vec2(60, 45)), Color4B(40, 120, 40, 200));
    once->setPosition(90, 150);
    once->setRotation(-15);
    scene->addChild(once);
    // Drawn into at every frame without a clear: more passes than are kept for a replay.
    auto board = engine::RenderTexture::create(150, 60);
    board->setPosition(210, 50);
    scene->addChild(board);
    for (int stroke = 0; stroke < 24; ++stroke) {
        board->begin();
        atlasSprite(Rect(0, 0, 16, 16), Vec2(8 + stroke * 6, 12 + (stroke % 5) * 9))->visit();
        board->end();
        // A frame after each stroke carries out that pass at once, so at the end the board's
        // picture is the sum of 24 finished passes with none waiting.
        ASSERT_TRUE(director->drawScene());
    }
    const std::vector<std::uint32_t> before = context->readPixels();

    GlesRenderer::getInstance().contextLost();
    context.reset();
    context = std::make_unique<gles_test::EglContext>(kWidth, kHeight);
    ASSERT_TRUE(context->isOpen());
    // Nothing is drawn into the render textures again by the test; this frame alone must restore
    // both of them before it draws the scene.
    ASSERT_TRUE(director->drawScene());
    const engine::GlesFrameStats stats = GlesRenderer::getInstance().getLastFrameStats();
    // The picture drawn once is drawn again; of the board's passes only those since its
    // picture was last read back as its base.
    EXPECT_GT(stats.renderTexturePasses, 1u);
    // The bounds are one pass for the first texture plus some, but not all, of the board's 24
    // strokes. The exact number is left open, since it depends on when the base was last read.
    EXPECT_LT(stats.renderTexturePasses, 1u + 24u);
    EXPECT_EQ(stats.textureUploads, 3u) << "both render textures' bases and the atlas";
    // Both pictures come from readPixels and have the same row order, so they are compared
    // directly, without the flip that compareFrames does.
    const gles_test::FrameDifference again =
        gles_test::comparePixels(before, context->readPixels(), kWidth);
    EXPECT_TRUE(again.isAccepted()) << again.describe();

    // The software frame must reach the same board as well, although not all of its strokes are
    // replayed.
    const gles_test::FrameDifference software = gles_test::drawBothWays(*context);
    EXPECT_TRUE(software.isAccepted()) << software.describe();
}

TEST_F(GlesRendererTest, DrawingIntoARenderTextureWithNoGpuFrameKeepsWhatWaitsBounded) {
    Director::getInstance()->setDrawingBackend(DrawingBackend::OpenGLES);
    auto board = engine::RenderTexture::create(100, 100);
    board->setPosition(160, 120);
    scene->addChild(board);
    // Drawing is off, say: no GL frame comes to carry the passes out.
    for (int stroke = 0; stroke < 300; ++stroke) {
        board->begin();
        atlasSprite(Rect(0, 0, 16, 16), Vec2(8 + stroke % 85, 8 + stroke / 4 % 85))->visit();
        board->end();
    }
    // The first stroke is centred on this pixel, so it belongs to the oldest passes, the ones that
    // must have been carried out when too many were waiting.
    EXPECT_NE(board->getFrameBuffer().getPixel(8, 8), Color4B::TRANSPARENT)
        << "the passes that waited too long were drawn in software";
    // The passes still waiting are drawn on top of the part already done in software. A lost,
    // doubled or misplaced stroke would show as a difference.
    const gles_test::FrameDifference difference = gles_test::drawBothWays(*context);
    EXPECT_TRUE(difference.isAccepted()) << difference.describe();
}

TEST_F(GlesRendererTest, ASnapshotSavedWhileDrawingWithGlesIsReadBackFromTheGpu) {
    // Snapshots are saved under relative names, which resolve against this folder; the checks
    // below look for the files there.
    engine::FileUtils::getInstance()->setWritablePath(folder.folder());
    const auto sans = engine::FontCache::getInstance()->findSystemFontFile("DejaVu Sans");
    ASSERT_TRUE(sans.has_value());
    scene->addChild(engine::LayerColor::create(Color4B(60, 90, 160, 255), 320, 240));
    auto faded = atlasSprite(Rect(0, 0, 64, 64), Vec2(90, 120));
    faded->setScale(2);
    faded->setOpacity(150);
    scene->addChild(faded);
    auto label = engine::Label::createWithTTF("snap 7", sans->path, 30);
    ASSERT_NE(label, nullptr);
    label->setPosition(220, 60);
    scene->addChild(label);
    scene->addChild(engine::LayerColor::create(Color4B(255, 255, 255, 60), 140, 90));
    // As the AI entry does: the scene into a render target of the visible size, uncleared,
    // saved with alpha.
    const auto snapshot = [&](const std::string& name, int& written) {
        // The target is local and goes when the lambda returns, while the file may be written only
        // at a later frame, so a pending save cannot depend on the caller keeping the target. The
        // callback refers to the counter, which must live until that frame has run.
        auto target = engine::RenderTexture::create(kWidth, kHeight);
        target->begin();
        scene->visit();
        target->end();
        return target->saveToFile(
            name, true, [&written](engine::RenderTexture*, const std::string&) { ++written; });
    };
    Director* director = Director::getInstance();
    int written = 0;
    director->setDrawingBackend(DrawingBackend::OpenGLES);
    ASSERT_TRUE(snapshot("CocosSnapshot/gles.png", written));
    EXPECT_FALSE(std::filesystem::exists(folder.folder() + "CocosSnapshot/gles.png"))
        << "the GPU draws it at the next frame";
    director->mainLoop(0);
    EXPECT_EQ(written, 1) << "the callback runs at the end of that frame";
    EXPECT_GE(GlesRenderer::getInstance().getLastFrameStats().renderTexturePasses, 1u);

    // A save still waiting when the frames go back to software is written from the
    // software picture.
    ASSERT_TRUE(snapshot("CocosSnapshot/waiting.png", written));
    // The pass of waiting.png was recorded for the GPU and has had no GL frame. After the switch
    // one loop writes both it and software.png, which brings the count from 1 to 3.
    director->setDrawingBackend(DrawingBackend::Software);
    ASSERT_TRUE(snapshot("CocosSnapshot/software.png", written));
    director->mainLoop(0);
    EXPECT_EQ(written, 3);

    engine::Image gles;
    engine::Image waiting;
    engine::Image software;
    ASSERT_TRUE(gles.initWithImageFile(folder.folder() + "CocosSnapshot/gles.png"));
    ASSERT_TRUE(waiting.initWithImageFile(folder.folder() + "CocosSnapshot/waiting.png"));
    ASSERT_TRUE(software.initWithImageFile(folder.folder() + "CocosSnapshot/software.png"));
    EXPECT_EQ(gles.getWidth(), kWidth);
    EXPECT_EQ(gles.getHeight(), kHeight);
    // The translucent white layer covers only the bottom left corner, so the top left pixel is
    // plain background. In a picture saved upside down this pixel would be lighter.
    EXPECT_EQ(gles.getPixel(0, 0), software.getPixel(0, 0)) << "upright: top rows match";
    const gles_test::FrameDifference difference = gles_test::compareImages(gles, software);
    EXPECT_TRUE(difference.isAccepted()) << difference.describe();
    // Both files come from the software renderer, so they must match exactly; the tolerance is
    // only for what the GPU drew.
    EXPECT_EQ(gles_test::compareImages(waiting, software).largest, 0);
}

TEST_F(GlesRendererTest, TheDrawnFrameIsReadBackUprightFromTheHostFramebuffer) {
    scene->addChild(engine::LayerColor::create(Color4B(200, 10, 10, 255), 320, 40));
    scene->addChild(atlasSprite(Rect(0, 0, 64, 64), Vec2(100, 140)));
    // Starts empty, so the size checked below can come only from readFrame.
    engine::FrameBuffer frame(0, 0);
    GlesRenderer::getInstance().contextLost();
    EXPECT_FALSE(GlesRenderer::getInstance().readFrame(frame)) << "no frame in this context";
    drawWithGles();
    // Read straight from the context, as an independent copy to hold readFrame against.
    const std::vector<std::uint32_t> drawn = context->readPixels();
    ASSERT_TRUE(GlesRenderer::getInstance().readFrame(frame));
    ASSERT_EQ(frame.getWidth(), kWidth);
    ASSERT_EQ(frame.getHeight(), kHeight);
    // The band is 40 rows high at the bottom of the scene. If the rows were upside down, this
    // pixel would show the clear colour instead.
    EXPECT_EQ(frame.getPixel(5, 5), Color4B(200, 10, 10, 255)) << "the bottom rows are the band";
    // compareFrames turns the bottom-first copy over before comparing. Both are reads of one GL
    // frame, so no difference is allowed.
    EXPECT_EQ(gles_test::compareFrames(frame, drawn).largest, 0);
}

}  // namespace
