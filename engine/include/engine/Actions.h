// The concrete actions: moves, scales, rotations, fades, delays, instant effects (call,
// show, hide, place, remove), sequences, spawns, repeats and sine eases, and the one-shot
// delayed call bound to a node. Every action ends exactly at its end value.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"

namespace engine {

// Moves a node by an offset. Moves running together add up: each applies its own share
// on top of whatever else moved the node meanwhile.
class PLAYDOCK_API MoveBy : public ActionInterval {
public:
    static std::shared_ptr<MoveBy> create(float duration, const Vec2& delta);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy(float duration, const Vec2& delta);

private:
    Vec2 delta_;
    Vec2 startPosition_;
    Vec2 previousPosition_;
};

// Moves a node from where it is to a position.
class PLAYDOCK_API MoveTo : public ActionInterval {
public:
    static std::shared_ptr<MoveTo> create(float duration, const Vec2& position);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo(float duration, const Vec2& position);

private:
    Vec2 endPosition_;
    Vec2 startPosition_;
};

// Scales a node from its scale to the given one (uniform, or per axis).
class PLAYDOCK_API ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(float duration, float scale);
    static std::shared_ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo(float duration, float scaleX, float scaleY);

private:
    float endScaleX_;
    float endScaleY_;
    float startScaleX_ = 1;
    float startScaleY_ = 1;
};

// Turns a node from its rotation to the given one, in degrees clockwise (no wrap-around).
class PLAYDOCK_API RotateTo : public ActionInterval {
public:
    static std::shared_ptr<RotateTo> create(float duration, float degrees);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo(float duration, float degrees);

private:
    float endRotation_;
    float startRotation_ = 0;
};

// Turns a node by an angle, in degrees clockwise.
class PLAYDOCK_API RotateBy : public ActionInterval {
public:
    static std::shared_ptr<RotateBy> create(float duration, float deltaDegrees);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy(float duration, float deltaDegrees);

private:
    float delta_;
    float startRotation_ = 0;
};

// Fades a node's own opacity from its value to the given one.
class PLAYDOCK_API FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(float duration, std::uint8_t opacity);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float duration, std::uint8_t opacity);

private:
    std::uint8_t endOpacity_;
    std::uint8_t startOpacity_ = 255;
};

// Fades to full opacity (255).
class PLAYDOCK_API FadeIn : public FadeTo {
public:
    static std::shared_ptr<FadeIn> create(float duration);
    std::shared_ptr<Action> clone() const override;

protected:
    explicit FadeIn(float duration);
};

// Fades to transparent (0).
class PLAYDOCK_API FadeOut : public FadeTo {
public:
    static std::shared_ptr<FadeOut> create(float duration);
    std::shared_ptr<Action> clone() const override;

protected:
    explicit FadeOut(float duration);
};

// Does nothing for a while.
class PLAYDOCK_API DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(float duration);
    std::shared_ptr<Action> clone() const override;
    void update(float t) override;

protected:
    explicit DelayTime(float duration);
};

// Runs actions one after the other. Time left over when one ends goes to the next in the
// same frame; zero-duration parts run as soon as their turn comes.
class PLAYDOCK_API Sequence : public ActionInterval {
public:
    static std::shared_ptr<Sequence> create(std::vector<std::shared_ptr<FiniteTimeAction>> actions);
    // Null entries are skipped.
    template <class... Actions>
    static std::shared_ptr<Sequence> create(const Actions&... actions) {
        return create(std::vector<std::shared_ptr<FiniteTimeAction>>{actions...});
    }
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit Sequence(std::vector<std::shared_ptr<FiniteTimeAction>> actions);

private:
    void advanceTo(double now);

    std::vector<std::shared_ptr<FiniteTimeAction>> actions_;
    std::vector<double> starts_;
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

// Runs actions together; it lasts as long as the longest.
class PLAYDOCK_API Spawn : public ActionInterval {
public:
    static std::shared_ptr<Spawn> create(std::vector<std::shared_ptr<FiniteTimeAction>> actions);
    // Null entries are skipped.
    template <class... Actions>
    static std::shared_ptr<Spawn> create(const Actions&... actions) {
        return create(std::vector<std::shared_ptr<FiniteTimeAction>>{actions...});
    }
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit Spawn(std::vector<std::shared_ptr<FiniteTimeAction>> actions);

private:
    void advanceTo(double now);

    std::vector<std::shared_ptr<FiniteTimeAction>> actions_;
    std::vector<bool> finished_;
};

// Runs an action a number of times in a row.
class PLAYDOCK_API Repeat : public ActionInterval {
public:
    static std::shared_ptr<Repeat> create(const std::shared_ptr<FiniteTimeAction>& action,
                                          unsigned times);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;

protected:
    Repeat(const std::shared_ptr<FiniteTimeAction>& action, unsigned times);

private:
    void advanceTo(double now);

    std::shared_ptr<FiniteTimeAction> inner_;
    unsigned times_;
    unsigned completed_ = 0;
};

// Runs an action again and again until stopped; never done. A part that takes no time
// runs once per frame.
class PLAYDOCK_API RepeatForever : public Action {
public:
    static std::shared_ptr<RepeatForever> create(const std::shared_ptr<FiniteTimeAction>& action);
    std::shared_ptr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Progress means nothing for an endless action: does nothing.
    void update(float t) override;
    void stop() override;

protected:
    explicit RepeatForever(const std::shared_ptr<FiniteTimeAction>& action);

private:
    std::shared_ptr<FiniteTimeAction> inner_;
    double iterationElapsed_ = 0;
};

// Runs an interval action through an easing curve of its progress.
class PLAYDOCK_API ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit ActionEase(const std::shared_ptr<ActionInterval>& inner);
    // The eased progress for t in [0, 1], with 0 ↦ 0 and 1 ↦ 1.
    virtual float ease(float t) const = 0;

    std::shared_ptr<ActionInterval> inner_;
};

// Starts fast and slows down: sin(t·π/2).
class PLAYDOCK_API EaseSineOut : public ActionEase {
public:
    static std::shared_ptr<EaseSineOut> create(const std::shared_ptr<ActionInterval>& action);
    std::shared_ptr<Action> clone() const override;

protected:
    using ActionEase::ActionEase;
    float ease(float t) const override;
};

// Starts slowly and speeds up: 1 − cos(t·π/2).
class PLAYDOCK_API EaseSineIn : public ActionEase {
public:
    static std::shared_ptr<EaseSineIn> create(const std::shared_ptr<ActionInterval>& action);
    std::shared_ptr<Action> clone() const override;

protected:
    using ActionEase::ActionEase;
    float ease(float t) const override;
};

// Slow at both ends: (1 − cos(t·π)) / 2.
class PLAYDOCK_API EaseSineInOut : public ActionEase {
public:
    static std::shared_ptr<EaseSineInOut> create(const std::shared_ptr<ActionInterval>& action);
    std::shared_ptr<Action> clone() const override;

protected:
    using ActionEase::ActionEase;
    float ease(float t) const override;
};

// Calls a function. The function may stop actions or remove its own node.
class PLAYDOCK_API CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> function);
    std::shared_ptr<Action> clone() const override;

protected:
    explicit CallFunc(std::function<void()> function);
    void execute() override;

private:
    std::function<void()> function_;
};

// Makes the node visible.
class PLAYDOCK_API Show : public ActionInstant {
public:
    static std::shared_ptr<Show> create();
    std::shared_ptr<Action> clone() const override;

protected:
    Show() = default;
    void execute() override;
};

// Hides the node.
class PLAYDOCK_API Hide : public ActionInstant {
public:
    static std::shared_ptr<Hide> create();
    std::shared_ptr<Action> clone() const override;

protected:
    Hide() = default;
    void execute() override;
};

// Puts the node at a position.
class PLAYDOCK_API Place : public ActionInstant {
public:
    static std::shared_ptr<Place> create(const Vec2& position);
    std::shared_ptr<Action> clone() const override;

protected:
    explicit Place(const Vec2& position);
    void execute() override;

private:
    Vec2 position_;
};

// Removes the node from its parent (with clean-up unless asked otherwise).
class PLAYDOCK_API RemoveSelf : public ActionInstant {
public:
    static std::shared_ptr<RemoveSelf> create(bool cleanup = true);
    std::shared_ptr<Action> clone() const override;

protected:
    explicit RemoveSelf(bool cleanup);
    void execute() override;

private:
    bool cleanup_;
};

// Calls the function once, `seconds` of the node's running time from now; the call is
// dropped when the node is cleaned up first. Returns the action (nullptr without a node).
PLAYDOCK_API std::shared_ptr<Action> performWithDelay(Node* node, std::function<void()> function,
                                                      float seconds);

}  // namespace engine
