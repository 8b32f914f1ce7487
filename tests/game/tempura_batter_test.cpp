// The tempura batter screen: its shortest route from the story board through the six ingredients
// and the stir to Next, played at fixed times from the moment the screen is entered as a script
// plays it, with every pour's timeline on the real screen as one table; Next_Wait's one code (2,
// the coating screen); and where this screen differs from the okonomiyaki batter: the drag probe
// under the finger, not the tool's box, decides a drop, and the early releases of the flour pack
// and of an egg.
#include "level_fixture.h"

#include "courses/tempura/Tempura_Level4.h"

#include <engine/audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace level_test;
using engine::AudioEvent;
using engine::Sprite;
using engine::Vec2;
using S = Tempura_Level4;

constexpr Vec2 kNext{700, 880};
constexpr Vec2 kBowl{384, 525};  // the drop target's place

bool showsPicture(const Sprite* s, const char* name) {
    return s->getTexture() == engine::Director::getInstance()->getTextureCache().addImage(name);
}

// The first effect `file` played at or after t (its time), or -1.
double effectAfter(const char* file, double t) {
    for (const AudioEvent& e : engine::Audio::getInstance().recording().effects)
        if (e.t >= t && e.file == file) return e.t;
    return -1;
}
double stopAllAfter(double t) {
    for (const AudioEvent& e : engine::Audio::getInstance().recording().calls)
        if (e.t >= t && e.type == AudioEvent::Type::StopAllEffects) return e.t;
    return -1;
}

class TempuraBatterTest : public LevelTest {
protected:
    S* open() {
        ScreenManager::onTempura_Level4();
        entered = h().time();
        return runningScreen<S>();
    }
    // Steps until the step's tool is home, armed, and touch is on; the time, or -1.
    double armed(S* s, int step, double seconds = 12) {
        Sprite* tool = s->getTool(step);
        return stepUntil([&] {
            return s->getStepCounter() == step && tool->getTag() == 10 && tool->getPosition() == s->getHome(step) &&
                   s->isTouchOn();
        }, seconds);
    }
    Vec2 plateEggAt(S* s, int i) { return s->getTool(S::Eggs)->convertToWorldSpace(s->getPlateEgg(i)->getPosition()); }
    bool hintAt(S* s, Vec2 want) {
        Sprite* hint = s->getHandHint(1);
        const Vec2 p = hint->getPosition();
        return hint->isVisible() && hint->getRotation() == 210 && std::abs(p.x - want.x) < 0.5f &&
               std::abs(p.y - want.y) <= 10.5f;  // it bobs 10 up and down
    }
    // As a script's drag: down at `from`, one move a frame along the line for `seconds`, up at
    // `to` one frame after the last move; afterDown runs after the touch began, afterMove after
    // every move.
    template <class D, class F>
    void drag(Vec2 from, Vec2 to, double seconds, D afterDown, F afterMove) {
        h().down(from.x, from.y);
        afterDown();
        const int frames = std::max(1, int(seconds * 60 + 0.5));
        for (int i = 1; i <= frames; ++i) {
            h().step();
            const Vec2 p = from + (to - from) * (float(i) / float(frames));
            h().move(p.x, p.y);
            afterMove();
        }
        h().step();
        h().up(to.x, to.y);
    }
    double entered = 0;  // game time at which the screen was entered
};

// The route, times from the entry (E + t) and world points at 768x1024, as script lines:
//   6.3 drag 382 755 384 525 0.3     flour        33.1 drag 382 745 384 525 0.3   baking powder
//  15.7 drag 389 718 384 525 0.3     egg 1        42.2 drag 382 745 384 525 0.3   corn starch
//  18.9 drag 485 712 384 525 0.3     egg 2        51.3 drag 382 711 384 525 0.3   salt
//  24.0 drag 420 725 384 525 0.3     water        59.1 drag 430 525 330 450 9.3   the stir
//  69.6 tap 700 880                  Next
// Each pour, from its drop (seconds): the particle stream and its looped sound, the success
// burst, the next step's entry.
TEST_F(TempuraBatterTest, ShortestRouteWithEveryPourTimelineAndNextToTheCoating) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    h().step();
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 2
    EXPECT_EQ(LevelNumber, 2);
    EXPECT_FALSE(AdManage);
    EXPECT_FALSE(s->isTouchOn());

    struct Pour {
        int step;
        const char* sound;
        double streamOn, streamOff, burst, next;
        const char* leavesWith;  // the picture the tool goes out with
    };
    const Pour pours[] = {
        {S::Flour, "add_powder.mp3", 1.1, 6.1, 6.6, 7.9, "tem3_flour3.png"},
        {S::Water, "pouring_juice.mp3", 1.2, 6.2, 6.4, 7.6, "tem3_water2.png"},
        {S::BakingPowder, "add_powder.mp3", 1.2, 6.2, 6.2, 7.6, "tem2_baking_powder1.png"},
        {S::CornStarch, "add_powder.mp3", 1.2, 6.2, 6.2, 7.6, "tem3_corn_starch1.png"},
        {S::Salt, "add_powder.mp3", 1.6, 3.0, 4.1, 5.1, "sushi2_salt1.png"},
    };
    struct Line {
        double t;
        int step;
        Vec2 from, to;
        double seconds;
    };
    const Line route[] = {
        {6.3, S::Flour, {382, 755}, kBowl, 0.3},         {15.7, S::Eggs, {389, 718}, kBowl, 0.3},
        {18.9, S::Eggs, {485, 712}, kBowl, 0.3},         {24.0, S::Water, {420, 725}, kBowl, 0.3},
        {33.1, S::BakingPowder, {382, 745}, kBowl, 0.3}, {42.2, S::CornStarch, {382, 745}, kBowl, 0.3},
        {51.3, S::Salt, {382, 711}, kBowl, 0.3},         {59.1, S::Chopsticks, {430, 525}, {330, 450}, 9.3},
    };

    double drop[8] = {};
    struct Shown {
        double on = -1, off = -1;
    } shown[8];
    auto watchStreams = [&] {
        for (const Pour& p : pours) {
            Shown& w = shown[p.step];
            const bool visible = s->getStream(p.step)->isVisible();
            if (visible && w.on < 0) w.on = h().time();
            if (!visible && w.on >= 0 && w.off < 0) w.off = h().time();
        }
    };
    int eggs = 0;
    for (const Line& line : route) {
        SCOPED_TRACE(line.t);
        while (h().time() + kFrame / 2 < entered + line.t) {
            h().step();
            watchStreams();
        }
        Sprite* tool = s->getTool(line.step);
        ASSERT_EQ(s->getStepCounter(), line.step);
        ASSERT_TRUE(s->isTouchOn());
        ASSERT_EQ(tool->getTag(), 10);
        EXPECT_EQ(tool->getPosition(), s->getHome(line.step));
        EXPECT_TRUE(hintAt(s, s->getHintPoint(line.step)));
        auto picked = [&] {
            EXPECT_EQ(s->getToolPicked(), 1);
            EXPECT_TRUE(hintAt(s, {384, 625}));  // 100 above the drop target, before the stir moves it
            if (line.step == S::Chopsticks) {
                EXPECT_EQ(s->getDropTarget()->getPosition(), Vec2(384, 375));
            }
        };
        drag(line.from, line.to, line.seconds, picked, [&] {
            if (line.step != S::Eggs && line.step != S::Chopsticks && !drop[line.step] && tool->getTag() == 9)
                drop[line.step] = h().time();
            watchStreams();
        });
        if (line.step == S::Eggs) {
            ++eggs;
            EXPECT_FALSE(s->getPlateEgg(eggs)->isVisible());
            EXPECT_EQ(s->getPlateEgg(eggs)->getTag(), 10);  // used
        } else if (line.step != S::Chopsticks) {
            EXPECT_NE(drop[line.step], 0);
        }
    }

    // The stir is over, the chopsticks leave and Next is shown.
    EXPECT_EQ(s->getStirStage(), 4);
    EXPECT_TRUE(showsPicture(s->getBatter(), "tem3_bowl_ani4.png"));
    EXPECT_EQ(s->getBatter()->getOpacity(), 255);
    for (const Pour& p : pours) EXPECT_EQ(s->getLayer(p.step)->getOpacity(), 0);
    EXPECT_EQ(s->getBowlEgg(1)->getOpacity(), 0);
    EXPECT_EQ(s->getTool(S::Chopsticks)->getTag(), 9);
    EXPECT_EQ(s->getEggsCracked(), 2);

    for (const Pour& p : pours) {
        SCOPED_TRACE(p.step);
        const double t0 = drop[p.step];
        ASSERT_GT(t0, 0);
        EXPECT_NEAR(shown[p.step].on - t0, p.streamOn, 2 * kFrame);
        EXPECT_NEAR(shown[p.step].off - t0, p.streamOff, 2 * kFrame);
        EXPECT_NEAR(effectAfter(p.sound, t0) - t0, p.streamOn, 2 * kFrame);
        EXPECT_NEAR(stopAllAfter(t0 + p.streamOn) - t0, p.streamOff, 2 * kFrame);
        EXPECT_NEAR(effectAfter("particle.mp3", t0) - t0, p.burst, 2 * kFrame);
        EXPECT_NEAR(effectAfter("whoo_came.mp3", t0) - t0, p.next, 2 * kFrame);
        Sprite* tool = s->getTool(p.step);
        EXPECT_GT(tool->getPositionX(), 768);  // out to the right
        EXPECT_FLOAT_EQ(tool->getRotation(), 0);
        EXPECT_TRUE(showsPicture(tool, p.leavesWith));
    }
    // The bowl layers' final forms before the stir took them: the flour and the salt full size.
    EXPECT_FLOAT_EQ(s->getLayer(S::Flour)->getScaleY(), 1);
    EXPECT_FLOAT_EQ(s->getLayer(S::Salt)->getScaleY(), 1);

    const double shownAt = stepUntil([&] { return s->getNextButton()->isVisible() && s->isTouchOn(); }, 2);
    ASSERT_GT(shownAt, 0);
    EXPECT_LT(shownAt - entered, 69.6);
    EXPECT_GT(s->getTool(S::Chopsticks)->getPositionX(), 768);
    int entries = 0;
    for (const AudioEvent& e : engine::Audio::getInstance().recording().effects) entries += e.file == "whoo_came.mp3";
    EXPECT_EQ(entries, 7);  // one for each step's entry

    stepTo(entered + 69.6);
    testing::internal::CaptureStderr();
    tapAt(kNext);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_FALSE(s->getNextButton()->isEnabled());
    h().stepSeconds(1);
    const std::string log = testing::internal::GetCapturedStderr();
    // The batter screen is gone by now (the coating screen replaced it): only the new screen is read.
    auto* next = runningScreen<LevelScreen>();
    ASSERT_NE(next, nullptr) << log;
    EXPECT_EQ(std::string(next->row().screen), "Tempura_Level5");
}

// Next_Wait knows code 2 only: it switches touch off and asks for the coating screen.
TEST_F(TempuraBatterTest, NextWaitCodeTwoLeavesForTheCoatingAndNoOtherCodeDoesAnything) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 8), 0);
    s->Next_Wait(1);
    s->Next_Wait(0);
    h().step();
    EXPECT_FALSE(s->isLeaving());
    EXPECT_TRUE(s->isTouchOn());

    testing::internal::CaptureStderr();
    s->Next_Wait(2);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_TRUE(s->isLeaving());
    h().stepSeconds(0.5);
    const std::string log = testing::internal::GetCapturedStderr();
    auto* next = runningScreen<LevelScreen>();
    ASSERT_NE(next, nullptr) << log;
    EXPECT_EQ(std::string(next->row().screen), "Tempura_Level5");
}

// The drag probe under the finger decides a drop: the flour pack's own box over the drop
// target is not enough. Lifted early, the pack shows its resting picture at once and goes home;
// an egg lifted early is parked off screen at once and shows on the plate again at once; each
// time touch is back 0.3 s after the return and the step waits for another try.
TEST_F(TempuraBatterTest, FlourDroppedAsItArrivesKeepsTouchOffUntilTheEggPlateIsHome) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    // Touch is on from the story board's close while the flour comes in; it is dropped the frame
    // it rests, before its hint's hand-back.
    Sprite* flour = s->getTool(S::Flour);
    const Vec2 home = s->getHome(S::Flour);
    ASSERT_GT(stepUntil([&] { return flour->getPosition() == home && flour->getTag() == 10; }, 8), 0);
    ASSERT_TRUE(s->isTouchOn());
    h().down(home.x, home.y);
    h().step();
    h().move(384, 590);
    ASSERT_EQ(flour->getTag(), 9);
    h().up(384, 590);
    h().step();
    Sprite* plate = s->getTool(S::Eggs);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 12), 0);
    EXPECT_EQ(s->getStepCounter(), S::Eggs);
    EXPECT_EQ(plate->getPosition(), s->getHome(S::Eggs));
    EXPECT_EQ(plate->getNumberOfRunningActions(), 0u);
}

TEST_F(TempuraBatterTest, TheProbeNotTheToolDecidesTheDropAndEarlyReleasesPutThingsBack) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(armed(s, S::Flour, 8), 0);
    h().step(20);  // HandIndication's touch-on has come
    Sprite* flour = s->getTool(S::Flour);
    const Vec2 home = s->getHome(S::Flour);
    h().down(home.x, home.y);
    h().step();
    h().move(384, 680);
    ASSERT_TRUE(flour->getBoundingBox().intersectsRect(s->getDropTarget()->getBoundingBox()));
    EXPECT_FALSE(s->getDragProbe()->getBoundingBox().intersectsRect(s->getDropTarget()->getBoundingBox()));
    EXPECT_EQ(s->getToolPicked(), 1);
    EXPECT_EQ(flour->getTag(), 10);
    EXPECT_TRUE(showsPicture(flour, "tem3_flour3.png"));

    engine::Audio::getInstance().clearRecording();
    h().up(384, 680);
    EXPECT_EQ(s->getToolPicked(), 0);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_TRUE(showsPicture(flour, "tem3_flour1.png"));
    EXPECT_EQ(h().soundFiles(), std::vector<std::string>{"tool_back_to_place.mp3"});
    const double released = h().time();
    const double back = stepUntil([&] { return s->isTouchOn(); }, 2);
    EXPECT_NEAR(back - released, 0.8, 2 * kFrame);
    EXPECT_EQ(flour->getPosition(), home);
    EXPECT_EQ(flour->getTag(), 10);
    EXPECT_EQ(s->getStepCounter(), S::Flour);

    h().down(home.x, home.y);
    h().step();
    h().move(384, 590);  // the probe reaches the target
    EXPECT_EQ(flour->getTag(), 9);
    h().up(384, 590);
    ASSERT_GT(armed(s, S::Eggs, 10), 0);
    h().step(20);

    const Vec2 egg = plateEggAt(s, 1);
    h().down(egg.x, egg.y);
    h().step();
    h().move(600, 900);
    EXPECT_FALSE(s->getPlateEgg(1)->isVisible());
    EXPECT_EQ(s->getDragEgg()->getPosition(), Vec2(600, 900));
    h().up(600, 900);
    EXPECT_TRUE(s->getPlateEgg(1)->isVisible());
    EXPECT_EQ(s->getDragEgg()->getPosition(), Vec2(3830, 4870));
    EXPECT_FALSE(s->isTouchOn());
    const double eggBack = h().time();
    EXPECT_NEAR(stepUntil([&] { return s->isTouchOn(); }, 1) - eggBack, 0.3, 2 * kFrame);
    EXPECT_EQ(s->getEggsCracked(), 0);
    EXPECT_NE(s->getPlateEgg(1)->getTag(), 10);  // not used: it can be taken again
}

}  // namespace
