// The two halving screens of the tempura course (pepper and mushroom, one body): each played
// along its shortest route from its opening through the navigation to Next, as script lines
// timed from the opening; halves taken only while their pair is to be placed, never again once on
// the plate; the second of two overlapping halves held; a lift before the plate sends the held
// half (and only it) home; either order of a pair's drops shows the piece of the half dropped.
#include "level_fixture.h"

#include "courses/tempura/Tempura_Level3_5.h"
#include "courses/tempura/Tempura_Level3_6.h"

#include <engine/particles.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kPlate{567, 690};
constexpr Vec2 kOddHome{270, 324};   // halves 1 and 3
constexpr Vec2 kEvenHome{487, 347};  // halves 2 and 4
constexpr Vec2 kOnBoth{378, 335};    // inside both halves of a pair
constexpr Vec2 kOddOnly{200, 324};   // inside halves 1 and 3 only

bool near(Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

bool shows(const engine::Sprite* sprite, const char* file) {
    return sprite && sprite->getTexture() == engine::Director::getInstance()->getTextureCache().addImage(file);
}

bool hasBurst(engine::Node* node) {
    for (engine::Node* child : node->getChildren())
        if (dynamic_cast<engine::ParticleSystem*>(child)) return true;
    return false;
}

struct Food {
    const char* name;
    void (*open)();
    float knifeX;  // rest and cut point
    bool loadsAdverts;
    const char* whole;
    const char* pieces[4];
    bool evenMirrored;
    const char* routeTag;  // the food's own lines in the route file
};

const Food kFoods[] = {
    {"Pepper", &ScreenManager::onTempura_Level3_5, 405, false, "temp2_pepper1.png",
     {"tem4_Food6_1.png", "tem4_Food6_1_1.png", "tem4_Food6_1.png", "tem4_Food6_1_1.png"}, false,
     "pepper"},
    {"Mushroom", &ScreenManager::onTempura_Level3_6, 360, true, "tempura_2veg1.png",
     {"tem4_Food5_1.png", "tem4_Food5_1.png", "tem4_Food5_1.png", "tem4_Food5_1.png"}, true, "mushroom"},
};

class HalvesTest : public LevelTest {
protected:
    // Opens the screen through the navigation from a running scene (its 0.2 s fade); the time.
    HalvesScreen* open(void (*operation)() = &ScreenManager::onTempura_Level3_5) {
        h().runEmptyScene();
        h().step();
        javaMethods();
        entered = h().time();
        operation();
        h().step();
        return runningScreen<HalvesScreen>();
    }
    // Steps until the knife is armed at rest with touch on, then cuts; the time of the tap.
    double cut(HalvesScreen* s) {
        EXPECT_GT(stepUntil([&] { return s->getKnife()->getTag() == 10 && s->isTouchOn() &&
                                         s->getKnife()->getNumberOfRunningActions() == 0; }, 8), 0);
        const double t = h().time();
        tapAt(s->getKnife()->getPosition());
        EXPECT_EQ(s->getKnife()->getTag(), 9);
        return t;
    }
    // Steps until the pair's step has begun (taskNumber 1 or 3) with touch on.
    void untilPair(HalvesScreen* s, int task) {
        ASSERT_GT(stepUntil([&] { return s->getTaskNumber() == task && s->isTouchOn(); }, 8), 0);
    }
    // Steps until touch is back after a drop or a lift.
    void untilTouch(HalvesScreen* s) { ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0); }
    // Half i from its home onto the plate (dropped at the move), then the finger lifted.
    void place(HalvesScreen* s, int i) {
        untilTouch(s);
        press(i % 2 ? kOddHome : kEvenHome);
        ASSERT_EQ(s->getSelectedHalf(), i);
        moveTo(kPlate);
        lift(kPlate);
    }
    int sounds(const std::string& file) { return countOf(h().soundFiles(), file); }

    double entered = 0;
};

void PrintTo(const Food& f, std::ostream* os) { *os << f.name; }

class HalvesRouteTest : public HalvesTest, public testing::WithParamInterface<Food> {};

TEST_P(HalvesRouteTest, ShortestRouteTwoCutsFourHalvesNextToTheBatter) {
    const Food& f = GetParam();
    HalvesScreen* s = open(f.open);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->food().whole, std::string(f.whole));
    EXPECT_EQ(indexScene, 1);
    EXPECT_TRUE(AdManage);
    const std::vector<std::string> java = javaMethods();
    EXPECT_EQ(countOf(java, std::string("hideAd")), 1);
    EXPECT_EQ(countOf(java, std::string("loadAdmob")), f.loadsAdverts ? 1 : 0);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_PRED2(near, s->getPlate()->getPosition(), Vec2(1567, 690));
    EXPECT_PRED2(near, s->getPlateTarget()->getPosition(), kPlate);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->getPlatePiece(i)->getParent(), s->getPlate());
        EXPECT_TRUE(shows(s->getPlatePiece(i), f.pieces[i - 1]));
        EXPECT_EQ(s->getPlatePiece(i)->isFlippedX(), f.evenMirrored && i % 2 == 0);
        EXPECT_FALSE(s->getHalf(i)->isVisible());
        EXPECT_EQ(s->getHalf(i)->getTag(), 0);
    }

    // The route: two cuts, each followed by its pair of halves onto the plate, then Next.
    ASSERT_TRUE(loadRoute("tempura_halves.txt", entered, {f.routeTag}));
    playTo(1.2);  // the first cut: the knife armed at its rest point
    EXPECT_PRED2(near, s->getKnife()->getPosition(), Vec2(f.knifeX, 336));
    EXPECT_EQ(s->getKnife()->getTag(), 10);
    EXPECT_PRED2(near, s->getWholeVegetable(1)->getPosition(), Vec2(375, 341));
    EXPECT_TRUE(s->isTouchOn());
    playTo(13.8 + 2 * kFrame);  // the press of Next and its lift
    EXPECT_TRUE(routeFinished());
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(s->getPlatePiece(i)->isVisible());
        EXPECT_FALSE(s->getHalf(i)->isVisible());
        EXPECT_EQ(s->getHalf(i)->getTag(), 10);
    }
    EXPECT_EQ(s->getTaskNumber(), 5);
    EXPECT_EQ(s->getPlacedCount(), 0);
    EXPECT_EQ(s->getSubStepCounter(), 2);
    EXPECT_FALSE(s->isTouchOn());  // the press of Next
    const double left = stepUntil([&] { return s->isLeaving(); }, 1);
    EXPECT_NEAR(left, entered + 13.8 + 0.4, 3 * kFrame);  // after the 0.4 s pulse
    EXPECT_EQ(s->row().next, &ScreenManager::onTempura_Level4);
}

INSTANTIATE_TEST_SUITE_P(TwoFoods, HalvesRouteTest, testing::ValuesIn(kFoods),
                         [](const testing::TestParamInfo<Food>& p) { return std::string(p.param.name); });

TEST_F(HalvesTest, HalvesAreTakenOnlyWhileTheirPairIsToBePlacedAndNeverOnceOnThePlate) {
    HalvesScreen* s = open();
    ASSERT_NE(s, nullptr);
    const double first = cut(s);
    // Halves 1 and 2 lie at their homes while the knife leaves: not yet to be taken.
    stepTo(first + 1.6);
    ASSERT_TRUE(s->getHalf(1)->isVisible());
    ASSERT_TRUE(s->isTouchOn());
    const int picks = sounds("tool_pick_up.mp3");
    press(kOnBoth);
    EXPECT_EQ(s->getToolPicked(), 0);
    EXPECT_EQ(s->getSelectedHalf(), 0);
    lift(kOnBoth);
    EXPECT_EQ(sounds("tool_pick_up.mp3"), picks);

    // As soon as the step begins (the plate still sliding in) they can be taken, and dropped.
    ASSERT_GT(stepUntil([&] { return s->getTaskNumber() == 1; }, 2), 0);
    EXPECT_GT(s->getPlate()->getPositionX(), 567);
    place(s, 1);
    EXPECT_EQ(s->getHalf(1)->getTag(), 10);
    EXPECT_EQ(s->getPlacedCount(), 1);
    // Half 1 lies on the plate: a touch where it was, carried to the plate, lays nothing.
    untilTouch(s);
    press(kOddOnly);
    EXPECT_EQ(s->getToolPicked(), 0);
    moveTo(kPlate);
    lift(kPlate);
    EXPECT_EQ(s->getPlacedCount(), 1);
    EXPECT_TRUE(s->isTouchOn());
    place(s, 2);

    // The second cut: halves 3 and 4 show while the knife leaves, and are not yet to be taken;
    // halves 1 and 2 are not taken in the second pair's step either.
    const double second = cut(s);
    stepTo(second + 1.6);
    ASSERT_TRUE(s->getHalf(3)->isVisible());
    press(kOnBoth);
    EXPECT_EQ(s->getToolPicked(), 0);
    lift(kOnBoth);
    untilPair(s, 3);
    press(kOnBoth);
    EXPECT_EQ(s->getSelectedHalf(), 4);
    lift(kOnBoth);
    EXPECT_FALSE(s->getHalf(1)->isVisible());
    EXPECT_EQ(s->getHalf(1)->getTag(), 10);
}

// Touch stays on while the knife cuts, so the first pair can be played while the plate still comes
// in: whatever the timing, touch is off from a drop or a lift until the next thing to take is
// ready, so a half is never caught on its way home and the knife is never tapped before it rests.
TEST_F(HalvesTest, TouchStaysOffFromEachDropOrLiftUntilTheNextThingToTakeIsReady) {
    // A half let go this long after the pair's step began, then pressed again every frame.
    for (double d : {0.1, 0.35, 0.6, 0.9}) {
        SCOPED_TRACE(d);
        HalvesScreen* s = open();
        ASSERT_NE(s, nullptr);
        cut(s);
        ASSERT_GT(stepUntil([&] { return s->getTaskNumber() == 1; }, 3), 0);
        const double begun = h().time();
        ASSERT_GT(stepUntil([&] { return h().time() >= begun + d - kFrame / 2 && s->isTouchOn(); }, 2), 0);
        press(kOddOnly);
        ASSERT_EQ(s->getSelectedHalf(), 1);
        lift(kOddOnly);
        moveTo({150, 600});  // off the half, so nothing is held when the press comes
        const int picks = sounds("tool_pick_up.mp3");
        for (double end = h().time() + 1; h().time() < end && s->getHalf(1)->getNumberOfRunningActions() > 0;)
            h().tap(kOddOnly.x, kOddOnly.y);
        EXPECT_EQ(sounds("tool_pick_up.mp3"), picks);
        untilTouch(s);
        EXPECT_PRED2(near, s->getHalf(1)->getPosition(), kOddHome);
        h().runEmptyScene();
        h().step();
    }
    // Both halves as fast as touch allows, the first one while the plate comes in: touch comes on
    // next only with the knife armed at its rest for the second cut, and the screen plays on.
    for (double d : {0.1, 0.3}) {
        SCOPED_TRACE(d);
        HalvesScreen* s = open(&ScreenManager::onTempura_Level3_6);
        ASSERT_NE(s, nullptr);
        cut(s);
        ASSERT_GT(stepUntil([&] { return s->getTaskNumber() == 1; }, 3), 0);
        h().stepSeconds(d);
        place(s, 1);
        place(s, 2);
        untilTouch(s);
        EXPECT_EQ(s->getStepCounter(), 3);
        EXPECT_EQ(s->getKnife()->getTag(), 10);
        EXPECT_EQ(s->getKnife()->getNumberOfRunningActions(), 0u);
        h().tap(s->getKnife()->getPositionX(), s->getKnife()->getPositionY());
        h().tap(s->getKnife()->getPositionX(), s->getKnife()->getPositionY());  // tapped twice
        untilPair(s, 3);
        place(s, 3);
        place(s, 4);
        EXPECT_EQ(s->getStepCounter(), 4);
        EXPECT_EQ(s->getSubStepCounter(), 2);
        EXPECT_EQ(s->getTaskNumber(), 5);
        h().runEmptyScene();
        h().step();
    }
}

TEST_F(HalvesTest, TheSecondOfTwoOverlappingHalvesIsHeldOverItsTwin) {
    HalvesScreen* s = open();
    ASSERT_NE(s, nullptr);
    cut(s);
    for (int pair = 1; pair <= 2; ++pair) {
        SCOPED_TRACE(pair);
        untilPair(s, 2 * pair - 1);
        const int odd = 2 * pair - 1, even = 2 * pair;
        ASSERT_TRUE(s->getHalf(odd)->getBoundingBox().containsPoint(kOnBoth));
        ASSERT_TRUE(s->getHalf(even)->getBoundingBox().containsPoint(kOnBoth));
        h().stepSeconds(0.4);  // the hint over the halves
        press(kOnBoth);
        EXPECT_EQ(s->getSelectedHalf(), even);
        EXPECT_EQ(s->getToolPicked(), 1);
        EXPECT_EQ(s->getHalf(odd)->getLocalZOrder(), 5);
        EXPECT_EQ(s->getHalf(even)->getLocalZOrder(), 6);
        EXPECT_TRUE(s->getHandHint(1)->isVisible());  // over the plate now
        EXPECT_NEAR(s->getHandHint(1)->getPositionX(), 567, 0.01);
        EXPECT_NEAR(s->getHandHint(1)->getPositionY(), 820, 10.01);
        moveTo({400, 500});
        EXPECT_PRED2(near, s->getHalf(even)->getPosition(), Vec2(400, 500));
        EXPECT_PRED2(near, s->getHalf(odd)->getPosition(), kOddHome);
        moveTo(kPlate);
        EXPECT_TRUE(s->getPlatePiece(even)->isVisible());
        EXPECT_FALSE(s->getPlatePiece(odd)->isVisible());
        EXPECT_EQ(s->getHalf(odd)->getTag(), 0);
        lift(kPlate);
        place(s, odd);
        if (pair == 1) cut(s);
    }
}

// A lift before the plate, with or without a move: the held half, and only it, goes home, and
// can be taken again.
TEST_F(HalvesTest, ALiftBeforeThePlateSendsTheHeldHalfHome) {
    HalvesScreen* s = open();
    ASSERT_NE(s, nullptr);
    cut(s);
    untilPair(s, 1);
    h().stepSeconds(0.9);  // the plate in, its hint given: nothing else hands touch back
    const struct {
        Vec2 pressAt;
        int held;
        bool moved;
    } cases[] = {{kOddHome, 1, false}, {kOnBoth, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        const int twin = 3 - c.held;
        const Vec2 home = c.held == 1 ? kOddHome : kEvenHome;
        press(c.pressAt);
        ASSERT_EQ(s->getSelectedHalf(), c.held);
        const Vec2 away{150, 600};  // the half's box far from the plate's target
        if (c.moved) moveTo(away);
        const int backs = sounds("tool_back_to_place.mp3");
        lift(c.moved ? away : c.pressAt);
        const double lifted = h().time();
        EXPECT_EQ(sounds("tool_back_to_place.mp3"), backs + 1);
        EXPECT_FALSE(cutAtOnce("tool_back_to_place.mp3"));  // played after the stop of all: heard
        EXPECT_EQ(s->getToolPicked(), 0);
        EXPECT_EQ(s->getSelectedHalf(), 0);
        EXPECT_EQ(s->getActiveIndex(), -1);
        EXPECT_FALSE(s->isTouchOn());
        EXPECT_FALSE(s->getHandHint(1)->isVisible());
        stepTo(lifted + 0.5);
        EXPECT_PRED2(near, s->getHalf(c.held)->getPosition(), home);
        EXPECT_PRED2(near, s->getHalf(twin)->getPosition(), twin == 1 ? kOddHome : kEvenHome);
        EXPECT_EQ(s->getHalf(c.held)->getTag(), 0);
        EXPECT_EQ(s->getPlacedCount(), 0);
        const double back = stepUntil([&] { return s->isTouchOn(); }, 2);
        EXPECT_NEAR(back, lifted + 0.8, 2 * kFrame);
        EXPECT_TRUE(s->getHandHint(1)->isVisible());
        EXPECT_NEAR(s->getHandHint(1)->getPositionX(), 375, 0.01);
    }
    place(s, 1);
    EXPECT_TRUE(s->getPlatePiece(1)->isVisible());
}

// The first pair the other way round, the second in order.
TEST_F(HalvesTest, EitherDropOrderShowsThePieceOfTheHalfDropped) {
    HalvesScreen* s = open();
    ASSERT_NE(s, nullptr);
    cut(s);
    const int orders[2][2] = {{2, 1}, {3, 4}};
    for (int pair = 1; pair <= 2; ++pair) {
        SCOPED_TRACE(pair);
        untilPair(s, 2 * pair - 1);
        const int first = orders[pair - 1][0], second = orders[pair - 1][1];
        const int bursts = sounds("particle.mp3");
        place(s, first);
        EXPECT_TRUE(s->getPlatePiece(first)->isVisible());
        EXPECT_FALSE(s->getPlatePiece(second)->isVisible());
        EXPECT_TRUE(hasBurst(s->getPlatePiece(first)));
        EXPECT_FALSE(hasBurst(s->getPlatePiece(second)));
        EXPECT_EQ(sounds("particle.mp3"), bursts + 1);
        EXPECT_EQ(s->getPlacedCount(), 2 * pair - 1);
        EXPECT_FALSE(s->isTouchOn());
        place(s, second);
        EXPECT_TRUE(s->getPlatePiece(second)->isVisible());
        EXPECT_TRUE(hasBurst(s->getPlatePiece(second)));
        if (pair == 1) {
            EXPECT_EQ(s->getTaskNumber(), 2);
            EXPECT_GT(stepUntil([&] { return s->getStepCounter() == 3; }, 0.6), 0);
            cut(s);
        } else {
            EXPECT_EQ(s->getTaskNumber(), 5);
            EXPECT_EQ(s->getPlacedCount(), 0);
            EXPECT_GT(stepUntil([&] { return s->getNextButton()->isVisible() && s->isTouchOn(); }, 2.1), 0);
        }
    }
}

}  // namespace
