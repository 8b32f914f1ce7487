// The frying screen: the lamp answers by the fryer state (a table); loading grips the lowest
// coated piece under the tips and serving the highest piece in the fryer; the half-fried and
// fried pictures at 4 and 8 s, the full bar at 8 s, "fry_ok.mp3" with the burst and the hand
// at 8.3 s; switching off stops the frying sound, the oil waves and particle and the jiggle;
// and for each of the six foods the route from the screen's entry through loading, frying and
// serving to Next and plating, played as timed events from the entry; under the exit pop-up the
// serving chopsticks' arrival leaves touch off.
#include "level_fixture.h"

#include "courses/tempura/Tempura_Level6.h"
#include "decoration/Decoration1.h"
#include "shell/GameState.h"

#include <engine/audio.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace level_test;
using engine::Vec2;
using S = Tempura_Level6;

// One scripted touch, `t` seconds after the screen's operation was called.
struct RouteEvent {
    double t;
    enum Kind { Down, Move, Up, Tap } kind;
    float x, y;
};

constexpr Vec2 kRest{560, 740};      // the chopsticks' rest, where the finger takes them
constexpr Vec2 kLamp{280, 250};      // the lamp's centre on screen
constexpr Vec2 kTips{150, 85};       // finger = tips + this
constexpr Vec2 kOverFryer{384, 333};  // the drop zone's centre
constexpr Vec2 kOverEggPlate{235, 690};
constexpr Vec2 kNext{700, 880};

Vec2 fingerFor(Vec2 tips) { return tips + kTips; }

// The shortest winning route of a food, from the entry: four loads (lowest piece first), the lamp
// on, the lamp off after the 8.3 s, four serves (highest piece first) and Next.
std::vector<RouteEvent> routeOf(int food) {
    std::vector<RouteEvent> r;
    double t = 6.0;  // the story board has closed (5 s) and the chopsticks have come in (0.7 s)
    for (int n = 1; n <= 4; ++n, t += 2.6) {
        const Vec2 grip = fingerFor(S::platePoint(food, n)), drop = fingerFor(kOverFryer);
        r.push_back({t, RouteEvent::Down, kRest.x, kRest.y});
        r.push_back({t + 0.1, RouteEvent::Move, grip.x, grip.y});
        r.push_back({t + 0.2, RouteEvent::Move, drop.x, drop.y});
        r.push_back({t + 0.3, RouteEvent::Up, drop.x, drop.y});
    }
    t -= 2.6;
    r.push_back({t + 2.6, RouteEvent::Tap, kLamp.x, kLamp.y});   // the hand is at the lamp 2.2 s after the drop
    r.push_back({t + 11.1, RouteEvent::Tap, kLamp.x, kLamp.y});  // touch comes back 8.3 s after the first tap
    t += 12.5;                                                      // the serving chopsticks are in
    for (int n = 4; n >= 1; --n, t += 0.8) {
        const Vec2 grip = fingerFor(S::fryerSlotPoint(n)), serve = fingerFor(kOverEggPlate);
        r.push_back({t, RouteEvent::Down, kRest.x, kRest.y});
        r.push_back({t + 0.1, RouteEvent::Move, grip.x, grip.y});
        r.push_back({t + 0.2, RouteEvent::Move, serve.x, serve.y});
        r.push_back({t + 0.3, RouteEvent::Up, serve.x, serve.y});
    }
    r.push_back({t - 0.8 + 2.5, RouteEvent::Tap, kNext.x, kNext.y});  // Next shows 2 s after the last serve
    return r;
}

class TempuraFryingTest : public LevelTest {
protected:
    S* open(int food) {
        FoodIndex = 3;  // as the dish selection left it
        SelectedTempuraFood = food;
        entry = h().time();
        ScreenManager::onTempura_Level6();
        stepUntil([] { return runningScreen<S>() != nullptr; }, 1);
        return runningScreen<S>();
    }
    // Delivers the events due up to `until` (seconds from the entry), each before the first frame
    // that starts at its time or later, as the executable's script player does.
    void play(const std::vector<RouteEvent>& events, double until) {
        for (; next < events.size() && events[next].t <= until; ++next) {
            const RouteEvent& e = events[next];
            stepTo(entry + e.t);
            switch (e.kind) {
                case RouteEvent::Down: h().down(e.x, e.y); break;
                case RouteEvent::Move: h().move(e.x, e.y); break;
                case RouteEvent::Up: h().up(e.x, e.y); break;
                case RouteEvent::Tap: h().tap(e.x, e.y); break;
            }
        }
        stepTo(entry + until);
    }
    // Steps until the pair rests armed with touch on; the time, or -1.
    double ready(S* s, engine::Sprite* pair, double seconds = 8) {
        return stepUntil([&] { return s->isTouchOn() && pair->getTag() == 10 && pair->getPosition() == kRest; },
                         seconds);
    }
    void move(Vec2 tips) {
        const Vec2 finger = fingerFor(tips);
        h().move(finger.x, finger.y);
        h().step();
    }
    // The finger takes the chopsticks at rest and moves the tips to `tips`.
    void take(Vec2 tips) {
        h().down(kRest.x, kRest.y);
        h().step();
        move(tips);
    }
    // The tips to `tips`, then the finger up.
    void dropAt(Vec2 tips) {
        move(tips);
        const Vec2 finger = fingerFor(tips);
        h().up(finger.x, finger.y);
    }
    void loadAll(S* s) {
        for (int n = 1; n <= 4; ++n) {
            ASSERT_GT(ready(s, s->getLoadingChopsticks()), 0);
            take(S::platePoint(s->getFood(), n));
            dropAt(kOverFryer);
        }
        ASSERT_EQ(s->getLoadedCount(), 4);
    }
    bool shows(engine::Sprite* s, const std::string& file) {
        return s->getTexture() == h().director().getTextureCache().addImage(file);
    }
    int sounds(const std::string& file) { return countOf(h().soundFiles(), file); }

    double entry = 0;
    size_t next = 0;
};

TEST_F(TempuraFryingTest, TheLampAnswersOnlyWhenTheFryerIsFullAndOnceFryingIsDone) {
    // Lamp taps along food 1's route: `t` from the entry; `extra`: a tap of the test's own (the
    // others are the route's); then the lamp's tag and the fryer state.
    const struct Row {
        double t;
        bool extra;
        int lampTag;
        int state;
        const char* when;
    } rows[] = {
        {5.5, true, S::LampUnused, S::Loading, "loading, nothing in the fryer"},
        {8.45, true, S::LampUnused, S::Loading, "loading, one piece in"},
        {16.4, false, S::LampOn, S::Frying, "full: on"},
        {20.4, true, S::LampOn, S::Frying, "frying, touch off"},
        {24.9, false, S::LampOff, S::SwitchedOff, "fried: off"},
        {26.0, true, S::LampOff, S::SwitchedOff, "serving"},
        {30.8, true, S::LampOff, S::Served, "served"},
    };
    std::vector<RouteEvent> events = routeOf(1);
    for (const Row& row : rows)
        if (row.extra) events.push_back({row.t, RouteEvent::Tap, kLamp.x, kLamp.y});
    std::stable_sort(events.begin(), events.end(), [](const RouteEvent& a, const RouteEvent& b) { return a.t < b.t; });

    S* s = open(1);
    ASSERT_NE(s, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        play(events, row.t + 0.05);
        EXPECT_EQ(s->getLamp()->getTag(), row.lampTag);
        EXPECT_EQ(s->getTaskNumber(), row.state);
    }
    EXPECT_EQ(sounds("button.mp3"), 2);  // the two taps that switched
}

TEST_F(TempuraFryingTest, LoadingGripsTheLowestPieceUnderTheTipsAndServingTheHighest) {
    S* s = open(1);
    ASSERT_NE(s, nullptr);
    engine::Sprite* loadingPair = s->getLoadingChopsticks();
    // Pieces 1 and 3 laid on one free spot: the tips over both take piece 1.
    const Vec2 onePlace{120, 640};
    s->getPiece(1)->setPosition(onePlace);
    s->getPiece(3)->setPosition(onePlace);
    ASSERT_GT(ready(s, loadingPair), 0);
    take(onePlace);
    EXPECT_EQ(s->getCurrentPiece(), 1);
    EXPECT_FALSE(s->getPiece(1)->isVisible());
    EXPECT_TRUE(s->getPiece(3)->isVisible());
    EXPECT_TRUE(shows(s->getLoadingHeldPiece(), "tem4_Food1_2.png"));
    EXPECT_FLOAT_EQ(loadingPair->getRotation(), -10);

    // Let go on the way: back to the rest in 0.2 s, still gripping; the next pick-up goes on.
    h().up(600, 600);
    EXPECT_EQ(sounds("tool_back_to_place.mp3"), 1);
    EXPECT_FALSE(s->isTouchOn());
    ASSERT_GT(ready(s, loadingPair, 0.4), 0);
    EXPECT_TRUE(s->getIsHolding());
    EXPECT_FLOAT_EQ(loadingPair->getRotation(), -10);
    h().down(kRest.x, kRest.y);
    h().step();
    dropAt(kOverFryer);
    EXPECT_EQ(s->getLoadedCount(), 1);
    EXPECT_EQ(s->getPiece(1)->getOpacity(), S::kInFryer);
    EXPECT_FLOAT_EQ(loadingPair->getRotation(), 0);

    // Piece 3 next (from piece 1's place): each piece goes to its own slot.
    ASSERT_GT(ready(s, loadingPair), 0);
    EXPECT_EQ(s->getPiece(1)->getPosition(), S::fryerSlotPoint(1));
    // The tips over piece 1 in the fryer take nothing.
    take(S::fryerSlotPoint(1));
    EXPECT_FALSE(s->getIsHolding());
    move(onePlace);
    EXPECT_EQ(s->getCurrentPiece(), 3);
    dropAt(kOverFryer);
    for (int n : {2, 4}) {
        ASSERT_GT(ready(s, loadingPair), 0);
        take(S::platePoint(1, n));
        dropAt(kOverFryer);
    }
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(s->getPiece(n)->getPosition(), S::fryerSlotPoint(n)) << n;

    // Fried and switched off; piece 2 laid over piece 4: the tips over both take piece 4.
    h().tap(kLamp.x, kLamp.y);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 9), 0);
    h().tap(kLamp.x, kLamp.y);
    const Vec2 fourPlace = s->getPiece(4)->getPosition();
    s->getPiece(2)->setPosition(fourPlace);
    engine::Sprite* servingPair = s->getServingChopsticks();
    ASSERT_GT(ready(s, servingPair), 0);
    take(fourPlace);
    EXPECT_EQ(s->getCurrentPiece(), 4);
    EXPECT_TRUE(shows(s->getServingHeldPiece(), "tem4_Food1_4.png"));
    dropAt(kOverEggPlate);
    EXPECT_EQ(s->getServedCount(), 1);
    EXPECT_EQ(s->getPiece(4)->getOpacity(), S::kOnEggPlate);
    EXPECT_EQ(s->getPiece(4)->getPosition(), S::servePoint(1, 4));
    ASSERT_GT(ready(s, servingPair), 0);
    // The served piece is not taken again; piece 2 under it is.
    take(S::servePoint(1, 4));
    EXPECT_FALSE(s->getIsHoldingFried());
    move(fourPlace);
    EXPECT_EQ(s->getCurrentPiece(), 2);
    dropAt(kOverEggPlate);
    EXPECT_EQ(s->getPiece(2)->getPosition(), S::servePoint(1, 2));
}

TEST_F(TempuraFryingTest, HalfFriedAtFourFriedAtEightAndTheHandBackAtEightPointThree) {
    S* s = open(6);
    ASSERT_NE(s, nullptr);
    loadAll(s);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0);
    const size_t before = h().soundFiles().size();
    h().down(kLamp.x, kLamp.y);
    const double on = h().time();
    h().step();
    h().up(kLamp.x, kLamp.y);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_EQ(soundsSince(before), (std::vector<std::string>{"button.mp3", "fry_donut.mp3"}));
    const auto stageShown = [&](S::Stage stage) {
        return stepUntil([&] {
            for (int n = 1; n <= 4; ++n)
                if (!shows(s->getPiece(n), S::piecePicture(6, n, stage))) return false;
            return true;
        }, 9);
    };
    EXPECT_NEAR(stageShown(S::HalfFried) - on, 4, kFrame);
    EXPECT_TRUE(shows(s->getPiece(2), "tem4_Food6_1_3.png"));
    EXPECT_LT(s->getTimerBar()->getPercentage(), 100);
    EXPECT_NEAR(stageShown(S::Fried) - on, 8, kFrame);
    EXPECT_FLOAT_EQ(s->getTimerBar()->getPercentage(), 100);
    EXPECT_FALSE(s->isTouchOn());
    const double back = stepUntil([&] { return s->isTouchOn(); }, 1);
    EXPECT_NEAR(back - on, 8.3, kFrame);
    EXPECT_EQ(sounds("fry_ok.mp3"), 1);
    EXPECT_TRUE(s->getHandHint(1)->isVisible());
    EXPECT_NEAR(s->getHandHint(1)->getPositionX(), kLamp.x, 0.5f);
    EXPECT_NEAR(s->getHandHint(1)->getPositionY(), kLamp.y, 10.5f);
    EXPECT_EQ(s->getFryer()->getChildren().size(), 4u);  // lamp, knob, timer frame and the burst
    EXPECT_EQ(s->getKnob()->getPosition(), Vec2(183, 75));
    EXPECT_TRUE(shows(s->getLamp(), "tem4_fryer_on.png"));
    EXPECT_EQ(s->getTaskNumber(), S::Frying);
}

TEST_F(TempuraFryingTest, SwitchingOffStopsTheSoundTheWavesTheBubblesAndTheJiggle) {
    S* s = open(5);
    ASSERT_NE(s, nullptr);
    loadAll(s);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0);
    h().tap(kLamp.x, kLamp.y);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 9), 0);
    // The frying sound loops (the test assets have no sounds, so the recording tells).
    const engine::AudioRecording& audio = engine::Audio::getInstance().recording();
    const auto fryingSound = std::find_if(audio.effects.begin(), audio.effects.end(),
                                          [](const engine::AudioEvent& e) { return e.file == "fry_donut.mp3"; });
    ASSERT_NE(fryingSound, audio.effects.end());
    EXPECT_TRUE(fryingSound->loop);
    const auto stopsAll = [&] {
        return std::count_if(audio.calls.begin(), audio.calls.end(), [](const engine::AudioEvent& e) {
            return e.type == engine::AudioEvent::Type::StopAllEffects;
        });
    };
    const long stopsBefore = stopsAll();
    EXPECT_EQ(s->getOilGrid()->getNumberOfRunningActions(), 1);
    ASSERT_NE(s->getOilParticle(), nullptr);
    EXPECT_TRUE(s->getOilParticle()->isVisible());
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(s->getPiece(n)->getNumberOfRunningActions(), 1) << n;

    h().tap(kLamp.x, kLamp.y);
    EXPECT_EQ(s->getTaskNumber(), S::SwitchedOff);
    EXPECT_EQ(stopsAll(), stopsBefore + 1);
    EXPECT_EQ(s->getOilGrid()->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(s->getOilParticle()->isVisible());
    Vec2 stopped[4];
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(s->getPiece(n)->getNumberOfRunningActions(), 0) << n;
        stopped[n - 1] = s->getPiece(n)->getPosition();
        EXPECT_LE(stopped[n - 1].distance(S::fryerSlotPoint(n)), 5.01f) << n;
    }
    // The mushroom's pieces 2 and 4 stay mirrored; the pictures on the chopsticks never are.
    EXPECT_TRUE(s->getPiece(2)->isFlippedX());
    EXPECT_TRUE(s->getPiece(4)->isFlippedX());
    EXPECT_FALSE(s->getPiece(1)->isFlippedX());
    EXPECT_FALSE(s->getServingHeldPiece()->isFlippedX());

    // 0.5 s later the serving chopsticks and the egg plate come in; the bar stays full.
    const double off = h().time();
    const double moving = stepUntil([&] { return s->getServingChopsticks()->getPositionX() < 1400; }, 1);
    EXPECT_NEAR(moving - off, 0.5, 2 * kFrame);
    EXPECT_EQ(s->getStepCounter(), 3);
    h().stepSeconds(0.6);
    EXPECT_EQ(s->getEggPlate()->getPosition(), Vec2(235, 690));
    EXPECT_EQ(s->getKnob()->getPosition(), Vec2(105, 75));
    EXPECT_TRUE(shows(s->getLamp(), "tem4_fryer_off.png"));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(s->getPiece(n)->getPosition(), stopped[n - 1]) << n;
    EXPECT_FLOAT_EQ(s->getTimerBar()->getPercentage(), 100);
    EXPECT_EQ(countOf(h().soundFiles(), std::string("fry_donut.mp3")), 1);
}

TEST_F(TempuraFryingTest, TheServingChopsticksDoNotSwitchTouchOnUnderTheExitPopup) {
    S* s = open(1);
    ASSERT_NE(s, nullptr);
    loadAll(s);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0);
    h().tap(kLamp.x, kLamp.y);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 9), 0);
    h().tap(kLamp.x, kLamp.y);
    ASSERT_GT(stepUntil([&] { return s->getStepCounter() == 3; }, 1), 0);
    h().keyBack();  // while the serving chopsticks come in
    h().step();
    EXPECT_EQ(popupsOn(s), 1);
    h().stepSeconds(1.5);  // past their arrival and the hint's 0.3 s
    EXPECT_EQ(s->getServingChopsticks()->getPosition(), kRest);
    EXPECT_FALSE(s->isTouchOn());
}

TEST_F(TempuraFryingTest, TouchStaysOffFromEachLayUntilTheChopsticksAreBackAndThroughTheFrying) {
    // Each piece laid this long after its grip: before and after the grip's hint (0.2 s) and its
    // hand-back (0.3 s later). The late ones must not let the waiting chopsticks be taken, nor the
    // lamp be switched on while the last piece's chopsticks are still over the fryer.
    for (double late : {0.05, 0.25, 0.35, 0.6}) {
        SCOPED_TRACE(late);
        S* s = open(1);
        ASSERT_NE(s, nullptr);
        engine::Sprite* pair = s->getLoadingChopsticks();
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            ASSERT_GT(ready(s, pair), 0);
            take(S::platePoint(1, n));
            ASSERT_TRUE(s->getIsHolding());
            h().stepSeconds(late);
            dropAt(kOverFryer);
            ASSERT_EQ(s->getLoadedCount(), n);
            ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 4), 0);
            EXPECT_EQ(pair->getNumberOfRunningActions(), 0u);
            if (n < 4) {
                EXPECT_EQ(pair->getPosition(), kRest);
            }
        }
        // The lamp at once, then touch stays off until the pieces are fried.
        const double on = h().time();
        h().tap(kLamp.x, kLamp.y);
        EXPECT_EQ(s->getLamp()->getTag(), S::LampOn);
        ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 9), 0);
        EXPECT_GE(h().time() - on, 8.3 - kFrame);
        EXPECT_TRUE(shows(s->getPiece(4), "tem4_Food1_4.png"));
        // Each piece jiggled about its own slot (up to 5 to the right).
        h().tap(kLamp.x, kLamp.y);
        for (int n = 1; n <= 4; ++n) {
            const Vec2 slot = S::fryerSlotPoint(n), p = s->getPiece(n)->getPosition();
            EXPECT_TRUE(p.y == slot.y && p.x >= slot.x && p.x <= slot.x + 5) << n << ": " << p.x << "," << p.y;
        }
        h().runEmptyScene();
        h().step();
    }
}

class TempuraFryingRouteTest : public TempuraFryingTest, public testing::WithParamInterface<int> {};

TEST_P(TempuraFryingRouteTest, TheRouteFromTheEntryFriesEveryPieceAndNextOpensPlating) {
    const int food = GetParam();
    const std::vector<RouteEvent> route = routeOf(food);
    S* s = open(food);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 4
    EXPECT_EQ(LevelNumber, 4);
    EXPECT_TRUE(AdManage);
    EXPECT_FLOAT_EQ(s->getPiece(1)->getScale(), food >= 5 ? 0.8f : 0.9f);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(s->getPiece(n)->getPosition(), S::platePoint(food, n)) << n;
        EXPECT_TRUE(shows(s->getPiece(n), S::piecePicture(food, n, S::Coated))) << n;
    }

    // A quick drop: touch stays off until the chopsticks are back, 2.2 s after it.
    play(route, 7.2);
    EXPECT_EQ(s->getLoadedCount(), 1);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_FALSE(s->getHandHint(1)->isVisible());
    play(route, 8.45);
    EXPECT_TRUE(s->isTouchOn());

    play(route, 16.3);  // loaded
    EXPECT_EQ(s->getLoadedCount(), 4);
    EXPECT_EQ(s->getTaskNumber(), S::Full);
    EXPECT_EQ(s->getStepCounter(), 2);
    EXPECT_EQ(s->getCoatedPlate()->getPosition(), Vec2(-288, 690));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(s->getPiece(n)->getPosition(), S::fryerSlotPoint(n)) << n;

    play(route, 26.2);  // fried and switched off
    EXPECT_EQ(s->getTaskNumber(), S::SwitchedOff);
    EXPECT_EQ(s->getStepCounter(), 3);

    play(route, 30.95);  // served, Next shown
    EXPECT_EQ(s->getServedCount(), 4);
    EXPECT_EQ(s->getTaskNumber(), S::Served);
    EXPECT_TRUE(s->getNextButton()->isVisible());
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(s->getPiece(n)->getOpacity(), S::kOnEggPlate) << n;
        EXPECT_EQ(s->getPiece(n)->getPosition(), S::servePoint(food, n)) << n;
        EXPECT_TRUE(shows(s->getPiece(n), S::piecePicture(food, n, S::Fried))) << n;
        EXPECT_EQ(s->getPiece(n)->isFlippedX(), food == 5 && n % 2 == 0) << n;
    }

    play(route, 31.3);
    ASSERT_GT(stepUntil([] { return runningScreen<Decoration1>() != nullptr; }, 2), 0);
    Decoration1* plating = runningScreen<Decoration1>();
    ASSERT_NE(plating, nullptr);
    EXPECT_EQ(FoodIndex, 3);
    EXPECT_EQ(SelectedTempuraFood, food);
    ASSERT_NE(plating->getFood(), nullptr);
    char fried[32];
    std::snprintf(fried, sizeof fried, "tempura_%d.png", food);
    EXPECT_TRUE(shows(plating->getFood(), fried));
}

INSTANTIATE_TEST_SUITE_P(SixFoods, TempuraFryingRouteTest, testing::Range(1, 7));

}  // namespace
