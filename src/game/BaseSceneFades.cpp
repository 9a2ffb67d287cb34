// The scene base's transitions: fades of the whole scene or of one node, and the
// scale-and-fade pair (0.54 s each: a slight overshoot in scale while the opacity changes).
// The scene-wide ones switch on cascading opacity on the scene and on its description
// tree, so that the children fade with them. The actions run on the node, so they stop with
// it and stand still while the director is paused.
#include "engine/Actions.h"
#include "game/BaseScene.h"

namespace playdock {

namespace {

// The length of a fade whose time is not given.
constexpr float kDefaultFadeSeconds = 2;

// The scale-and-fade shape: start and overshoot scales and the three phases' lengths.
constexpr float kSmallScale = 0.97f;
constexpr float kLargeScale = 1.02f;
constexpr float kSwellSeconds = 0.27f;
constexpr float kHoldSeconds = 0.07f;
constexpr float kSettleSeconds = 0.2f;

constexpr std::uint8_t kOpaque = 255;
constexpr std::uint8_t kTransparent = 0;

// The last step of a transition: the end opacity (always, or only when there is a
// callback), then the callback, if any.
std::shared_ptr<engine::CallFunc> finish(const std::shared_ptr<engine::Node>& node,
                                         std::uint8_t opacity, BaseScene::FadeCallback callback,
                                         bool alwaysSetOpacity) {
    const std::weak_ptr<engine::Node> target = node;
    return engine::CallFunc::create(
        [target, opacity, callback = std::move(callback), alwaysSetOpacity] {
            const std::shared_ptr<engine::Node> faded = target.lock();
            if (faded && (alwaysSetOpacity || callback)) {
                faded->setOpacity(opacity);
            }
            if (callback) {
                callback();
            }
        });
}

// Switches on cascading opacity on the scene and on its description tree, if any.
void cascadeOpacity(engine::Node& scene, engine::Node* resourceNode) {
    if (resourceNode != nullptr) {
        resourceNode->setCascadeOpacityEnabled(true);
    }
    scene.setCascadeOpacityEnabled(true);
}

}  // namespace

void BaseScene::onFadeIn(std::optional<float> time, FadeCallback callback) {
    cascadeOpacity(*this, resourceNode_.get());
    onFadeNode(weak_from_this(), true, time, std::move(callback));
}

void BaseScene::onFadeOut(std::optional<float> time, FadeCallback callback) {
    cascadeOpacity(*this, resourceNode_.get());
    onFadeNode(weak_from_this(), false, time, std::move(callback));
}

void BaseScene::onFadeNode(const std::weak_ptr<engine::Node>& node, bool fadeIn,
                           std::optional<float> time, FadeCallback callback) {
    const std::shared_ptr<engine::Node> target = node.lock();
    if (!target) {
        return;
    }
    const float duration = time.value_or(kDefaultFadeSeconds);
    const std::uint8_t endOpacity = fadeIn ? kOpaque : kTransparent;
    if (fadeIn) {
        target->setOpacity(kTransparent);
        target->setVisible(true);
    }
    target->runAction(
        engine::Sequence::create(engine::FadeTo::create(duration, endOpacity),
                                 finish(target, endOpacity, std::move(callback), true)));
}

void BaseScene::onScaleAndFadeIn(std::optional<float>, FadeCallback callback) {
    cascadeOpacity(*this, resourceNode_.get());
    onScaleAndFadeInNode(weak_from_this(), std::move(callback));
}

void BaseScene::onScaleAndFadeOut(std::optional<float>, FadeCallback callback) {
    cascadeOpacity(*this, resourceNode_.get());
    onScaleAndFadeOutNode(weak_from_this(), std::move(callback));
}

void BaseScene::onScaleAndFadeInNode(const std::weak_ptr<engine::Node>& node,
                                     FadeCallback callback) {
    const std::shared_ptr<engine::Node> target = node.lock();
    if (!target) {
        return;
    }
    target->setScale(kSmallScale);
    target->setOpacity(kTransparent);
    target->setVisible(true);
    target->runAction(engine::Sequence::create(
        engine::EaseSineOut::create(
            engine::Spawn::create(engine::ScaleTo::create(kSwellSeconds, kLargeScale),
                                  engine::FadeTo::create(kSwellSeconds, kOpaque))),
        engine::DelayTime::create(kHoldSeconds),
        engine::EaseSineInOut::create(engine::ScaleTo::create(kSettleSeconds, 1)),
        finish(target, kOpaque, std::move(callback), false)));
}

void BaseScene::onScaleAndFadeOutNode(const std::weak_ptr<engine::Node>& node,
                                      FadeCallback callback) {
    const std::shared_ptr<engine::Node> target = node.lock();
    if (!target) {
        return;
    }
    target->setScale(1);
    target->setOpacity(kOpaque);
    target->setVisible(true);
    target->runAction(engine::Sequence::create(
        engine::EaseSineInOut::create(engine::ScaleTo::create(kSwellSeconds, kLargeScale)),
        engine::EaseSineInOut::create(
            engine::Spawn::create(engine::ScaleTo::create(kSwellSeconds, kSmallScale),
                                  engine::FadeTo::create(kSwellSeconds, kTransparent))),
        finish(target, kTransparent, std::move(callback), false)));
}

}  // namespace playdock
