// The concrete actions. Composites place their parts by elapsed time and check after each
// part whether a part stopped them (a call that stops its node's actions or removes it).
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/Node.h"

namespace engine {

namespace {

// Endless repeats replay at most this many rounds per frame.
constexpr unsigned MAX_ROUNDS_PER_FRAME = 1000;

// Bad frame times count as zero, so a composite's clock can stand still but never go back.
double sanitizedTime(float seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// Returns the end value itself from t = 1 on, because from + (to - from) may miss it by a rounding
// error.
float lerp(float from, float to, float t) {
    return t >= 1 ? to : from + (to - from) * t;
}

// Composites drop null parts before construction, so their constructors and loops can dereference
// each part without a check.
std::vector<std::shared_ptr<FiniteTimeAction>> withoutNulls(
    std::vector<std::shared_ptr<FiniteTimeAction>> actions) {
    std::erase(actions, nullptr);
    return actions;
}

// Adds in double, so that many short parts do not pile up float rounding errors.
float totalDuration(const std::vector<std::shared_ptr<FiniteTimeAction>>& actions) {
    double total = 0;
    for (const auto& action : actions) {
        total += action->getDuration();
    }
    return static_cast<float>(total);
}

float longestDuration(const std::vector<std::shared_ptr<FiniteTimeAction>>& actions) {
    float longest = 0;
    for (const auto& action : actions) {
        longest = std::max(longest, action->getDuration());
    }
    return longest;
}

// Clones each part instead of sharing it: parts hold the progress of a run, so a shared one could
// not serve two composites at once. The cast relies on clone() returning the part's own type.
std::vector<std::shared_ptr<FiniteTimeAction>> cloned(
    const std::vector<std::shared_ptr<FiniteTimeAction>>& actions) {
    std::vector<std::shared_ptr<FiniteTimeAction>> copies;
    copies.reserve(actions.size());
    for (const auto& action : actions) {
        copies.push_back(std::static_pointer_cast<FiniteTimeAction>(action->clone()));
    }
    return copies;
}

// Passes null through, so wrappers without an inner action can be cloned too.
template <class T>
std::shared_ptr<T> cloneOf(const std::shared_ptr<T>& action) {
    return action ? std::static_pointer_cast<T>(action->clone()) : nullptr;
}

}  // namespace

// ---- MoveBy --------------------------------------------------------------------------

MoveBy::MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}

std::shared_ptr<MoveBy> MoveBy::create(float duration, const Vec2& delta) {
    return std::shared_ptr<MoveBy>(new MoveBy(duration, delta));
}

std::shared_ptr<Action> MoveBy::clone() const {
    return create(duration_, delta_);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startPosition_ = target->getPosition();
    previousPosition_ = startPosition_;
}

// Moves relative to where the node is now, so several movers can act on it together. For a delta
// of 100 from x = 0, t = 0.5 gives x = 50. If something else then shifts the node to 70, the start
// becomes 20 and the move ends at 120.
void MoveBy::update(float t) {
    if (!isRunning()) {
        return;
    }
    // Whatever else moved the node since the last update shifts the path with it.
    startPosition_ += target_->getPosition() - previousPosition_;
    const Vec2 position = t >= 1 ? startPosition_ + delta_ : startPosition_ + delta_ * t;
    target_->setPosition(position);
    // Remembers the value written here, so that the next update sees only the movement caused by
    // others.
    previousPosition_ = position;
}

// ---- MoveTo --------------------------------------------------------------------------

MoveTo::MoveTo(float duration, const Vec2& position)
    : ActionInterval(duration), endPosition_(position) {}

std::shared_ptr<MoveTo> MoveTo::create(float duration, const Vec2& position) {
    return std::shared_ptr<MoveTo>(new MoveTo(duration, position));
}

std::shared_ptr<Action> MoveTo::clone() const {
    return create(duration_, endPosition_);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startPosition_ = target->getPosition();
}

// Sets an absolute point on the line from start to end. Unlike MoveBy it overwrites whatever else
// moved the node since the last update.
void MoveTo::update(float t) {
    if (isRunning()) {
        target_->setPosition(Vec2(lerp(startPosition_.x, endPosition_.x, t),
                                  lerp(startPosition_.y, endPosition_.y, t)));
    }
}

// ---- ScaleTo -------------------------------------------------------------------------

ScaleTo::ScaleTo(float duration, float scaleX, float scaleY)
    : ActionInterval(duration), endScaleX_(scaleX), endScaleY_(scaleY) {}

std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float scaleX, float scaleY) {
    return std::shared_ptr<ScaleTo>(new ScaleTo(duration, scaleX, scaleY));
}

std::shared_ptr<Action> ScaleTo::clone() const {
    return create(duration_, endScaleX_, endScaleY_);
}

// Reads the start values only now, not at creation, so a ScaleTo later in a Sequence continues
// from the scale its predecessors left.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startScaleX_ = target->getScaleX();
    startScaleY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (isRunning()) {
        target_->setScale(lerp(startScaleX_, endScaleX_, t), lerp(startScaleY_, endScaleY_, t));
    }
}

// ---- RotateTo, RotateBy --------------------------------------------------------------

RotateTo::RotateTo(float duration, float degrees)
    : ActionInterval(duration), endRotation_(degrees) {}

std::shared_ptr<RotateTo> RotateTo::create(float duration, float degrees) {
    return std::shared_ptr<RotateTo>(new RotateTo(duration, degrees));
}

std::shared_ptr<Action> RotateTo::clone() const {
    return create(duration_, endRotation_);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startRotation_ = target->getRotation();
}

// Interpolates the plain numbers and does not look for the shorter way round: from 350 to 10
// degrees it turns back through 180.
void RotateTo::update(float t) {
    if (isRunning()) {
        target_->setRotation(lerp(startRotation_, endRotation_, t));
    }
}

RotateBy::RotateBy(float duration, float deltaDegrees)
    : ActionInterval(duration), delta_(deltaDegrees) {}

std::shared_ptr<RotateBy> RotateBy::create(float duration, float deltaDegrees) {
    return std::shared_ptr<RotateBy>(new RotateBy(duration, deltaDegrees));
}

std::shared_ptr<Action> RotateBy::clone() const {
    return create(duration_, delta_);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startRotation_ = target->getRotation();
}

// The end is the rotation at the start plus the delta, so rotations set by others during the run
// are overwritten.
void RotateBy::update(float t) {
    if (isRunning()) {
        target_->setRotation(lerp(startRotation_, startRotation_ + delta_, t));
    }
}

// ---- Fades ---------------------------------------------------------------------------

FadeTo::FadeTo(float duration, std::uint8_t opacity)
    : ActionInterval(duration), endOpacity_(opacity) {}

std::shared_ptr<FadeTo> FadeTo::create(float duration, std::uint8_t opacity) {
    return std::shared_ptr<FadeTo>(new FadeTo(duration, opacity));
}

std::shared_ptr<Action> FadeTo::clone() const {
    return create(duration_, endOpacity_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startOpacity_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!isRunning()) {
        return;
    }
    const float opacity = lerp(startOpacity_, endOpacity_, t);
    // Rounds before narrowing, since a bare cast would cut the fraction off: fading from 255 to 0
    // gives 127.5 at t = 0.5, stored as 128. The clamp keeps the narrowing from wrapping around.
    target_->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(opacity), 0L, 255L)));
}

// Fades from the opacity the node has when the action starts, not from 0; a node that is already
// opaque shows no change.
FadeIn::FadeIn(float duration) : FadeTo(duration, 255) {}

std::shared_ptr<FadeIn> FadeIn::create(float duration) {
    return std::shared_ptr<FadeIn>(new FadeIn(duration));
}

// Overrides the clone of FadeTo so that the copy is a FadeIn again.
std::shared_ptr<Action> FadeIn::clone() const {
    return create(duration_);
}

FadeOut::FadeOut(float duration) : FadeTo(duration, 0) {}

std::shared_ptr<FadeOut> FadeOut::create(float duration) {
    return std::shared_ptr<FadeOut>(new FadeOut(duration));
}

std::shared_ptr<Action> FadeOut::clone() const {
    return create(duration_);
}

// ---- DelayTime -----------------------------------------------------------------------

DelayTime::DelayTime(float duration) : ActionInterval(duration) {}

std::shared_ptr<DelayTime> DelayTime::create(float duration) {
    return std::shared_ptr<DelayTime>(new DelayTime(duration));
}

std::shared_ptr<Action> DelayTime::clone() const {
    return create(duration_);
}

// Has nothing to change on the node; the waiting comes from the time that the base class or the
// enclosing composite counts.
void DelayTime::update(float) {}

// ---- Sequence ------------------------------------------------------------------------

Sequence::Sequence(std::vector<std::shared_ptr<FiniteTimeAction>> actions)
    : ActionInterval(totalDuration(actions)), actions_(std::move(actions)) {
    // Records when each part begins, in seconds from the start of the sequence. Durations 1, 0 and
    // 2 give the starts 0, 1 and 1 and a total of 3.
    double start = 0;
    for (const auto& action : actions_) {
        starts_.push_back(start);
        start += action->getDuration();
    }
}

std::shared_ptr<Sequence> Sequence::create(std::vector<std::shared_ptr<FiniteTimeAction>> actions) {
    return std::shared_ptr<Sequence>(new Sequence(withoutNulls(std::move(actions))));
}

std::shared_ptr<Action> Sequence::clone() const {
    return create(cloned(actions_));
}

// Starts no part yet. advanceTo() starts each one when its turn comes, so it reads the position or
// scale that the parts before it have left.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// Replaces the inherited step() to hand the elapsed seconds over as a double, instead of squeezing
// them into a float fraction and multiplying back.
void Sequence::step(float dt) {
    if (done_ || !isRunning()) {
        return;
    }
    elapsed_ += sanitizedTime(dt);
    done_ = elapsed_ + EPSILON >= duration_;
    advanceTo(done_ ? duration_ : elapsed_);
}

// Used when another action drives this one: turns the fraction back into seconds on the sequence's
// own clock.
void Sequence::update(float t) {
    advanceTo(t >= 1 ? duration_ : t * static_cast<double>(duration_));
}

// Finishes every part whose end has passed and updates the one now is inside, so a long frame
// skips none. With durations 1, 0 and 2 and now = 1.5, the first two parts get update(1) and the
// third gets 0.25. The loop ends as soon as a part has stopped the sequence.
void Sequence::advanceTo(double now) {
    while (current_ < actions_.size() && isRunning()) {
        FiniteTimeAction& action = *actions_[current_];
        if (!currentStarted_) {
            // Set before the start, so that stop() already counts the part as begun.
            currentStarted_ = true;
            action.startWithTarget(target_);
        }
        const double start = starts_[current_];
        const double end = start + action.getDuration();
        // A part of zero length fails this test once its start is reached and takes the path
        // below, so the division never sees a zero duration.
        if (now + EPSILON < end) {
            // A part may begin up to EPSILON early, which makes now - start slightly negative; the
            // max turns that into 0.
            action.update(static_cast<float>(std::max(0.0, (now - start) / action.getDuration())));
            return;
        }
        action.update(1);
        ++current_;
        currentStarted_ = false;
    }
}

// Only the part in progress needs stopping. One that has already lost its target is passed over,
// so it is not stopped twice.
void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size() && actions_[current_]->getTarget()) {
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

// ---- Spawn ---------------------------------------------------------------------------

Spawn::Spawn(std::vector<std::shared_ptr<FiniteTimeAction>> actions)
    : ActionInterval(longestDuration(actions)), actions_(std::move(actions)) {}

std::shared_ptr<Spawn> Spawn::create(std::vector<std::shared_ptr<FiniteTimeAction>> actions) {
    return std::shared_ptr<Spawn>(new Spawn(withoutNulls(std::move(actions))));
}

std::shared_ptr<Action> Spawn::clone() const {
    return create(cloned(actions_));
}

// Starts all parts before any is updated, so each reads the node's state as it was before the
// group changed anything.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (const auto& action : actions_) {
        action->startWithTarget(target);
    }
}

void Spawn::step(float dt) {
    if (done_ || !isRunning()) {
        return;
    }
    elapsed_ += sanitizedTime(dt);
    done_ = elapsed_ + EPSILON >= duration_;
    advanceTo(done_ ? duration_ : elapsed_);
}

void Spawn::update(float t) {
    advanceTo(t >= 1 ? duration_ : t * static_cast<double>(duration_));
}

// Gives each part its own fraction of the common clock: with durations 1 and 3 and now = 1.5, the
// first gets update(1) and the second 0.5. Later parts are skipped once one of them has stopped
// the group.
void Spawn::advanceTo(double now) {
    for (std::size_t index = 0; index < actions_.size() && isRunning(); ++index) {
        if (finished_[index]) {
            continue;
        }
        FiniteTimeAction& action = *actions_[index];
        const double duration = action.getDuration();
        if (now + EPSILON >= duration) {
            // Marked before the call, because update() may stop the whole group and stop() must
            // then see this part as finished. The mark also keeps a part that ended early from
            // getting update(1) again on every later step.
            finished_[index] = true;
            action.update(1);
        } else {
            action.update(static_cast<float>(now / duration));
        }
    }
}

void Spawn::stop() {
    for (std::size_t index = 0; index < actions_.size(); ++index) {
        if (!finished_[index] && actions_[index]->getTarget()) {
            actions_[index]->stop();
        }
    }
    ActionInterval::stop();
}

// ---- Repeat, RepeatForever -----------------------------------------------------------

Repeat::Repeat(const std::shared_ptr<FiniteTimeAction>& action, unsigned times)
    : ActionInterval(action ? static_cast<float>(action->getDuration() * static_cast<double>(times))
                            : 0),
      inner_(action),
      times_(action ? times : 0) {}

// A null action is accepted and gives zero rounds and zero duration, so the result simply finishes
// at its first step.
std::shared_ptr<Repeat> Repeat::create(const std::shared_ptr<FiniteTimeAction>& action,
                                       unsigned times) {
    return std::shared_ptr<Repeat>(new Repeat(action, times));
}

std::shared_ptr<Action> Repeat::clone() const {
    return create(cloneOf(inner_), times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    // With zero rounds inner_ may be null, so it must not be touched.
    if (times_ > 0) {
        inner_->startWithTarget(target);
    }
}

void Repeat::step(float dt) {
    if (done_ || !isRunning()) {
        return;
    }
    elapsed_ += sanitizedTime(dt);
    done_ = elapsed_ + EPSILON >= duration_;
    advanceTo(done_ ? duration_ : elapsed_);
}

void Repeat::update(float t) {
    advanceTo(t >= 1 ? duration_ : t * static_cast<double>(duration_));
}

// Plays out every round that has passed and then updates the current one. For an inner duration of
// 2, three rounds and now = 5, two rounds are completed and the third stands at 0.5. An inner
// action of zero duration runs all its remaining rounds in a single call.
void Repeat::advanceTo(double now) {
    const double round = times_ > 0 ? inner_->getDuration() : 0;
    while (completed_ < times_ && isRunning()) {
        const double start = completed_ * round;
        if (now + EPSILON < start + round) {
            inner_->update(static_cast<float>(std::max(0.0, (now - start) / round)));
            return;
        }
        inner_->update(1);
        ++completed_;
        // Starting again makes the inner action read the node afresh, so a repeated MoveBy goes on
        // from where the last round ended. After the last round, or once stopped, it must not be
        // started again.
        if (completed_ < times_ && isRunning()) {
            inner_->startWithTarget(target_);
        }
    }
}

void Repeat::stop() {
    // The count is tested first: with a null inner action times_ is 0, so the pointer is never
    // followed.
    if (completed_ < times_ && inner_->getTarget()) {
        inner_->stop();
    }
    ActionInterval::stop();
}

RepeatForever::RepeatForever(const std::shared_ptr<FiniteTimeAction>& action) : inner_(action) {}

// Returns null for a null action, which lets the other methods use inner_ without checking it.
std::shared_ptr<RepeatForever> RepeatForever::create(
    const std::shared_ptr<FiniteTimeAction>& action) {
    return action ? std::shared_ptr<RepeatForever>(new RepeatForever(action)) : nullptr;
}

std::shared_ptr<Action> RepeatForever::clone() const {
    return create(cloneOf(inner_));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    iterationElapsed_ = 0;
    inner_->startWithTarget(target);
}

// Never sets done_, so the action runs until something stops it. It keeps only the time within the
// current round, which stays small however long the action runs.
void RepeatForever::step(float dt) {
    if (!isRunning()) {
        return;
    }
    const double round = inner_->getDuration();
    iterationElapsed_ += sanitizedTime(dt);
    // An inner action of no length runs once per step; the loop below could never use up its time
    // and would only end at the round limit.
    if (round <= EPSILON) {
        inner_->update(1);
        iterationElapsed_ = 0;
        if (isRunning()) {
            inner_->startWithTarget(target_);
        }
        return;
    }
    unsigned rounds = 0;
    // Catches up on all rounds the frame covered. With a round of 0.5 and a step of 1.2, two
    // rounds finish, 0.2 remains and the new round is updated to 0.4.
    while (iterationElapsed_ + EPSILON >= round) {
        inner_->update(1);
        // The inner action may have stopped this one; starting it again would revive it on a node
        // it was taken from.
        if (!isRunning()) {
            return;
        }
        inner_->startWithTarget(target_);
        if (++rounds == MAX_ROUNDS_PER_FRAME) {
            iterationElapsed_ = 0;  // drop the backlog
            break;
        }
        // A round may end up to EPSILON early, so the remainder can fall just below zero.
        iterationElapsed_ = std::max(0.0, iterationElapsed_ - round);
    }
    inner_->update(static_cast<float>(iterationElapsed_ / round));
}

// An endless action has no total length that a fraction could refer to; step() does all the work.
void RepeatForever::update(float) {}

void RepeatForever::stop() {
    if (inner_->getTarget()) {
        inner_->stop();
    }
    Action::stop();
}

// ---- Eases ---------------------------------------------------------------------------

ActionEase::ActionEase(const std::shared_ptr<ActionInterval>& inner)
    : ActionInterval(inner ? inner->getDuration() : 0), inner_(inner) {}

// The inner action gets started but never stepped: this class keeps the clock and feeds it eased
// fractions through update(). Without an inner action the duration is 0 and the ease ends at once.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) {
        inner_->startWithTarget(target);
    }
}

void ActionEase::update(float t) {
    if (inner_ && isRunning()) {
        // The end bypasses the curve, so rounding in the sine or cosine cannot leave the inner
        // action just short of finished.
        inner_->update(t >= 1 ? 1.0f : ease(t));
    }
}

// Stops the inner action before dropping the own target, unless it has already been stopped.
void ActionEase::stop() {
    if (inner_ && inner_->getTarget()) {
        inner_->stop();
    }
    ActionInterval::stop();
}

std::shared_ptr<EaseSineOut> EaseSineOut::create(const std::shared_ptr<ActionInterval>& action) {
    return std::shared_ptr<EaseSineOut>(new EaseSineOut(action));
}

std::shared_ptr<Action> EaseSineOut::clone() const {
    return create(cloneOf(inner_));
}

// Fast at first, then slowing down: t = 0.5 already gives about 0.71.
float EaseSineOut::ease(float t) const {
    return static_cast<float>(std::sin(t * std::numbers::pi / 2));
}

std::shared_ptr<EaseSineIn> EaseSineIn::create(const std::shared_ptr<ActionInterval>& action) {
    return std::shared_ptr<EaseSineIn>(new EaseSineIn(action));
}

std::shared_ptr<Action> EaseSineIn::clone() const {
    return create(cloneOf(inner_));
}

// The mirror image of EaseSineOut, slow at first: t = 0.5 gives only about 0.29.
float EaseSineIn::ease(float t) const {
    return static_cast<float>(1 - std::cos(t * std::numbers::pi / 2));
}

std::shared_ptr<EaseSineInOut> EaseSineInOut::create(
    const std::shared_ptr<ActionInterval>& action) {
    return std::shared_ptr<EaseSineInOut>(new EaseSineInOut(action));
}

std::shared_ptr<Action> EaseSineInOut::clone() const {
    return create(cloneOf(inner_));
}

// Slow at both ends and symmetric about the middle: t = 0.25 gives about 0.15, 0.5 gives 0.5 and
// 0.75 gives about 0.85.
float EaseSineInOut::ease(float t) const {
    return static_cast<float>((1 - std::cos(t * std::numbers::pi)) / 2);
}

// ---- Instant actions -----------------------------------------------------------------

CallFunc::CallFunc(std::function<void()> function) : function_(std::move(function)) {}

std::shared_ptr<CallFunc> CallFunc::create(std::function<void()> function) {
    return std::shared_ptr<CallFunc>(new CallFunc(std::move(function)));
}

// The copy gets its own copy of the function, including values captured in it; what was captured
// by reference or pointer stays shared.
std::shared_ptr<Action> CallFunc::clone() const {
    return create(function_);
}

void CallFunc::execute() {
    // Calling an empty std::function would throw, so an empty one makes the action do nothing.
    if (function_) {
        function_();
    }
}

std::shared_ptr<Show> Show::create() {
    return std::shared_ptr<Show>(new Show());
}

std::shared_ptr<Action> Show::clone() const {
    return create();
}

// Relies on ActionInstant::update() having checked isRunning(), so target_ is used without a test.
// The same holds for the other instant actions below.
void Show::execute() {
    target_->setVisible(true);
}

std::shared_ptr<Hide> Hide::create() {
    return std::shared_ptr<Hide>(new Hide());
}

std::shared_ptr<Action> Hide::clone() const {
    return create();
}

void Hide::execute() {
    target_->setVisible(false);
}

Place::Place(const Vec2& position) : position_(position) {}

std::shared_ptr<Place> Place::create(const Vec2& position) {
    return std::shared_ptr<Place>(new Place(position));
}

std::shared_ptr<Action> Place::clone() const {
    return create(position_);
}

void Place::execute() {
    target_->setPosition(position_);
}

RemoveSelf::RemoveSelf(bool cleanup) : cleanup_(cleanup) {}

std::shared_ptr<RemoveSelf> RemoveSelf::create(bool cleanup) {
    return std::shared_ptr<RemoveSelf>(new RemoveSelf(cleanup));
}

std::shared_ptr<Action> RemoveSelf::clone() const {
    return create(cleanup_);
}

// The removal may stop this action and the composite around it, so nothing here uses target_ after
// the call.
void RemoveSelf::execute() {
    target_->removeFromParentAndCleanup(cleanup_);
}

// ---- performWithDelay ----------------------------------------------------------------

std::shared_ptr<Action> performWithDelay(Node* node, std::function<void()> function,
                                         float seconds) {
    if (node == nullptr) {
        return nullptr;
    }
    // Joins the delay and the call in one Sequence, so stopping the returned action before the
    // time is up also cancels the call. A negative or non-finite delay counts as zero, and the
    // function then runs in the sequence's first step.
    return node->runAction(
        Sequence::create(DelayTime::create(seconds), CallFunc::create(std::move(function))));
}

}  // namespace engine
