// Event listeners: factories and the touch claims of one-by-one touch listeners.
#include "engine/EventListener.h"

#include <algorithm>

namespace engine {

// Builds custom, keyboard and touch listeners, which the factories return as shared pointers, and
// looks up and drops touch ids in a one-by-one listener's list of claims. A custom listener is
// given either an event callback or a user-data callback, depending on the factory used.
EventListenerCustom::EventListenerCustom(const std::string& eventName, Callback callback)
    : EventListener(Type::Custom), onCustomEvent(std::move(callback)), eventName_(eventName) {}

std::shared_ptr<EventListenerCustom> EventListenerCustom::create(const std::string& eventName,
                                                                 Callback callback) {
    return std::shared_ptr<EventListenerCustom>(
        new EventListenerCustom(eventName, std::move(callback)));
}

std::shared_ptr<EventListenerCustom> EventListenerCustom::createForUserData(
    const std::string& eventName, UserDataCallback callback) {
    // The constructor takes only an event callback, so it gets null here and the user-data
    // callback is put in its own field afterwards.
    std::shared_ptr<EventListenerCustom> listener(new EventListenerCustom(eventName, nullptr));
    listener->onUserData = std::move(callback);
    return listener;
}

std::shared_ptr<EventListenerKeyboard> EventListenerKeyboard::create() {
    return std::shared_ptr<EventListenerKeyboard>(new EventListenerKeyboard());
}

std::shared_ptr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    return std::shared_ptr<EventListenerTouchOneByOne>(new EventListenerTouchOneByOne());
}

bool EventListenerTouchOneByOne::claims(int touchId) const {
    return std::find(claimedTouches_.begin(), claimedTouches_.end(), touchId) !=
           claimedTouches_.end();
}

void EventListenerTouchOneByOne::release(int touchId) {
    // Erases every entry equal to the id; an id that was not claimed changes nothing.
    std::erase(claimedTouches_, touchId);
}

}  // namespace engine
