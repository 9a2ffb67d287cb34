// The custom-event service on the director's event dispatcher.
#include "core/EventManager.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"

namespace playdock {

namespace {

// The director's event dispatcher.
engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

}  // namespace

void EventManager::sendEvent(const std::string& name, const Value* userData) {
    dispatcher()->dispatchCustomEvent(name, userData);
}

EventManager::Listener EventManager::registerEvent(const std::string& name, Callback callback) {
    return dispatcher()->addCustomUserDataListener(name, std::move(callback));
}

void EventManager::removeListener(const Listener& listener) {
    dispatcher()->removeEventListener(listener.get());
}

}  // namespace playdock
