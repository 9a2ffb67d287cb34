// The touch listener that layers and widgets bind to themselves: a one-by-one listener
// forwarding to the owner's onTouch hooks, registered with scene-graph priority while
// touch handling is on. The hooks capture the owner raw: the dispatcher drops a
// node-bound listener when its node is cleaned up or destroyed.
#pragma once

#include <memory>
#include <string_view>

#include "engine/EventListener.h"

namespace engine {

class Node;

// A listener forwarding every phase to the owner's onTouchBegan/Moved/Ended/Cancelled.
template <class Owner>
std::shared_ptr<EventListenerTouchOneByOne> makeForwardingTouchListener(Owner& owner) {
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&owner](Touch* t, Event* e) { return owner.onTouchBegan(t, e); };
    listener->onTouchMoved = [&owner](Touch* t, Event* e) { owner.onTouchMoved(t, e); };
    listener->onTouchEnded = [&owner](Touch* t, Event* e) { owner.onTouchEnded(t, e); };
    listener->onTouchCancelled = [&owner](Touch* t, Event* e) { owner.onTouchCancelled(t, e); };
    return listener;
}

// Registers the listener bound to the node (when wanted and not registered yet) with the
// swallowing setting, or removes it (when not wanted); a refusal is logged for the owner.
void bindTouchListener(const std::shared_ptr<EventListenerTouchOneByOne>& listener, Node& node,
                       bool wanted, bool swallow, std::string_view owner);

}  // namespace engine
