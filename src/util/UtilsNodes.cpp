// The utilities `Utils`, node and timer part: finding nodes, press feedback, shaking, mask
// layers, screen captures and the one-shot timer.
#include "util/Utils.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Image.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"

namespace playdock {

namespace {

// The time a press-feedback scale takes, in seconds.
constexpr float kPressScaleSeconds = 0.05f;
// The depth-stencil format of the capture target: 24-bit depth, 8-bit stencil.
constexpr unsigned kDepth24Stencil8 = 0x88F0;
// The opacity of a mask layer without one given: half of full opacity.
constexpr double kMaskOpacity = 255 * 0.5;

// The rest scales of the widgets given press feedback, kept as long as each widget lives.
using RestScales = std::map<std::weak_ptr<const engine::Node>, float,
                            std::owner_less<std::weak_ptr<const engine::Node>>>;

// The table of rest scales, made at its first use.
RestScales& restScales() {
    static RestScales scales;
    return scales;
}

// Records a widget's rest scale, forgetting the widgets that are gone.
void storeRestScale(const engine::Node& widget, float scale) {
    RestScales& scales = restScales();
    std::erase_if(scales, [](const auto& entry) { return entry.first.expired(); });
    scales[widget.weak_from_this()] = scale;
}

// A length in design units as a whole number of pixels; nullopt when it is not positive or
// larger than an image may be.
std::optional<int> pixelCount(float length) {
    if (!(length >= 1 && length <= static_cast<float>(engine::Image::kMaxDimension))) {
        return std::nullopt;
    }
    return static_cast<int>(length);
}

// An opacity number as a node opacity: cut to a whole number within 0..255 (NaN: 0).
std::uint8_t opacityByte(double opacity) {
    if (!(opacity > 0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::min(opacity, 255.0));
}

}  // namespace

std::shared_ptr<engine::Node> Utils::seekNodeByName(engine::Node* root,
                                                    std::optional<std::string_view> name) {
    if (root == nullptr || !name) {
        return nullptr;
    }
    std::vector<engine::Node*> pending{root};
    while (!pending.empty()) {
        engine::Node* node = pending.back();
        pending.pop_back();
        if (node->getName() == *name) {
            return node->weak_from_this().lock();
        }
        const auto& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(child->get());
        }
    }
    return nullptr;
}

void Utils::addTouchEventListener(engine::ui::Widget* widget, PressListener listener,
                                  float offset) {
    if (widget == nullptr || !listener) {
        return;
    }
    using Type = engine::ui::Widget::TouchEventType;
    const float restScale = widget->getScaleX();
    storeRestScale(*widget, restScale);
    widget->addTouchEventListener(
        [restScale, offset, listener = std::move(listener)](engine::Node* sender, Type type) {
            if (sender == nullptr || type == Type::MOVED) {
                return;
            }
            const float target = type == Type::BEGAN ? restScale + offset : restScale;
            sender->runAction(engine::ScaleTo::create(kPressScaleSeconds, target));
            if (type == Type::ENDED) {
                listener(sender);
            }
        });
}

std::optional<float> Utils::getOriScale(const engine::Node* widget) {
    if (widget == nullptr) {
        return std::nullopt;
    }
    const auto found = restScales().find(widget->weak_from_this());
    if (found == restScales().end() || found->first.expired()) {
        return std::nullopt;
    }
    return found->second;
}

void Utils::shakeNode(engine::Node* node, std::function<void()> callback) {
    if (node == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<engine::FiniteTimeAction>> steps{
        engine::MoveBy::create(0.2f, engine::Vec2(-20, 0)),
        engine::MoveBy::create(0.4f, engine::Vec2(40, 0)),
        engine::MoveBy::create(0.2f, engine::Vec2(-20, 0)),
    };
    if (callback) {
        steps.push_back(engine::CallFunc::create(std::move(callback)));
    }
    node->runAction(engine::Sequence::create(std::move(steps)));
}

std::shared_ptr<engine::Layer> Utils::createMaskLayer(engine::Node* /*root*/,
                                                      std::optional<double> opacity,
                                                      std::optional<engine::Color3B> /*color*/) {
    auto layer = engine::Layer::create();
    if (auto mask = engine::ui::Scale9Sprite::create("pic_black.png")) {
        mask->setScale9Enabled(true);
        mask->setCapInsets(engine::Rect(3, 3, 3, 3));
        mask->setContentSize(engine::Director::getInstance()->getVisibleSize());
        mask->setOpacity(opacityByte(opacity.value_or(kMaskOpacity)));
        layer->addChild(mask);
    }
    auto swallow = engine::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        swallow, layer.get());
    return layer;
}

std::shared_ptr<engine::Sprite> Utils::screenCapture(engine::Node* root) {
    if (root == nullptr) {
        return nullptr;
    }
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const auto width = pixelCount(size.width);
    const auto height = pixelCount(size.height);
    if (!width || !height) {
        return nullptr;
    }
    auto target = engine::RenderTexture::create(
        *width, *height, engine::Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    if (!target) {
        return nullptr;
    }
    target->beginWithClear(0, 0, 0, 1);
    root->visit();
    target->end();
    auto sprite = engine::Sprite::createWithSpriteFrame(target->getSprite()->getSpriteFrame());
    if (sprite) {
        sprite->setFlippedY(true);
    }
    return sprite;
}

engine::ScheduleId Utils::delayDoSomething(std::function<void()> callback, float delay) {
    return engine::Director::getInstance()->getScheduler()->scheduleOnce(
        [callback = std::move(callback)](float) {
            if (callback) {
                callback();
            }
        },
        delay);
}

}  // namespace playdock
