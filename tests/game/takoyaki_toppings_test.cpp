// The takoyaki toppings screen: its shortest route from the story board through the sauce, the
// mayonnaise and the parsley to Next and the plating screen with FoodIndex 4; each bottle's one
// drop pours over the seven balls, mark i fading in from 1 + 1.5·i s to 0.5 s later and the next
// step 11.75 s after the drop; each bottle pours once; a bottle let go early comes back upright
// with no mark changed.
#include "level_fixture.h"

#include "courses/takoyaki/Takoyaki_Level4.h"
#include "decoration/Decoration.h"
#include "shell/GameState.h"

#include <gtest/gtest.h>

namespace {

using namespace level_test;
using engine::Vec2;
using S = Takoyaki_Level4;

constexpr Vec2 kBottleRest{382, 760};
constexpr Vec2 kBowlRest{384, 705};
constexpr Vec2 kOverBalls{370, 440};
constexpr Vec2 kNext{700, 880};

class TakoyakiToppingsTest : public LevelTest {
protected:
    S* open() {
        ScreenManager::onTakoyaki_Level4();
        stepUntil([] { return runningScreen<S>() != nullptr; }, 1);
        return runningScreen<S>();
    }
    double armed(S* s, engine::Node* tool, double seconds = 14) {
        const Vec2 rest = tool == s->getBowl() ? kBowlRest : kBottleRest;
        return stepUntil([&] { return tool->getTag() == 10 && s->isTouchOn() && tool->getPosition() == rest; },
                         seconds);
    }
    int sounds(const std::string& file) { return countOf(h().soundFiles(), file); }
    // Finger down on the tool's rest place, one move over the balls: the time of the move.
    double dragOver(Vec2 from) {
        h().down(from.x, from.y);
        h().step();
        h().move(kOverBalls.x, kOverBalls.y);
        return h().time();
    }
};

TEST_F(TakoyakiToppingsTest, ShortestRouteSauceMayonnaiseParsleyNextToPlating) {
    FoodIndex = 4;
    const double entry = h().time();
    S* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popupsOn(s), 1);
    EXPECT_EQ(LevelNumber, 3);
    EXPECT_FALSE(AdManage);

    // The route as the executable's script plays it, from the screen's entry: each tool taken at
    // its rest place at `at`, moved over the balls 0.02 s later, let go at 0.1 s.
    const double at[3] = {6.3, 19.4, 33.2};
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        engine::Sprite* bottle = s->getBottle(set);
        stepTo(entry + at[set]);
        ASSERT_EQ(s->getStepCounter(), set + 1);
        ASSERT_TRUE(s->isTouchOn());
        EXPECT_EQ(bottle->getTag(), 10);
        EXPECT_EQ(bottle->getPosition(), kBottleRest);
        h().down(kBottleRest.x, kBottleRest.y);
        // The hint points left of the first ball.
        const Vec2 hint = s->getHandHint(1)->getPosition();
        EXPECT_NEAR(hint.x, 377 - 160, 0.5f);
        EXPECT_NEAR(hint.y, 422, 10.5f);
        EXPECT_FLOAT_EQ(s->getHandHint(1)->getRotation(), 180);
        stepTo(entry + at[set] + 0.02);
        h().move(kOverBalls.x, kOverBalls.y);
        const double dropped = h().time();
        EXPECT_EQ(s->getMark(set, 0)->getTag(), 1);
        EXPECT_FALSE(s->isTouchOn());
        EXPECT_EQ(s->getToolPicked(), 0);
        h().step();
        h().move(kOverBalls.x + 5, kOverBalls.y);  // the finger stays down: nothing more
        stepTo(entry + at[set] + 0.1);
        h().up(kOverBalls.x + 5, kOverBalls.y);

        // Mark i: still clear just before 1 + 1.5·i s, full 0.5 s later; meanwhile the bottle
        // hops above ball i, tilted.
        for (int i = 0; i < S::kBalls; ++i) {
            SCOPED_TRACE(i);
            const double fade = 1 + 1.5 * i;
            stepTo(dropped + fade - kFrame);
            EXPECT_EQ(s->getMark(set, i)->getOpacity(), 0);
            stepTo(dropped + fade + 0.25);  // mid-hop
            const Vec2 ball = s->getBallPoint(i);
            EXPECT_NEAR(bottle->getPositionX(), ball.x, 0.01f);
            EXPECT_GT(bottle->getPositionY(), ball.y + (i < 4 ? 70 : 80));
            EXPECT_FLOAT_EQ(bottle->getRotation(), -100);
            stepTo(dropped + fade + 0.5 + kFrame);
            EXPECT_EQ(s->getMark(set, i)->getOpacity(), 255);
            EXPECT_EQ(s->getMark(1 - set, i)->getOpacity(), set == 0 ? 0 : 255);
        }
        const double next = stepUntil([&] { return s->getStepCounter() == set + 2; }, 2);
        EXPECT_NEAR(next - dropped, 11.75, kFrame * 2);
        EXPECT_EQ(bottle->getPosition(), Vec2(1152, 760));
        EXPECT_EQ(sounds("pouring_juice.mp3"), set + 1);  // one pour per bottle
        EXPECT_EQ(s->getMark(set, 0)->getTag(), 1);
        // The bottle's success burst is the plate's child at its own z, not drawn over everything.
        engine::ParticleSystem* burst = lastParticlesOn(s->getPlate());
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->getGlobalZOrder(), 0);
    }
    EXPECT_TRUE(s->getMark(0, 1)->isFlippedX());
    EXPECT_FALSE(s->getMark(1, 2)->isFlippedX());

    // The parsley by the bowl tilt.
    stepTo(entry + at[2]);
    ASSERT_EQ(s->getStepCounter(), 3);
    ASSERT_TRUE(s->isTouchOn());
    EXPECT_EQ(s->getBowl()->getPosition(), kBowlRest);
    h().down(kBowlRest.x, kBowlRest.y);
    stepTo(entry + at[2] + 0.02);
    h().move(kOverBalls.x, kOverBalls.y);
    EXPECT_EQ(s->getBowl()->getTag(), 9);
    EXPECT_FALSE(s->isTouchOn());
    stepTo(entry + at[2] + 0.1);
    h().up(kOverBalls.x, kOverBalls.y);

    stepTo(entry + 41.2);
    EXPECT_TRUE(s->getNextButton()->isVisible());
    ASSERT_TRUE(s->isTouchOn());
    EXPECT_EQ(s->getStepCounter(), 4);
    EXPECT_EQ(s->getToppingLayer()->getOpacity(), 255);
    EXPECT_EQ(sounds("pouring_juice.mp3"), 2);
    tapAt(kNext);
    ASSERT_GT(stepUntil([] { return runningScreen<Decoration>() != nullptr; }, 2), 0);
    EXPECT_EQ(FoodIndex, 4);
}

// The mayonnaise bottle let go before the balls comes back upright with none of its marks shown;
// the next drop pours.
TEST_F(TakoyakiToppingsTest, EachBottleDroppedAsItArrivesKeepsTouchOffUntilTheNextToolIsIn) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    // Each bottle dropped the frame it rests, before its hint's hand-back (touch is on from the
    // story board's close while the first comes in, and stays on until each drop).
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        engine::Sprite* bottle = s->getBottle(b);
        ASSERT_GT(stepUntil([&] { return bottle->getPosition() == kBottleRest && bottle->getTag() == 10 &&
                                         s->isTouchOn(); }, 16), 0);
        const int picks = sounds("tool_pick_up.mp3");
        dragOver(kBottleRest);
        h().up(kOverBalls.x, kOverBalls.y);
        h().step();
        EXPECT_EQ(sounds("tool_pick_up.mp3"), picks + 1);
        EXPECT_EQ(s->getMark(b, 0)->getTag(), 1);
        h().stepSeconds(0.5);
        EXPECT_FALSE(s->isTouchOn());
        h().keyBack();  // mid-pour: no exit pop-up
        h().step();
        EXPECT_EQ(popupsOn(s), 0);
        ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 16), 0);
        engine::Sprite* next = b == 0 ? s->getBottle(1) : s->getBowl();
        EXPECT_EQ(next->getPosition(), b == 0 ? kBottleRest : kBowlRest);
        EXPECT_EQ(next->getNumberOfRunningActions(), 0u);
        if (b == 0) {
            EXPECT_EQ(s->getMark(1, 0)->getTag(), 0);  // not poured without a pick
        }
    }
}

TEST_F(TakoyakiToppingsTest, TheSecondBottleLetGoEarlyComesBackAndPoursLater) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(armed(s, s->getBottle(0)), 0);
    dragOver(kBottleRest);
    h().up(kOverBalls.x, kOverBalls.y);
    engine::Sprite* bottle = s->getBottle(1);
    ASSERT_GT(armed(s, bottle), 0);
    h().down(kBottleRest.x, kBottleRest.y);
    h().stepSeconds(0.3);
    EXPECT_FLOAT_EQ(bottle->getRotation(), -100);
    h().move(600, 700);
    h().up(600, 700);
    EXPECT_EQ(sounds("tool_back_to_place.mp3"), 1);
    EXPECT_TRUE(cutAtOnce("tool_back_to_place.mp3"));  // played before the stop of all
    EXPECT_FALSE(s->isTouchOn());
    ASSERT_GT(armed(s, bottle, 2), 0);
    EXPECT_FLOAT_EQ(bottle->getRotation(), 0);
    EXPECT_EQ(s->getMark(1, 0)->getTag(), 0);
    h().stepSeconds(2);
    for (int i = 0; i < S::kBalls; ++i) EXPECT_EQ(s->getMark(1, i)->getOpacity(), 0);

    dragOver(kBottleRest);
    EXPECT_EQ(s->getMark(1, 0)->getTag(), 1);
    h().up(kOverBalls.x, kOverBalls.y);
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == 3; }, 13), 0);
    EXPECT_EQ(sounds("pouring_juice.mp3"), 2);
}

}  // namespace
