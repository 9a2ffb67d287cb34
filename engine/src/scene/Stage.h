// What the node tree needs of the stage that runs it: the Director's scheduler, action
// manager and event dispatcher, its visible size, running scene and frame callbacks. The
// scene graph declares these and the application layer, which owns them, defines them
// (app/Stage.cpp), so the node tree and what sits on it include nothing above
// themselves. Each call creates the Director when there is none, unless it says otherwise.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace engine {

class Action;
class Node;
class Scene;
class Scheduler;
struct Size;
class EventDispatcher;

namespace detail {

// The stage's scheduler.
Scheduler& stageScheduler();
// The stage's event dispatcher.
EventDispatcher& stageEventDispatcher();
// The visible size of the stage's view.
Size stageVisibleSize();
// The scene the stage runs; null when there is none or no Director exists (none is made).
std::shared_ptr<Scene> stageRunningScene();
// Runs a callback once, at the start of the next frame.
void runAtNextFrame(std::function<void(double)> callback);

// Runs an action on a node, paused when asked; false when the action manager refused it.
bool runNodeAction(const std::shared_ptr<Action>& action, Node* node, bool paused);
// Stops an action when it runs on the node.
void stopNodeAction(Action* action, const Node* node);
// Stops every action of a node.
void stopNodeActions(const Node* node);
// Stops the first action of a node with the tag.
void stopNodeActionByTag(int tag, const Node* node);
// Stops every action of a node with the tag.
void stopNodeActionsByTag(int tag, const Node* node);
// The first action of a node with the tag; null when none.
std::shared_ptr<Action> nodeActionByTag(int tag, const Node* node);
// How many actions run on a node.
std::size_t nodeActionCount(const Node* node);
// Pauses a node's scheduled calls and actions.
void pauseNode(const Node* node);
// Resumes a node's scheduled calls and actions.
void resumeNode(const Node* node);
// Removes the listeners bound to a node.
void removeNodeListeners(Node* node);
// Forgets a node being destroyed: its actions, scheduled calls and, when it has any, its
// listeners. Nothing when no Director exists (none is made).
void forgetNode(Node* node, bool hasListeners);

}  // namespace detail

}  // namespace engine
