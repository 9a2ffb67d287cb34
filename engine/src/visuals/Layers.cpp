// A layer's own touch handling, and colour layers.
#include "EngineLog.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/LayerColor.h"
#include "engine/Renderer.h"

namespace engine {

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == isTouchEnabled()) {
        return;
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!enabled) {
        dispatcher->removeEventListener(touchListener_);
        return;
    }
    if (!touchListener_) {
        touchListener_ = EventListenerTouchOneByOne::create();
        touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        touchListener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        touchListener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        touchListener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    }
    touchListener_->setSwallowTouches(swallowsTouches_);
    if (!dispatcher->addEventListenerWithSceneGraphPriority(touchListener_, this)) {
        detail::warn("Layer: cannot register the touch listener");
    }
}

bool Layer::isTouchEnabled() const {
    return touchListener_ && touchListener_->isRegistered();
}

void Layer::setSwallowsTouches(bool swallow) {
    swallowsTouches_ = swallow;
    if (touchListener_) {
        touchListener_->setSwallowTouches(swallow);
    }
}

bool Layer::onTouchBegan(Touch*, Event*) {
    return true;
}

void Layer::onTouchMoved(Touch*, Event*) {}

void Layer::onTouchEnded(Touch*, Event*) {}

void Layer::onTouchCancelled(Touch*, Event*) {}

std::shared_ptr<LayerColor> LayerColor::create() {
    return create(Color4B::TRANSPARENT);
}

std::shared_ptr<LayerColor> LayerColor::create(const Color4B& color) {
    auto layer = createNode<LayerColor>();
    if (layer) {
        layer->setColor4B(color);
    }
    return layer;
}

std::shared_ptr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
    auto layer = create(color);
    if (layer) {
        layer->setContentSize(Size(width, height));
    }
    return layer;
}

void LayerColor::setColor4B(const Color4B& color) {
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    const Color3B& color = getDisplayedColor();
    renderer.drawSolidRect(Rect(Vec2(), getContentSize()), worldTransform,
                           Color4B(color, getDisplayedOpacity()));
}

}  // namespace engine
