// The okonomiyaki batter screen: its shortest route from the story board through the six
// ingredients and the stir to Next (which opens the stove screen), with each step's hint, the
// tools' homes and the bowl's layers on the way; and the second egg let go early, which flies
// back toward the plate while the step still waits for it.
#include "level_fixture.h"

#include "courses/okonomiyaki/Okonomiyaki_Level2.h"
#include "courses/okonomiyaki/Okonomiyaki_Level3.h"

#include <gtest/gtest.h>

namespace {

using namespace level_test;
using engine::Vec2;
using S = Okonomiyaki_Level2;

constexpr Vec2 kNext{710, 880};
constexpr Vec2 kOverBowl{385, 450};
// By step: where each tool rests once it has come in, and where the hint points.
constexpr Vec2 kHome[8] = {{}, {370, 749}, {379, 674}, {420, 725}, {398, 701}, {386, 709}, {382, 711}, {430, 525}};
constexpr Vec2 kHint[8] = {{}, {369, 900}, {380, 767}, {382, 885}, {391, 825}, {382, 841}, {382, 890}, {430, 685}};

class OkonomiyakiBatterTest : public LevelTest {
protected:
    S* open() {
        ScreenManager::onOkonomiyaki_Level2();
        return runningScreen<S>();
    }
};

TEST_F(OkonomiyakiBatterTest, ShortestRouteSixIngredientsTheStirAndNextToTheStove) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 1
    EXPECT_EQ(LevelNumber, 1);
    EXPECT_FALSE(AdManage);
    EXPECT_FALSE(s->isTouchOn());

    // The flour pack slides in as the board closes and can be taken while it slides.
    const double on = stepUntil([&] { return s->isTouchOn(); }, 8);
    EXPECT_GT(on, 5.0);
    h().step(3);
    EXPECT_EQ(s->getTool(S::Flour)->getTag(), 10);
    ASSERT_GT(armedAtStep(s, S::Flour, kHome[S::Flour], 2), 0);
    h().step(20);
    EXPECT_TRUE(hintAt(s, kHint[S::Flour]));

    // Each pour: the tool's own box meets the target on the way to the bowl.
    const struct {
        int step;
        double next;  // seconds from the drop to the next step's entry
    } pours[] = {{S::Flour, 7.4}, {S::Water, 7.6}, {S::BakingPowder, 7.6}, {S::Scraps, 7.6}, {S::Salt, 5.1}};
    for (const auto& p : pours) {
        SCOPED_TRACE(p.step);
        if (p.step != S::Flour) {
            ASSERT_GT(armedAtStep(s, p.step, kHome[p.step]), 0);
            EXPECT_TRUE(hintAt(s, kHint[p.step]));
        }
        carry(kHome[p.step], kOverBowl);
        const double dropped = h().time();
        EXPECT_EQ(s->getTool(p.step)->getTag(), 9);
        EXPECT_EQ(s->getToolPicked(), 0);
        EXPECT_FALSE(s->isTouchOn());
        lift(kOverBowl);
        const double next = stepUntil([&] { return s->getStepCounter() == p.step + 1; }, 9);
        EXPECT_NEAR(next - dropped, p.next, kFrame * 2);
        EXPECT_EQ(s->getLayer(p.step)->getOpacity(), 255);
        EXPECT_FALSE(s->getTool(p.step)->getPosition().x < 768);  // out to the right

        if (p.step == S::Flour) {
            // The eggs: each carried from the plate to the bowl, cracked on the rim.
            ASSERT_EQ(s->getStepCounter(), S::Eggs);
            for (int i = 1; i <= 2; ++i) {
                SCOPED_TRACE(i);
                ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 5), 0);
                EXPECT_TRUE(hintAt(s, kHint[S::Eggs]));
                carry(plateEggAt(s, i), kOverBowl);
                EXPECT_FALSE(s->getPlateEgg(i)->isVisible());
                EXPECT_FALSE(s->isTouchOn());
                lift(kOverBowl);
                ASSERT_GT(stepUntil([&] { return s->getEggsCracked() == i; }, 4), 0);
            }
            EXPECT_EQ(s->getBowlEgg(1)->getPosition(), Vec2(220, 255));
            EXPECT_EQ(s->getBowlEgg(2)->getPosition(), Vec2(137, 267));
            ASSERT_GT(stepUntil([&] { return s->getStepCounter() == S::Water; }, 1), 0);
        }
    }

    // The stir: the chopsticks stirred to and fro one move a frame until the end.
    ASSERT_GT(armedAtStep(s, S::Chopsticks, kHome[S::Chopsticks]), 0);
    EXPECT_EQ(s->getDropTarget()->getPosition(), Vec2(376, 363));
    EXPECT_TRUE(hintAt(s, kHint[S::Chopsticks]));
    const Vec2 home = kHome[S::Chopsticks];
    h().down(home.x, home.y);
    EXPECT_EQ(s->getToolPicked(), 1);
    h().step();
    const double start = h().time();
    for (int i = 0; s->getStirStage() < 4 && h().time() < start + 12; ++i) {
        h().move(i % 2 ? 330.f : 430.f, 450);
        h().step();
    }
    EXPECT_EQ(s->getStirStage(), 4);
    EXPECT_NEAR(h().time() - start, 9, kFrame * 2);  // the fourth period: 3 s apart from the first move
    EXPECT_EQ(s->getBatter()->getOpacity(), 255);
    EXPECT_EQ(s->getLayer(S::Flour)->getOpacity(), 0);
    EXPECT_EQ(s->getTool(S::Chopsticks)->getTag(), 9);
    EXPECT_FALSE(s->isTouchOn());
    lift({430, 450});
    ASSERT_GT(stepUntil([&] { return s->getNextButton()->isVisible() && s->isTouchOn(); }, 2), 0);
    EXPECT_GT(s->getTool(S::Chopsticks)->getPositionX(), 768);

    tapAt(kNext);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_FALSE(s->getNextButton()->isEnabled());
    EXPECT_GT(stepUntil([] { return runningScreen<Okonomiyaki_Level3>() != nullptr; }, 1), 0);
}

// The second egg let go early flies toward the plate and is parked; the plate egg shows again
// 0.5 s later and the step still needs that one crack.
TEST_F(OkonomiyakiBatterTest, SecondEggLetGoEarlyReturnsAndTheStepWaitsForIt) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(armedAtStep(s, S::Flour, kHome[S::Flour], 8), 0);
    carry(kHome[S::Flour], kOverBowl);
    lift(kOverBowl);
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == S::Eggs && s->isTouchOn(); }, 9), 0);
    carry(plateEggAt(s, 1), kOverBowl);
    lift(kOverBowl);
    ASSERT_GT(stepUntil([&] { return s->getEggsCracked() == 1 && s->isTouchOn(); }, 5), 0);

    carry(plateEggAt(s, 2), {600, 900});  // away from the bowl
    lift({600, 900});
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_FALSE(s->getPlateEgg(2)->isVisible());
    h().stepSeconds(0.55);
    EXPECT_TRUE(s->getPlateEgg(2)->isVisible());
    EXPECT_EQ(s->getDragEgg()->getPosition(), Vec2(3830, 4870));
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 1), 0);
    EXPECT_EQ(s->getStepCounter(), S::Eggs);
    EXPECT_EQ(s->getEggsCracked(), 1);

    carry(plateEggAt(s, 2), kOverBowl);
    lift(kOverBowl);
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == S::Water; }, 4), 0);
    EXPECT_EQ(s->getEggsCracked(), 2);
}

}  // namespace
