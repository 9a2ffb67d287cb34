// The base classes of actions: things that change a node over simulated time. An action
// runs on one node at a time (Node::runAction); the action manager steps it every frame.
// Interval actions are driven by their elapsed time, so composites (sequences, spawns,
// eases) place their parts exactly: the overshoot of one part carries into the next
// within the same frame. Durations end within EPSILON seconds of their exact value.
#pragma once

#include "engine/Export.h"

#include <memory>

namespace engine {

class Node;

class PLAYDOCK_API Action {
public:
    static constexpr int INVALID_TAG = -1;
    // Tolerance, in seconds, for reaching the end of a duration in float arithmetic.
    static constexpr double EPSILON = 1e-6;

    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // A fresh copy that has not started.
    virtual std::shared_ptr<Action> clone() const = 0;

    // Binds the action to a node and takes its start values from the node's state now.
    // Starting again restarts the action.
    virtual void startWithTarget(Node* target);
    // Advances the action by dt seconds of simulated time.
    virtual void step(float dt) = 0;
    // Applies the state at progress t (0 start, 1 end); interval actions ease through it.
    virtual void update(float t) = 0;
    // True once the action has reached its end.
    virtual bool isDone() const { return done_; }
    // Detaches the action from its node; the node stays as the action left it.
    virtual void stop();

    // The node the action runs on; nullptr when it is not running.
    Node* getTarget() const { return target_; }
    // The node it was last started on, kept after it stops.
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Action() = default;
    // True while the action still has a target (false once it was stopped).
    bool isRunning() const { return target_ != nullptr; }

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    bool done_ = false;

private:
    int tag_ = INVALID_TAG;
};

// An action with a duration in seconds.
class PLAYDOCK_API FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }

protected:
    explicit FiniteTimeAction(float duration);

    float duration_ = 0;
};

// An action that spreads its work over its duration: step() adds up the elapsed time and
// calls update() with the progress, 1 exactly at the end.
class PLAYDOCK_API ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration);

    double elapsed_ = 0;
};

// An action that takes no time: it acts once, at its first step (or update).
class PLAYDOCK_API ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;

protected:
    ActionInstant();
    // The one-off effect.
    virtual void execute() = 0;

private:
    bool executed_ = false;
};

}  // namespace engine
