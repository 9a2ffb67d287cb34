// DemoIP's only scene: everything is drawn from colour layers and system-font labels, so
// the game needs no files of its own.
#include <cstdio>

#include "DemoIP.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"

namespace demoip {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
constexpr float kBallSize = 90;
constexpr float kGroundHeight = 150;
constexpr float kSwingSeconds = 1.5f;

// A label in the system font, centred at a position; null when no font is installed.
std::shared_ptr<engine::Label> centredLabel(const std::string& text, float size,
                                            const engine::Vec2& position) {
    auto label = engine::Label::createWithSystemFont(text, kFontFamily, size);
    if (label) {
        label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        label->setPosition(position);
    }
    return label;
}

// The ball's endless swing from the left edge to the right edge and back, turning.
std::shared_ptr<engine::Action> swing(float distance) {
    auto there = engine::EaseSineInOut::create(
        engine::MoveBy::create(kSwingSeconds, engine::Vec2(distance, 0)));
    auto back = engine::EaseSineInOut::create(
        engine::MoveBy::create(kSwingSeconds, engine::Vec2(-distance, 0)));
    auto turn = engine::RotateBy::create(2 * kSwingSeconds, 360);
    return engine::RepeatForever::create(
        engine::Spawn::create(engine::Sequence::create(there, back), turn));
}

}  // namespace

void MainScene::initUI() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    addChild(engine::LayerColor::create(engine::Color4B(70, 130, 180, 255)));
    addChild(
        engine::LayerColor::create(engine::Color4B(60, 150, 70, 255), size.width, kGroundHeight));

    auto ball =
        engine::LayerColor::create(engine::Color4B(245, 160, 40, 255), kBallSize, kBallSize);
    ball->setIgnoreAnchorPointForPosition(false);
    ball->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    ball->setPosition(kBallSize, kGroundHeight + kBallSize / 2);
    ball->runAction(swing(size.width - 2 * kBallSize));
    addChild(ball);

    if (auto title = centredLabel("DemoIP", 96, engine::Vec2(size.width / 2, size.height * 0.7f))) {
        addChild(title);
    }
    if (auto subtitle = centredLabel("a playdock game package", 36,
                                     engine::Vec2(size.width / 2, size.height * 0.55f))) {
        addChild(subtitle);
    }
    addSceneButton(*this, "Play", engine::Vec2(size.width / 2, 300), "PlayScene");
    clock_ = centredLabel("0.0 s", 32, engine::Vec2(size.width / 2, kGroundHeight / 2));
    if (clock_) {
        addChild(clock_);
        schedule([this](float dt) { tick(dt); }, 0.1f, "clock");
    }
}

void MainScene::onKeyBack() {
    if (auto manager = std::dynamic_pointer_cast<DemoIPManager>(getApp())) {
        manager->leaveGame();
    }
}

void MainScene::tick(float dt) {
    seconds_ += dt;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds_);
    clock_->setString(text);
}

}  // namespace demoip
