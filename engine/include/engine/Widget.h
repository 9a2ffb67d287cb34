// The base of the touchable widgets (ui::Button, ui::ScrollView): enabled and bright
// states, a highlight while pressed, and touch handling through a one-by-one touch
// listener bound to the widget (scene-graph priority, so the widget drawn on top hears a
// touch first). A touch is taken only when it begins inside the widget's content
// rectangle in scene space (and inside every clipping scroll view around it); callbacks
// get BEGAN, MOVED, then ENDED when the touch ends inside, or CANCELED when it ends
// outside or is cancelled; a click follows ENDED. Widgets swallow the touches they take
// unless told otherwise. Widgets are anchored at their centre.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace engine {

class Event;
class EventListenerTouchOneByOne;

namespace ui {

// Where a widget's images come from: image files, or frames of the sprite-frame cache.
enum class TextureResType { LOCAL = 0, PLIST = 1 };

class PLAYDOCK_API Widget : public Node {
public:
    // The phases of a touch, as the callbacks receive them (the numbers matter to callers).
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    using TextureResType = ui::TextureResType;
    using TouchEventCallback = std::function<void(Node* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Node* sender)>;

    Widget();
    ~Widget() override;

    // A disabled widget takes no touch; buttons show their disabled image.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // A widget that is not bright shows its disabled look, but still takes touches.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    // True while a touch it took is held inside it.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Whether the widget listens to touches at all.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Whether a touch it takes is kept from the listeners after it (default true).
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }

    // The callback of every touch phase; replaces the previous one.
    void addTouchEventListener(TouchEventCallback callback);
    // The callback of a click (a touch that ended inside); replaces the previous one.
    void addClickEventListener(ClickCallback callback);

    // True when a scene point lies in the content rectangle.
    virtual bool hitTest(const Vec2& scenePoint) const;
    // True when no clipping scroll view around the widget cuts the point away.
    bool isClippingParentContainsPoint(const Vec2& scenePoint) const;

    // Where the current or last touch began, moved to and ended (scene space).
    const Vec2& getTouchBeganPosition() const { return touchBeganPosition_; }
    const Vec2& getTouchMovePosition() const { return touchMovePosition_; }
    const Vec2& getTouchEndPosition() const { return touchEndPosition_; }

    // Touch hooks, called by the widget's listener. onTouchBegan takes the touch (true)
    // when the widget is enabled and the touch begins inside it.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // True for widgets that clip their children to their rectangle when drawn.
    virtual bool isClippingChildren() const { return false; }

    // Registers the touch listener again if a clean-up removed it meanwhile.
    void onEnter() override;

private:
    // Registers (or removes) the touch listener to match the touch setting.
    void updateTouchListener();
    // Calls the touch callback, keeping the widget alive meanwhile.
    void sendTouchEvent(TouchEventType type);

    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    std::shared_ptr<EventListenerTouchOneByOne> touchListener_;
    TouchEventCallback touchEventCallback_;
    ClickCallback clickCallback_;
    Vec2 touchBeganPosition_;
    Vec2 touchMovePosition_;
    Vec2 touchEndPosition_;
};

}  // namespace ui
}  // namespace engine
