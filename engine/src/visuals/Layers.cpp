// A layer's own touch handling, and colour layers.
#include "TouchBinding.h"
#include "engine/LayerColor.h"
#include "engine/Renderer.h"

namespace engine {

// Connects a layer's touch setting to a listener, and draws colour layers as one filled rectangle.
// Enabling touches and entering the scene both lead to updateTouchListener, which creates the
// listener on first need and binds it with the current flags. A colour layer keeps no colour of
// its own: it stores it as node colour and opacity.
void Layer::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    updateTouchListener();
}

void Layer::onEnter() {
    Node::onEnter();
    updateTouchListener();
}

void Layer::updateTouchListener() {
    if (!touchListener_) {
        // A layer that has never enabled touches gets no listener. Once one exists, disabling
        // still goes on to the binding call, which receives the flag as false.
        if (!touchEnabled_) {
            return;
        }
        touchListener_ = makeForwardingTouchListener(*this);
    }
    bindTouchListener(touchListener_, *this, touchEnabled_, swallowsTouches_, "Layer");
}

void Layer::setSwallowsTouches(bool swallow) {
    swallowsTouches_ = swallow;
    // Without a listener the stored flag is enough, since binding passes it on later.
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
    // A colour of (255, 0, 0, 128) becomes red with opacity 128, so a later setOpacity replaces
    // the alpha given here.
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    const Color3B& color = getDisplayedColor();
    renderer.drawSolidRect(Rect(Vec2(), getContentSize()), worldTransform,
                           Color4B(color, getDisplayedOpacity()));
}

}  // namespace engine
