/*
 * Runs callbacks at intervals, each timer identified by its target pointer and key. update() walks
 * timers_ in the order they were scheduled and calls what is due, and callbacks may themselves
 * schedule and unschedule. So during an update a removal only sets a flag, and the sweep at the
 * end deletes the timers. Pausing is kept per target in paused_ and holds back all timers of that
 * target.
 */
#include <engine/scheduler.h>

#include <algorithm>

namespace engine {

namespace {
// Frame times are sums of float steps; a timer that is due within this margin counts as due,
// so that 100 steps of 0.01 s fit into 1 s.
constexpr double kEpsilon = 1e-6;
}  // namespace

Scheduler::~Scheduler() {
    for (Timer* t : timers_) delete t;
}

// Removed timers are passed over, so a key unscheduled during an update can be scheduled again
// before the sweep.
Scheduler::Timer* Scheduler::find(void* target, const std::string& key) {
    for (Timer* t : timers_)
        if (!t->removed && t->target == target && t->key == key) return t;
    return nullptr;
}

const Scheduler::Timer* Scheduler::find(void* target, const std::string& key) const {
    return const_cast<Scheduler*>(this)->find(target, key);
}

// A key already in use only gets the new interval: its callback, repeat count, delay and elapsed
// time stay. repeat counts calls in total, the delayed first one included.
void Scheduler::schedule(Callback fn, void* target, const std::string& key, float interval, unsigned repeat,
                         float delay, bool paused) {
    if (Timer* existing = find(target, key)) {
        existing->interval = interval;
        return;
    }
    auto* t = new Timer{target, key, std::move(fn), interval, 0.0, delay, repeat};
    t->fresh = updating_;
    timers_.push_back(t);
    if (paused && !paused_.count(target)) paused_[target] = true;
}

void Scheduler::unschedule(void* target, const std::string& key) {
    if (Timer* t = find(target, key)) t->removed = true;
    // While update() runs, erasing here would shift the indices it walks and could destroy the
    // callback that is executing.
    if (!updating_) {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [](Timer* x) { if (x->removed) { delete x; return true; } return false; }),
                      timers_.end());
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (Timer* t : timers_)
        if (t->target == target) t->removed = true;
    // The pause goes too, so a later object at the same address does not start out paused.
    paused_.erase(target);
    if (!updating_) {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [](Timer* x) { if (x->removed) { delete x; return true; } return false; }),
                      timers_.end());
    }
}

bool Scheduler::isScheduled(void* target, const std::string& key) const { return find(target, key) != nullptr; }

void Scheduler::pauseTarget(void* target) { paused_[target] = true; }
void Scheduler::resumeTarget(void* target) { paused_.erase(target); }
bool Scheduler::isTargetPaused(void* target) const { return paused_.count(target) != 0; }

void Scheduler::update(float dt) {
    updating_ = true;
    // Timers scheduled by callbacks during this update are appended and skipped (fresh).
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer* t = timers_[i];
        if (t->removed || t->fresh || paused_.count(t->target)) continue;
        if (t->interval <= 0 && t->delay <= 0) {
            t->fn(dt);
            if (!t->removed && t->repeat != kRepeatForever && --t->repeat == 0) t->removed = true;
            continue;
        }
        t->elapsed += dt;
        if (t->delay > 0) {
            // With delay 0.5, interval 0.2 and 0.75 elapsed, the first call gets 0.25 and the loop
            // below then makes one call with 0.2, leaving 0.05.
            if (t->elapsed + kEpsilon < t->delay) continue;
            t->elapsed -= t->delay;
            t->delay = 0;
            t->fn(float(t->elapsed));  // the delayed first call
            if (t->removed) continue;
            if (t->repeat != kRepeatForever && --t->repeat == 0) { t->removed = true; continue; }
        }
        // Catch up: one call per whole interval elapsed.
        while (!t->removed && t->interval > 0 && t->elapsed + kEpsilon >= t->interval) {
            t->elapsed -= t->interval;
            t->fn(float(t->interval));
            if (t->removed) break;
            if (t->repeat != kRepeatForever && --t->repeat == 0) { t->removed = true; break; }
            // The time left over stays in elapsed and is made up after the target resumes.
            if (paused_.count(t->target)) break;
        }
    }
    updating_ = false;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](Timer* x) { if (x->removed) { delete x; return true; } return false; }),
                  timers_.end());
    for (Timer* t : timers_) t->fresh = false;
}

}  // namespace engine
