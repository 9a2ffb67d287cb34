// The scroll view (ui::ScrollView): a widget that shows a window onto a larger inner
// container. Children added to the scroll view go into the inner container (so
// getChildren() of the scroll view itself lists only the container). Dragging a touch
// that began inside the view moves the container along the allowed direction, kept
// within bounds: its edges never come inside the view's. The container starts with its
// top-left corner at the view's top-left corner and is never smaller than the view.
// Children are clipped to the view's rectangle when drawn (and touches outside it do not
// reach widgets inside). Bounce, scroll bar width and scroll bar visibility are stored
// for callers; dragging stays within bounds and no scroll bar is drawn. Anchored at the
// lower-left corner.
#pragma once

#include "engine/Export.h"

#include <memory>

#include "engine/Widget.h"

namespace engine::ui {

class PLAYDOCK_API ScrollView : public Widget {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };

    static std::shared_ptr<ScrollView> create();

    ScrollView();
    ~ScrollView() override;

    bool init() override;

    // Resizes the view; the container grows to at least this size and returns to the
    // top-left position.
    void setContentSize(const Size& size) override;
    // The node that holds the scrolled children.
    Node* getInnerContainer() const { return innerContainer_.get(); }
    // Resizes the container (never below the view's size) and returns it to the top-left.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Places the container (its lower-left corner, in the view's space), unclamped.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setBounceEnabled(bool enabled) { bounceEnabled_ = enabled; }
    bool isBounceEnabled() const { return bounceEnabled_; }
    void setScrollBarWidth(float width) { scrollBarWidth_ = width; }
    float getScrollBarWidth() const { return scrollBarWidth_; }
    void setScrollBarEnabled(bool enabled) { scrollBarEnabled_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    // Clipping of the children to the view (on at creation).
    void setClippingEnabled(bool enabled) { clippingEnabled_ = enabled; }
    bool isClippingEnabled() const { return clippingEnabled_; }
    bool isClippingChildren() const override { return clippingEnabled_; }

    // Moves the container so that its top, bottom, left or right edge meets the view's.
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();

    // Children go to (and come from) the inner container.
    using Node::addChild;
    using Node::removeChild;
    void addChild(const std::shared_ptr<Node>& child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void onTouchMoved(Touch* touch, Event* event) override;

    using Node::visit;
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

private:
    // Moves the container by a drag in the view's space, along the direction, clamped.
    void scrollBy(const Vec2& delta);
    // The container position clamped to the bounds.
    Vec2 clamped(const Vec2& position) const;

    std::shared_ptr<Node> innerContainer_;
    Direction direction_ = Direction::VERTICAL;
    bool bounceEnabled_ = false;
    bool scrollBarEnabled_ = true;
    float scrollBarWidth_ = 4;
    bool clippingEnabled_ = true;
};

}  // namespace engine::ui
