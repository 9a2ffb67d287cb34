// Registering and removing the touch listeners of layers and widgets.
#include "TouchBinding.h"

#include <string>

#include "base/EngineLog.h"
#include "engine/EventDispatcher.h"
#include "scene/Stage.h"

namespace engine {

// Can be called again whenever the wanted state changes. The listener must not be null when
// wanted, as it is dereferenced.
void bindTouchListener(const std::shared_ptr<EventListenerTouchOneByOne>& listener, Node& node,
                       bool wanted, bool swallow, std::string_view owner) {
    EventDispatcher* dispatcher = &detail::stageEventDispatcher();
    if (!wanted) {
        dispatcher->removeEventListener(listener);
        return;
    }
    // Set before the registration check, so a listener that is already registered still takes the
    // new swallow setting without being added twice.
    listener->setSwallowTouches(swallow);
    if (!listener->isRegistered() &&
        !dispatcher->addEventListenerWithSceneGraphPriority(listener, &node)) {
        detail::warn(std::string(owner) + ": cannot register the touch listener");
    }
}

}  // namespace engine
