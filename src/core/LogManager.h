// The log store: timestamped log lines kept in memory, oldest first, each announced as the
// custom event "luaLog" (the stamped line as user data) through the module manager's event
// manager. The on-screen log layer keeps its "luaLog" listeners in `_listenerList` and
// places labels by the shared line counter `_line`. A layer's listener holds the store and
// the layer's scroll view weakly: once either is gone it places nothing.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>
#include <vector>

#include "core/EventManager.h"

namespace engine {
class Layer;
}

namespace playdock {

class PLAYDOCK_API LogManager : public std::enable_shared_from_this<LogManager> {
public:
    // Stamps the text with the local date and time ("%c  ") and stores and announces it.
    void setInfo(const std::string& text);
    // A new log layer: a scroll view showing every stored line, oldest lowest, and each
    // line announced later. Its listener joins `_listenerList`.
    std::shared_ptr<engine::Layer> getLayer();
    // Removes every listener of `_listenerList` from the dispatcher and empties the list.
    void removeListener();
    // Forgets every line and listener and puts the line counter back to 0.
    void clean();

    // Every stored line, oldest first.
    const std::vector<std::string>& getLogInfo() const { return _logInfo; }
    // The "luaLog" listeners that log layers registered.
    const std::vector<EventManager::Listener>& getListenerList() const { return _listenerList; }
    // Keeps a log layer's "luaLog" listener, for removeListener and clean.
    void addListener(EventManager::Listener listener);
    // The index of the next label a log layer places.
    int getLine() const { return _line; }
    // Moves the line counter (a log layer does, after placing a label).
    void setLine(int line) { _line = line; }

private:
    std::vector<std::string> _logInfo;
    std::vector<EventManager::Listener> _listenerList;
    int _line = 0;
};

}  // namespace playdock
