// DemoIP, the example game package: a manager that sets up a landscape screen and shows
// one scene, a sky with a title, a ball that swings across it and a running clock. Built
// as a plugin, "DemoIP/libDemoIP.so", found through the search paths like any game.
#pragma once

#include <memory>

#include "engine/Label.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"

namespace demoip {

// The design size the game is laid out for.
inline constexpr float kDesignWidth = 1334;
inline constexpr float kDesignHeight = 750;

class DemoIPManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    // A landscape screen of the design size, then the main scene.
    void onCreate() override;
    // The player left through the back key.
    void leaveGame();
};

class MainScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    // The sky, the ground, the title, the ball and the clock.
    void initUI() override;
    // The back key ends the game.
    void onKeyBack() override;

private:
    // Shows the seconds the scene has been running.
    void tick(float dt);

    std::shared_ptr<engine::Label> clock_;
    float seconds_ = 0;
};

}  // namespace demoip
