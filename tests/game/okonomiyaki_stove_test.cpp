// The okonomiyaki stove screen: its shortest route from the story board through the thirteen
// steps to Next and the toppings screen (the pan's size lets the spatula reach the flip and lift
// circle; the lift hands the same drag to the carry spatula; Next shows 2.8 s after the carry);
// which touch each phase takes (the first matching box of the table, the plus button ending the
// search on its box); the spoon that scoops only empty and pours only full and once; Next even
// when the firework's file cannot be read.
#include "level_fixture.h"

#include "courses/okonomiyaki/Okonomiyaki_Level3.h"
#include "courses/okonomiyaki/Okonomiyaki_Level4.h"

#include <engine/files.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace level_test;
using engine::Vec2;
using S = Okonomiyaki_Level3;

constexpr Vec2 kKnob{116, 279};
constexpr Vec2 kPlus{242, 278};
constexpr Vec2 kBrush{430, 785};

// The stove with its phase and step in a test's hands.
class StoveUnderTest : public Okonomiyaki_Level3 {
public:
    static engine::Scene* createScene() { return sceneWith<StoveUnderTest>(); }
    static StoveUnderTest* create() { return makeZeroFilled<StoveUnderTest>(); }
    void setPhase(int phase, int step) {
        touchPhase = phase;
        stepCounter = step;
    }
};

class OkonomiyakiStoveTest : public LevelTest {
protected:
    int sounds(const std::string& file) { return countOf(h().soundFiles(), file); }
    bool showsPicture(engine::Sprite* s, const char* file) {
        return s->getTexture() == h().director().getTextureCache().addImage(file);
    }
    void tap(Vec2 p) { h().tap(p.x, p.y); }
    void drag(Vec2 from, Vec2 to, double seconds) { h().drag(from, to, seconds); }
    // A stove whose story board is taken as closed: step 1, touch on.
    StoveUnderTest* openStove() {
        h().director().replaceScene(StoveUnderTest::createScene());
        h().step();
        StoveUnderTest* s = runningScreen<StoveUnderTest>();
        if (!s) return nullptr;
        for (engine::Node* child : std::vector<engine::Node*>(s->getChildren().begin(), s->getChildren().end()))
            if (dynamic_cast<RingAlertExtra*>(child)) child->removeFromParent();
        RingIndex = 20;
        h().step(2);
        return s;
    }
};

// The shortest route, as the executable's script plays it (the same lines, times from the
// screen's entry).
TEST_F(OkonomiyakiStoveTest, ShortestRouteThirteenStepsToNextAndTheToppings) {
    ScreenManager::onOkonomiyaki_Level3();
    h().step();
    S* s = runningScreen<S>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(loadRoute("okonomiyaki_stove_screen.txt", h().time() - kFrame));  // the frame that built it
    EXPECT_EQ(popupsOn(s), 1);
    EXPECT_EQ(LevelNumber, 2);
    EXPECT_FALSE(AdManage);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_EQ(s->getTemperatureLabel()->getString(), "0");
    EXPECT_FLOAT_EQ(s->getHandHint(1)->getScaleX(), 0.7f);
    EXPECT_FLOAT_EQ(s->getHandHint(5)->getScaleX(), 1);
    EXPECT_EQ(s->getScratchLayer()->getPixelsWide(), 768);

    // 1, 2: the knob on, the temperature to 80.
    playTo(5.5);
    EXPECT_EQ(s->getStepCounter(), 1);
    EXPECT_TRUE(s->isTouchOn());
    playTo(6.95);
    EXPECT_EQ(s->getPlusButton()->getTag(), 80);
    EXPECT_EQ(s->getTemperatureLabel()->getString(), "80");
    EXPECT_EQ(s->getTouchPhase(), 2);
    EXPECT_TRUE(showsPicture(s->getLamp(), "hc_stove_light1.png"));  // lit

    // 3: the oil scratch along two rows over the ring of oil points; the first points are met
    // on both rows and count once.
    playTo(9.0);
    EXPECT_EQ(s->getBrush()->getPosition(), kBrush);
    playTo(10.35);
    EXPECT_EQ(s->getOilPointCount(), 16);
    EXPECT_EQ(s->getTouchPhase(), 3);
    EXPECT_TRUE(s->isScratchLayerReady());
    EXPECT_TRUE(s->getOilyPan()->isVisible());
    EXPECT_FALSE(s->getScratchLayer()->isVisible());
    EXPECT_GE(sounds("rubbing_soap.mp3"), 1);

    // 4: the batter, scooped by the empty spoon, poured by the full one.
    playTo(13.0);
    EXPECT_EQ(s->getSpoon()->getPosition(), Vec2(450, 835));
    playTo(13.05);
    EXPECT_EQ(s->getSpoon()->getTag(), 1);
    EXPECT_FALSE(s->isTouchOn());
    playTo(14.5);
    EXPECT_TRUE(s->isTouchOn());
    playTo(14.85);
    EXPECT_EQ(s->getPancake()->getTag(), 99);
    EXPECT_EQ(s->getTouchPhase(), 4);

    // 5 to 7: the three toppings from the bowl; 8: the bacon, then the temperature to 120.
    const double tilts[] = {20.3, 29.1, 37.9};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        playTo(tilts[i]);
        EXPECT_EQ(s->getStepCounter(), 5 + i);
        EXPECT_TRUE(s->isTouchOn());
        playTo(tilts[i] + 0.35);
        EXPECT_EQ(s->getTouchPhase(), 5 + i);
        EXPECT_EQ(s->getToppingBowl()->getTag(), i + 1);
    }
    playTo(46.7);
    EXPECT_EQ(s->getStepCounter(), 8);
    playTo(47.05);
    EXPECT_EQ(s->getTouchPhase(), 8);
    EXPECT_TRUE(s->getCookingBacon()->isVisible());
    playTo(48.35);
    EXPECT_EQ(s->getPlusButton()->getTag(), 120);
    EXPECT_EQ(s->getTouchPhase(), 9);
    ASSERT_NE(s->getSteam(), nullptr);

    // 9: the flip; 10: the sauce; 11: the knob off.
    playTo(55.5);
    EXPECT_EQ(s->getStepCounter(), 9);
    EXPECT_TRUE(s->isTouchOn());
    // The flip and lift circle lies inside the pan's picture and the spatula's slide box.
    const Vec2 circle = s->getPan()->convertToNodeSpace({S::kFlipX, S::kFlipY});
    const engine::Size pan = s->getPan()->getContentSize();
    EXPECT_TRUE(circle.x - S::kFlipR > 0 && circle.x + S::kFlipR < pan.width && circle.y - S::kFlipR > 0 &&
                circle.y + S::kFlipR < pan.height);
    EXPECT_TRUE(circle.x > S::kSlideLeft && circle.x < S::kSlideRight && circle.y > S::kSlideBottom &&
                circle.y < S::kSlideTop);
    playTo(55.85);
    EXPECT_EQ(s->getSpatula()->getTag(), 1);
    EXPECT_EQ(s->getTouchPhase(), 10);
    playTo(58.0);
    EXPECT_FLOAT_EQ(s->getPancake()->getScaleX(), -1);
    EXPECT_TRUE(showsPicture(s->getPancake(), "oko_pancake4.png"));
    playTo(60.0);
    EXPECT_EQ(s->getStepCounter(), 10);
    playTo(60.35);
    EXPECT_EQ(s->getTouchPhase(), 11);
    playTo(66.2);
    EXPECT_EQ(s->getStepCounter(), 11);
    playTo(66.25);
    EXPECT_EQ(s->getTouchPhase(), 12);
    EXPECT_EQ(s->getTemperatureLabel()->getString(), "0");
    EXPECT_EQ(s->getPlusButton()->getTag(), 120);

    // 12, 13: one drag lifts the okonomiyaki (its first move) and carries it to the serving plate.
    playTo(67.9);
    EXPECT_EQ(s->getSaucedLayer()->getOpacity(), 255);
    EXPECT_EQ(s->getSpatula()->getPosition(), Vec2(495, 171));
    playTo(67.9 + 2 * kFrame);  // the touch began, then its first move
    EXPECT_EQ(s->getTouchPhase(), 13);
    EXPECT_EQ(s->getStepCounter(), 13);
    EXPECT_EQ(s->getToolPicked(), 1);
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_FALSE(s->getPancake()->isVisible());
    double carried = -1;
    while (carried < 0 && sinceEntry() < 68.5) {
        const double at = h().time();  // the move the frame delivers
        routeFrame();
        if (s->getTouchPhase() == 14) carried = at;
    }
    ASSERT_GT(carried, 0);
    EXPECT_TRUE(s->getPlatedOkonomiyaki()->isVisible());
    EXPECT_EQ(s->getCarrySpatula()->getTag(), 1);
    const double next = playUntil([&] { return s->getNextButton()->isVisible(); }, 72.0);
    EXPECT_NEAR(next - carried, 2.8, 2 * kFrame);
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_TRUE(s->getNextButton()->isEnabled());

    playTo(72.0 + 2 * kFrame);  // the press of Next and its lift
    EXPECT_TRUE(routeFinished());
    EXPECT_FALSE(s->isTouchOn());
    ASSERT_GT(stepUntil([] { return runningScreen<Okonomiyaki_Level4>() != nullptr; }, 1), 0);
    EXPECT_NEAR(sinceEntry(), 72.2, 2 * kFrame);
}

// Which item a touch takes in each phase: only the phase's own item acts; the plus button's box
// ends the search even over a tool that could be taken; the second button never reacts.
TEST_F(OkonomiyakiStoveTest, EachPhaseTakesOnlyItsOwnItem) {
    enum Item { Knob, Plus, Second, Brush, Spoon, Bowl, Bacon, Spatula, Bottle, Carry, None };
    const char* names[] = {"knob", "plus", "second", "brush", "spoon", "bowl", "bacon", "spatula", "bottle", "carry"};
    // The phase, the step it runs under, the item it takes.
    const struct {
        int phase, step;
        Item takes;
    } rows[] = {{0, 1, Knob},   {1, 2, Plus},     {2, 3, Brush},    {3, 4, Spoon},  {4, 5, Bowl},
                {5, 6, Bowl},   {6, 7, Bowl},     {7, 8, Bacon},    {8, 8, Plus},   {9, 9, Spatula},
                {10, 10, Bottle}, {11, 11, Knob}, {12, 12, Spatula}, {13, 13, Carry}, {14, 13, None}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.phase);
        StoveUnderTest* s = openStove();
        ASSERT_NE(s, nullptr);
        s->setPhase(row.phase, row.step);
        // Every item on screen, none over another.
        s->getBrush()->setTag(10);
        s->getBrush()->setPosition(100, 700);
        s->getSpoon()->setPosition(250, 700);
        s->getToppingBowl()->setPosition(600, 150);
        s->getBaconPlate()->setPosition(384, 900);
        s->getSpatula()->setPosition(495, 171);
        s->getSauceBottle()->setPosition(700, 700);
        s->getCarrySpatula()->setPosition(150, 420);
        const Vec2 where[] = {kKnob, kPlus, {316, 278}, {100, 700}, {250, 700}, {600, 150},
                              {384, 935}, {597, 525}, {700, 700}, {150, 420}};
        auto state = [&] {
            return std::make_tuple(s->getTouchPhase(), s->getToolPicked(), s->getPlusButton()->getTag(),
                                   sounds("tool_pick_up.mp3") + sounds("beep.mp3"));
        };
        for (int item = Knob; item <= Carry; ++item) {
            if (item == row.takes || item == Carry) continue;  // the carry spatula: any phase
            SCOPED_TRACE(names[item]);
            const auto before = state();
            h().down(where[item].x, where[item].y);
            h().step();
            EXPECT_EQ(state(), before);
            h().up(where[item].x, where[item].y);
            h().step();
        }
        if (row.takes == None) continue;
        SCOPED_TRACE(names[row.takes]);
        const auto before = state();
        h().down(where[row.takes].x, where[row.takes].y);
        h().step();
        EXPECT_NE(state(), before);
        h().up(where[row.takes].x, where[row.takes].y);
        h().step();
    }

    // The plus button over the armed brush at phase 2: the button's box wins, and does nothing.
    StoveUnderTest* s = openStove();
    ASSERT_NE(s, nullptr);
    s->setPhase(2, 3);
    s->getBrush()->setTag(10);
    s->getBrush()->setPosition(kPlus);
    tap(kPlus);
    EXPECT_EQ(s->getToolPicked(), 0);
    EXPECT_EQ(s->getPlusButton()->getTag(), 0);
    EXPECT_FALSE(s->isScratchLayerReady());
}

// The temperature stops at 80 at step 2 and at 120 at step 8: the tap that reaches it moves the
// phase on, and later taps do nothing.
TEST_F(OkonomiyakiStoveTest, PlusButtonStopsAt80AndAt120) {
    StoveUnderTest* s = openStove();
    ASSERT_NE(s, nullptr);
    tap(kPlus);  // the knob is still off
    EXPECT_EQ(s->getPlusButton()->getTag(), 0);
    tap(kKnob);
    for (int i = 0; i < 6; ++i) {
        tap(kPlus);
        h().step(12);
    }
    EXPECT_EQ(s->getPlusButton()->getTag(), 80);
    EXPECT_EQ(s->getTemperatureLabel()->getString(), "80");
    s->setPhase(8, 8);
    for (int i = 0; i < 4; ++i) {
        tap(kPlus);
        h().step(12);
    }
    EXPECT_EQ(s->getPlusButton()->getTag(), 120);
    EXPECT_EQ(s->getTemperatureLabel()->getString(), "120");
    EXPECT_EQ(s->getTouchPhase(), 9);
    EXPECT_FALSE(s->isTouchOn());  // it cooks by itself
}

// The spoon scoops only while empty and pours only while full, and the batter goes in once.
// Where the spoon and the carry spatula come to rest after a release that the route does not
// make: the spoon taken while it still slides in goes to its own home under its hint; the carry
// spatula lifted by a short flick with no further move rests where the finger left it, on screen,
// under its hint, and can be taken again and carried.
TEST_F(OkonomiyakiStoveTest, ToolsLetGoEarlyRestOnScreenUnderTheirHint) {
    ScreenManager::onOkonomiyaki_Level3();
    h().step();
    S* s = runningScreen<S>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(loadRoute("okonomiyaki_stove_screen.txt", h().time() - kFrame));
    playTo(10.4);  // the oil brushed: the spoon comes in, touch on
    engine::Sprite* spoon = s->getSpoon();
    ASSERT_GT(stepUntil([&] { return spoon->getPositionX() < 740 && spoon->getNumberOfRunningActions() > 0; }, 3), 0);
    ASSERT_TRUE(s->isTouchOn());
    const Vec2 taken{spoon->getPositionX(), spoon->getPositionY()};
    press(taken);
    ASSERT_EQ(s->getToolPicked(), 1);
    lift(taken);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    EXPECT_EQ(spoon->getPosition(), Vec2(450, 835));
    EXPECT_TRUE(s->getHandHint(1)->isVisible());
    EXPECT_NEAR(s->getHandHint(1)->getPositionX(), 450, 0.01);

    // A new stove along the route to the lift, played as a flick.
    h().runEmptyScene();
    h().step();
    ScreenManager::onOkonomiyaki_Level3();
    h().step();
    s = runningScreen<S>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(loadRoute("okonomiyaki_stove_screen.txt", h().time() - kFrame));
    playTo(67.8);
    ASSERT_EQ(s->getTouchPhase(), 12);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0);
    h().drag({650, 530}, {559, 512}, 0.2);
    h().step();
    ASSERT_EQ(s->getTouchPhase(), 13);
    engine::Sprite* carrier = s->getCarrySpatula();
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    EXPECT_EQ(carrier->getPosition(), Vec2(559, 512));
    EXPECT_TRUE(carrier->isVisible());
    EXPECT_NEAR(s->getHandHint(1)->getPositionX(), 559, 0.01);
    h().drag({559, 512}, {665, 711}, 0.5);
    h().step();
    EXPECT_EQ(s->getTouchPhase(), 14);
    ASSERT_GT(stepUntil([&] { return s->getNextButton()->isVisible() && s->isTouchOn(); }, 5), 0);
}

TEST_F(OkonomiyakiStoveTest, TheSpoonScoopsOnlyEmptyAndPoursOnlyFullAndOnce) {
    StoveUnderTest* s = openStove();
    ASSERT_NE(s, nullptr);
    s->setPhase(3, 4);
    engine::Sprite* spoon = s->getSpoon();
    const Vec2 bowl{384, 735}, scoop{440, 835};
    s->getBatterBowl()->setPosition(bowl);
    auto hold = [&](Vec2 from, Vec2 to) {
        spoon->setPosition(from);
        h().down(from.x, from.y);
        h().step();
        h().move(to.x, to.y);
        h().step();
    };
    auto release = [&](Vec2 at) {
        h().up(at.x, at.y);
        h().stepSeconds(1.2);
    };

    // Empty over the target: no pour. Full over the scoop: no scoop.
    hold({450, 835}, {415, 625});
    EXPECT_EQ(s->getPancake()->getTag(), 0);
    EXPECT_EQ(spoon->getTag(), 0);
    release({415, 625});
    spoon->setTag(1);
    hold({450, 835}, scoop);
    EXPECT_EQ(spoon->getTag(), 1);
    EXPECT_EQ(sounds("add butter.mp3"), 0);
    release(scoop);

    // Full over the target: the pour, once; a spoon filled again pours nothing.
    hold({450, 835}, {415, 625});
    EXPECT_EQ(s->getPancake()->getTag(), 99);
    EXPECT_EQ(spoon->getTag(), 0);
    EXPECT_EQ(s->getTouchPhase(), 4);
    h().up(415, 625);
    h().stepSeconds(4);
    EXPECT_FLOAT_EQ(s->getPancake()->getScale(), 1);
    s->setPhase(3, 4);
    spoon->setTag(1);
    RingIndex = 20;  // touch back on
    h().step(2);
    hold({450, 835}, {415, 625});
    EXPECT_EQ(spoon->getTag(), 1);
    EXPECT_EQ(s->getTouchPhase(), 3);
}

// The carry ends with Next 2.8 s later, firework or not: with every firework file unreadable
// the engine's default burst stands in and the rest of the finish runs.
TEST_F(OkonomiyakiStoveTest, NextComesEvenWhenTheFireworkCannotBeRead) {
    const std::string dir = testing_support::makeTempDir("tamberlux-firework");
    for (int i = 0; i < 5; ++i) std::ofstream(dir + "fW_" + std::to_string(i) + ".plist") << "not a property list";
    const std::vector<std::string> paths = engine::files::getAssetPaths();
    std::vector<std::string> first = paths;
    first.insert(first.begin(), dir);
    engine::files::setAssetPaths(first);

    StoveUnderTest* s = openStove();
    ASSERT_NE(s, nullptr);
    s->setPhase(13, 13);
    s->getCarrySpatula()->setPosition(400, 700);
    h().down(400, 700);
    h().step();
    h().move(640, 700);
    EXPECT_EQ(s->getTouchPhase(), 14);
    const double carried = h().time();
    h().up(640, 700);
    const double next = stepUntil([&] { return s->getNextButton()->isVisible(); }, 4);
    EXPECT_NEAR(next - carried, 2.8, 2 * kFrame);
    EXPECT_TRUE(s->getNextButton()->isEnabled());
    EXPECT_TRUE(s->isTouchOn());

    engine::files::setAssetPaths(paths);
    testing_support::removeTree(dir);
}

}  // namespace
