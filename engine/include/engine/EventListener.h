// Event listeners: custom (by event name), keyboard and one-by-one touch. The dispatcher
// owns registered listeners (std::shared_ptr); callers keep the handle to remove them.
// A listener is registered once, with a fixed priority or bound to a node.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace engine {

class Node;
class Touch;

class PLAYDOCK_API EventListener {
public:
    enum class Type { Custom, Keyboard, TouchOneByOne };

    virtual ~EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    Type getType() const { return type_; }
    // A disabled listener stays registered but receives nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // True while registered with a dispatcher.
    bool isRegistered() const { return registered_; }
    // The node it is bound to (scene-graph priority); nullptr for fixed priority.
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    // True when it has the callbacks it needs to be registered.
    virtual bool checkAvailable() const = 0;

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;

    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
};

// Listens to the custom events of one name, with the event or with its user data alone.
class PLAYDOCK_API EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom*)>;
    using UserDataCallback = std::function<void(const nlohmann::json* userData)>;

    static std::shared_ptr<EventListenerCustom> create(const std::string& eventName,
                                                       Callback callback);
    // A listener that hears each event's user data (nullptr: none), called directly.
    static std::shared_ptr<EventListenerCustom> createForUserData(const std::string& eventName,
                                                                  UserDataCallback callback);
    const std::string& getEventName() const { return eventName_; }
    bool checkAvailable() const override {
        return static_cast<bool>(onCustomEvent) || static_cast<bool>(onUserData);
    }

    Callback onCustomEvent;
    UserDataCallback onUserData;

protected:
    EventListenerCustom(const std::string& eventName, Callback callback);

private:
    std::string eventName_;
};

// Listens to key presses and releases.
class PLAYDOCK_API EventListenerKeyboard : public EventListener {
public:
    using Callback = std::function<void(KeyCode, Event*)>;

    static std::shared_ptr<EventListenerKeyboard> create();
    bool checkAvailable() const override { return onKeyPressed || onKeyReleased; }

    Callback onKeyPressed;
    Callback onKeyReleased;

protected:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

// Follows single touches: a listener whose onTouchBegan returns true claims the touch and
// receives its moves and its end (or cancellation). A swallowing listener that claims a
// touch keeps it from every listener after it.
class PLAYDOCK_API EventListenerTouchOneByOne : public EventListener {
public:
    using BeganCallback = std::function<bool(Touch*, Event*)>;
    using Callback = std::function<void(Touch*, Event*)>;

    static std::shared_ptr<EventListenerTouchOneByOne> create();
    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
    bool isSwallowTouches() const { return swallowTouches_; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    BeganCallback onTouchBegan;
    Callback onTouchMoved;
    Callback onTouchEnded;
    Callback onTouchCancelled;

protected:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

private:
    friend class EventDispatcher;

    bool claims(int touchId) const;
    void release(int touchId);

    bool swallowTouches_ = false;
    std::vector<int> claimedTouches_;
};

}  // namespace engine
