// The takoyaki batter screen: its shortest route from the story board through the six ingredients
// (the eggs taken 2, then 1) and the stir to Next (which opens the machine screen), with the
// time from each drop to the next tool's entry, each step's hint and the bowl's layers; a tool
// lifted at once goes back with its sound and touch returns 0.8 s later (0.3 s for an egg); the
// flour's hint does not switch touch on under the exit pop-up.
#include "level_fixture.h"

#include "courses/takoyaki/Takoyaki_Level2.h"
#include "courses/takoyaki/Takoyaki_Level3.h"

#include <engine/texture.h>

#include <gtest/gtest.h>

namespace {

using namespace level_test;
using engine::Vec2;
using S = Takoyaki_Level2;

constexpr Vec2 kNext{700, 880};
constexpr Vec2 kOverBowl{384, 520};
// By step: where each tool rests once it has come in, and where the hint points.
constexpr Vec2 kHome[8] = {{}, {382, 755}, {420, 700}, {382, 755}, {382, 745}, {382, 711}, {382, 760}, {430, 525}};
constexpr Vec2 kHint[8] = {{}, {382, 885}, {420, 830}, {382, 885}, {382, 875}, {382, 841}, {382, 890}, {430, 685}};

class TakoyakiBatterTest : public LevelTest {
protected:
    S* open() {
        ScreenManager::onTakoyaki_Level2();
        stepUntil([] { return runningScreen<S>() != nullptr; }, 1);
        return runningScreen<S>();
    }
};

TEST_F(TakoyakiBatterTest, ShortestRouteSixIngredientsTheStirAndNextToTheMachine) {
    const double entry = h().time();
    S* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 1
    EXPECT_EQ(LevelNumber, 1);
    EXPECT_FALSE(AdManage);
    EXPECT_FALSE(s->isTouchOn());

    // The route as the executable's script plays it, from the screen's entry: each tool (or
    // plate egg) taken where it rests at `at`, moved over the bowl 0.02 s later, let go at 0.1 s;
    // `next`: seconds from the drop to the next tool's entry (after the first egg: to its hint).
    const struct {
        int step;
        double at;
        int egg;
        double next;
    } route[] = {{S::Flour, 6.0, 0, 7.9}, {S::Eggs, 15.2, 2, 2.4}, {S::Eggs, 18.2, 1, 2.4},  {S::Water, 22.6, 0, 7.6},
                 {S::Dashi, 31.5, 0, 8.1}, {S::SaltShaker, 40.9, 0, 5.1},  {S::Soy, 47.3, 0, 7.05}};
    for (const auto& r : route) {
        SCOPED_TRACE(r.at);
        stepTo(entry + r.at);
        engine::Sprite* tool = s->getTool(r.step);
        ASSERT_EQ(s->getStepCounter(), r.step);
        ASSERT_TRUE(s->isTouchOn());
        EXPECT_EQ(tool->getTag(), 10);
        EXPECT_EQ(tool->getPosition(), kHome[r.step]);
        EXPECT_TRUE(hintAt(s, kHint[r.step]));
        const Vec2 from = r.egg ? plateEggAt(s, r.egg) : kHome[r.step];
        h().down(from.x, from.y);
        stepTo(entry + r.at + 0.02);
        h().move(kOverBowl.x, kOverBowl.y);
        const double dropped = h().time();
        h().step();
        if (r.egg) {
            EXPECT_FALSE(s->getPlateEgg(r.egg)->isVisible());
            EXPECT_EQ(s->getPlateEgg(r.egg)->getTag(), 10);
        } else {
            EXPECT_EQ(tool->getTag(), 9);
        }
        EXPECT_EQ(s->getToolPicked(), 0);
        EXPECT_FALSE(s->isTouchOn());
        stepTo(entry + r.at + 0.1);
        lift(kOverBowl);
        if (r.step == S::Flour) {
            // Taken as it arrived, with touch on from the story board: the arrival's hint
            // gives no touch back during the pour.
            h().stepSeconds(0.5);
            EXPECT_FALSE(s->isTouchOn());
        }
        if (r.egg == 2) {
            // Egg 2 first: its yolk settles 2.4 s after the drop and touch is back 0.3 s later.
            const double again = stepUntil([&] { return s->isTouchOn(); }, 4);
            EXPECT_NEAR(again - dropped, r.next + 0.3, kFrame * 2);
            EXPECT_TRUE(s->getBowlEgg(2)->isVisible());
            EXPECT_FALSE(s->getBowlEgg(1)->isVisible());
            EXPECT_EQ(s->getSubStepCounter(), 1);
            continue;
        }
        const double next = stepUntil([&] { return s->getStepCounter() == r.step + 1; }, 9);
        EXPECT_NEAR(next - dropped, r.next, kFrame * 2);
        if (engine::Sprite* layer = s->getLayer(r.step)) {
            EXPECT_EQ(layer->getOpacity(), 255);
            EXPECT_FLOAT_EQ(layer->getScaleY(), 1);
        }
        if (r.step != S::Eggs) {
            EXPECT_GT(tool->getPositionX(), 768);  // out to the right
        }
    }
    EXPECT_EQ(s->getEggsCracked(), 2);
    EXPECT_EQ(sounds("whoo_came.mp3"), 7);  // every entry

    // The stir: the first pick moves the target up to the bowl; the chopsticks are drawn down
    // inside the stirring box, a move a frame, until the batter is ready 9 s in.
    stepTo(entry + 56.9);
    ASSERT_EQ(s->getStepCounter(), S::Chopsticks);
    ASSERT_TRUE(s->isTouchOn());
    EXPECT_EQ(s->getDropTarget()->getPosition(), Vec2(384, 525));
    EXPECT_TRUE(hintAt(s, kHint[S::Chopsticks]));
    const Vec2 home = kHome[S::Chopsticks];
    EXPECT_EQ(s->getTool(S::Chopsticks)->getPosition(), home);
    h().down(home.x, home.y);
    EXPECT_EQ(s->getToolPicked(), 1);
    EXPECT_EQ(s->getDropTarget()->getPosition(), Vec2(384, 375));
    EXPECT_EQ(s->getHandHint(1)->getPositionX(), 384);  // over the target where it stood
    // The rest of a 9.3-s drag to (430, 450), as the harness's and the script's drag play it.
    const Vec2 to{430, 450};
    const int frames = int(9.3 * 60 + 0.5);
    for (int i = 1; i <= frames; ++i) {
        h().step();
        const Vec2 p = home + (to - home) * (float(i) / float(frames));
        h().move(p.x, p.y);
    }
    h().step();
    h().up(to.x, to.y);
    h().step();
    EXPECT_EQ(s->getStirStage(), 4);
    EXPECT_EQ(s->getBatter()->getOpacity(), 255);
    EXPECT_TRUE(showsPicture(s->getBatter(), "tako_bowl_ani4.png"));
    EXPECT_EQ(s->getLayer(S::Flour)->getOpacity(), 0);
    EXPECT_EQ(s->getBowlEgg(1)->getOpacity(), 0);
    EXPECT_EQ(s->getTool(S::Chopsticks)->getTag(), 9);
    EXPECT_FALSE(s->isTouchOn());  // touch comes back 1.2 s after the finish
    stepTo(entry + 67.5);
    EXPECT_TRUE(s->getNextButton()->isVisible());
    ASSERT_TRUE(s->isTouchOn());
    EXPECT_GT(s->getTool(S::Chopsticks)->getPositionX(), 768);

    tapAt(kNext);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_FALSE(s->getNextButton()->isEnabled());
    EXPECT_GT(stepUntil([] { return runningScreen<Takoyaki_Level3>() != nullptr; }, 1.5), 0);
}

// A tool touched and lifted without a move goes back (0.5 s) and touch returns 0.3 s after it
// is home; a plate egg shows again at once and touch returns after the hint's 0.3 s.
TEST_F(TakoyakiBatterTest, ALiftWithoutAMoveReturnsTheToolAndTouchComesBackLater) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(armedAtStep(s, S::Flour, kHome[S::Flour], 8), 0);
    h().stepSeconds(0.4);  // past the hand-back of the pack's arrival
    const Vec2 home = kHome[S::Flour];
    h().down(home.x, home.y);
    h().step();
    EXPECT_TRUE(showsPicture(s->getTool(S::Flour), "tem3_flour3.png"));
    lift(home);
    const double lifted = h().time() - kFrame;
    EXPECT_EQ(sounds("tool_back_to_place.mp3"), 1);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_NEAR(stepUntil([&] { return s->isTouchOn(); }, 2) - lifted, 0.8, kFrame * 2);
    EXPECT_EQ(s->getTool(S::Flour)->getPosition(), home);
    EXPECT_EQ(s->getTool(S::Flour)->getTag(), 10);
    EXPECT_TRUE(showsPicture(s->getTool(S::Flour), "tem3_flour1.png"));

    carry(home, kOverBowl);
    lift(kOverBowl);
    ASSERT_GT(armedAtStep(s, S::Eggs, kHome[S::Eggs]), 0);
    const Vec2 egg = plateEggAt(s, 1);
    h().down(egg.x, egg.y);
    h().step();
    EXPECT_FALSE(s->getPlateEgg(1)->isVisible());
    lift(egg);
    EXPECT_TRUE(s->getPlateEgg(1)->isVisible());
    EXPECT_EQ(s->getDragEgg()->getPosition(), Vec2(3830, 4870));
    EXPECT_EQ(sounds("tool_back_to_place.mp3"), 2);
    const double eggLifted = h().time() - kFrame;
    EXPECT_NEAR(stepUntil([&] { return s->isTouchOn(); }, 1) - eggLifted, 0.3, kFrame * 2);
    EXPECT_EQ(s->getEggsCracked(), 0);
    EXPECT_NE(s->getPlateEgg(1)->getTag(), 10);
}

// The flour pack slides in with touch already on; the back key's exit pop-up holds the touch
// that its hint would give back.
TEST_F(TakoyakiBatterTest, TheFloursHintDoesNotSwitchTouchOnUnderTheExitPopup) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == 1 && s->isTouchOn(); }, 8), 0);
    h().keyBack();  // during the pack's entry
    h().step();
    EXPECT_EQ(popupsOn(s), 1);
    h().stepSeconds(1.5);  // past the arrival and the hint's 0.3 s
    EXPECT_EQ(s->getTool(S::Flour)->getPosition(), kHome[S::Flour]);
    EXPECT_FALSE(s->isTouchOn());
}

}  // namespace
