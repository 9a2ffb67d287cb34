// Events handed to listeners by the event dispatcher: custom events (a name and optional
// JSON user data, passed through uncopied), keyboard events and touch events. Events
// live for one synchronous dispatch; listeners get them by pointer.
#pragma once

#include "engine/Export.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace engine {

class Node;
class Touch;

class PLAYDOCK_API Event {
public:
    enum class Type { Custom, Keyboard, Touch };

    virtual ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Type getType() const { return type_; }
    // Ends the dispatch of this event after the current listener.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being called; nullptr for fixed-priority listeners.
    Node* getCurrentTarget() const { return currentTarget_; }

protected:
    explicit Event(Type type) : type_(type) {}

private:
    friend class EventDispatcher;

    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

// A named event with optional user data. nullptr user data means "absent" (unlike a JSON
// null); the data is only borrowed for the dispatch.
class PLAYDOCK_API EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName, const nlohmann::json* userData = nullptr)
        : Event(Type::Custom), ownedName_(eventName), name_(&ownedName_), userData_(userData) {}

    const std::string& getEventName() const { return *name_; }
    const nlohmann::json* getUserData() const { return userData_; }
    void setUserData(const nlohmann::json* userData) { userData_ = userData; }

private:
    friend class EventDispatcher;
    struct BorrowName {};
    // Refers to a name that outlives the event, saving a copy per dispatch.
    EventCustom(BorrowName, const std::string& eventName, const nlohmann::json* userData)
        : Event(Type::Custom), name_(&eventName), userData_(userData) {}

    std::string ownedName_;
    const std::string* name_;
    const nlohmann::json* userData_;
};

// Key codes of keyboards and device buttons. KEY_BACK is a device's back button,
// KEY_ESCAPE the keyboard's escape key.
enum class KeyCode {
    KEY_NONE,
    KEY_BACK,
    KEY_MENU,
    KEY_ESCAPE,
    KEY_ENTER,
    KEY_SPACE,
    KEY_BACKSPACE,
    KEY_TAB,
    KEY_DELETE,
    KEY_LEFT_ARROW,
    KEY_RIGHT_ARROW,
    KEY_UP_ARROW,
    KEY_DOWN_ARROW,
    KEY_HOME,
    KEY_END,
    KEY_PG_UP,
    KEY_PG_DOWN,
    KEY_SHIFT,
    KEY_CTRL,
    KEY_ALT,
    KEY_F1,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_0,
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_A,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
};

// A key press or release.
class PLAYDOCK_API EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode keyCode, bool pressed)
        : Event(Type::Keyboard), keyCode_(keyCode), pressed_(pressed) {}

    KeyCode getKeyCode() const { return keyCode_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode keyCode_;
    bool pressed_;
};

// One touch changing: it began, moved, ended or was cancelled.
class PLAYDOCK_API EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch(EventCode code, Touch* touch) : Event(Type::Touch), code_(code), touch_(touch) {}

    EventCode getEventCode() const { return code_; }
    Touch* getTouch() const { return touch_; }

private:
    EventCode code_;
    Touch* touch_;
};

}  // namespace engine
