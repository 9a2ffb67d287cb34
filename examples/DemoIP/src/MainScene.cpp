// DemoIP's only scene. Its layout is the description DemoIP/res/MainScene.json: a sky
// stretched over the screen, a grass strip along the bottom, a title and a subtitle in the
// package's TrueType fonts, a scale-9 panel holding the clock, a start button, and four
// badges aligned to the screen's edges, so a wider screen shows the alignment. The code
// adds a ball that swings across the grass, Pip the animated character, and runs the clock.
#include <cstdio>

#include "DemoIP.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "scene/CreatorNode.h"

namespace demoip {

namespace {

constexpr float kBallSize = 90;
constexpr float kGroundHeight = 150;
constexpr float kSwingSeconds = 1.5f;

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

void MainScene::setCsbPathName() {
    useDescription<MainScene>("DemoIP", "DemoIP.res.MainScene");
}

void MainScene::initUI() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    auto ball =
        engine::LayerColor::create(engine::Color4B(245, 160, 40, 255), kBallSize, kBallSize);
    ball->setIgnoreAnchorPointForPosition(false);
    ball->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    ball->setPosition(kBallSize, kGroundHeight + kBallSize / 2);
    ball->runAction(swing(size.width - 2 * kBallSize));
    addChild(ball);
    if (auto pip = createCharacter(engine::Vec2(size.width * 0.86f, kGroundHeight - 24))) {
        addChild(pip);
    }

    if (const auto start = (*this)["Canvas"]["start"].getNodeAs<engine::ui::Button>()) {
        bindSceneButton(*this, *start, "PlayScene");
    }
    clock_ = (*this)["Canvas"]["panel"]["clock"].getNodeAs<engine::Label>();
    if (clock_) {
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
