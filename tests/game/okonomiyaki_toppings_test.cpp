// The okonomiyaki toppings screen: its shortest route from the story board through the
// mayonnaise and the green flakes to Next and the plating screen; the mayonnaise pours once and
// its layer is full 6.5 s after the drop, while the bottle's own chain is stopped and replaced by
// its way back at 6 s; an early release of either tool brings it back upright; the bottle's
// hint does not switch touch on under the exit pop-up.
#include "level_fixture.h"

#include "courses/okonomiyaki/Okonomiyaki_Level4.h"
#include "decoration/Decoration1.h"
#include "shell/GameState.h"

#include <engine/texture.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kBottleRest{382, 760};
constexpr Vec2 kBowlRest{384, 705};
constexpr Vec2 kOverFood{380, 500};
constexpr Vec2 kNext{700, 880};

class OkonomiyakiToppingsTest : public LevelTest {
protected:
    Okonomiyaki_Level4* open() {
        FoodIndex = 2;  // as the dish selection left it
        ScreenManager::onOkonomiyaki_Level4();
        stepUntil([] { return runningScreen<Okonomiyaki_Level4>() != nullptr; }, 1);
        return runningScreen<Okonomiyaki_Level4>();
    }
    // Steps until the tool is armed at its rest place and touch is on; the time, or -1.
    double armed(Okonomiyaki_Level4* s, engine::Node* tool, double seconds = 10) {
        const Vec2 rest = tool == s->getBottle() ? kBottleRest : kBowlRest;
        return stepUntil([&] { return tool->getTag() == 10 && s->isTouchOn() && tool->getPosition() == rest; },
                         seconds);
    }
    int sounds(const std::string& file) { return countOf(h().soundFiles(), file); }
    // Finger down on the tool's rest place, one move over the food: the time of the move.
    double dragOver(Vec2 from) {
        h().down(from.x, from.y);
        h().step();
        h().move(kOverFood.x, kOverFood.y);
        return h().time();
    }
    bool showsPicture(engine::Sprite* s, const char* file) {
        return s->getTexture() == h().director().getTextureCache().addImage(file);
    }
};

TEST_F(OkonomiyakiToppingsTest, ShortestRouteMayonnaiseFlakesNextToPlating) {
    Okonomiyaki_Level4* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popupsOn(s), 1);
    EXPECT_EQ(LevelNumber, 3);
    EXPECT_EQ(s->getBowl()->getTag(), 0);

    // 1. The mayonnaise: the bottle onto the food; the layer fills from 1 s to 6.5 s.
    ASSERT_GT(armed(s, s->getBottle()), 0);
    EXPECT_EQ(s->getStepCounter(), 1);
    EXPECT_EQ(s->getBottle()->getPosition(), kBottleRest);
    const double dropped = dragOver(kBottleRest);
    EXPECT_EQ(s->getSauceLayer()->getTag(), 1);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_EQ(s->getToolPicked(), 0);
    h().move(kOverFood.x + 5, kOverFood.y);  // the finger stays down: nothing more
    h().step();
    stepTo(dropped + 1.05);
    EXPECT_EQ(sounds("pouring_juice.mp3"), 1);
    EXPECT_EQ(s->getBottle()->getChildren().size(), 1u);  // the stream
    stepTo(dropped + 6.4);
    EXPECT_LT(s->getSauceLayer()->getPercentage(), 100);
    stepTo(dropped + 6.5);
    EXPECT_FLOAT_EQ(s->getSauceLayer()->getPercentage(), 100);
    h().up(kOverFood.x, kOverFood.y);

    // The mayonnaise's success burst lies on the plate under the food, not over everything.
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == 2; }, 8), 0);
    engine::ParticleSystem* burst = lastParticlesOn(s->getPlate());
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getGlobalZOrder(), 0);
    const auto& onPlate = s->getPlate()->getChildren();
    EXPECT_LT(std::find(onPlate.begin(), onPlate.end(), burst), std::find(onPlate.begin(), onPlate.end(), s->getFood()));

    // 2. The green flakes by the bowl tilt.
    ASSERT_GT(armed(s, s->getBowl()), 0);
    EXPECT_EQ(s->getStepCounter(), 2);
    EXPECT_EQ(s->getBowl()->getPosition(), kBowlRest);
    dragOver(kBowlRest);
    EXPECT_EQ(s->getBowl()->getTag(), 9);
    EXPECT_FALSE(s->isTouchOn());
    h().up(kOverFood.x, kOverFood.y);

    // 3. The finish: Next shows, touch comes on, Next leads to plating the okonomiyaki.
    ASSERT_GT(stepUntil([&] { return s->getNextButton()->isVisible() && s->isTouchOn(); }, 10), 0);
    EXPECT_EQ(s->getStepCounter(), 3);
    EXPECT_EQ(s->getToppingLayer()->getOpacity(), 255);
    EXPECT_EQ(s->getBowlContents()->getOpacity(), 0);
    EXPECT_EQ(sounds("pouring_juice.mp3"), 1);  // the mayonnaise poured once
    EXPECT_EQ(s->getSauceLayer()->getTag(), 1);
    tapAt(kNext);
    ASSERT_GT(stepUntil([] { return runningScreen<Decoration1>() != nullptr; }, 2), 0);
    EXPECT_EQ(FoodIndex, 2);
}

TEST_F(OkonomiyakiToppingsTest, ABottleDroppedAsItArrivesKeepsTouchOffUntilTheBowlIsIn) {
    Okonomiyaki_Level4* s = open();
    ASSERT_NE(s, nullptr);
    // Touch is on from the story board's close while the bottle comes in; it is dropped the
    // frame it rests, before its hint's hand-back.
    engine::Sprite* bottle = s->getBottle();
    ASSERT_GT(stepUntil([&] { return bottle->getPosition() == kBottleRest && bottle->getTag() == 10; }, 10), 0);
    ASSERT_TRUE(s->isTouchOn());
    dragOver(kBottleRest);
    h().up(kOverFood.x, kOverFood.y);
    h().step();
    ASSERT_EQ(s->getSauceLayer()->getTag(), 1);
    h().stepSeconds(0.5);
    EXPECT_FALSE(s->isTouchOn());
    h().keyBack();  // mid-pour: no exit pop-up
    h().step();
    EXPECT_EQ(popupsOn(s), 0);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 15), 0);
    EXPECT_EQ(s->getStepCounter(), 2);
    EXPECT_EQ(s->getBowl()->getPosition(), kBowlRest);
    EXPECT_EQ(s->getBowl()->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(s->getSauceLayer()->getPercentage(), 100);
}

TEST_F(OkonomiyakiToppingsTest, TheBottlesHintDoesNotSwitchTouchOnUnderTheExitPopup) {
    Okonomiyaki_Level4* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == 1 && s->isTouchOn(); }, 10), 0);
    h().keyBack();  // during the bottle's entry
    h().step();
    EXPECT_EQ(popupsOn(s), 1);
    h().stepSeconds(1.5);  // past the arrival and the hint's 0.3 s
    EXPECT_EQ(s->getBottle()->getPosition(), kBottleRest);
    EXPECT_FALSE(s->isTouchOn());
}

TEST_F(OkonomiyakiToppingsTest, TheBottleChainIsStoppedFromWithinAndReplacedByItsWayBack) {
    Okonomiyaki_Level4* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(armed(s, s->getBottle()), 0);
    const double dropped = dragOver(kBottleRest);
    h().up(kOverFood.x, kOverFood.y);
    stepTo(dropped + 5.95);
    EXPECT_FLOAT_EQ(s->getBottle()->getRotation(), -100);  // still pouring, tilted
    stepTo(dropped + 6.05);
    // The jump's sequence ended in its own callback; only the way back runs now.
    EXPECT_EQ(s->getBottle()->getNumberOfRunningActions(), 1);
    EXPECT_FALSE(s->getBottle()->getChildren().front()->isVisible());  // stream hidden at 6 s
    const double upright = stepUntil([&] { return s->getBottle()->getPosition().distance(Vec2(384, 760)) < 0.5f; }, 1.5);
    EXPECT_NEAR(upright - dropped, 6.75, 0.2);
    EXPECT_FLOAT_EQ(s->getBottle()->getRotation(), 0);
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == 2; }, 1), 0);
    EXPECT_EQ(s->getBottle()->getPosition(), Vec2(1152, 760));
}

TEST_F(OkonomiyakiToppingsTest, AnEarlyReleaseBringsEachToolBackUpright) {
    Okonomiyaki_Level4* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(armed(s, s->getBottle()), 0);
    h().down(kBottleRest.x, kBottleRest.y);
    h().stepSeconds(0.3);
    EXPECT_FLOAT_EQ(s->getBottle()->getRotation(), -100);
    h().move(600, 700);
    h().up(600, 700);
    EXPECT_EQ(sounds("tool_back_to_place.mp3"), 1);
    EXPECT_TRUE(cutAtOnce("tool_back_to_place.mp3"));  // played before the stop of all
    EXPECT_FALSE(s->isTouchOn());
    ASSERT_GT(armed(s, s->getBottle(), 2), 0);
    EXPECT_EQ(s->getBottle()->getPosition(), kBottleRest);
    EXPECT_FLOAT_EQ(s->getBottle()->getRotation(), 0);
    EXPECT_EQ(s->getSauceLayer()->getTag(), 0);

    dragOver(kBottleRest);
    h().up(kOverFood.x, kOverFood.y);
    ASSERT_GT(armed(s, s->getBowl()), 0);
    h().down(kBowlRest.x, kBowlRest.y);
    h().step();
    EXPECT_TRUE(showsPicture(s->getBowl(), "tako_carrot_bowl3.png"));
    h().move(600, 700);
    h().up(600, 700);
    EXPECT_EQ(sounds("tool_back_to_place.mp3"), 2);
    EXPECT_TRUE(cutAtOnce("tool_back_to_place.mp3"));
    ASSERT_GT(armed(s, s->getBowl(), 2), 0);
    EXPECT_EQ(s->getBowl()->getPosition(), kBowlRest);
    EXPECT_TRUE(showsPicture(s->getBowl(), "tako_carrot_bowl1.png"));
    EXPECT_EQ(s->getBowl()->getTag(), 10);
    // The next pick tilts it again.
    h().down(kBowlRest.x, kBowlRest.y);
    h().step();
    EXPECT_TRUE(showsPicture(s->getBowl(), "tako_carrot_bowl3.png"));
}

}  // namespace
