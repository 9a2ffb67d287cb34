// The custom-event service: sends a custom event (a name and one user-data value) through
// the director's event dispatcher, synchronously, and registers listeners for a name at
// the fixed priority 1. Host commands reach game code through this service.
//
// The user data reaches every listener unchanged and uncopied, as `const Value*`; nullptr
// when the event carries none.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>
#include <string>

#include "util/Value.h"

namespace engine {
class EventListenerCustom;
}

namespace playdock {

class PLAYDOCK_API EventManager {
public:
    using Listener = std::shared_ptr<engine::EventListenerCustom>;
    // A listener's function. The user data is borrowed from the sender (often a temporary
    // of the send): it is valid only during the call; copy the value to keep it.
    using Callback = std::function<void(const Value* userData)>;

    // Dispatches the custom event `name` with the user data (nullptr: none) to every
    // listener registered for the name before returning.
    void sendEvent(const std::string& name, const Value* userData = nullptr);
    // Registers a listener for the name at priority 1, bound to no node; keep the result
    // to remove it.
    Listener registerEvent(const std::string& name, Callback callback);
    // Removes a listener from the dispatcher; safe during a dispatch, its own included.
    void removeListener(const Listener& listener);
};

}  // namespace playdock
