// The base classes of actions: start, stop, and the time bookkeeping of interval and
// instant actions.
#include "engine/Action.h"

#include <cmath>

#include "engine/Scheduler.h"

namespace engine {

// Scheduled calls and actions end their waits with the same tolerance.
static_assert(Action::EPSILON == Scheduler::EPSILON);

namespace {

// Counts NaN, infinite and negative times as zero, so elapsed time never runs backwards and a
// duration is never negative.
double sanitizedTime(float seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

}  // namespace

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    done_ = false;
}

void Action::stop() {
    target_ = nullptr;
}

FiniteTimeAction::FiniteTimeAction(float duration)
    : duration_(static_cast<float>(sanitizedTime(duration))) {}

ActionInterval::ActionInterval(float duration) : FiniteTimeAction(duration) {}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
}

void ActionInterval::step(float dt) {
    if (done_ || !isRunning()) {
        return;
    }
    elapsed_ += sanitizedTime(dt);
    // Decided before the division below, so an action of zero duration ends here at its first step
    // with update(1) and never divides by zero.
    done_ = elapsed_ + EPSILON >= duration_;
    update(done_ ? 1.0f : static_cast<float>(elapsed_ / duration_));
}

ActionInstant::ActionInstant() : FiniteTimeAction(0) {}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    executed_ = false;
}

void ActionInstant::step(float) {
    update(1);
}

// Runs execute() at most once per start, however often a composite calls update(). The flags are
// set first, so a nested call made from inside execute() returns at once.
void ActionInstant::update(float) {
    if (executed_ || !isRunning()) {
        return;
    }
    executed_ = true;
    done_ = true;
    execute();
}

}  // namespace engine
