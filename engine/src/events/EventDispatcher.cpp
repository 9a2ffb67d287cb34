// The event dispatcher. Each kind of event (each custom name) has a list of listeners;
// while a list is being dispatched, additions wait in its pending list and removals only
// mark the listener, and the list is swept when its last dispatch ends. Swept listeners
// are destroyed after the lists are consistent, because destroying a callback may destroy
// a node, which removes its own listeners.
#include "engine/EventDispatcher.h"

#include <algorithm>

#include "base/EngineLog.h"
#include "base/ScopeExit.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Touch.h"
#include "scene/Stage.h"

namespace engine {

// Keeps listeners in lists, one for keyboard, one for touch and one per custom event name, and
// delivers events to them. Adding goes through add, which picks the list and marks the listener;
// removing goes through markUnregistered, then a sweep. Dispatching goes through dispatchToList,
// which guards the list with its dispatching count, and deliverInOrder, which picks the order:
// negative fixed priorities, scene graph from the top down, then the other fixed priorities. Touch
// phases after the first reach just the listeners that claimed the touch when it began. Custom
// names pass a bit filter first, which must be kept in step with customLists_.
EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    // The sweep gives back the count of each list it erases. This loop does the same for names
    // whose lists are still there, so that each increment in listFor is matched by one decrement.
    for (const auto& [name, list] : customLists_) {
        --liveNamesByBit_[nameFilterBit(name)];
    }
}

// ---- Registration --------------------------------------------------------------------

bool EventDispatcher::addEventListenerWithSceneGraphPriority(
    const std::shared_ptr<EventListener>& listener, Node* node) {
    // A null node has to be refused here, because add takes a null node to mean a fixed-priority
    // listener and would register it with priority 0.
    if (node == nullptr) {
        detail::warn("addEventListenerWithSceneGraphPriority: the node is null");
        return false;
    }
    return add(listener, node, 0);
}

bool EventDispatcher::addEventListenerWithFixedPriority(
    const std::shared_ptr<EventListener>& listener, int fixedPriority) {
    return add(listener, nullptr, fixedPriority);
}

std::shared_ptr<EventListenerCustom> EventDispatcher::addCustomEventListener(
    const std::string& eventName, EventListenerCustom::Callback callback) {
    auto listener = EventListenerCustom::create(eventName, std::move(callback));
    // The caller gets nullptr when add refuses the listener, so a non-null result means that it is
    // registered.
    return add(listener, nullptr, CUSTOM_LISTENER_PRIORITY) ? listener : nullptr;
}

std::shared_ptr<EventListenerCustom> EventDispatcher::addCustomUserDataListener(
    const std::string& eventName, EventListenerCustom::UserDataCallback callback) {
    auto listener = EventListenerCustom::createForUserData(eventName, std::move(callback));
    return add(listener, nullptr, CUSTOM_LISTENER_PRIORITY) ? listener : nullptr;
}

bool EventDispatcher::add(const std::shared_ptr<EventListener>& listener, Node* node,
                          int fixedPriority) {
    if (!listener) {
        detail::warn("addEventListener: the listener is null");
        return false;
    }
    if (listener->registered_) {
        detail::warn("addEventListener: the listener is already registered");
        return false;
    }
    if (!listener->checkAvailable()) {
        detail::warn("addEventListener: the listener has no callback");
        return false;
    }
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = fixedPriority;
    // The node counts its bound listeners so that removeEventListenersForTarget can skip nodes
    // that have none. markUnregistered undoes this, so the two must change together.
    if (node != nullptr) {
        ++node->boundListenerCount_;
    }
    ListenerList& list = listFor(*listener);
    // deliverInOrder walks list.fixed by index and holds raw pointers to scene-graph listeners, so
    // the vectors must not shift under it. The listener waits in pending until compact inserts it.
    if (list.dispatching > 0) {
        list.pending.push_back(listener);
    } else {
        insert(list, listener);
    }
    return true;
}

// Creates the list of a custom name at its first use, so call it for a custom listener only when
// one is being added. findList is the lookup that creates nothing.
EventDispatcher::ListenerList& EventDispatcher::listFor(const EventListener& listener) {
    switch (listener.getType()) {
        case EventListener::Type::Keyboard:
            return keyboardList_;
        case EventListener::Type::TouchOneByOne:
            return touchList_;
        case EventListener::Type::Custom:
            break;
    }
    const std::string& name = static_cast<const EventListenerCustom&>(listener).getEventName();
    const auto [found, added] = customLists_.try_emplace(name);
    // The filter bit and the live count change only for a new name. A second listener for the same
    // name must not count again, since eraseCustomListIfUnused takes off just one per list.
    if (added) {
        addToNameFilter(name);
        ++liveNamesByBit_[nameFilterBit(name)];
    }
    return found->second;
}

void EventDispatcher::addToNameFilter(const std::string& eventName) {
    const unsigned bit = nameFilterBit(eventName);
    // The high part of the bit index picks the 64-bit word and the low six bits the place in it:
    // index 70 gives word 1, bit 6.
    customNameFilter_[bit >> 6] |= std::uint64_t{1} << (bit & 63u);
}

// Returns nullptr for a custom name without a list, so that unregistering a listener never creates
// an empty list or sets a filter bit.
EventDispatcher::ListenerList* EventDispatcher::findList(const EventListener& listener) {
    if (listener.getType() != EventListener::Type::Custom) {
        return &listFor(listener);
    }
    auto found =
        customLists_.find(static_cast<const EventListenerCustom&>(listener).getEventName());
    return found == customLists_.end() ? nullptr : &found->second;
}

void EventDispatcher::insert(ListenerList& list, std::shared_ptr<EventListener> listener) {
    // Scene-graph listeners are stored in registration order, since their calling order depends on
    // the scene and is worked out at each dispatch.
    if (listener->node_ != nullptr) {
        list.sceneGraph.push_back(std::move(listener));
        return;
    }
    // Keeps fixed sorted by ascending priority, with equal priorities in registration order.
    // Adding priority 1 to -1, 1, 1, 5 places it after the second 1, just before the 5.
    // deliverInOrder relies on this sorting to split the list at zero.
    auto place = std::upper_bound(list.fixed.begin(), list.fixed.end(), listener->fixedPriority_,
                                  [](int priority, const std::shared_ptr<EventListener>& other) {
                                      return priority < other->fixedPriority_;
                                  });
    list.fixed.insert(place, std::move(listener));
}

// ---- Removal -------------------------------------------------------------------------

void EventDispatcher::markUnregistered(EventListener& listener) {
    // A listener may be marked more than once, for instance by a nested removal. Leaving early
    // keeps the node's count from going down twice.
    if (!listener.registered_) {
        return;
    }
    listener.registered_ = false;
    if (listener.node_ != nullptr) {
        --listener.node_->boundListenerCount_;
        // The listener can stay in its list until a later sweep, by which time the node may be
        // gone, so the pointer is dropped now. Code that reads node_ must check registered_ first,
        // because null otherwise means fixed priority.
        listener.node_ = nullptr;
    }
    if (ListenerList* list = findList(listener)) {
        list->needsCompaction = true;
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr || !listener->registered_) {
        return;
    }
    markUnregistered(*listener);
    // The sweep may destroy the listener, so the raw pointer must not be used after this call.
    sweepIdleLists();
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    auto found = customLists_.find(eventName);
    if (found == customLists_.end()) {
        return;
    }
    for (auto* entries :
         {&found->second.fixed, &found->second.sceneGraph, &found->second.pending}) {
        // Marking changes no vector, so the loop may go on over all three. The entries leave only
        // in the sweep below, or at the end of the dispatch if the list is in use.
        for (const auto& listener : *entries) {
            markUnregistered(*listener);
        }
    }
    sweepIdleLists();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    forEachListener([this, type](EventListener& listener) {
        if (listener.getType() == type) {
            markUnregistered(listener);
        }
    });
    sweepIdleLists();
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    // Looking for a node's listeners means walking every list, so a node with none bound skips
    // that. Its children are still visited below when recursive is set.
    if (target->boundListenerCount_ > 0) {
        forEachListener([this, target](EventListener& listener) {
            if (listener.node_ == target) {
                markUnregistered(listener);
            }
        });
        sweepIdleLists();
    }
    if (recursive) {
        // Iterates over a copy, because sweeping can destroy callbacks and what they own, which
        // may change the child list. The copy also keeps each child alive until its turn has
        // passed.
        for (const auto& child : std::vector<std::shared_ptr<Node>>(target->getChildren())) {
            removeEventListenersForTarget(child.get(), true);
        }
    }
}

void EventDispatcher::removeAllEventListeners() {
    forEachListener([this](EventListener& listener) { markUnregistered(listener); });
    sweepIdleLists();
}

// Visits listeners that are waiting or already marked too. The function may mark a listener but
// must not add or erase entries or lists, since that would upset the loops.
template <class Function>
void EventDispatcher::forEachListener(Function function) {
    auto visit = [&function](ListenerList& list) {
        for (auto* entries : {&list.fixed, &list.sceneGraph, &list.pending}) {
            for (const auto& listener : *entries) {
                function(*listener);
            }
        }
    };
    visit(keyboardList_);
    visit(touchList_);
    for (auto& [name, list] : customLists_) {
        visit(list);
    }
}

void EventDispatcher::compact(ListenerList& list) {
    // Cleared before anything is destroyed: if a dying callback removes further listeners, their
    // marks set the flag again and are not lost.
    list.needsCompaction = false;
    std::vector<std::shared_ptr<EventListener>> swept;
    auto sweep = [&swept](std::vector<std::shared_ptr<EventListener>>& entries) {
        // The stable partition keeps the order of the survivors, which carries the priority order
        // in fixed and the registration order in sceneGraph.
        auto kept = std::stable_partition(entries.begin(), entries.end(), [](const auto& listener) {
            return listener->registered_;
        });
        std::move(kept, entries.end(), std::back_inserter(swept));
        entries.erase(kept, entries.end());
    };
    sweep(list.fixed);
    sweep(list.sceneGraph);
    // Takes the waiting listeners out first, then inserts them in the order they were added. One
    // that was removed while still waiting goes straight to swept and never enters the list
    // proper.
    std::vector<std::shared_ptr<EventListener>> added = std::move(list.pending);
    list.pending.clear();
    for (auto& listener : added) {
        if (listener->registered_) {
            insert(list, std::move(listener));
        } else {
            swept.push_back(std::move(listener));
        }
    }
    // `swept` dies here, after the list is consistent; the caller must not use `list` now.
}

// Lists that are being dispatched are passed over; dispatchToList compacts those when their count
// drops to zero. This makes it possible to remove listeners from inside a callback.
void EventDispatcher::sweepIdleLists() {
    for (ListenerList* list : {&keyboardList_, &touchList_}) {
        if (list->dispatching == 0 && (list->needsCompaction || !list->pending.empty())) {
            compact(*list);
        }
    }
    // Names are copied first, because compact can destroy callbacks that add or remove listeners
    // and so change customLists_. Each name is then looked up again, and its list may be gone or
    // back in use by then.
    std::vector<std::string> names;
    for (const auto& [name, list] : customLists_) {
        if (list.dispatching == 0 && (list.needsCompaction || !list.pending.empty())) {
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        auto found = customLists_.find(name);
        if (found != customLists_.end() && found->second.dispatching == 0) {
            compact(found->second);
        }
        eraseCustomListIfUnused(name);
    }
}

void EventDispatcher::eraseCustomListIfUnused(const std::string& eventName) {
    auto found = customLists_.find(eventName);
    if (found == customLists_.end()) {
        return;
    }
    const ListenerList& list = found->second;
    // An empty list that is being dispatched must stay, since dispatchToList still holds a
    // reference to it.
    if (list.dispatching == 0 && list.fixed.empty() && list.sceneGraph.empty() &&
        list.pending.empty()) {
        --liveNamesByBit_[nameFilterBit(eventName)];
        customLists_.erase(found);
        // Several names can share a filter bit, so clearing the erased name's bit alone could hide
        // a name that still has listeners. The filter is rebuilt from the names that remain.
        std::fill(std::begin(customNameFilter_), std::end(customNameFilter_), 0);
        for (const auto& [name, kept] : customLists_) {
            addToNameFilter(name);
        }
    }
}

// ---- Queries -------------------------------------------------------------------------

bool EventDispatcher::hasCustomEventListener(const std::string& eventName) const {
    if (!mayHaveCustomList(eventName)) {
        return false;
    }
    auto found = customLists_.find(eventName);
    if (found == customLists_.end()) {
        return false;
    }
    for (const auto* entries :
         {&found->second.fixed, &found->second.sceneGraph, &found->second.pending}) {
        for (const auto& listener : *entries) {
            // A list can hold nothing but listeners marked for removal while a dispatch runs, so
            // finding the list is not enough. Waiting listeners count as present.
            if (listener->registered_) {
                return true;
            }
        }
    }
    return false;
}

std::size_t EventDispatcher::getListenerCount() const {
    std::size_t count = 0;
    auto add = [&count](const ListenerList& list) {
        for (const auto* entries : {&list.fixed, &list.sceneGraph, &list.pending}) {
            count += static_cast<std::size_t>(
                std::count_if(entries->begin(), entries->end(),
                              [](const auto& listener) { return listener->registered_; }));
        }
    };
    add(keyboardList_);
    add(touchList_);
    for (const auto& [name, list] : customLists_) {
        add(list);
    }
    return count;
}

// ---- Dispatch ------------------------------------------------------------------------

void EventDispatcher::stampDrawingOrder(bool visibleOnly) {
    // A new stamp makes all earlier ones stale without resetting any node. Nodes the walk does not
    // reach, and all nodes when no scene runs, keep an old stamp, and deliverInOrder leaves their
    // listeners out.
    ++stamp_;
    const auto scene = detail::stageRunningScene();
    if (!scene) {
        return;
    }
    std::size_t order = 0;
    scene->visitInDrawingOrder(
        [this, &order](Node& node) {
            node.dispatchStamp_ = stamp_;
            // The order rises along the walk: three visited nodes get 0, 1 and 2, and the
            // listeners of node 2 are called first.
            node.dispatchOrder_ = order++;
        },
        visibleOnly);
}

template <class Deliver>
bool EventDispatcher::dispatchToList(ListenerList& list, Event& event, bool visibleOnly,
                                     Deliver deliver) {
    bool swept = false;
    {
        // The block ends before the return, so the finishing sweep is counted in `swept`.
        ++list.dispatching;
        // Nested dispatches share the count. If a callback dispatches to the same list, the count
        // goes from 1 to 2, the inner exit brings it back to 1 and sweeps nothing, and the outer
        // exit reaches 0 and compacts.
        const detail::ScopeExit finish([this, &list, &event, &swept] {
            event.currentTarget_ = nullptr;
            if (--list.dispatching == 0 && (list.needsCompaction || !list.pending.empty())) {
                swept = true;
                compact(list);
            }
        });
        deliverInOrder(list, event, visibleOnly, deliver);
    }
    // True tells the caller that the list was compacted and may now be empty. dispatchCustom uses
    // it to decide whether to try erasing the list.
    return swept;
}

template <class Deliver>
void EventDispatcher::deliverInOrder(ListenerList& list, Event& event, bool visibleOnly,
                                     Deliver& deliver) {
    // Checked again right before each call, because an earlier callback may have removed or
    // disabled this listener or stopped its node. The registered_ test comes first, as a removed
    // listener has a null node_.
    auto callable = [](const EventListener& listener) {
        return listener.registered_ && listener.enabled_ &&
               (listener.node_ == nullptr || listener.node_->isRunning());
    };
    auto call = [&](EventListener& listener) {
        event.currentTarget_ = listener.node_;
        return deliver(listener) || event.stopped_;
    };
    // The index is shared by both fixed loops. With priorities -1, 0 and 2, the first loop calls
    // -1 and stops at index 1; the scene graph follows, and the last loop goes on with 0 and 2.
    std::size_t index = 0;
    for (; index < list.fixed.size() && list.fixed[index]->fixedPriority_ < 0; ++index) {
        EventListener& listener = *list.fixed[index];
        if (callable(listener) && call(listener)) {
            return;
        }
    }
    // Stamping walks the running scene, so it is skipped when the list has no scene-graph
    // listeners.
    if (!list.sceneGraph.empty()) {
        stampDrawingOrder(visibleOnly);
        const std::uint64_t stamp = stamp_;
        // Raw pointers are enough, because the list keeps its listeners until the dispatch count
        // reaches zero. The order is settled before the first call, so a nested dispatch that
        // stamps the nodes again does not change it.
        std::vector<EventListener*> ordered;
        for (const auto& listener : list.sceneGraph) {
            if (callable(*listener) && listener->node_->dispatchStamp_ == stamp) {
                ordered.push_back(listener.get());
            }
        }
        // The node drawn last (on top) first; one node's listeners in registration order.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const EventListener* first, const EventListener* second) {
                             return first->node_->dispatchOrder_ > second->node_->dispatchOrder_;
                         });
        for (EventListener* listener : ordered) {
            if (callable(*listener) && call(*listener)) {
                return;
            }
        }
    }
    for (; index < list.fixed.size(); ++index) {
        EventListener& listener = *list.fixed[index];
        if (callable(listener) && call(listener)) {
            return;
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (event == nullptr || !enabled_) {
        return;
    }
    // The casts rely on getType matching the event's real class. The enabled_ check above is the
    // only one on this path, as the functions called here do not repeat it.
    switch (event->getType()) {
        case Event::Type::Custom:
            dispatchCustom(static_cast<EventCustom&>(*event));
            break;
        case Event::Type::Keyboard:
            dispatchKeyboardEvent(static_cast<EventKeyboard&>(*event));
            break;
        case Event::Type::Touch:
            dispatchTouchEvent(static_cast<EventTouch&>(*event));
            break;
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName,
                                          const nlohmann::json* userData) {
    // Tests the filter before the event is built, so a name that the filter rules out costs
    // neither an event nor a map lookup.
    if (!enabled_ || !mayHaveCustomList(eventName)) {
        return;
    }
    EventCustom event(EventCustom::BorrowName{}, eventName, userData);
    dispatchCustom(event);
}

void EventDispatcher::dispatchCustom(EventCustom& event) {
    const std::string& name = event.getEventName();
    if (!mayHaveCustomList(name)) {
        return;
    }
    auto found = customLists_.find(name);
    if (found == customLists_.end()) {
        return;
    }
    const bool swept =
        dispatchToList(found->second, event, false, [&event](EventListener& listener) {
            const auto& custom = static_cast<EventListenerCustom&>(listener);
            if (custom.onCustomEvent) {
                custom.onCustomEvent(&event);
            } else if (custom.onUserData) {
                custom.onUserData(event.getUserData());
            }
            // A custom event is never swallowed: it goes on to every callable listener unless one
            // of them stops the event.
            return false;
        });
    // After a sweep the found entry must not be used, because destroyed callbacks may have changed
    // the map. The erase therefore looks the list up again by name.
    if (swept) {
        eraseCustomListIfUnused(name);
    }
}

void EventDispatcher::dispatchKeyboard(KeyCode keyCode, bool pressed) {
    if (!enabled_) {
        return;
    }
    EventKeyboard event(keyCode, pressed);
    dispatchKeyboardEvent(event);
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard& event) {
    dispatchToList(keyboardList_, event, false, [&event](EventListener& listener) {
        auto& keyboard = static_cast<EventListenerKeyboard&>(listener);
        const auto& callback = event.isPressed() ? keyboard.onKeyPressed : keyboard.onKeyReleased;
        if (callback) {
            callback(event.getKeyCode(), &event);
        }
        // Listeners without a callback for this direction are passed over, and the rest all hear
        // the key unless the event is stopped.
        return false;
    });
}

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, int touchId, const Vec2& location) {
    if (!enabled_) {
        return;
    }
    std::shared_ptr<Touch> touch;
    auto found = touches_.find(touchId);
    if (code == EventTouch::EventCode::BEGAN) {
        if (found != touches_.end()) {
            // A second BEGAN for a live id first ends the old touch at its last known location. If
            // id 3 begins twice, its claimants get a cancel for the first touch before the second
            // one is offered.
            dispatchTouch(EventTouch::EventCode::CANCELLED, touchId, found->second->getLocation());
        }
        touch = std::make_shared<Touch>(touchId, location);
        touches_[touchId] = touch;
    } else {
        // Later phases of an id that is not live are dropped, for example an ENDED that arrives
        // after cancelAllTouches.
        if (found == touches_.end()) {
            return;
        }
        touch = found->second;
        touch->moveTo(location);
    }
    EventTouch event(code, touch.get());
    dispatchTouchEvent(event);
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        // Callbacks may have ended this touch or begun another with the same id, so the entry is
        // looked up again and erased only if it still holds this touch. The local shared_ptr keeps
        // the touch alive until then.
        auto current = touches_.find(touchId);
        if (current != touches_.end() && current->second == touch) {
            touches_.erase(current);
        }
    }
}

void EventDispatcher::cancelAllTouches() {
    // Each cancel erases from touches_, so the ids and locations are copied first. If a callback
    // ends one of them early, dispatchTouch finds no entry and skips it.
    std::vector<std::pair<int, Vec2>> live;
    for (const auto& [id, touch] : touches_) {
        live.emplace_back(id, touch->getLocation());
    }
    for (const auto& [id, location] : live) {
        dispatchTouch(EventTouch::EventCode::CANCELLED, id, location);
    }
}

void EventDispatcher::releaseTouchClaims(int touchId) {
    for (auto* entries : {&touchList_.fixed, &touchList_.sceneGraph, &touchList_.pending}) {
        for (const auto& listener : *entries) {
            static_cast<EventListenerTouchOneByOne&>(*listener).release(touchId);
        }
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch& event) {
    Touch* touch = event.getTouch();
    if (touch == nullptr) {
        return;
    }
    const int id = touch->getId();
    const EventTouch::EventCode code = event.getEventCode();
    if (code == EventTouch::EventCode::BEGAN) {
        // Claims go by id, and ids come back. A claim left from an earlier touch would send the
        // new touch's moves to a listener that never accepted it.
        releaseTouchClaims(id);
        // Only this phase limits scene-graph listeners to the visible walk. Later phases pass
        // false, so a node hidden in mid-touch still gets the moves and the end of a touch it
        // claimed.
        dispatchToList(touchList_, event, true, [&event, touch, id](EventListener& listener) {
            auto& touchListener = static_cast<EventListenerTouchOneByOne&>(listener);
            if (!touchListener.onTouchBegan || !touchListener.onTouchBegan(touch, &event)) {
                return false;
            }
            // A listener removed by its own callback still swallows what it accepted.
            if (touchListener.registered_ && !touchListener.claims(id)) {
                touchListener.claimedTouches_.push_back(id);
            }
            return touchListener.swallowTouches_;
        });
        return;
    }
    // BEGAN has returned above, so whatever is not MOVED is an end or a cancel.
    const bool ends = code != EventTouch::EventCode::MOVED;
    dispatchToList(
        touchList_, event, false, [&event, touch, id, code, ends](EventListener& listener) {
            auto& touchListener = static_cast<EventListenerTouchOneByOne&>(listener);
            if (!touchListener.claims(id)) {
                return false;
            }
            if (ends) {
                // The claim goes before the callback runs, so a nested dispatch for the same id
                // does not deliver the end to this listener twice.
                touchListener.release(id);
            }
            const auto& callback = code == EventTouch::EventCode::MOVED ? touchListener.onTouchMoved
                                   : code == EventTouch::EventCode::ENDED
                                       ? touchListener.onTouchEnded
                                       : touchListener.onTouchCancelled;
            if (callback) {
                callback(touch, &event);
            }
            return touchListener.swallowTouches_;
        });
    if (ends) {
        // Delivery can stop at a swallowing listener or pass over a disabled one, which leaves
        // their claims in place. Clearing the id in all touch listeners ends the touch for them
        // too.
        releaseTouchClaims(id);
    }
}

}  // namespace engine
