// The tempura coating screen: for each of the six foods, its route from the story board through
// four grips, dips and lays to Next, with the food's pieces (pictures, scale, places, the
// mushroom's mirrored and the pepper's other-half pieces) on the left plate, on the sticks and on
// the right plate, and touch off after each lay until the chopsticks rest again; two pieces under
// the tips give the lower number; nothing is laid before a dip; a release sends the sticks back
// (0.2 s when nothing was laid or held, else 0.7 s and 0.2 s, the piece staying on them).
#include "level_fixture.h"

#include "courses/mechanics/MechanicKit.h"
#include "courses/tempura/Tempura_Level5.h"
#include "shell/GameState.h"

#include <engine/texture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace level_test;
using engine::Vec2;
using S = Tempura_Level5;

constexpr Vec2 kFirstRest{560, 740};
constexpr Vec2 kLaterRest{560, 510};
constexpr Vec2 kTips{-150, -85};        // from the finger
constexpr Vec2 kOverBatter{531, 465};   // the finger, tips in the batter
constexpr Vec2 kOverPlate{692, 775};    // the finger, tips on the right plate
constexpr Vec2 kNext{700, 880};

// The foods as the coating screen shows them.
struct Food {
    int food;
    float scale;  // × M
    std::array<Vec2, 4> raw, coated;
    bool mirrorsEven, otherHalfEven;
};
constexpr std::array<Vec2, 4> kRaw14{{{210, 729}, {278, 703}, {220, 676}, {149, 699}}};
constexpr std::array<Vec2, 4> kCoated14{{{542, 724}, {612, 698}, {548, 670}, {478, 700}}};
const Food kFoods[] = {
    {1, 0.9f, kRaw14, kCoated14, false, false},
    {2, 0.9f, kRaw14, kCoated14, false, false},
    {3, 0.9f, kRaw14, kCoated14, false, false},
    {4, 0.9f, kRaw14, kCoated14, false, false},
    {5, 0.8f, {{{210, 740}, {220, 685}, {278, 703}, {149, 699}}}, {{{542, 735}, {548, 680}, {612, 698}, {478, 700}}},
     true, false},
    {6, 0.8f, {{{127, 721}, {197, 758}, {197, 688}, {269, 712}}}, {{{465, 731}, {540, 757}, {529, 692}, {603, 717}}},
     false, true},
};

void PrintTo(const Food& f, std::ostream* os) { *os << "food " << f.food; }

std::string picture(const Food& f, int piece, int stage) {
    char name[40];
    if (f.otherHalfEven && piece % 2 == 0) std::snprintf(name, sizeof name, "tem4_Food%d_1_%d.png", f.food, stage);
    else std::snprintf(name, sizeof name, "tem4_Food%d_%d.png", f.food, stage);
    return name;
}

// A route event, times from the entry; `piece` names what the event does to the pieces.
struct RouteEvent {
    enum Kind { Down, Move, Up, Tap } kind;
    double t;
    Vec2 at;
    enum Does { Nothing, Grip, Dip, Lay, Next } does = Nothing;
    int piece = 0;
};

// Each piece in turn: down on the resting chopsticks, tips onto the piece, into the batter, onto
// the right plate, up (the lay has switched touch off); then Next once it shows.
std::vector<RouteEvent> routeOf(const Food& f) {
    std::vector<RouteEvent> r;
    for (int n = 1; n <= 4; ++n) {
        const double d = 6.0 + 1.7 * (n - 1);
        const Vec2 rest = n == 1 ? kFirstRest : kLaterRest;
        const Vec2 finger = f.raw[size_t(n - 1)] - kTips;
        r.push_back({RouteEvent::Down, d, rest});
        r.push_back({RouteEvent::Move, d + 0.1, finger, RouteEvent::Grip, n});
        r.push_back({RouteEvent::Move, d + 0.4, kOverBatter, RouteEvent::Dip, n});
        r.push_back({RouteEvent::Move, d + 0.7, kOverPlate, RouteEvent::Lay, n});
        r.push_back({RouteEvent::Up, d + 0.8, kOverPlate});
    }
    r.push_back({RouteEvent::Tap, 13.5, kNext, RouteEvent::Next});
    return r;
}

class CoatingTest : public LevelTest {
protected:
    // Entered as from the batter screen: through the navigation, with its fade.
    S* open(int food) {
        SelectedTempuraFood = food;
        h().runEmptyScene();
        h().step();
        entry = h().time();
        ScreenManager::onTempura_Level5();
        stepUntil([] { return runningScreen<S>() != nullptr; }, 1);
        return runningScreen<S>();
    }
    void deliver(const RouteEvent& e) {
        stepTo(entry + e.t);
        switch (e.kind) {
            case RouteEvent::Down: h().down(e.at.x, e.at.y); break;
            case RouteEvent::Move: h().move(e.at.x, e.at.y); break;
            case RouteEvent::Up: h().up(e.at.x, e.at.y); break;
            case RouteEvent::Tap: tapAt(e.at); break;
        }
    }
    // Down on the resting sticks, the tips onto `tips`; the finger stays down.
    void carryTipsTo(Vec2 rest, Vec2 tips) {
        h().down(rest.x, rest.y);
        h().step();
        h().move(tips.x - kTips.x, tips.y - kTips.y);
    }
    bool shows(engine::Sprite* s, const std::string& file) {
        return s->getTexture() == h().director().getTextureCache().addImage(file);
    }
    // The pieces still on the left plate that the tips' box meets.
    std::vector<int> piecesUnderTips(S* s) {
        std::vector<int> under;
        for (int n = 1; n <= 4; ++n)
            if (s->getPiece(n)->getOpacity() == 255 && mechanics::boxesMeet(s->getPiece(n), s->getTipProbe()))
                under.push_back(n);
        return under;
    }
    double entry = 0;
};

class CoatingRouteTest : public CoatingTest, public testing::WithParamInterface<Food> {};

TEST_P(CoatingRouteTest, PlaysToNextWithTheFoodsPieces) {
    const Food& f = GetParam();
    S* s = open(f.food);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->food(), f.food);
    EXPECT_EQ(popupsOn(s), 1);
    EXPECT_EQ(LevelNumber, 3);
    EXPECT_FALSE(AdManage);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        engine::Sprite* p = s->getPiece(n);
        EXPECT_TRUE(shows(p, picture(f, n, 1)));
        EXPECT_EQ(p->getPosition(), f.raw[size_t(n - 1)]);
        EXPECT_FLOAT_EQ(p->getScale(), f.scale);
        EXPECT_EQ(p->getLocalZOrder(), n);
        EXPECT_EQ(p->isFlippedX(), f.mirrorsEven && n % 2 == 0);
    }
    EXPECT_GT(s->getRightPlate()->getPositionX(), 768);

    double laid = 0;
    for (const RouteEvent& e : routeOf(f)) {
        deliver(e);
        const int n = e.piece;
        SCOPED_TRACE(n);
        switch (e.does) {
            case RouteEvent::Grip:
                ASSERT_TRUE(s->holding());
                EXPECT_EQ(s->getCurrentPiece(), n);
                EXPECT_FALSE(s->getPiece(n)->isVisible());
                EXPECT_TRUE(shows(s->getHeldPiece(), picture(f, n, 1)));
                EXPECT_FALSE(s->getHeldPiece()->isFlippedX());
                EXPECT_FLOAT_EQ(s->getChopsticks()->getRotation(), -10);
                break;
            case RouteEvent::Dip:
                ASSERT_TRUE(s->coated());
                EXPECT_EQ(s->getRightPlate()->getTag(), 1);
                EXPECT_TRUE(shows(s->getHeldPiece(), picture(f, n, 2)));
                break;
            case RouteEvent::Lay: {
                laid = h().time();
                ASSERT_EQ(s->getSubStepCounter(), n);
                engine::Sprite* p = s->getPiece(n);
                EXPECT_TRUE(shows(p, picture(f, n, 2)));
                EXPECT_EQ(p->getPosition(), f.coated[size_t(n - 1)]);
                EXPECT_EQ(p->getOpacity(), 254);
                EXPECT_EQ(p->getTag(), 10);
                EXPECT_TRUE(p->isVisible());
                EXPECT_EQ(p->isFlippedX(), f.mirrorsEven && n % 2 == 0);
                EXPECT_FALSE(s->getHeldPiece()->isVisible());
                EXPECT_FALSE(s->isTouchOn());
                if (n < 4) {
                    // Touch stays off until the sticks rest over the bowl: 0.7 s and 0.2 s.
                    const double on = stepUntil([&] { return s->isTouchOn(); }, 2);
                    EXPECT_NEAR(on - laid, 0.9, kFrame * 2);
                    EXPECT_EQ(s->getChopsticks()->getPosition(), kLaterRest);
                    for (int m = n + 1; m <= 4; ++m) EXPECT_EQ(s->getPiece(m)->getTag(), 9);
                }
                break;
            }
            case RouteEvent::Next: break;
            case RouteEvent::Nothing: break;
        }
        if (e.does == RouteEvent::Lay && n == 4) {
            const double shown = stepUntil([&] { return s->getNextButton()->isVisible() && s->isTouchOn(); }, 2);
            EXPECT_NEAR(shown - laid, 1.5, kFrame * 2);
            EXPECT_EQ(s->getLeftPlate()->getPosition(), Vec2(-212, 690));
            EXPECT_GT(s->getChopsticks()->getPositionX(), 768);
        }
    }
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_GT(stepUntil([&] { return s->isLeaving(); }, 1), 0);  // Next asked for the frying screen
    // A pick, a praise at each grip, the batter's sound at each dip, the burst and a praise at
    // each lay, a praise with Next.
    const std::vector<std::string> played = h().soundFiles();
    int praise = 0;
    for (uint32_t i = 0; i < 9; ++i) praise += countOf(played, std::string(LevelScreen::praiseClip(i)));
    EXPECT_EQ(countOf(played, std::string("tool_pick_up.mp3")), 4);
    EXPECT_EQ(countOf(played, std::string("yogurt.mp3")), 4);
    EXPECT_EQ(praise, 9);
}

INSTANTIATE_TEST_SUITE_P(SixFoods, CoatingRouteTest, testing::ValuesIn(kFoods),
                         [](const testing::TestParamInfo<Food>& i) { return "Food" + std::to_string(i.param.food); });

TEST_F(CoatingTest, TwoPiecesUnderTheTipsGiveTheLowerNumber) {
    const Food& f = kFoods[0];
    S* s = open(f.food);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn() && s->getChopsticks()->getPosition() == kFirstRest; }, 8), 0);
    // The tips between two pieces (the higher one drawn over the lower); before and after a lay.
    const struct {
        Vec2 rest;
        int lower, higher;
    } cases[] = {{kFirstRest, 1, 3}, {kLaterRest, 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lower);
        carryTipsTo(c.rest, (f.raw[size_t(c.lower - 1)] + f.raw[size_t(c.higher - 1)]) * 0.5f);
        const std::vector<int> under = piecesUnderTips(s);
        EXPECT_NE(std::find(under.begin(), under.end(), c.lower), under.end());
        EXPECT_NE(std::find(under.begin(), under.end(), c.higher), under.end());
        ASSERT_TRUE(s->holding());
        EXPECT_EQ(s->getCurrentPiece(), c.lower);
        for (int n = 1; n <= 4; ++n) {
            if (s->getPiece(n)->getOpacity() == 255) {
                EXPECT_EQ(s->getPiece(n)->getTag(), n == c.lower ? 9 : 10);
            }
        }
        // Dipped and laid on its own place of the right plate.
        h().move(kOverBatter.x, kOverBatter.y);
        h().stepSeconds(0.3);
        h().move(kOverPlate.x, kOverPlate.y);
        EXPECT_EQ(s->getPiece(c.lower)->getPosition(), f.coated[size_t(c.lower - 1)]);
        h().up(kOverPlate.x, kOverPlate.y);
        ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    }
    EXPECT_EQ(s->getSubStepCounter(), 2);
}

TEST_F(CoatingTest, NothingIsLaidBeforeADip) {
    const Food& f = kFoods[0];
    S* s = open(f.food);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn() && s->getChopsticks()->getPosition() == kFirstRest; }, 8), 0);
    // Raw to the plate's place while the plate is still off screen.
    carryTipsTo(kFirstRest, f.raw[0]);
    ASSERT_TRUE(s->holding());
    h().stepSeconds(0.3);
    h().move(kOverPlate.x, kOverPlate.y);
    h().stepSeconds(0.3);
    h().move(kOverPlate.x + 2, kOverPlate.y);
    EXPECT_EQ(s->getSubStepCounter(), 0);
    EXPECT_EQ(s->getPiece(1)->getTag(), 9);
    EXPECT_EQ(s->getRightPlate()->getTag(), 0);
    EXPECT_GT(s->getRightPlate()->getPositionX(), 768);
    // The dip brings the plate in; the coated piece is laid.
    h().move(kOverBatter.x, kOverBatter.y);
    EXPECT_EQ(s->getRightPlate()->getTag(), 1);
    h().stepSeconds(0.3);
    h().move(kOverPlate.x, kOverPlate.y);
    ASSERT_EQ(s->getSubStepCounter(), 1);
    h().up(kOverPlate.x, kOverPlate.y);

    // The plate is in now: a raw piece on it is still not laid.
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    carryTipsTo(kLaterRest, f.raw[1]);
    ASSERT_EQ(s->getCurrentPiece(), 2);
    h().stepSeconds(0.3);
    h().move(kOverPlate.x, kOverPlate.y);
    EXPECT_TRUE(mechanics::boxesMeet(s->getTipProbe(), s->getRightPlate()));
    h().stepSeconds(0.3);
    h().move(kOverPlate.x + 2, kOverPlate.y);
    EXPECT_EQ(s->getSubStepCounter(), 1);
    EXPECT_EQ(s->getPiece(2)->getTag(), 9);
    EXPECT_TRUE(s->getHeldPiece()->isVisible());
}

TEST_F(CoatingTest, AReleaseSendsTheSticksBack) {
    const Food& f = kFoods[5];  // the pepper: piece 2 is the other half on the sticks too
    S* s = open(f.food);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn() && s->getChopsticks()->getPosition() == kFirstRest; }, 8), 0);

    // Nothing laid or held: back in 0.2 s, the hint at once.
    h().down(kFirstRest.x, kFirstRest.y);
    h().step();
    h().move(620, 900);
    h().step();
    h().up(620, 900);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_TRUE(s->getHandHint(1)->isVisible());
    EXPECT_EQ(s->getHandHint(1)->getPosition(), Vec2(520, 780));
    double released = h().time();
    double on = stepUntil([&] { return s->isTouchOn(); }, 2);
    EXPECT_NEAR(on - released, 0.2, kFrame * 2);
    EXPECT_EQ(s->getChopsticks()->getPosition(), kFirstRest);

    // Let go right after a grip: the piece stays on the sticks; back over the bowl, and the grip's
    // own hint and touch hand-back do not come in between.
    carryTipsTo(kFirstRest, f.raw[1]);
    ASSERT_EQ(s->getCurrentPiece(), 2);
    EXPECT_TRUE(shows(s->getHeldPiece(), "tem4_Food6_1_1.png"));
    h().step();
    h().up(300, 800);
    released = h().time();
    on = stepUntil([&] { return s->isTouchOn(); }, 2);
    EXPECT_NEAR(on - released, 0.9, kFrame * 2);
    EXPECT_EQ(s->getChopsticks()->getPosition(), kLaterRest);
    EXPECT_TRUE(s->holding());
    EXPECT_TRUE(s->getHeldPiece()->isVisible());
    EXPECT_FLOAT_EQ(s->getChopsticks()->getRotation(), -10);
    EXPECT_FLOAT_EQ(s->getFrontStick()->getRotation(), 10);
    EXPECT_EQ(s->getBowlOverlay()->getLocalZOrder(), 5);
    EXPECT_EQ(s->getChopsticks()->getLocalZOrder(), 6);
    // Picked again, it still holds the raw piece and goes on to the batter.
    h().down(kLaterRest.x, kLaterRest.y);
    h().step();
    h().move(kOverBatter.x, kOverBatter.y);
    EXPECT_TRUE(s->coated());
    EXPECT_TRUE(shows(s->getHeldPiece(), "tem4_Food6_1_2.png"));
}

}  // namespace
