// DemoIP's night scene: a dark sky with twinkling stars and a moon, drawn from colour
// layers and a system-font title (the package's one text in a system font, so the system
// font lookup starts when this scene opens, not at launch), and a button back to the main
// scene.
#include <array>

#include "DemoIP.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"

namespace demoip {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
constexpr float kStarSize = 6;
constexpr float kMoonSize = 120;

// Where the stars are, as fractions of the visible size.
constexpr std::array<engine::Vec2, 8> kStars = {{{0.08f, 0.82f},
                                                 {0.21f, 0.64f},
                                                 {0.34f, 0.9f},
                                                 {0.47f, 0.72f},
                                                 {0.58f, 0.86f},
                                                 {0.69f, 0.6f},
                                                 {0.83f, 0.78f},
                                                 {0.93f, 0.92f}}};

// A star that dims and brightens forever, each at its own pace.
std::shared_ptr<engine::Node> twinklingStar(const engine::Vec2& position, float pace) {
    auto star =
        engine::LayerColor::create(engine::Color4B(255, 250, 210, 255), kStarSize, kStarSize);
    star->setPosition(position);
    star->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::FadeTo::create(pace, 60), engine::FadeTo::create(pace, 255))));
    return star;
}

}  // namespace

void PlayScene::initUI() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    addChild(engine::LayerColor::create(engine::Color4B(20, 24, 60, 255)));
    for (std::size_t index = 0; index < kStars.size(); ++index) {
        addChild(
            twinklingStar(engine::Vec2(size.width * kStars[index].x, size.height * kStars[index].y),
                          0.6f + 0.15f * static_cast<float>(index % 4)));
    }
    auto moon =
        engine::LayerColor::create(engine::Color4B(245, 240, 200, 255), kMoonSize, kMoonSize);
    moon->setIgnoreAnchorPointForPosition(false);
    moon->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    moon->setRotation(45);
    moon->setPosition(size.width * 0.78f, size.height * 0.62f);
    addChild(moon);
    if (auto title = engine::Label::createWithSystemFont("Night", kFontFamily, 96)) {
        title->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        title->setPosition(size.width / 2, size.height * 0.45f);
        addChild(title);
    }
    addSceneButton(*this, "Back", engine::Vec2(size.width / 2, 160), "MainScene");
}

void PlayScene::onKeyBack() {
    if (auto manager = std::dynamic_pointer_cast<DemoIPManager>(getApp())) {
        manager->switchScene("MainScene");
    }
}

}  // namespace demoip
