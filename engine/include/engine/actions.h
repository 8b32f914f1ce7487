// actions.h: timed changes of a node (move, scale, fade, sequences, callbacks ...).
//
// Running. node->runAction(action) hands the action to the director's ActionManager. The action
// starts at once (a To-action reads its start value now: position, scale, rotation, opacity)
// and takes its first step in the next action update, with that update's dt (not 0).
//
// Timing rules.
// - A frame runs input, then scheduler callbacks, then the action update (director.h). So an
//   action run from a touch handler or a scheduled callback takes its first step later in the
//   same frame, and one run from inside an action update (a callback that runs another action)
//   takes it in the next frame: an action never steps in the update that added it.
// - Time is exact: an action of d seconds ends in the update where its elapsed time reaches d,
//   within 1e-6 s (so 30 frames of 1/60 s end a 0.5 s move). Elapsed time is kept in double.
// - In a sequence the time left over when one step ends goes to the next step in the same
//   update, so a sequence ends when the sum of its durations has passed. Repeat does the same
//   between its rounds. A spawn lasts as long as its longest member.
// - Instant actions (CallFunc, Show, Hide, Place, FlipX, RemoveSelf) run when reached. Run on
//   their own, or as the first step of a sequence (a one-step sequence with a callback), they
//   run in the next action update; after an interval step, in the update where that step ends.
// - Inside a sequence a step that ends hands its leftover to the next one, so a value set at
//   the end of one step (a RotateTo back to 0) may already have moved on by a hair.
// - When an action ends it is removed before its node's next action steps, so
//   getNumberOfRunningActions() is 0 right after the last one ended (a DelayTime works as a timer).
//
// Values.
// - To-actions end exactly on their value (FadeTo 255 ends at 255, MoveTo at the point).
// - By-actions are relative to the value at start: MoveBy, JumpBy add their offset on top of
//   other movement of the node during the action; ScaleBy multiplies; RotateBy adds degrees.
// - Rotation is in degrees, clockwise. RotateTo turns the short way (at most 180 degrees) and
//   ends on the target angle plus whole turns.
// - Opacity is a byte; fades round to the nearest step.
//
// Ownership. A running action is retained, and retains its node, until it ends or is stopped.
// A callback may remove its own node, with or without cleanup (the node stays alive until the
// end of the frame; with cleanup the rest of the callback's sequence does not run), stop every
// action of its node, or run new ones. Paused targets (a node outside the running scene, or
// paused) keep their actions and their elapsed time but do not step; a node outside the running
// scene that nothing else holds any more (no parent, no RefPtr) loses its actions unstepped at
// the next update, and with them the manager's reference. Actions and nodes the
// manager lets go of are autoreleased, so a pointer held by the code that stopped them stays
// good until the end of the frame. An action object runs on one node at a time; a running
// action must not be run again elsewhere. Factories return null when given a null action.
//
// Hierarchy. Action: anything the manager can run. FiniteTimeAction: has a duration and can go
// in Sequence, Spawn and Repeat; ActionInstant (duration 0) and ActionInterval (the rest,
// composites included). RepeatForever is a plain Action: run it on a node, not inside others.
#pragma once

#include <engine/base.h>
#include <engine/math.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int kTagInvalid = -1;

    virtual void startWithTarget(Node* target) {
        target_ = target;
        ++runs_;
    }
    // Advances by dt; the manager calls it once a frame.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop() {
        target_ = nullptr;
        ++runs_;
    }
    Node* getTarget() const { return target_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }

protected:
    // Changes whenever the action is started or stopped. An action that steps others (which may
    // run callbacks) compares it before and after: a callback that stopped the action, or ran it
    // again from its start, leaves the rest of that update undone.
    uint64_t runId() const { return runs_; }

    Node* target_ = nullptr;
    int tag_ = kTagInvalid;

private:
    uint64_t runs_ = 0;
};

// An action of known duration. step() counts time; update() applies a progress.
class FiniteTimeAction : public Action {
public:
    // Completion within this many seconds counts as done.
    static constexpr double kTimeEpsilon = 1e-6;

    double getDuration() const { return duration_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    // Applies progress t in [0, 1] (1 = the end state). Sequences and easings call it directly.
    virtual void update(double t) = 0;

protected:
    void setDuration(float seconds);  // negative or NaN becomes 0

    double duration_ = 0;
    double elapsed_ = 0;
    bool done_ = false;
};

// Duration 0: does its one thing when reached.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    virtual void execute() = 0;

private:
    bool executed_ = false;
};

class ActionInterval : public FiniteTimeAction {};

// --- interval actions ------------------------------------------------------------------------

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, Vec2 position) { return makeObject<MoveTo>(duration, position); }
    bool init(float duration, Vec2 position);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    Vec2 start_, end_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, Vec2 delta) { return makeObject<MoveBy>(duration, delta); }
    bool init(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    Vec2 delta_, start_, previous_;
};

// Jumps along a parabola: `jumps` hops of `height` points while moving to the point.
class JumpTo : public ActionInterval {
public:
    static JumpTo* create(float duration, Vec2 position, float height, int jumps) {
        return makeObject<JumpTo>(duration, position, height, jumps);
    }
    bool init(float duration, Vec2 position, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    Vec2 start_, end_;
    float height_ = 0;
    int jumps_ = 1;
};

class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, Vec2 delta, float height, int jumps) {
        return makeObject<JumpBy>(duration, delta, height, jumps);
    }
    bool init(float duration, Vec2 delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s) { return makeObject<ScaleTo>(duration, s, s); }
    static ScaleTo* create(float duration, float sx, float sy) { return makeObject<ScaleTo>(duration, sx, sy); }
    bool init(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

// Multiplies the scale at start by the factors.
class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float duration, float s) { return makeObject<ScaleBy>(duration, s, s); }
    static ScaleBy* create(float duration, float sx, float sy) { return makeObject<ScaleBy>(duration, sx, sy); }
    bool init(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    float byX_ = 1, byY_ = 1, startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees) { return makeObject<RotateTo>(duration, degrees); }
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    float to_ = 0, start_ = 0, diff_ = 0, end_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees) { return makeObject<RotateBy>(duration, degrees); }
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    float by_ = 0, start_ = 0, end_ = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity) { return makeObject<FadeTo>(duration, opacity); }
    bool init(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    uint8_t to_ = 255, start_ = 255;
};

// FadeTo 255 and FadeTo 0, from the opacity at start.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration) { return makeObject<FadeIn>(duration); }
    bool init(float duration) { return FadeTo::init(duration, 255); }
};
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration) { return makeObject<FadeOut>(duration); }
    bool init(float duration) { return FadeTo::init(duration, 0); }
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration) { return makeObject<DelayTime>(duration); }
    bool init(float duration) { setDuration(duration); return true; }
    void update(double) override {}
};

// --- instant actions -------------------------------------------------------------------------

class Show : public ActionInstant {
public:
    static Show* create() { return makeObject<Show>(); }
    bool init() { return true; }

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create() { return makeObject<Hide>(); }
    bool init() { return true; }

protected:
    void execute() override;
};

// Sets the position.
class Place : public ActionInstant {
public:
    static Place* create(Vec2 position) { return makeObject<Place>(position); }
    bool init(Vec2 position) { position_ = position; return true; }

protected:
    void execute() override;

private:
    Vec2 position_;
};

// Mirrors a sprite horizontally (Sprite::setFlippedX); does nothing on other nodes.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flipped) { return makeObject<FlipX>(flipped); }
    bool init(bool flipped) { flipped_ = flipped; return true; }

protected:
    void execute() override;

private:
    bool flipped_ = false;
};

// Removes the node from its parent with cleanup (its actions, this one included, end).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create() { return makeObject<RemoveSelf>(); }
    bool init() { return true; }

protected:
    void execute() override;
};

// Calls a function. The member form binds an object, a member function and its arguments:
//   CallFunc::create(this, &Screen::DelayTask, 3)
//   CallFunc::create(this, &Screen::DelayParticle, 2, nextButton, Vec2(40, 40))
// The object is not retained; run the action on the object or on a node it owns.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn) { return makeObject<CallFunc>(std::move(fn)); }
    template <class Obj, class C, class R, class... Params, class... Args>
    static CallFunc* create(Obj* object, R (C::*member)(Params...), Args&&... args) {
        if (!object || !member) return nullptr;
        C* self = object;
        return create([self, member, ... bound = std::forward<Args>(args)]() { (self->*member)(bound...); });
    }
    bool init(std::function<void()> fn);

protected:
    void execute() override;

private:
    std::function<void()> fn_;
};

// --- composites ------------------------------------------------------------------------------

// Runs its actions one after the other; each one starts when it is reached.
class Sequence : public ActionInterval {
public:
    template <class... A>
    static Sequence* create(A*... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    // Null if the list is empty or holds a null.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions) { return makeObject<Sequence>(actions); }
    bool init(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> ends_;  // end time of each action from the sequence's start
    size_t current_ = 0;        // first action not finished
    bool currentStarted_ = false;
};

// Runs its actions together, all started at once; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    template <class... A>
    static Spawn* create(A*... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    // Null if the list is empty or holds a null.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions) { return makeObject<Spawn>(actions); }
    bool init(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<bool> finished_;
};

// Runs an action `times` times, restarting it (startWithTarget) for each round, so a By-action
// adds up and a To-action reads its start again.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times) { return makeObject<Repeat>(action, times); }
    bool init(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 0;
    unsigned finishedRounds_ = 0;
};

// Restarts its action each time it ends, until stopped. An action of duration 0 runs once a
// frame.
class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* action) { return makeObject<RepeatForever>(action); }
    bool init(FiniteTimeAction* action);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;

private:
    RefPtr<FiniteTimeAction> inner_;
    double elapsed_ = 0;  // within the current round
};

// Runs an interval action with bounce-out easing of its progress (overshoots back, settles at 1).
class EaseBounceOut : public ActionInterval {
public:
    static EaseBounceOut* create(ActionInterval* action) { return makeObject<EaseBounceOut>(action); }
    bool init(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    static double ease(double t);

private:
    RefPtr<ActionInterval> inner_;
};

// --- manager ---------------------------------------------------------------------------------

// Runs every node's actions; the director calls update(dt) once a frame. Nodes are stepped in
// the order they first got an action, and a node's actions in the order they were run.
// A paused target keeps its actions but does not step them; addAction's paused flag sets the
// target's state (the latest call wins). Everything here may be called from inside an action
// (a callback), including removal of the action that is running.
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Starts the action on the target (null action or target: nothing happens). The same action
    // run again on the same target is ignored.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // Removes the first action with this tag.
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    // Running actions, including those run this frame that have not stepped yet.
    int getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Stops everything (teardown: call while the director is still whole).
    void removeAllActions();
    void update(float dt);

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void removeAt(Entry* e, size_t index);
    void dropEntry(Entry* e);
    static bool isOrphan(const Entry* e);

    std::vector<Entry*> entries_;  // in order of arrival
    std::unordered_map<const Node*, Entry*> byTarget_;
    uint64_t frame_ = 0;  // updates started so far
    bool updating_ = false;
    bool sweep_ = false;  // slots were emptied during the update
};

}  // namespace engine
