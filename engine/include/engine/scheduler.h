// scheduler.h: per-frame and timed callbacks, keyed by (target, key).
//
// interval 0 runs every frame with the frame's dt. An interval t > 0 first fires t after it was
// scheduled and catches up: each frame it fires once for every whole interval that has elapsed,
// each call receiving t. A repeat count limits the number of calls (once-after-delay is one
// call after the delay). A callback may unschedule itself or anything else, and schedule new
// callbacks; new ones start counting from the next frame. Scheduling an existing (target, key)
// again only changes its interval. Paused targets keep their timers but do not advance them.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = ~0u;

    void schedule(Callback fn, void* target, const std::string& key, float interval,
                  unsigned repeat = kRepeatForever, float delay = 0, bool paused = false);
    void scheduleOnce(Callback fn, void* target, const std::string& key, float delay, bool paused = false) {
        schedule(std::move(fn), target, key, delay, 1, 0, paused);
    }
    void unschedule(void* target, const std::string& key);
    void unscheduleAllForTarget(void* target);
    bool isScheduled(void* target, const std::string& key) const;
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Advances every timer by dt (seconds) and runs what is due.
    void update(float dt);

private:
    struct Timer {
        void* target;
        std::string key;
        Callback fn;
        double interval;
        double elapsed;
        double delay;
        unsigned repeat;    // calls left; kRepeatForever for no limit
        bool removed = false;
        bool fresh = true;  // scheduled during this frame's update: starts next frame
    };
    Timer* find(void* target, const std::string& key);
    const Timer* find(void* target, const std::string& key) const;

    std::vector<Timer*> timers_;  // in scheduling order
    std::unordered_map<void*, bool> paused_;
    bool updating_ = false;
public:
    ~Scheduler();
};

}  // namespace engine
