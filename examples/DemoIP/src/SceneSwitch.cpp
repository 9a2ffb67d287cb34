// DemoIP's scene changes: the scene buttons and the manager's switch, which fades the
// leaving scene out over kFadeOutSeconds and scales and fades the arriving one in.
#include "DemoIP.h"
#include "engine/LayerColor.h"

namespace demoip {

namespace {

// Leads from a button click to the next scene: the click handler finds the manager through the
// button's scene, and switchScene() creates the new scene only once the old one has faded out.
constexpr float kFadeOutSeconds = 0.4f;
constexpr float kButtonWidth = 220;
constexpr float kButtonHeight = 72;
constexpr const char* kButtonFont = "DemoIP/res/fonts/DejaVuSans.ttf";

}  // namespace

void DemoIPManager::switchScene(const std::string& sceneName) {
    const std::shared_ptr<playdock::BaseScene> leaving = getCurScene();
    const std::weak_ptr<GameManager> self = weak_from_this();
    // The name is captured by value because this runs after the fade, when the caller's string may
    // be gone.
    auto show = [self, sceneName] {
        if (const auto manager = self.lock()) {
            manager->createAndShowScene(sceneName)->onScaleAndFadeIn();
        }
    };
    if (leaving) {
        leaving->onFadeOut(kFadeOutSeconds, show);
    } else {
        show();
    }
}

void bindSceneButton(playdock::BaseScene& scene, engine::ui::Button& button,
                     const std::string& sceneName) {
    // The button belongs to the scene, so a strong reference in its handler would form a cycle and
    // keep the scene alive.
    const std::weak_ptr<playdock::BaseScene> owner =
        std::static_pointer_cast<playdock::BaseScene>(scene.shared_from_this());
    button.addClickEventListener([owner, sceneName](engine::Node* sender) {
        // Disabled before the switch, because the old scene stays up for the 0.4 second fade and a
        // second click would start another switch.
        static_cast<engine::ui::Button*>(sender)->setEnabled(false);
        const auto current = owner.lock();
        const auto manager =
            current ? std::dynamic_pointer_cast<DemoIPManager>(current->getApp()) : nullptr;
        if (manager) {
            manager->switchScene(sceneName);
        }
    });
}

std::shared_ptr<engine::ui::Button> addSceneButton(playdock::BaseScene& scene,
                                                   const std::string& title,
                                                   const engine::Vec2& position,
                                                   const std::string& sceneName) {
    auto button = engine::ui::Button::create();
    button->setContentSize(engine::Size(kButtonWidth, kButtonHeight));
    // Passes the button's opacity on to its coloured background, so that they fade together.
    button->setCascadeOpacityEnabled(true);
    button->setPosition(position);
    button->setTitleFontName(kButtonFont);
    button->setTitleFontSize(36);
    button->setTitleText(title);
    // Order -1 draws the background behind the title.
    button->addChild(
        engine::LayerColor::create(engine::Color4B(230, 90, 60, 255), kButtonWidth, kButtonHeight),
        -1);
    bindSceneButton(scene, *button, sceneName);
    scene.addChild(button);
    return button;
}

}  // namespace demoip
