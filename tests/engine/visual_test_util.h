// Helpers shared by the visual node tests: a fixture with a director, a view of a known
// size, a scratch folder on the search path (and as the writable path), image files made
// on the fly, frame read-back, and touch injection.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TempDir.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace visual_test {

using engine::Color4B;

// True when every channel is within the tolerance; prints both colours otherwise.
inline ::testing::AssertionResult colorNear(Color4B actual, Color4B expected, int tolerance = 2) {
    const bool close = std::abs(actual.r - expected.r) <= tolerance &&
                       std::abs(actual.g - expected.g) <= tolerance &&
                       std::abs(actual.b - expected.b) <= tolerance &&
                       std::abs(actual.a - expected.a) <= tolerance;
    if (close) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ","
           << int(actual.a) << ") instead of (" << int(expected.r) << "," << int(expected.g) << ","
           << int(expected.b) << "," << int(expected.a) << ")";
}

inline constexpr Color4B kRed(255, 0, 0, 255);
inline constexpr Color4B kGreen(0, 255, 0, 255);
inline constexpr Color4B kBlue(0, 0, 255, 255);
inline constexpr Color4B kWhite(255, 255, 255, 255);
inline constexpr Color4B kBlack(0, 0, 0, 255);

// An image of one colour.
inline engine::Image solidImage(int width, int height, Color4B color) {
    engine::Image image;
    image.initWithSize(width, height, color);
    return image;
}

class VisualTest : public ::testing::Test {
protected:
    // The view's size in design units (and pixels).
    static constexpr float kViewWidth = 100;
    static constexpr float kViewHeight = 80;

    void SetUp() override {
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("test", engine::Size(kViewWidth, kViewHeight)));
        engine::FileUtils::getInstance()->setSearchPaths({folder.folder()});
        engine::FileUtils::getInstance()->setWritablePath(folder.folder() + "writable/");
    }

    void TearDown() override {
        engine::Director::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    // Writes an image as a PNG file in the scratch folder; returns its name there.
    std::string writeImage(const std::string& name, const engine::Image& image) const {
        folder.write(name, "");
        EXPECT_TRUE(image.saveToPNG(folder.folder() + name));
        return name;
    }

    // A new scene, running.
    std::shared_ptr<engine::Scene> runScene() const {
        auto scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        return scene;
    }

    // Draws the running scene and returns the view's frame buffer.
    const engine::FrameBuffer& drawFrame() const {
        engine::Director* director = engine::Director::getInstance();
        EXPECT_TRUE(director->drawScene());
        return *director->getOpenGLView()->getFrameBuffer();
    }

    // The colour of a pixel of a freshly drawn frame (bottom-left origin).
    Color4B pixelAt(int x, int y) const { return drawFrame().getPixel(x, y); }

    // Sends a touch change at a scene location.
    static void touch(engine::EventTouch::EventCode code, float x, float y, int id = 1) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(code, id,
                                                                             engine::Vec2(x, y));
    }
    // A whole tap: began and ended at one place.
    static void tap(float x, float y) {
        touch(engine::EventTouch::EventCode::BEGAN, x, y);
        touch(engine::EventTouch::EventCode::ENDED, x, y);
    }

    testsupport::TempDir folder;
};

}  // namespace visual_test
