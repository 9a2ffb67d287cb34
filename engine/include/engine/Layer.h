// The layer: a full-screen node that groups content and carries listeners bound to it
// (touch or keyboard listeners with scene-graph priority). Its content size is the
// visible size at creation; like a scene it sits at its parent's origin and scales and
// turns around its centre. A layer can handle touches itself: with touch handling on, a
// one-by-one touch listener bound to it (scene-graph priority) calls its onTouch hooks,
// and by default it claims and swallows every touch, so nothing below it gets one.
#pragma once

#include "engine/Export.h"

#include <memory>

#include "engine/Node.h"

namespace engine {

class Event;
class EventListenerTouchOneByOne;

class PLAYDOCK_API Layer : public Node {
public:
    // A new empty layer of the director's visible size.
    static std::shared_ptr<Layer> create();

    bool init() override;

    // Switches the layer's own touch handling on or off (off at creation).
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Whether a touch the layer claims is kept from the listeners after it (default true).
    void setSwallowsTouches(bool swallow);
    bool isSwallowsTouches() const { return swallowsTouches_; }

    // A touch began anywhere on the screen; true claims it. Base: claims every touch.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    // A claimed touch moved, ended or was cancelled. Base: nothing.
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Registers the touch listener again if a clean-up removed it meanwhile.
    void onEnter() override;

private:
    // Registers (or removes) the touch listener to match the touch setting.
    void updateTouchListener();

    std::shared_ptr<EventListenerTouchOneByOne> touchListener_;
    bool touchEnabled_ = false;
    bool swallowsTouches_ = true;
};

}  // namespace engine
