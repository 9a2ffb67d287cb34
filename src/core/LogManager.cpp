// The log store: stamped lines in memory, each announced as "luaLog".
#include "core/LogManager.h"

#include <ctime>

#include "base/Clock.h"
#include "core/CocosManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"

namespace playdock {

namespace {

// The local date and time in the C library's "%c" form, followed by two spaces.
std::string timeStamp() {
    const auto now = static_cast<std::time_t>(epochSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%c  ", &local);
    return std::string(buffer, length);
}

}  // namespace

void LogManager::setInfo(const std::string& text) {
    const Value line = timeStamp() + text;
    _logInfo.push_back(line.get<std::string>());
    const std::shared_ptr<EventManager> eventManager =
        CocosManager::getInstance()->getEventManager();
    eventManager->sendEvent("luaLog", &line);
}

void LogManager::removeListener() {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    for (const EventManager::Listener& listener : _listenerList) {
        dispatcher->removeEventListener(listener.get());
    }
    _listenerList.clear();
}

void LogManager::clean() {
    _logInfo.clear();
    removeListener();
    _line = 0;
}

void LogManager::addListener(EventManager::Listener listener) {
    _listenerList.push_back(std::move(listener));
}

}  // namespace playdock
