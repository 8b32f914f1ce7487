/*
 * Steps a director frame by frame through scene changes, posted work and a stopped loop, checking
 * what runs or shows at each point. The transition tests start one scene, ask for a second and
 * step to chosen frames; the expected counts rest on frames of 1/60 s. State is read back through
 * the director, through counters that callbacks raise, or from drawn pixels. Each test or table
 * case builds its own harness, so no director state carries over.
 */
#include "support/harness.h"

#include <engine/actions.h>

#include <atomic>
#include <thread>

using testing_support::Harness;

namespace {

struct Screen {
    engine::Scene* scene;
    engine::Node* layer;
    int ticks = 0;
};

// The name goes on the layer, the scene's first child, which is where the scene-change callback
// below reads it to tell the screens apart.
Screen makeScreen(const std::string& name) {
    Screen s{engine::Scene::create(), engine::Layer::create()};
    s.layer->setName(name);
    s.scene->addChild(s.layer);
    return s;
}

TEST(Director, TransitionsSwapTheRunningScene) {
    // The count is the duration times 60: 0.5 s gives 30 frames and 0.2 s gives 12. A duration of
    // 0 still needs one frame, because the swap happens in a step and not inside replaceScene.
    struct Case { const char* name; engine::Transition t; int framesUntilOldGone; };
    const Case cases[] = {
        {"none", engine::Transition::none(), 1},
        {"fade 0", engine::Transition::fade(0), 1},
        {"move-in 0", engine::Transition::moveIn(0), 1},
        {"fade 0.5", engine::Transition::fade(0.5f), 30},
        {"move-in 0.2", engine::Transition::moveIn(0.2f), 12},
    };
    for (const auto& c : cases) {
        Harness h;
        Screen a = makeScreen("a");
        std::vector<std::string> changes;
        h.director().onSceneChanged = [&](engine::Scene* s) { changes.push_back(s->getChildren()[0]->getName()); };
        h.director().runWithScene(a.scene);
        h.step();
        // This reference keeps the old scene alive after the director lets go of it, so isRunning
        // can still be asked below.
        engine::RefPtr<engine::Scene> old(a.scene);
        Screen b = makeScreen("b");  // made in the frame that asks for it, as screens are
        h.director().replaceScene(b.scene, c.t);
        EXPECT_TRUE(h.director().isChangingScene()) << c.name;
        EXPECT_FALSE(h.director().acceptsInput()) << c.name;
        // Stops one frame short of the end, 29 of 30 for the half-second fade, so the next step
        // must be the one that ends the old scene. With a count of 1 this steps nothing.
        h.step(c.framesUntilOldGone - 1);
        if (c.framesUntilOldGone > 1) {
            EXPECT_TRUE(old->isRunning()) << c.name;
        }
        h.step();
        EXPECT_FALSE(old->isRunning()) << c.name;
        EXPECT_EQ(h.director().getRunningScene(), b.scene) << c.name;
        EXPECT_TRUE(h.director().acceptsInput()) << c.name;
        EXPECT_EQ(changes, (std::vector<std::string>{"a", "b"})) << c.name;
    }
}

// From the moment a change is asked for, the leaving scene is deaf and its schedules stop; through
// a fade its actions play on (its sounds and pictures), a swap without one stops them too.
TEST(Director, LeavingSceneIsDeafAndKeepsOnlyItsActionsThroughAFade) {
    struct Case {
        const char* name;
        engine::Transition transition;
        int callbacks;
    };
    const Case cases[] = {
        {"fade", engine::Transition::fade(0.5f), 1},
        {"none", engine::Transition::none(), 0},
        {"move-in of 0 s", engine::Transition::moveIn(0), 0},
    };
    for (const Case& c : cases) {
        Harness h;
        Screen a = makeScreen("a");
        h.director().runWithScene(a.scene);
        int ticks = 0, callbacks = 0, touches = 0;
        a.layer->schedule([&](float) { ++ticks; }, "tick");
        // Due after about 6 frames. The change is requested after the first, so a callback can
        // only come from the leaving scene during its fade.
        a.layer->runAction(engine::Sequence::create(engine::DelayTime::create(0.1f),
                                                    engine::CallFunc::create([&] { ++callbacks; })));
        auto* l = engine::TouchAllAtOnceListener::create();
        l->onTouchesBegan = [&](auto&, auto*) { ++touches; };
        h.director().getEventDispatcher().addListener(l, a.layer);
        h.step();
        EXPECT_EQ(ticks, 1) << c.name;
        Screen b = makeScreen("b");
        h.director().replaceScene(b.scene, c.transition);
        h.tap(10, 10);
        // 40 frames outlast the 30-frame fade, so a late tick or touch would be counted too.
        h.step(40);
        EXPECT_EQ(ticks, 1) << c.name;
        EXPECT_EQ(callbacks, c.callbacks) << c.name;
        EXPECT_EQ(touches, 0) << c.name;
    }
}

TEST(Director, BothScenesDrawDuringAFade) {
    Harness h(64, 64);
    auto* red = engine::LayerColor::create({255, 0, 0, 255});
    auto* s1 = engine::Scene::create();
    s1->addChild(red);
    h.director().runWithScene(s1);
    h.step();
    auto* blue = engine::LayerColor::create({0, 0, 255, 255});
    auto* s2 = engine::Scene::create();
    s2->addChild(blue);
    EXPECT_EQ(h.pixel(32, 32).r, 255);
    h.director().replaceScene(s2, engine::Transition::fade(1.0f));
    h.step(15);  // a quarter in: red, half faded to black
    auto p = h.pixel(32, 32);
    // Half of 255 is about 127; the bounds leave room for rounding and a frame's difference.
    EXPECT_GT(p.r, 100);
    EXPECT_LT(p.r, 155);
    h.step(30);  // three quarters: blue coming back
    p = h.pixel(32, 32);
    EXPECT_EQ(p.r, 0);
    EXPECT_GT(p.b, 100);
    // Brings the total to 65 frames, past the 60 of the fade, so blue must be at full strength.
    h.step(20);
    EXPECT_EQ(h.pixel(32, 32).b, 255);
}

TEST(Director, PostedWorkRunsOnTheNextFrame) {
    Harness h(768, 1024, false);
    h.runEmptyScene();
    std::atomic<int> ran{0};
    // Joining first means the post has finished, so the 0 below shows the work was queued and not
    // run on the posting thread.
    std::thread([&] { h.director().post([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 0);
    h.step();
    EXPECT_EQ(ran, 1);
}

TEST(Director, StoppedLoopRunsNothing) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    int ticks = 0;
    layer->schedule([&](float) { ++ticks; }, "t");
    h.director().stopAnimation();
    h.step(5);
    EXPECT_EQ(ticks, 0);
    h.director().startAnimation();
    // One tick, not six: the schedule survives the stop, but the five stopped frames are not made
    // up.
    h.step(1);
    EXPECT_EQ(ticks, 1);
}

}  // namespace
