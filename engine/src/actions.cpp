/*
 * Turns elapsed time into changes on a node. FiniteTimeAction::step adds up seconds, divides by
 * the duration and hands a progress value to the virtual update, which maps it onto a position,
 * scale, angle, opacity, texture or child action. startWithTarget has to run first, since it
 * captures the values that update blends from. Containers drive their children through update
 * instead of step, so they also make the children's start and stop calls. A child's update can run
 * arbitrary callbacks, so containers compare runId around it before touching their own state
 * again.
 */
#include <engine/actions.h>

#include <engine/node.h>
#include <engine/sprite.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Linear blend that lands exactly on b at t = 1.
float lerp(float a, float b, double t) {
    if (t >= 1) return b;
    return float(double(a) + (double(b) - double(a)) * t);
}

Vec2 lerp(Vec2 a, Vec2 b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

}  // namespace

// --- FiniteTimeAction ------------------------------------------------------------------------

void FiniteTimeAction::setDuration(float seconds) {
    // Zero, negative, NaN and infinite durations all become 0, and such an action finishes on its
    // first step.
    duration_ = (seconds > 0 && std::isfinite(seconds)) ? double(seconds) : 0.0;
}

void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    done_ = false;
}

void FiniteTimeAction::step(float dt) {
    if (done_ || !target_) return;
    // A zero, negative or non-finite dt adds no time, but update still runs with the progress
    // reached so far.
    if (dt > 0 && std::isfinite(dt)) elapsed_ += double(dt);
    if (elapsed_ >= duration_ - kTimeEpsilon) {
        // Set before update: a callback that restarts this action clears done_ in startWithTarget,
        // and setting it afterwards would end the new run at once.
        done_ = true;
        update(1);
    } else {
        // Reached only while elapsed_ is below the duration, so the divisor is above zero. With
        // 0.5 s of a 2 s action elapsed, progress is 0.25.
        update(elapsed_ / duration_);
    }
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    executed_ = false;
}

void ActionInstant::update(double) {
    if (executed_ || !target_) return;
    // Progress may arrive several times in one run, yet execute happens once. The flag is set
    // first so that a nested update can't fire it again and a restart made inside execute keeps
    // its cleared flag.
    executed_ = true;
    execute();
}

// --- moves -----------------------------------------------------------------------------------

bool MoveTo::init(float duration, Vec2 position) {
    setDuration(duration);
    end_ = position;
    return true;
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Captured at start rather than in init, so a rerun leaves from wherever the node is then.
    // Movement by others during the run is overwritten, unlike in MoveBy.
    start_ = target->getPosition();
}

void MoveTo::update(double t) { target_->setPosition(lerp(start_, end_, t)); }

bool MoveBy::init(float duration, Vec2 delta) {
    setDuration(duration);
    delta_ = delta;
    return true;
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(double t) {
    // Movement made by others since the last update shifts the path, so By-moves add up.
    start_ += target_->getPosition() - previous_;
    // With start 10 and delta 20, t = 0.5 puts the node at 20. If something else then moves it to
    // 25, start_ becomes 15 and the move ends at 35.
    Vec2 p = t >= 1 ? start_ + delta_ : Vec2(float(start_.x + delta_.x * t), float(start_.y + delta_.y * t));
    target_->setPosition(p);
    previous_ = p;
}

namespace {
// Height above the straight path after progress t of `jumps` parabolic hops.
double hop(double t, float height, int jumps) {
    if (jumps <= 0 || t >= 1) return 0;
    // fmod restarts the parabola for each hop, and 4f(1 - f) peaks at 1 when f is 0.5. With 2
    // jumps, t = 0.25 is at full height and t = 0.5 touches the path again.
    double f = std::fmod(t * jumps, 1.0);
    return double(height) * 4 * f * (1 - f);
}
}  // namespace

bool JumpTo::init(float duration, Vec2 position, float height, int jumps) {
    setDuration(duration);
    end_ = position;
    height_ = height;
    // A negative count becomes 0, for which hop returns 0 and the move is a straight line.
    jumps_ = std::max(jumps, 0);
    return true;
}

void JumpTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void JumpTo::update(double t) {
    Vec2 p = lerp(start_, end_, t);
    p.y = float(p.y + hop(t, height_, jumps_));
    target_->setPosition(p);
}

bool JumpBy::init(float duration, Vec2 delta, float height, int jumps) {
    setDuration(duration);
    delta_ = delta;
    height_ = height;
    jumps_ = std::max(jumps, 0);
    return true;
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void JumpBy::update(double t) {
    // previous_ includes the hop height, so the action's own arc is not mistaken for outside
    // movement; only the difference made by others shifts start_.
    start_ += target_->getPosition() - previous_;
    Vec2 p = t >= 1 ? start_ + delta_
                    : Vec2(float(start_.x + delta_.x * t), float(start_.y + delta_.y * t + hop(t, height_, jumps_)));
    target_->setPosition(p);
    previous_ = p;
}

// --- scale, rotation, opacity ----------------------------------------------------------------

bool ScaleTo::init(float duration, float sx, float sy) {
    setDuration(duration);
    endX_ = sx;
    endY_ = sy;
    return true;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(double t) { target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t)); }

bool ScaleBy::init(float duration, float sx, float sy) {
    setDuration(duration);
    byX_ = sx;
    byY_ = sy;
    return true;
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // The factors multiply the scale found at start: from 2 with a factor of 1.5 the end is 3.
    // Both ends are then fixed, so later outside changes to the scale are overwritten.
    endX_ = startX_ * byX_;
    endY_ = startY_ * byY_;
}

void ScaleBy::update(double t) { target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t)); }

bool RotateTo::init(float duration, float degrees) {
    setDuration(duration);
    to_ = degrees;
    return true;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    float r = target->getRotation();
    // Whole turns already in the node's rotation are dropped, so they don't count as distance to
    // travel. A non-finite rotation is treated as 0.
    start_ = std::isfinite(r) ? std::fmod(r, 360.0f) : 0.0f;
    // The difference is folded into -180 to 180 to turn the short way. From 350 to 10 it goes from
    // -340 to 20, and end_ becomes 370, which shows the same angle as 10 without a jump back.
    diff_ = to_ - start_;
    while (diff_ > 180) diff_ -= 360;
    while (diff_ < -180) diff_ += 360;
    // Land exactly on the target angle, plus the whole turns the short way implies.
    end_ = to_ + 360.0f * std::round((start_ + diff_ - to_) / 360.0f);
}

void RotateTo::update(double t) {
    target_->setRotation(t >= 1 ? end_ : float(start_ + double(diff_) * t));
}

bool RotateBy::init(float duration, float degrees) {
    setDuration(duration);
    by_ = degrees;
    return true;
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // Nothing is folded here, so 720 degrees gives two full turns.
    end_ = start_ + by_;
}

void RotateBy::update(double t) {
    target_->setRotation(t >= 1 ? end_ : float(start_ + double(by_) * t));
}

bool FadeTo::init(float duration, uint8_t opacity) {
    setDuration(duration);
    to_ = opacity;
    return true;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(double t) {
    if (t >= 1) {
        target_->setOpacity(to_);
        return;
    }
    // Rounds to the nearest step instead of truncating: fading from 255 to 0, t = 0.25 gives
    // 191.25 and sets 191.
    double v = std::round(start_ + (double(to_) - double(start_)) * clamp01(t));
    target_->setOpacity(uint8_t(std::clamp(v, 0.0, 255.0)));
}

// --- instants --------------------------------------------------------------------------------

void Show::execute() { target_->setVisible(true); }
void Hide::execute() { target_->setVisible(false); }
void Place::execute() { target_->setPosition(position_); }

void FlipX::execute() {
    // A target that isn't a Sprite is left alone, and the action still completes.
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setFlippedX(flipped_);
}

void RemoveSelf::execute() { target_->removeFromParentAndCleanup(true); }

bool CallFunc::init(std::function<void()> fn) {
    // Rejected here because execute calls fn_ unchecked, and calling an empty std::function
    // throws.
    if (!fn) return false;
    fn_ = std::move(fn);
    return true;
}

void CallFunc::execute() { fn_(); }

// --- Sequence --------------------------------------------------------------------------------

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    double end = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) return false;
        actions_.emplace_back(a);
        end += a->getDuration();
        // ends_ holds running totals in seconds: durations 1, 2 and 0.5 give 1, 3 and 3.5.
        // Sequence::update finds a child's begin time by subtracting its duration from its end.
        ends_.push_back(end);
    }
    duration_ = end;
    return true;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    // No child starts yet. Each one starts when its turn comes, so it captures the node as the
    // previous child left it.
    currentStarted_ = false;
}

void Sequence::stop() {
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    // Past the last child, so a later update finds nothing to run. Only a child that has started
    // and not finished gets a stop call.
    current_ = actions_.size();
    ActionInterval::stop();
}

void Sequence::update(double t) {
    const double now = t >= 1 ? duration_ : t * duration_;
    // One update can cross several children. With durations 1 and 2 and now at 1.5, the first gets
    // update(1) and stop, then the second starts and gets (1.5 - 1) / 2 = 0.25.
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_].get();
        if (!currentStarted_) {
            a->startWithTarget(target_);
            currentStarted_ = true;
        }
        const double begin = ends_[current_] - a->getDuration();
        // At t = 1 every remaining child is finished in order, so a long frame skips none.
        // Children of almost no length finish as soon as they are reached and never get to the
        // division below.
        if (t >= 1 || a->getDuration() <= kTimeEpsilon || now >= ends_[current_] - kTimeEpsilon) {
            // If the run changed during the child's update, current_ belongs to the new run or
            // marks a stopped one; advancing it would skip the new run's first child.
            const uint64_t run = runId();
            a->update(1);
            // A callback may have stopped this sequence (its node removed, its actions stopped)
            // or run it again from the start.
            if (runId() != run) return;
            a->stop();
            ++current_;
            currentStarted_ = false;
            continue;
        }
        // Needs no runId check, since nothing is touched after it.
        a->update(clamp01((now - begin) / a->getDuration()));
        return;
    }
}

// --- Spawn -----------------------------------------------------------------------------------

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    for (FiniteTimeAction* a : actions) {
        if (!a) return false;
        actions_.emplace_back(a);
        // The longest child sets the duration.
        duration_ = std::max(duration_, a->getDuration());
    }
    finished_.assign(actions_.size(), false);
    return true;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    // Unlike in Sequence, all children start together and capture their start values before any of
    // them updates.
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) {
            // Marked before the call so that a nested stop doesn't stop the same child twice.
            // Children finished in update are already marked.
            finished_[i] = true;
            actions_[i]->stop();
        }
    ActionInterval::stop();
}

void Spawn::update(double t) {
    const double now = t >= 1 ? duration_ : t * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i].get();
        const uint64_t run = runId();
        // Each child is measured against its own duration: with durations 1 and 4, t = 0.5 means 2
        // s, so the first finishes and the second gets 0.5.
        if (t >= 1 || a->getDuration() <= kTimeEpsilon || now >= a->getDuration() - kTimeEpsilon) {
            a->update(1);
            if (runId() != run) return;
            finished_[i] = true;
            a->stop();
        } else {
            a->update(clamp01(now / a->getDuration()));
            // Checked here too, because the loop goes on to other children after a partial update.
            if (runId() != run) return;
        }
    }
}

// --- Repeat ----------------------------------------------------------------------------------

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) return false;
    inner_ = action;
    times_ = times;
    duration_ = action->getDuration() * times;
    return true;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finishedRounds_ = 0;
    // With zero rounds the inner action is never started, and stop and update leave it alone as
    // well.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (finishedRounds_ < times_) {
        finishedRounds_ = times_;
        inner_->stop();
    }
    ActionInterval::stop();
}

void Repeat::update(double t) {
    const double d = inner_->getDuration();
    const double now = t >= 1 ? duration_ : t * duration_;
    while (finishedRounds_ < times_) {
        // With 3 rounds of 2 s and now at 5, two rounds are completed and the third gets (5 - 4) /
        // 2 = 0.5. An inner duration of 0 fails this test, so all rounds run in one update without
        // a division by zero.
        if (t < 1 && now < d * (finishedRounds_ + 1) - kTimeEpsilon) {
            inner_->update(clamp01((now - d * finishedRounds_) / d));
            return;
        }
        const uint64_t run = runId();
        inner_->update(1);
        if (runId() != run) return;
        ++finishedRounds_;
        if (finishedRounds_ < times_) {
            inner_->stop();
            // Restarting makes the inner action capture fresh start values, so a repeated MoveBy
            // continues from where the last round ended.
            inner_->startWithTarget(target_);
        } else {
            inner_->stop();
        }
    }
}

// --- RepeatForever ---------------------------------------------------------------------------

bool RepeatForever::init(FiniteTimeAction* action) {
    if (!action) return false;
    inner_ = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_) inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    if (dt > 0 && std::isfinite(dt)) elapsed_ += double(dt);
    const double d = inner_->getDuration();
    // A duration this short would keep the loop below from ending, because elapsed_ never drops
    // under 0 and would always pass the test.
    if (d <= FiniteTimeAction::kTimeEpsilon) {
        // Nothing to wait for: one round a frame.
        const uint64_t run = runId();
        inner_->update(1);
        if (runId() != run) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        elapsed_ = 0;
        return;
    }
    while (elapsed_ >= d - FiniteTimeAction::kTimeEpsilon) {
        const uint64_t run = runId();
        inner_->update(1);
        if (runId() != run) return;
        // The surplus carries into the next round: with d = 1 and 2.3 s elapsed, two rounds finish
        // and the inner action then gets about 0.3. The max absorbs a round ended slightly early
        // by the epsilon.
        elapsed_ = std::max(0.0, elapsed_ - d);
        inner_->stop();
        inner_->startWithTarget(target_);
    }
    inner_->update(elapsed_ / d);
}

// --- EaseBounceOut ---------------------------------------------------------------------------

bool EaseBounceOut::init(ActionInterval* action) {
    if (!action) return false;
    inner_ = action;
    duration_ = action->getDuration();
    return true;
}

void EaseBounceOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EaseBounceOut::stop() {
    if (target_) inner_->stop();
    ActionInterval::stop();
}

// Only the progress is warped; the inner action's own step and clock are not used.
void EaseBounceOut::update(double t) { inner_->update(ease(t)); }

// The result rises to 1 and falls back several times, so the inner action sees progress move
// backwards. For t = 0.5 the second arc gives 0.015625 + 0.75 = 0.765625.
double EaseBounceOut::ease(double t) {
    if (t >= 1) return 1;
    if (t <= 0) return 0;
    // Four falling arcs of shrinking height, each 7.5625 t^2 shaped, touching 1.
    constexpr double k = 7.5625, w = 2.75;
    if (t < 1 / w) return k * t * t;
    if (t < 2 / w) {
        t -= 1.5 / w;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / w) {
        t -= 2.25 / w;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / w;
    return k * t * t + 0.984375;
}

}  // namespace engine
