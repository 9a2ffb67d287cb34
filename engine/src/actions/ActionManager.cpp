// The action manager. During an update, removals only empty their slot and new actions
// wait in a pending list; the lists are swept afterwards. Removed actions are destroyed
// only once the bookkeeping is consistent, because destroying an action's callback may
// destroy a node, which removes its own actions.
#include "engine/ActionManager.h"

#include <algorithm>

#include "base/EngineLog.h"
#include "base/ScopeExit.h"
#include "engine/Action.h"
#include "engine/Node.h"

namespace engine {

// Steps the actions of every element that is neither paused nor retired, with one element per
// target node, owned by elements_ and indexed by raw node pointer in byTarget_. An element holds
// its node weakly, so a running action does not keep the node alive. Retired means that the
// element has left the index and waits for compact() to drop it. While updating_ is above zero,
// elements and slots keep their positions and changes only set needsCompaction_; the outermost
// update then compacts. Outside an update a removal compacts at once, so an Element pointer found
// before it may dangle afterwards.
struct ActionManager::Element {
    const Node* key = nullptr;
    std::weak_ptr<Node> node;
    std::vector<std::shared_ptr<Action>> actions;  // empty slots: removed during an update
    std::vector<std::shared_ptr<Action>> pending;  // added during an update
    bool paused = false;
    bool retired = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto found = byTarget_.find(target);
    return found == byTarget_.end() ? nullptr : found->second;
}

bool ActionManager::addAction(const std::shared_ptr<Action>& action, Node* target, bool paused) {
    if (!action || target == nullptr) {
        detail::warn("runAction: the action or the node is null");
        return false;
    }
    // A set target is the mark of a running action; it keeps one action object from sitting in two
    // slots. The base stop() clears it, after which the action can be added again.
    if (action->getTarget() != nullptr) {
        detail::warn("runAction: the action is already running");
        return false;
    }
    // The element needs a weak reference that can be locked. With an expired one, the next update
    // would take the node for dead and retire the element.
    std::weak_ptr<Node> weak = target->weak_from_this();
    if (weak.expired()) {
        detail::warn("runAction: the node is not owned by a std::shared_ptr");
        return false;
    }
    // An element retired earlier in this update is no longer in the index, so the node gets a
    // fresh one here while the old one waits for the sweep.
    Element* element = find(target);
    if (element == nullptr) {
        auto created = std::make_unique<Element>();
        created->key = target;
        created->node = std::move(weak);
        // The paused argument counts only for a new element; an existing one keeps its state.
        created->paused = paused;
        element = created.get();
        elements_.push_back(std::move(created));
        byTarget_[target] = element;
    }
    if (updating_ > 0) {
        // Promoted by the sweep at the end of this update, so it steps from the next frame.
        element->pending.push_back(action);
        needsCompaction_ = true;
    } else {
        element->actions.push_back(action);
    }
    // Start code may add or remove actions and so compact the element away, which is why element
    // is not used after this call.
    action->startWithTarget(target);
    return true;
}

template <class Predicate>
void ActionManager::removeMatching(const Node* target, Predicate predicate, bool firstOnly) {
    Element* element = find(target);
    if (element == nullptr) {
        return;
    }
    // Holds the removed actions until the function returns, which is after compact(), so their
    // destructors meet consistent lists.
    std::vector<std::shared_ptr<Action>> removed;
    for (auto* list : {&element->actions, &element->pending}) {
        for (auto& slot : *list) {
            if (slot && predicate(*slot)) {
                slot->stop();
                removed.push_back(std::move(slot));
                if (firstOnly) {
                    break;
                }
            }
        }
        // The inner break leaves only one list. Without this check a second match would be removed
        // from pending as well.
        if (firstOnly && !removed.empty()) {
            break;
        }
    }
    if (removed.empty()) {
        return;
    }
    needsCompaction_ = true;
    if (updating_ == 0) {
        compact();
    }
}

// Finds the element through the action's own target and compares addresses. The action may be
// destroyed during the call if the manager held the last reference.
void ActionManager::removeAction(Action* action) {
    if (action == nullptr || action->getTarget() == nullptr) {
        return;
    }
    removeMatching(
        action->getTarget(), [action](const Action& candidate) { return &candidate == action; },
        true);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Element* element = find(target);
    if (element == nullptr) {
        return;
    }
    // During an update this leaves an element with empty slots, which is then retired, so its
    // paused flag does not carry over to actions added later.
    removeMatching(
        target, [](const Action&) { return true; }, false);
    // The element may be gone after a compaction; look again.
    if (Element* remaining = find(target)) {
        retireElement(*remaining);
    }
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    removeMatching(
        target, [tag](const Action& action) { return action.getTag() == tag; }, true);
}

void ActionManager::removeAllActionsByTag(int tag, const Node* target) {
    removeMatching(
        target, [tag](const Action& action) { return action.getTag() == tag; }, false);
}

void ActionManager::removeAllActions() {
    // The keys are copied first because each removal may compact elements_. A target that has gone
    // meanwhile is simply not found.
    std::vector<const Node*> targets;
    for (const auto& element : elements_) {
        if (!element->retired) {
            targets.push_back(element->key);
        }
    }
    for (const Node* target : targets) {
        removeAllActionsFromTarget(target);
    }
}

void ActionManager::retireElement(Element& element) {
    if (element.retired) {
        return;
    }
    element.retired = true;
    // The index entry goes before the sweep, so the node can get a new element at once. Outside an
    // update, the reference passed in is dead after compact().
    byTarget_.erase(element.key);
    needsCompaction_ = true;
    if (updating_ == 0) {
        compact();
    }
}

std::shared_ptr<Action> ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (element == nullptr) {
        return nullptr;
    }
    for (const auto* list : {&element->actions, &element->pending}) {
        for (const auto& action : *list) {
            if (action && action->getTag() == tag) {
                return action;
            }
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    if (element == nullptr) {
        return 0;
    }
    auto running = [](const auto& list) {
        return static_cast<std::size_t>(std::count_if(
            list.begin(), list.end(), [](const auto& action) { return action != nullptr; }));
    };
    return running(element->actions) + running(element->pending);
}

void ActionManager::pauseTarget(const Node* target) {
    // A target without an element has nowhere to store the flag, so pausing it has no effect on
    // actions added later.
    if (Element* element = find(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(const Node* target) {
    if (Element* element = find(target)) {
        element->paused = false;
    }
}

void ActionManager::update(float dt) {
    ++updating_;
    const detail::ScopeExit finish([this] {
        if (--updating_ == 0 && needsCompaction_) {
            compact();
        }
    });
    // Elements created during the loop land behind this count and wait for the next update.
    // Nothing shrinks elements_ before the sweep, so the indices stay valid.
    const std::size_t count = elements_.size();
    for (std::size_t index = 0; index < count; ++index) {
        Element* element = elements_[index].get();
        if (element->retired || element->paused) {
            continue;
        }
        // The lock keeps the node alive while its actions run, even if one of them drops the last
        // other reference.
        const std::shared_ptr<Node> node = element->node.lock();
        if (!node) {
            retireElement(*element);
            continue;
        }
        for (std::size_t slot = 0; slot < element->actions.size(); ++slot) {
            // Checked again for each slot, because the previous step may have paused or retired
            // this element.
            if (element->retired || element->paused) {
                break;
            }
            // The copy keeps the action alive when its own step empties the slot.
            const std::shared_ptr<Action> action = element->actions[slot];
            if (!action) {
                continue;
            }
            if (action->getTarget() != nullptr) {
                action->step(dt);
            }
            if (element->actions[slot] != action) {
                continue;  // removed while it ran
            }
            if (action->getTarget() == nullptr || action->isDone()) {
                action->stop();
                element->actions[slot].reset();
                needsCompaction_ = true;
            }
        }
    }
}

void ActionManager::compact() {
    // Cleared first, so a change made by code that runs during the sweep can ask for another one.
    needsCompaction_ = false;
    std::vector<std::unique_ptr<Element>> swept;
    std::vector<std::shared_ptr<Action>> sweptActions;
    for (auto& element : elements_) {
        auto& actions = element->actions;
        // Closes the gaps, then appends pending in the order of adding: actions {A, empty, C} and
        // pending {empty, D} become {A, C, D}.
        std::erase(actions, nullptr);
        for (auto& action : element->pending) {
            if (action) {
                actions.push_back(std::move(action));
            }
        }
        element->pending.clear();
        // The index is left alone here: retireElement() has already erased the entry, and the key
        // may now lead to a newer element.
        if (element->retired) {
            for (auto& action : actions) {
                action->stop();
                sweptActions.push_back(std::move(action));
            }
            actions.clear();
        } else if (actions.empty()) {
            byTarget_.erase(element->key);
            element->retired = true;
        }
    }
    for (auto& element : elements_) {
        if (element->retired) {
            swept.push_back(std::move(element));
        }
    }
    std::erase(elements_, nullptr);
}

}  // namespace engine
