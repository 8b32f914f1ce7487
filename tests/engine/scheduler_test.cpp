/*
 * Checks timed callbacks on nodes by stepping a harness frame by frame and counting the calls.
 * Each step adds 1/60 s, so the expected counts follow from dividing elapsed time by interval.
 * Each test builds its own harness and empty scene, then schedules lambdas or a member function on
 * a node. The counts are compared between steps, since the callbacks run inside them.
 */
#include "support/harness.h"

#include <engine/scheduler.h>

using testing_support::Harness;

namespace {

TEST(Scheduler, IntervalCatchesUpOncePerWholeInterval) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    int calls = 0;
    layer->schedule([&](float dt) { ++calls; EXPECT_FLOAT_EQ(dt, 0.01f); }, "bar", 0.01f);
    h.step(1);
    EXPECT_EQ(calls, 1);   // 0.0167 s: one whole interval
    h.step(1);
    EXPECT_EQ(calls, 3);   // 0.0333 s: three
    // 600 frames of 1/60 s hold 1000 intervals of 0.01 s. The rest of each frame must carry over:
    // dropped, it would leave one call per frame, 600.
    h.step(598);           // 10 s in all
    EXPECT_EQ(calls, 1000);
}

TEST(Scheduler, FirstCallComesOneIntervalAfterScheduling) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    int calls = 0;
    layer->schedule([&](float) { ++calls; }, "half", 0.5f);
    h.step(29);
    EXPECT_EQ(calls, 0);
    h.step(1);
    EXPECT_EQ(calls, 1);
    int once = 0;
    layer->scheduleOnce([&](float) { ++once; }, 0.25f, "once");
    h.step(60);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(layer->isScheduled("once"));
}

TEST(Scheduler, EveryFrameAndUnscheduleInsideCallback) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    int frames = 0, fast = 0;
    layer->schedule([&](float dt) { EXPECT_NEAR(dt, 1 / 60.0, 1e-6); ++frames; }, "tick");
    // Unscheduled from inside itself during catch-up: no further calls in the same frame.
    layer->schedule([&](float) { if (++fast == 2) layer->unschedule("fast"); }, "fast", 0.001f);
    // One frame of 0.0167 s holds 16 intervals of 0.001 s, so the second call and the unschedule
    // both fall in the first step.
    h.step(3);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(fast, 2);
    EXPECT_FALSE(layer->isScheduled("fast"));
}

TEST(Scheduler, SchedulingAgainOnlyChangesTheInterval) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    int a = 0, b = 0;
    layer->schedule([&](float) { ++a; }, "k", 1.0f);
    layer->schedule([&](float) { ++b; }, "k", 0.5f);
    h.stepSeconds(1.0);
    // The key "k" keeps its first callback and only the interval becomes 0.5 s, so 1 s gives that
    // callback two calls.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
}

struct Target : engine::Node {
    int checks = 0;
    void check(float) { ++checks; }
};

TEST(Scheduler, MemberFunctionsPauseResumeAndEndWithTheNode) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* t = engine::makeObject<Target>();
    layer->addChild(t);
    t->schedule(&Target::check);
    h.step(2);
    EXPECT_EQ(t->checks, 2);
    t->pause();
    h.step(2);
    EXPECT_EQ(t->checks, 2);
    t->resume();
    h.step(1);
    EXPECT_EQ(t->checks, 3);
    // Keeps t alive after its parent lets go, so its counter can still be read; the release below
    // balances it.
    t->retain();
    t->removeFromParent();  // cleanup ends its schedules
    h.step(2);
    EXPECT_EQ(t->checks, 3);
    t->release();
}

TEST(Scheduler, NodeOutsideTheSceneWaitsUntilItEnters) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    engine::RefPtr<engine::Node> n(engine::Node::create());
    int calls = 0;
    n->schedule([&](float) { ++calls; }, "k");
    h.step(1);
    EXPECT_EQ(calls, 0);
    layer->addChild(n.get());
    h.step(1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
