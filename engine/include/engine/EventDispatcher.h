// The event dispatcher: synchronous delivery of custom, keyboard and touch events.
// Order: fixed-priority listeners below 0 (lower first), then node-bound listeners (the
// node drawn on top first), then fixed priorities from 0 up; equal priorities in order of
// registration. Node-bound listeners hear only while their node is running (touches:
// also only while the node and its ancestors are visible). A listener may add or remove
// listeners, itself included, during a dispatch: a removed one is not called later in
// that dispatch, an added one first hears the next dispatch.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Event.h"
#include "engine/EventListener.h"
#include "engine/Geometry.h"

namespace engine {

class Node;
class Touch;

class PLAYDOCK_API EventDispatcher {
public:
    // The fixed priority of listeners added by addCustomEventListener.
    static constexpr int CUSTOM_LISTENER_PRIORITY = 1;

    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Registers a listener bound to a node; it is removed when the node is cleaned up or
    // destroyed. False for a null, already registered or incomplete listener, or no node.
    bool addEventListenerWithSceneGraphPriority(const std::shared_ptr<EventListener>& listener,
                                                Node* node);
    // Registers a listener with a fixed priority. False as above.
    bool addEventListenerWithFixedPriority(const std::shared_ptr<EventListener>& listener,
                                           int fixedPriority);
    // Registers a custom-event listener at CUSTOM_LISTENER_PRIORITY and returns it.
    std::shared_ptr<EventListenerCustom> addCustomEventListener(
        const std::string& eventName, EventListenerCustom::Callback callback);
    // Registers, as above, a listener that hears only each event's user data.
    std::shared_ptr<EventListenerCustom> addCustomUserDataListener(
        const std::string& eventName, EventListenerCustom::UserDataCallback callback);

    // Removes one listener; unknown or already removed ones are ignored.
    void removeEventListener(EventListener* listener);
    void removeEventListener(const std::shared_ptr<EventListener>& listener) {
        removeEventListener(listener.get());
    }
    void removeCustomEventListeners(const std::string& eventName);
    void removeEventListenersForType(EventListener::Type type);
    // Removes the listeners bound to the node (and, if asked, to its descendants).
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeAllEventListeners();

    // Delivers an event to its listeners (touch events: see dispatchTouch).
    void dispatchEvent(Event* event);
    // Delivers a custom event; nullptr user data means none.
    void dispatchCustomEvent(const std::string& eventName,
                             const nlohmann::json* userData = nullptr);
    void dispatchKeyboard(KeyCode keyCode, bool pressed);
    // Delivers a touch change at a scene location. The dispatcher keeps the touches it has
    // seen begin: a move or end of an unknown id is ignored, and a new beginning of a live
    // id first cancels the old touch.
    void dispatchTouch(EventTouch::EventCode code, int touchId, const Vec2& location);
    // Cancels every live touch (for example when the app goes to the background).
    void cancelAllTouches();

    // When disabled, nothing is delivered.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // True when a custom event of that name has at least one registered listener.
    bool hasCustomEventListener(const std::string& eventName) const;
    // The registered listeners of all kinds.
    std::size_t getListenerCount() const;
    // False when no dispatcher of the process has a custom list of that name (true does
    // not say that one has): a sender may drop an event nobody can hear without reaching
    // a dispatcher.
    static bool anyMayHaveCustomList(std::string_view name) {
        return liveNamesByBit_[nameFilterBit(name)] != 0;
    }

private:
    struct ListenerList {
        std::vector<std::shared_ptr<EventListener>> fixed;       // by priority
        std::vector<std::shared_ptr<EventListener>> sceneGraph;  // by registration
        std::vector<std::shared_ptr<EventListener>> pending;     // added while dispatching
        int dispatching = 0;
        bool needsCompaction = false;
    };

    bool add(const std::shared_ptr<EventListener>& listener, Node* node, int fixedPriority);
    ListenerList& listFor(const EventListener& listener);
    ListenerList* findList(const EventListener& listener);
    void insert(ListenerList& list, std::shared_ptr<EventListener> listener);
    void markUnregistered(EventListener& listener);
    void compact(ListenerList& list);
    void sweepIdleLists();
    void eraseCustomListIfUnused(const std::string& eventName);
    void addToNameFilter(const std::string& eventName);
    // The bit of a name in the filter of custom names: its length and first and last bytes.
    static unsigned nameFilterBit(std::string_view name) {
        if (name.empty()) {
            return 0;
        }
        const auto first = static_cast<unsigned char>(name.front());
        const auto last = static_cast<unsigned char>(name.back());
        return (static_cast<unsigned>(name.size()) * 31u + first * 7u + last) & 255u;
    }
    // False when no custom list has the name (true does not say that one has).
    bool mayHaveCustomList(const std::string& name) const {
        const unsigned bit = nameFilterBit(name);
        return (customNameFilter_[bit >> 6] >> (bit & 63u)) & 1u;
    }
    void stampDrawingOrder(bool visibleOnly);
    // Delivers to the list in order; true when the list was swept afterwards.
    template <class Deliver>
    bool dispatchToList(ListenerList& list, Event& event, bool visibleOnly, Deliver deliver);
    template <class Deliver>
    void deliverInOrder(ListenerList& list, Event& event, bool visibleOnly, Deliver& deliver);
    void dispatchCustom(EventCustom& event);
    void dispatchKeyboardEvent(EventKeyboard& event);
    void dispatchTouchEvent(EventTouch& event);
    void releaseTouchClaims(int touchId);
    template <class Function>
    void forEachListener(Function function);

    std::unordered_map<std::string, ListenerList> customLists_;
    // A bit per length and end bytes of each name in customLists_ (rebuilt when a list
    // goes): an event whose bit is clear has no list, and is dropped without hashing.
    std::uint64_t customNameFilter_[4] = {};
    // The custom lists of every dispatcher, counted by the filter bit of their names.
    static inline std::uint32_t liveNamesByBit_[256] = {};
    ListenerList keyboardList_;
    ListenerList touchList_;
    std::unordered_map<int, std::shared_ptr<Touch>> touches_;
    std::uint64_t stamp_ = 0;
    bool enabled_ = true;
};

}  // namespace engine
