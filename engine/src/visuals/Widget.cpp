// Widgets: states, hit testing and the touch phases they report.
#include "engine/Widget.h"

#include "TouchBinding.h"
#include "engine/Touch.h"

namespace engine::ui {

// Turns touch phases from the dispatcher into a highlight flag and callbacks. The listener is made
// once touch is wanted and bound again on entering a scene; a touch accepted in onTouchBegan then
// runs through moved to ended or cancelled, each setting the highlight before the callback hears
// of it. Began, moved and ended positions are tested against the widget's own rectangle and its
// clipping ancestors.
Widget::Widget() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Widget::~Widget() = default;

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        highlighted_ = false;
    }
}

void Widget::setBright(bool bright) {
    bright_ = bright;
}

void Widget::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
}

void Widget::onEnter() {
    Node::onEnter();
    // The dispatcher drops the listener on cleanup, so a widget that returns to a scene registers
    // again here.
    updateTouchListener();
}

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    updateTouchListener();
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    // Without a listener yet, the stored flag is applied when updateTouchListener() binds one.
    if (touchListener_) {
        touchListener_->setSwallowTouches(swallow);
    }
}

void Widget::updateTouchListener() {
    if (!touchListener_) {
        if (!touchEnabled_) {
            return;
        }
        touchListener_ = makeForwardingTouchListener(*this);
    }
    bindTouchListener(touchListener_, *this, touchEnabled_, swallowTouches_, "Widget");
}

void Widget::addTouchEventListener(TouchEventCallback callback) {
    touchEventCallback_ = std::move(callback);
}

void Widget::addClickEventListener(ClickCallback callback) {
    clickCallback_ = std::move(callback);
}

bool Widget::hitTest(const Vec2& scenePoint) const {
    const Size& size = getContentSize();
    // The test runs in the widget's own space: with a size of 100 by 40, local (100, 41) misses,
    // whatever the scale or rotation.
    return Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(scenePoint));
}

bool Widget::isClippingParentContainsPoint(const Vec2& scenePoint) const {
    // Plain nodes are passed over, but the walk goes on to the root: a clipping widget at any
    // depth can rule the point out.
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) {
        const auto* widget = dynamic_cast<const Widget*>(node);
        if (widget != nullptr && widget->isClippingChildren() && !widget->hitTest(scenePoint)) {
            return false;
        }
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    touchBeganPosition_ = touch->getLocation();
    if (!enabled_ || !touchEnabled_ || !hitTest(touchBeganPosition_) ||
        !isClippingParentContainsPoint(touchBeganPosition_)) {
        return false;
    }
    setHighlighted(true);
    sendTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    touchMovePosition_ = touch->getLocation();
    setHighlighted(hitTest(touchMovePosition_) &&
                   isClippingParentContainsPoint(touchMovePosition_));
    sendTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    // Keeps the widget alive if the ENDED callback releases it, since clickCallback_ is read
    // afterwards.
    const auto self = weak_from_this().lock();
    touchEndPosition_ = touch->getLocation();
    const bool inside =
        hitTest(touchEndPosition_) && isClippingParentContainsPoint(touchEndPosition_);
    setHighlighted(false);
    if (!inside) {
        sendTouchEvent(TouchEventType::CANCELED);
        return;
    }
    sendTouchEvent(TouchEventType::ENDED);
    if (clickCallback_) {
        // A copy is called, so the callback may replace clickCallback_ without destroying the
        // function that is running.
        const ClickCallback callback = clickCallback_;
        callback(this);
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    setHighlighted(false);
    sendTouchEvent(TouchEventType::CANCELED);
}

void Widget::sendTouchEvent(TouchEventType type) {
    if (touchEventCallback_) {
        const auto self = weak_from_this().lock();
        const TouchEventCallback callback = touchEventCallback_;
        callback(this, type);
    }
}

}  // namespace engine::ui
