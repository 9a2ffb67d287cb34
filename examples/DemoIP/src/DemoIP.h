// DemoIP, the example game package: a manager that sets up a landscape screen and shows
// its main scene, laid out by the scene description DemoIP/res/MainScene.json, with a ball
// that swings across it and a running clock, and a night scene reached through the main
// scene's "start" button. Scene changes fade the old scene out and scale-and-fade the new
// one in. Built as a plugin, "DemoIP/libDemoIP.so", found through the search paths like
// any game.
#pragma once

#include <memory>
#include <string>

#include "engine/Button.h"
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
    // Fades the current scene out, then shows the named scene, which scales and fades in.
    void switchScene(const std::string& sceneName);
    // Reports the questions half a second after the scene appears.
    void scheduleReport(const std::shared_ptr<playdock::BaseScene>& scene);
    // Reports the demo's question records to the host, which answers with the coins won.
    void reportQuestions();
};

// Makes the scene's button switch the game to the named scene; it takes one click only,
// since the scene goes away.
void bindSceneButton(playdock::BaseScene& scene, engine::ui::Button& button,
                     const std::string& sceneName);
// Adds to the scene a titled button, centred at the position, that switches the game to
// the named scene; it takes one click only, since the scene goes away.
std::shared_ptr<engine::ui::Button> addSceneButton(playdock::BaseScene& scene,
                                                   const std::string& title,
                                                   const engine::Vec2& position,
                                                   const std::string& sceneName);

// Pip, the animated character, standing at a position; null when its files are missing.
std::shared_ptr<engine::Node> createCharacter(const engine::Vec2& position);

class MainScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    // Names the scene's description, DemoIP.res.MainScene.
    void setCsbPathName() override;
    // The ball, and the clock in the description's panel.
    void initUI() override;
    // The back key ends the game.
    void onKeyBack() override;

private:
    // Shows the seconds the scene has been running.
    void tick(float dt);

    std::shared_ptr<engine::Label> clock_;
    float seconds_ = 0;
};

class PlayScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;

    // The night sky with twinkling stars, the moon, the title and the way back.
    void initUI() override;
    // The back key returns to the main scene.
    void onKeyBack() override;
};

}  // namespace demoip
