// Scroll views: the inner container, dragging within bounds, and clipped drawing.
#include "engine/ScrollView.h"

#include <algorithm>

#include "engine/Renderer.h"
#include "engine/Touch.h"

namespace engine::ui {

std::shared_ptr<ScrollView> ScrollView::create() {
    return createNode<ScrollView>();
}

ScrollView::ScrollView() {
    // With a zero anchor the view's position refers to its bottom-left corner, not its centre.
    setAnchorPoint(Vec2());
}

ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    if (!Widget::init()) {
        return false;
    }
    innerContainer_ = Node::create();
    // Calls the base version on purpose: innerContainer_ is already set, so this class's own
    // addChild would try to add the container to itself.
    Node::addChild(innerContainer_, 0);
    setTouchEnabled(true);
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    // The size can be set before init has created the container. Afterwards, the container is
    // fitted to the new view again, which also returns the scroll position to the top left.
    if (innerContainer_) {
        setInnerContainerSize(innerContainer_->getContentSize());
    }
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!innerContainer_) {
        return;
    }
    const Size& view = getContentSize();
    // The container is never smaller than the view. In a 200 by 100 view, a request for 150 by 400
    // gives 200 by 400, and a y of 100 - 400 = -300 then lines up the two top edges.
    innerContainer_->setContentSize(
        Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    innerContainer_->setPosition(Vec2(0, view.height - innerContainer_->getContentSize().height));
}

const Size& ScrollView::getInnerContainerSize() const {
    // The function returns a reference, so the fallback needs static storage; a temporary would be
    // gone before the caller could read it.
    static const Size none;
    return innerContainer_ ? innerContainer_->getContentSize() : none;
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    if (innerContainer_) {
        // Stores the position as given, without limits; scrollBy clamps before it calls this.
        innerContainer_->setPosition(position);
    }
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    static const Vec2 none;
    return innerContainer_ ? innerContainer_->getPosition() : none;
}

void ScrollView::jumpToTop() {
    // Keeps x and uses the same y as setInnerContainerSize, which is zero when the container is
    // just as high as the view.
    setInnerContainerPosition(Vec2(getInnerContainerPosition().x,
                                   getContentSize().height - getInnerContainerSize().height));
}

void ScrollView::jumpToBottom() {
    setInnerContainerPosition(Vec2(getInnerContainerPosition().x, 0));
}

void ScrollView::jumpToLeft() {
    setInnerContainerPosition(Vec2(0, getInnerContainerPosition().y));
}

void ScrollView::jumpToRight() {
    setInnerContainerPosition(Vec2(getContentSize().width - getInnerContainerSize().width,
                                   getInnerContainerPosition().y));
}

void ScrollView::addChild(const std::shared_ptr<Node>& child, int localZOrder) {
    // Children go into the container so that they move with it when scrolling. Without a
    // container, before init, they are attached to the view itself.
    if (innerContainer_) {
        innerContainer_->addChild(child, localZOrder);
    } else {
        Widget::addChild(child, localZOrder);
    }
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    // Comparing the parent sends nodes attached directly to the view, and null, to the base class
    // instead of to a container that does not hold them.
    if (innerContainer_ && child != nullptr && child->getParent() == innerContainer_.get()) {
        innerContainer_->removeChild(child, cleanup);
        return;
    }
    Widget::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (innerContainer_) {
        // Empties the container but leaves it attached, so the view can be filled again.
        innerContainer_->removeAllChildrenWithCleanup(cleanup);
    }
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    // Converting both points and subtracting cancels the view's position and leaves a movement in
    // its own units. In a view scaled by 2, a drag of 10 units in world space scrolls by 5.
    scrollBy(convertToNodeSpace(touch->getLocation()) -
             convertToNodeSpace(touch->getPreviousLocation()));
}

Vec2 ScrollView::clamped(const Vec2& position) const {
    const Size& view = getContentSize();
    const Size& inner = getInnerContainerSize();
    // Valid positions run from view minus container up to 0: a view 100 high over a container 400
    // high allows y from -300 to 0. The min with 0 keeps the lower bound from passing the upper
    // one, which std::clamp requires.
    const float lowestX = std::min(0.0f, view.width - inner.width);
    const float lowestY = std::min(0.0f, view.height - inner.height);
    return Vec2(std::clamp(position.x, lowestX, 0.0f), std::clamp(position.y, lowestY, 0.0f));
}

void ScrollView::scrollBy(const Vec2& delta) {
    const bool horizontal = direction_ == Direction::HORIZONTAL || direction_ == Direction::BOTH;
    const bool vertical = direction_ == Direction::VERTICAL || direction_ == Direction::BOTH;
    if (!innerContainer_ || (!horizontal && !vertical)) {
        return;
    }
    // A locked axis gets a step of zero, but its position still passes through the clamp.
    const Vec2 step(horizontal ? delta.x : 0, vertical ? delta.y : 0);
    setInnerContainerPosition(clamped(getInnerContainerPosition() + step));
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!isVisible()) {
        return;
    }
    if (!clippingEnabled_) {
        Widget::visit(renderer, parentTransform);
        return;
    }
    const Size& size = getContentSize();
    // The clip rectangle is in the view's own space, so its own transform has to be appended here.
    // Widget::visit is given just the parent's transform.
    renderer.pushClip(Rect(0, 0, size.width, size.height),
                      parentTransform * getNodeToParentTransform());
    if (!renderer.isClippedAway()) {
        Widget::visit(renderer, parentTransform);
    }
    // Runs even when the children were skipped, because each pushClip has to be undone to give the
    // following siblings their clip area back.
    renderer.popClip();
}

}  // namespace engine::ui
