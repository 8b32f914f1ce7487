// The takoyaki machine screen: its shortest route played as script lines from the moment the
// screen is entered to Next (which asks for the toppings); which tool a touch takes at each of
// the eight steps; the oil points counted once each across an early release; a full spoon that
// never scoops again and a filled hole that leaves it full; the gates of a ball's turns, the
// done burst once, and a release with six balls done that does not end the step; the brush's
// hint not switching touch on under the exit pop-up.
#include "level_fixture.h"

#include "courses/takoyaki/Takoyaki_Level3.h"

#include <engine/particles.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace level_test;
using engine::Vec2;
using S = Takoyaki_Level3;

constexpr Vec2 kSwitch{374, 190};  // the switch's centre on the screen
constexpr Vec2 kBrushRest{430, 800};
constexpr Vec2 kSpoonRest{430, 836};
constexpr Vec2 kBowlRest{384, 705};  // the food bowls and the pick
constexpr Vec2 kOverMachine{370, 500};
constexpr Vec2 kNext{700, 880};
constexpr Vec2 kNowhere{640, 250};  // no tool rests there
// The pick's probe is 90 left of and 140 below the finger.
constexpr Vec2 kPickReach{90, 140};

class TakoyakiMachineTest : public LevelTest {
protected:
    S* open() {
        entry = h().time();
        ScreenManager::onTakoyaki_Level3();
        stepUntil([] { return runningScreen<S>() != nullptr; }, 1);
        return runningScreen<S>();
    }
    int sounds(const std::string& file) { return countOf(h().soundFiles(), file); }

    // The tool a step is played with; the switch has no place of its own among them.
    static engine::Sprite* toolOf(S* s, int step) {
        switch (step) {
            case S::Oil: return s->getBrush();
            case S::Batter: return s->getSpoon();
            case S::Carrot:
            case S::Onion:
            case S::Octopus: return s->getFoodBowl(step);
            case S::Turn: return s->getPick();
            default: return nullptr;
        }
    }
    // Steps until the step has begun, its tool rests and touch is on with nothing pending; the
    // time, or -1.
    double ready(S* s, int step, double seconds = 12) {
        return stepUntil([&] {
            engine::Sprite* tool = toolOf(s, step);
            return s->getStepCounter() == step && s->isTouchOn() && s->getNumberOfRunningActions() == 0 &&
                   (!tool || tool->getNumberOfRunningActions() == 0) &&
                   (step != S::SwitchOff || s->getPick()->getNumberOfRunningActions() == 0);
        }, seconds);
    }
    Vec2 oilPoint(S* s, int i) { return s->getOilPoint(i)->getPosition(); }
    // The finger's place that puts the brush's probe on oil point i.
    Vec2 rubAt(S* s, int i) { return oilPoint(s, i) + Vec2(20, 40); }
    Vec2 pickAt(S* s, int j) { return s->getHoleCentre(j) + kPickReach; }
    bool shows(engine::Sprite* sprite, const char* file) {
        return sprite->getTexture() == h().director().getTextureCache().addImage(file);
    }
    bool hintNear(S* s, int hint, Vec2 p) {
        engine::Sprite* h1 = s->getHandHint(hint);
        const Vec2 at = h1->getPosition();
        return h1->isVisible() && std::abs(at.x - p.x) < 0.5f && std::abs(at.y - p.y) <= 10.5f;  // it bobs 10
    }
    // Waits for the spoon to finish its scoop or its way home with touch on.
    void spoonSettles(S* s) {
        ASSERT_GT(stepUntil([&] { return s->isTouchOn() && s->getSpoon()->getNumberOfRunningActions() == 0; }, 4), 0);
    }
    // The step's winning play, from its tool at rest (the pick left down: the turns only).
    void play(S* s, int step) {
        switch (step) {
            case S::SwitchOn:
            case S::SwitchOff: h().tap(kSwitch.x, kSwitch.y); h().step(); break;
            case S::Oil:
                press(kBrushRest);
                for (int i = 1; i <= 16; ++i) moveTo(rubAt(s, i));
                lift(rubAt(s, 16));
                break;
            case S::Batter:
                for (int j = 0; j < S::kBalls; ++j) {
                    press(kSpoonRest);
                    spoonSettles(s);
                    moveTo(s->getHoleCentre(j));
                    lift(s->getHoleCentre(j));
                    if (j + 1 < S::kBalls) spoonSettles(s);
                }
                break;
            case S::Carrot:
            case S::Onion:
            case S::Octopus:
                press(kBowlRest);
                moveTo(kOverMachine);
                lift(kOverMachine);
                break;
            case S::Turn:
                press(kBowlRest);
                turnAll(s, S::kBalls);
                lift(pickAt(s, S::kBalls - 1));
                break;
            default: break;
        }
    }
    // With the pick held: every ball up to `count` turned until done, one move per ball a round.
    void turnAll(S* s, int count) {
        for (double gate : {0.0, 0.3, 2.05, 2.05}) {
            h().stepSeconds(gate);
            for (int j = 0; j < count; ++j) moveTo(pickAt(s, j));
        }
    }
    // Plays the screen up to the start of `step`, its tool at rest.
    S* openAt(int step) {
        S* s = open();
        if (!s) return nullptr;
        for (int k = 1; k < step; ++k) {
            if (ready(s, k) < 0) return nullptr;
            play(s, k);
        }
        return ready(s, step) < 0 ? nullptr : s;
    }

    double entry = 0;
};

// The route from the entry (E+0, the call of ScreenManager::onTakoyaki_Level3) to the press of
// Next, as script lines.
TEST_F(TakoyakiMachineTest, ShortestRouteFromEntryToNext) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(loadRoute("takoyaki_machine_screen.txt", entry));
    EXPECT_TRUE(AdManage);
    EXPECT_EQ(javaMethods(), (std::vector<std::string>{"hideAd", "loadAdmob"}));
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 2
    EXPECT_EQ(LevelNumber, 2);

    playTo(7.4);
    EXPECT_EQ(s->getStepCounter(), S::Oil);
    EXPECT_TRUE(shows(s->getSwitch(), "tako3_machine1.png"));
    EXPECT_TRUE(shows(s->getLight(), "hc_stove_light1.png"));
    playTo(13.1);
    EXPECT_EQ(s->getSubStepCounter(), 0);  // counted 16, then the next step began
    EXPECT_EQ(s->getStepCounter(), S::Batter);
    EXPECT_FALSE(s->getScratchLayer()->isVisible());
    EXPECT_EQ(s->getBrush()->getTag(), 9);
    playTo(36.3);
    EXPECT_EQ(s->getStepCounter(), S::Carrot);
    for (int j = 0; j < S::kBalls; ++j) EXPECT_EQ(s->getBall(j)->getOpacity(), 255) << j;
    EXPECT_EQ(s->getBatterBowl()->getTag(), 9);
    playTo(67.2);
    EXPECT_EQ(s->getStepCounter(), S::Turn);
    for (int j = 0; j < S::kBalls; ++j)
        for (int p = 0; p < 3; ++p) EXPECT_EQ(s->getPiece(j, p)->getOpacity(), 255) << j << " " << p;
    playTo(74.2);
    EXPECT_EQ(s->getStepCounter(), S::SwitchOff);
    for (int j = 0; j < S::kBalls; ++j) EXPECT_TRUE(shows(s->getBall(j), "tako3_tako_ani4.png")) << j;
    playTo(75.9);
    EXPECT_TRUE(s->getNextButton()->isVisible());
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_TRUE(shows(s->getSwitch(), "tako3_machine2.png"));
    playTo(76.5);
    EXPECT_TRUE(routeFinished());
    EXPECT_TRUE(s->isLeaving());  // Next asked for the toppings
    EXPECT_FALSE(s->isTouchOn());
}

// At each step a touch takes only that step's tool: every other tool, brought under the finger,
// and the switch do nothing; the step's own tool is taken (and let go early it comes back).
TEST_F(TakoyakiMachineTest, EachStepTakesOnlyItsOwnTool) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    enum Tool { Switch, Brush, Spoon, CarrotBowl, OnionBowl, OctopusBowl, Pick, kTools };
    // step -> the tool it takes
    const Tool armed[9] = {Switch, Switch, Brush, Spoon, CarrotBowl, OnionBowl, OctopusBowl, Pick, Switch};
    auto spriteOf = [&](int tool) -> engine::Sprite* {
        switch (tool) {
            case Brush: return s->getBrush();
            case Spoon: return s->getSpoon();
            case CarrotBowl: return s->getFoodBowl(S::Carrot);
            case OnionBowl: return s->getFoodBowl(S::Onion);
            case OctopusBowl: return s->getFoodBowl(S::Octopus);
            case Pick: return s->getPick();
            default: return nullptr;
        }
    };
    for (int step = S::SwitchOn; step <= S::SwitchOff; ++step) {
        ASSERT_GT(ready(s, step), 0) << step;
        for (int tool = Switch; tool < kTools; ++tool) {
            if (tool == armed[step]) continue;
            // At step 8 the pick keeps its tag 10 but rests off screen, out of reach.
            if (step == S::SwitchOff && tool == Pick) continue;
            const int picks = sounds("tool_pick_up.mp3"), beeps = sounds("beep.mp3");
            engine::Sprite* sprite = spriteOf(tool);
            const Vec2 rest = sprite ? sprite->getPosition() : Vec2();
            const int tag = sprite ? sprite->getTag() : s->getSwitch()->getTag();
            if (sprite) sprite->setPosition(kNowhere);
            const Vec2 at = sprite ? kNowhere : kSwitch;
            press(at);
            EXPECT_EQ(s->getToolPicked(), 0) << "step " << step << " tool " << tool;
            lift(at);
            if (sprite) sprite->setPosition(rest);
            EXPECT_EQ(sounds("tool_pick_up.mp3"), picks) << "step " << step << " tool " << tool;
            EXPECT_EQ(sounds("beep.mp3"), beeps) << "step " << step << " tool " << tool;
            EXPECT_EQ(sprite ? sprite->getTag() : s->getSwitch()->getTag(), tag);
            EXPECT_EQ(s->getStepCounter(), step);
        }
        if (armed[step] != Switch) {
            // Taken, let go early: back where it rests, touch back once it has arrived.
            engine::Sprite* tool = spriteOf(armed[step]);
            const Vec2 rest = tool->getPosition();
            const int backs = sounds("tool_back_to_place.mp3");
            press(rest);
            EXPECT_EQ(s->getToolPicked(), 1) << step;
            if (tool == s->getSpoon()) spoonSettles(s);  // the scoop
            moveTo(kNowhere);
            lift(kNowhere);
            EXPECT_EQ(sounds("tool_back_to_place.mp3"), backs + 1) << step;
            EXPECT_TRUE(cutAtOnce("tool_back_to_place.mp3")) << step;  // played before the stop of all
            EXPECT_EQ(s->getToolPicked(), 0);
            EXPECT_FALSE(s->isTouchOn());
            ASSERT_GT(ready(s, step, 2), 0) << step;
            EXPECT_EQ(tool->getPosition(), rest) << step;
            EXPECT_FLOAT_EQ(tool->getRotation(), 0);
            if (step >= S::Carrot && step <= S::Octopus) {
                EXPECT_EQ(tool->getTag(), 10);
                EXPECT_TRUE(shows(tool, step == S::Carrot  ? "tako_carrot_bowl1.png"
                                        : step == S::Onion ? "tako_onion_bowl1.png"
                                                           : "tako_octopus_bowl1.png"));
            }
        }
        play(s, step);
    }
    ASSERT_GT(stepUntil([&] { return s->getNextButton()->isVisible() && s->isTouchOn(); }, 3), 0);
}

TEST_F(TakoyakiMachineTest, EachOilPointCountsOnceAcrossAnEarlyRelease) {
    S* s = openAt(S::Oil);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isScratchMade());
    EXPECT_EQ(s->getRubSoundId(), 0u);
    press(kBrushRest);
    EXPECT_TRUE(s->isScratchMade());
    EXPECT_TRUE(s->getScratchLayer()->isVisible());
    EXPECT_TRUE(s->getOiledPlate()->isVisible());
    EXPECT_EQ(s->getBrush()->getLocalZOrder(), 20);
    // Twice over every point but 8 (whose box meets no other point's probe place).
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i <= 16; ++i)
            if (i != 8) moveTo(rubAt(s, i));
    EXPECT_EQ(s->getSubStepCounter(), 15);
    EXPECT_EQ(s->getOilPoint(8)->getTag(), 0);
    EXPECT_EQ(sounds("rubbing_soap.mp3"), 1);  // 30 moves within half a second: one rub
    lift(rubAt(s, 16));
    ASSERT_GT(ready(s, S::Oil, 2), 0);
    EXPECT_EQ(s->getBrush()->getPosition(), Vec2(430, 785));
    EXPECT_EQ(s->getEraser()->getPosition(), Vec2(100000, 100000));
    EXPECT_TRUE(s->getScratchLayer()->isVisible());  // as erased
    EXPECT_EQ(s->getSubStepCounter(), 15);

    // The next pick points at point 8; the snapshot is not made again.
    h().stepSeconds(2.1);
    press(Vec2(430, 785));
    const Vec2 p8 = oilPoint(s, 8);
    EXPECT_TRUE(hintNear(s, 1, p8 + Vec2(-30, 80)));
    moveTo(rubAt(s, 8));
    EXPECT_EQ(sounds("rubbing_soap.mp3"), 2);  // 2.06 s on: it starts again
    EXPECT_EQ(s->getSubStepCounter(), 16);
    EXPECT_EQ(s->getBrush()->getTag(), 9);
    EXPECT_FALSE(s->getScratchLayer()->isVisible());
    EXPECT_EQ(s->getToolPicked(), 0);
    moveTo(rubAt(s, 1));  // nothing more is counted or drawn
    lift(rubAt(s, 1));
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == S::Batter; }, 1), 0);
    EXPECT_EQ(s->getBrush()->getScale(), 0.8f);
}

TEST_F(TakoyakiMachineTest, TheSpoonTakenAsItComesInReturnsToItsOwnHome) {
    S* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(loadRoute("takoyaki_machine_screen.txt", entry));
    playTo(8.4);  // the oil brushed
    engine::Sprite* spoon = s->getSpoon();
    // Taken at the right edge while it slides in, held through the scoop, then a hole filled: it
    // comes back to its own home, not to the edge.
    ASSERT_GT(stepUntil([&] { return spoon->getPositionX() < 800 && s->isTouchOn(); }, 6), 0);
    ASSERT_GT(spoon->getNumberOfRunningActions(), 0u);
    press({766, spoon->getPositionY()});
    ASSERT_EQ(s->getToolPicked(), 1);
    spoonSettles(s);
    moveTo(s->getHoleCentre(0));
    lift(s->getHoleCentre(0));
    EXPECT_EQ(s->getBall(0)->getTag(), S::kFilled);
    spoonSettles(s);
    EXPECT_EQ(spoon->getPosition(), kSpoonRest);
}

TEST_F(TakoyakiMachineTest, AFullSpoonNeverScoopsAgainAndAFilledHoleLeavesItFull) {
    S* s = openAt(S::Batter);
    ASSERT_NE(s, nullptr);
    const float level = s->getBatter()->getScaleY();
    press(kSpoonRest);
    EXPECT_EQ(s->getSpoon()->getTag(), 1);
    EXPECT_FALSE(s->isTouchOn());
    spoonSettles(s);
    EXPECT_EQ(s->getSpoonBatter()->getOpacity(), 255);
    EXPECT_FLOAT_EQ(s->getBatter()->getScaleY(), level - 0.05f);
    EXPECT_EQ(sounds("add butter.mp3"), 1);
    EXPECT_TRUE(hintNear(s, 6, Vec2(845, 491)));
    lift(kNowhere);  // let go: home, still full
    ASSERT_GT(ready(s, S::Batter, 2), 0);

    press(kSpoonRest);  // full: only the hint at the first empty hole
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_EQ(s->getToolPicked(), 1);
    EXPECT_TRUE(hintNear(s, 1, s->getHoleCentre(0) + Vec2(-80, -50)));
    h().stepSeconds(1);
    EXPECT_EQ(sounds("add butter.mp3"), 1);
    EXPECT_FLOAT_EQ(s->getBatter()->getScaleY(), level - 0.05f);
    moveTo(s->getHoleCentre(0));
    EXPECT_EQ(s->getBall(0)->getTag(), 99);
    EXPECT_EQ(s->getSpoon()->getTag(), 0);
    lift(s->getHoleCentre(0));
    spoonSettles(s);
    EXPECT_EQ(s->getSpoon()->getPosition(), kSpoonRest);
    EXPECT_EQ(s->getSpoonBatter()->getOpacity(), 0);

    press(kSpoonRest);
    spoonSettles(s);
    moveTo(s->getHoleCentre(0));  // filled already
    EXPECT_EQ(s->getSpoon()->getTag(), 1);
    EXPECT_EQ(s->getToolPicked(), 1);
    EXPECT_TRUE(s->isTouchOn());
    moveTo(s->getHoleCentre(1));
    EXPECT_EQ(s->getBall(1)->getTag(), 99);
    EXPECT_EQ(s->getSpoon()->getTag(), 0);
    EXPECT_EQ(s->getBall(2)->getTag(), 0);
}

// Moves over ball 0 every frame: its turns come 0.25 s and then 2 s apart.
TEST_F(TakoyakiMachineTest, BallTurnsKeepTheirGatesAndTheDoneBurstPlaysOnce) {
    S* s = openAt(S::Turn);
    ASSERT_NE(s, nullptr);
    press(kBowlRest);
    EXPECT_EQ(s->getHoleCentre(0), Vec2(253, 343));  // the pick's set
    EXPECT_TRUE(hintNear(s, 1, Vec2(253 - 40, 343 + 50)));
    std::vector<double> turns;
    const double start = h().time();
    int state = s->getBall(0)->getTag();
    while (s->getBall(0)->getTag() != S::kDone && h().time() - start < 6) {
        moveTo(pickAt(s, 0) + Vec2(float(turns.size() % 2), 0));
        if (s->getBall(0)->getTag() != state) {
            state = s->getBall(0)->getTag();
            turns.push_back(h().time() - start);
        }
    }
    ASSERT_EQ(turns.size(), 4u);
    EXPECT_NEAR(turns[1] - turns[0], 0.25, 1.5 * kFrame);
    EXPECT_NEAR(turns[2] - turns[1], 2.0, 1.5 * kFrame);
    EXPECT_NEAR(turns[3] - turns[2], 2.0, 1.5 * kFrame);
    EXPECT_TRUE(shows(s->getBall(0), "tako3_tako_ani4.png"));
    EXPECT_FALSE(s->getPiece(0, S::CarrotPiece)->isVisible());
    EXPECT_EQ(s->getBall(1)->getTag(), 99);  // the others untouched

    // Six balls done, then a release: the pick goes back and the step waits for the seventh.
    for (double gate : {0.0, 0.3, 2.05, 2.05}) {
        h().stepSeconds(gate);
        for (int j = 1; j < 6; ++j) moveTo(pickAt(s, j));
    }
    for (int j = 0; j < 6; ++j) ASSERT_EQ(s->getBall(j)->getTag(), S::kDone) << j;
    lift(pickAt(s, 5));
    ASSERT_GT(ready(s, S::Turn, 2), 0);
    EXPECT_EQ(s->getPick()->getPosition(), kBowlRest);
    EXPECT_TRUE(hintNear(s, 1, Vec2(412, 865)));
    h().stepSeconds(2);
    EXPECT_EQ(s->getStepCounter(), S::Turn);

    auto bursts = [&] {
        int n = 0;
        for (engine::Node* child : s->getMachine()->getChildren()) n += dynamic_cast<engine::ParticleSystem*>(child) != nullptr;
        return n;
    };
    const int before = bursts();
    press(kBowlRest);
    EXPECT_TRUE(hintNear(s, 1, s->getHoleCentre(6) + Vec2(-40, 50)));
    for (double gate : {0.0, 0.3, 2.05, 2.05}) {
        h().stepSeconds(gate);
        moveTo(pickAt(s, 6));
    }
    EXPECT_EQ(s->getBall(6)->getTag(), S::kDone);
    EXPECT_EQ(s->getBackground()->getTag(), 1);
    EXPECT_EQ(bursts(), before + 1);
    for (int j = 0; j < S::kBalls; ++j) moveTo(pickAt(s, j));  // done balls: no turn, no second burst
    EXPECT_EQ(bursts(), before + 1);
    lift(pickAt(s, 6));
    ASSERT_GT(ready(s, S::SwitchOff, 3), 0);
    EXPECT_EQ(s->getPick()->getPosition(), Vec2(1152, 705));
}

TEST_F(TakoyakiMachineTest, TheBrushsHintDoesNotSwitchTouchOnUnderTheExitPopup) {
    S* s = openAt(S::SwitchOn);
    ASSERT_NE(s, nullptr);
    h().tap(kSwitch.x, kSwitch.y);
    h().step();
    ASSERT_EQ(s->getStepCounter(), S::Oil);
    ASSERT_TRUE(s->isTouchOn());  // the tap leaves it on
    h().keyBack();  // during the brush's entry
    h().step();
    ASSERT_EQ(popupsOn(s), 1);
    h().stepSeconds(2.5);  // past the brush's arrival and the hint's 0.3 s
    EXPECT_EQ(s->getBrush()->getPosition(), Vec2(430, 785));
    EXPECT_FALSE(s->isTouchOn());
    for (engine::Node* child : s->getChildren())
        if (auto* popup = dynamic_cast<RingAlertExtra*>(child)) popup->someDelayToSet();
    h().step(2);
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_EQ(s->getStepCounter(), S::Oil);
}

}  // namespace
