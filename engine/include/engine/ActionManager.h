// The action manager: holds the running actions of every node and steps them once per
// frame as a system-priority update of the scheduler (so a paused director stops them).
// Nodes are held weakly; a node stays alive while its actions are being stepped, so an
// action may remove its own node. Actions added during a frame first step at the next.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

class PLAYDOCK_API ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts an action on a node (which must be owned by a std::shared_ptr); paused
    // actions wait until the node is resumed. False (and nothing started) for a null
    // action or node, or an action already running.
    bool addAction(const std::shared_ptr<Action>& action, Node* target, bool paused);
    // Stops one action; it leaves the node as it stands.
    void removeAction(Action* action);
    void removeAllActionsFromTarget(const Node* target);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsByTag(int tag, const Node* target);
    void removeAllActions();

    std::shared_ptr<Action> getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    // Steps every running action by dt seconds and retires those that are done.
    void update(float dt);

private:
    struct Element;

    Element* find(const Node* target) const;
    template <class Predicate>
    void removeMatching(const Node* target, Predicate predicate, bool firstOnly);
    void retireElement(Element& element);
    void compact();

    std::vector<std::unique_ptr<Element>> elements_;  // in order of first action
    std::unordered_map<const Node*, Element*> byTarget_;
    int updating_ = 0;
    bool needsCompaction_ = false;
};

}  // namespace engine
