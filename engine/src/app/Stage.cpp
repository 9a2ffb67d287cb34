// The stage the node tree runs on, served by the Director (see scene/Stage.h).
#include "scene/Stage.h"

#include <utility>

#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Scheduler.h"

namespace engine::detail {

namespace {

// The Director, created when there is none.
Director& director() {
    return *Director::getInstance();
}

// The Director's action manager.
ActionManager& actions() {
    return *director().getActionManager();
}

}  // namespace

// Goes through director(), so merely asking for the scheduler creates a Director when there is
// none. The other functions here do the same, except stageRunningScene() and forgetNode().
Scheduler& stageScheduler() {
    return *director().getScheduler();
}

EventDispatcher& stageEventDispatcher() {
    return *director().getEventDispatcher();
}

Size stageVisibleSize() {
    return director().getVisibleSize();
}

// Looks the Director up without creating one, so a query before it exists gives nullptr, the same
// answer as having no running scene.
std::shared_ptr<Scene> stageRunningScene() {
    const Director* current = Director::getInstanceIfCreated();
    return current != nullptr ? current->getRunningScene() : nullptr;
}

void runAtNextFrame(std::function<void(double)> callback) {
    director().addFrameCallbackOnce(std::move(callback));
}

bool runNodeAction(const std::shared_ptr<Action>& action, Node* node, bool paused) {
    return actions().addAction(action, node, paused);
}

void stopNodeAction(Action* action, const Node* node) {
    // The action must not be null, as its target is read first. An action that runs on another
    // node is left running, so a node can stop only its own.
    if (action->getTarget() == node) {
        actions().removeAction(action);
    }
}

void stopNodeActions(const Node* node) {
    actions().removeAllActionsFromTarget(node);
}

void stopNodeActionByTag(int tag, const Node* node) {
    actions().removeActionByTag(tag, node);
}

void stopNodeActionsByTag(int tag, const Node* node) {
    actions().removeAllActionsByTag(tag, node);
}

std::shared_ptr<Action> nodeActionByTag(int tag, const Node* node) {
    return actions().getActionByTag(tag, node);
}

std::size_t nodeActionCount(const Node* node) {
    return actions().getNumberOfRunningActionsInTarget(node);
}

// A node's scheduled callbacks and its actions are held by two separate managers, so both are
// paused here; resumeNode() must cover the same two, or one half would stay frozen. Event
// listeners are not touched.
void pauseNode(const Node* node) {
    stageScheduler().pauseTarget(node);
    actions().pauseTarget(node);
}

void resumeNode(const Node* node) {
    stageScheduler().resumeTarget(node);
    actions().resumeTarget(node);
}

void removeNodeListeners(Node* node) {
    stageEventDispatcher().removeEventListenersForTarget(node);
}

void forgetNode(Node* node, bool hasListeners) {
    Director* current = Director::getInstanceIfCreated();
    // With no Director there is nothing to clear, and going through director() would create one
    // just to forget a node.
    if (current == nullptr) {
        return;
    }
    current->getActionManager()->removeAllActionsFromTarget(node);
    current->getScheduler()->unscheduleAllForTarget(node);
    // The caller states whether the node has listeners; passing false skips the dispatcher, so any
    // still registered would stay there.
    if (hasListeners) {
        current->getEventDispatcher()->removeEventListenersForTarget(node);
    }
}

}  // namespace engine::detail
