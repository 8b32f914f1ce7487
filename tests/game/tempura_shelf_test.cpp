// The tempura food shelf: each food played along its route from the shelf's entry (the touches
// at fixed times that the app's route script plays: the story board's own close and the scroll
// hint, the shelf dragged to the plate, a locked plate opened by the rewarded video) to the food
// stored in SelectedTempuraFood and its cutting screen asked for once, 1 s after the pick, the
// mushroom (5) and pepper (6) crossing over to the sixth and fifth screens; taps after a pick
// ignored; a locked plate whose video is not watched changing nothing and playing nothing; the
// scroll hint over 16 pop-up closes (the first 15 of the app's life play it); and the Sound
// button muting the effects and restarting the music (the knife screens resume it).
#include "level_fixture.h"

#include "courses/tempura/Tempura_Level2.h"
#include "courses/tempura/Tempura_Level3_1.h"
#include "shell/JavaNatives.h"

#include <engine/audio.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr float kShelfY = 714;  // the plates' centre on screen
constexpr Vec2 kYes{270, 422};  // the video offer's YES
constexpr float kRightEnd = 2040 - 800;

// One touch of a route, at a time after the screen's entry.
struct Touch {
    double t;
    enum Kind { Tap, Down, Move, Up } kind;
    float x, y;
};

// One shelf page: the finger pulls the shelf 640 points (two plates) to the left and stops before
// it lifts, so the shelf does not glide on.
void page(std::vector<Touch>& route, double t) {
    route.push_back({t, Touch::Down, 700, kShelfY});
    route.push_back({t + 0.02, Touch::Move, 689, kShelfY});  // past the threshold: the drag starts here
    route.push_back({t + 0.04, Touch::Move, 49, kShelfY});
    route.push_back({t + 0.3, Touch::Up, 49, kShelfY});
}

struct Food {
    int food;
    const char* name;
    const char* screen;  // the cutting screen asked for
    int lock;            // 0: free
    std::vector<Touch> route;
    double picked;       // the time of the tap that picks the food
};

Food food(int n, const char* name, const char* screen, int lock, std::initializer_list<double> pages, float x,
          double tap, std::initializer_list<double> pagesAfterVideo = {}, double retap = 0) {
    Food f{n, name, screen, lock, {}, tap};
    for (double t : pages) page(f.route, t);
    f.route.push_back({tap, Touch::Tap, x, kShelfY});
    if (lock) {
        f.route.push_back({tap + 0.5, Touch::Tap, kYes.x, kYes.y});
        for (double t : pagesAfterVideo) page(f.route, t);
        f.route.push_back({retap, Touch::Tap, x, kShelfY});
        f.picked = retap;
    }
    return f;
}

// The story board closes itself at 5 s, the scroll hint gives touch back at 8.5 s and brings the
// shelf back to its left end at 9 s. After a video offer's close the hint runs again: 3.5 s
// until touch, 4 s until the shelf is back at its left end.
const Food kFoods[] = {
    food(1, "brinjal", "Tempura_Level3_1", 0, {}, 220, 9.2),
    food(2, "carrot", "Tempura_Level3_2", 1, {}, 540, 9.2, {}, 14.2),
    food(3, "cucumber", "Tempura_Level3_3", 0, {9.2}, 220, 9.7),
    food(4, "fish", "Tempura_Level3_4", 2, {9.2}, 540, 9.7, {14.7}, 15.2),
    food(5, "mushroom", "Tempura_Level3_6", 0, {9.2, 9.7}, 260, 10.4),
    food(6, "pepper", "Tempura_Level3_5", 3, {9.2, 9.7}, 580, 10.4, {15.3, 15.8}, 16.5),
};

void PrintTo(const Food& f, std::ostream* os) { *os << f.name; }

class TempuraShelfTest : public LevelTest {
protected:
    Tempura_Level2* open() {
        FoodIndex = 3;
        ScreenManager::onTempura_Level2();
        return runningScreen<Tempura_Level2>();
    }
    void play(const Touch& t, double entry) {
        stepTo(entry + t.t);
        switch (t.kind) {
            case Touch::Tap: h().tap(t.x, t.y); break;
            case Touch::Down: h().down(t.x, t.y); break;
            case Touch::Move: h().move(t.x, t.y); break;
            case Touch::Up: h().up(t.x, t.y); break;
        }
    }
    static bool allOff(Tempura_Level2* s) {
        return !s->isTouchOn() && !s->getMenu()->isEnabled() && !s->getFoodShelf()->isEnabled() &&
               !s->getFoodShelf()->isTouchEnabled();
    }
    static float shelfOffset(Tempura_Level2* s) { return -s->getFoodShelf()->getInnerContainerPosition().x; }
    void closePopups(engine::Node* s) {
        for (engine::Node* child : s->getChildren())
            if (auto* popup = dynamic_cast<RingAlertExtra*>(child)) popup->someDelayToSet();
    }
};

class ShelfRouteTest : public TempuraShelfTest, public testing::WithParamInterface<Food> {};

TEST_P(ShelfRouteTest, PicksTheFoodAndOpensItsCuttingScreenOnce) {
    const Food& f = GetParam();
    ASSERT_TRUE(popup_test::launchJava());  // a video ready and watched to the end
    engine::Settings& settings = engine::Settings::getInstance();
    settings.setInt("isScrollTime11", 0);
    SelectedTempuraFood = 0;
    ScreenManager::onLevelSelect();
    h().step(40);
    javaMethods();
    scenes.clear();
    Tempura_Level2* s = open();
    ASSERT_NE(s, nullptr);
    const double entry = h().time();
    scenes.clear();
    EXPECT_EQ(indexScene, 1);
    EXPECT_FALSE(AdManage);
    EXPECT_EQ(countOf(javaMethods(), std::string("showAd")), 1);
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 1
    EXPECT_EQ(LevelNumber, 1);
    EXPECT_TRUE(allOff(s));
    for (int id = 1; id <= 3; ++id) EXPECT_TRUE(s->getLockBadge(id)->isVisible());

    bool offered = false;
    size_t mark = 0;
    for (const Touch& t : f.route) {
        stepTo(entry + t.t);
        if (&t == &f.route.back()) mark = h().soundFiles().size();  // the pick
        const size_t before = h().soundFiles().size();
        play(t, entry);
        if (f.lock && !offered && t.kind == Touch::Tap) {
            // The locked plate: the video offer, and nothing else changes.
            offered = true;
            EXPECT_EQ(popupsOn(s), 1);
            EXPECT_EQ(AlertIndexEx, 52);
            EXPECT_EQ(requestVideoItemIndex, f.lock);
            EXPECT_EQ(s->getTappedPlateTag(), f.food - 1);
            EXPECT_EQ(SelectedTempuraFood, 0);
            EXPECT_TRUE(soundsSince(before).empty());  // the plate plays nothing
            EXPECT_TRUE(allOff(s));
        }
    }
    if (f.lock) {
        EXPECT_TRUE(settings.getBool(videoLockKey(f.lock)));
        EXPECT_FALSE(s->getLockBadge(f.lock)->isVisible());
        EXPECT_EQ(settings.getInt("isScrollTime11"), 2);  // the offer's close played the hint again
    } else {
        EXPECT_EQ(settings.getInt("isScrollTime11"), 1);
    }
    const double picked = h().time();
    EXPECT_EQ(SelectedTempuraFood, f.food);
    EXPECT_EQ(soundsSince(mark), std::vector<std::string>{"particle.mp3"});
    EXPECT_TRUE(allOff(s));
    engine::ui::Button* plate = s->getPlate(f.food - 1);
    bool burst = false;
    for (engine::Node* child : plate->getChildren())
        if (auto* p = dynamic_cast<engine::ParticleSystem*>(child))
            burst = p->getGlobalZOrder() == 1 && p->getPosition() == Vec2(plate->getContentSize().width / 2,
                                                                          plate->getContentSize().height / 2);
    EXPECT_TRUE(burst);

    // Later taps, on this plate and on the other one in view, do nothing.
    h().stepSeconds(0.5);
    const float other = f.route.back().x == 220 || f.route.back().x == 260 ? 320 : -320;
    tapAt({f.route.back().x + other, kShelfY});
    tapAt({f.route.back().x, kShelfY});
    EXPECT_EQ(SelectedTempuraFood, f.food);
    EXPECT_EQ(popupsOn(s), 0);

    // 1 s after the pick the cutting screen is asked for, once.
    stepTo(picked + 0.95);
    EXPECT_TRUE(scenes.empty());
    EXPECT_FALSE(s->isLeaving());
    h().stepSeconds(1.5);
    ASSERT_EQ(scenes.size(), 1u);
    auto* next = runningScreen<LevelScreen>();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->row().screen, f.screen);
    EXPECT_LE(scenes.size(), 1u);
    engine::jni::stopJavaSide();
    JavaNatives::install();
}

INSTANTIATE_TEST_SUITE_P(Foods, ShelfRouteTest, testing::ValuesIn(kFoods),
                         [](const testing::TestParamInfo<Food>& p) { return std::string(p.param.name); });

TEST_F(TempuraShelfTest, ALockedPlateWithoutItsVideoChangesNothingAndPlaysNothing) {
    engine::Settings::getInstance().setInt("isScrollTime11", 15);  // no scroll hint
    SelectedTempuraFood = 1;
    Tempura_Level2* s = open();
    ASSERT_NE(s, nullptr);
    h().step(2);
    closePopups(s);  // the story board
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    for (int plate : {1, 3, 5}) {
        SCOPED_TRACE(plate);
        for (int again = 0; again < 2; ++again) {  // each tap offers the video again
            const size_t mark = h().soundFiles().size();
            requestVideoItemIndex = 0;
            s->touchbtn1(s->getPlate(plate));
            EXPECT_EQ(requestVideoItemIndex, Tempura_Level2::lockOfPlate(plate));
            EXPECT_EQ(popupsOn(s), 1);
            EXPECT_TRUE(allOff(s));
            EXPECT_EQ(SelectedTempuraFood, 1);
            EXPECT_TRUE(soundsSince(mark).empty());  // the plate plays nothing
            h().stepSeconds(0.5);
            EXPECT_EQ(countOf(soundsSince(mark), std::string("particle.mp3")), 0);
            closePopups(s);  // declined
            h().stepSeconds(1.5);
            EXPECT_TRUE(s->isTouchOn());
            EXPECT_TRUE(s->getFoodShelf()->isEnabled());
            EXPECT_TRUE(s->getLockBadge(Tempura_Level2::lockOfPlate(plate))->isVisible());
            EXPECT_FALSE(engine::Settings::getInstance().getBool(videoLockKey(Tempura_Level2::lockOfPlate(plate))));
            EXPECT_FALSE(s->isLeaving());
        }
    }
    EXPECT_EQ(SelectedTempuraFood, 1);
}

TEST_F(TempuraShelfTest, TheFirstFifteenPopupClosesPlayTheScrollHint) {
    engine::Settings& settings = engine::Settings::getInstance();
    settings.setInt("isScrollTime11", 0);
    Tempura_Level2* s = open();
    ASSERT_NE(s, nullptr);
    for (int close = 1; close <= 16; ++close) {
        SCOPED_TRACE(testing::Message() << "close " << close);
        if (close == 1) {
            ASSERT_GT(stepUntil([&] { return popupsOn(s) == 0; }, 6), 0);  // the story board's own
        } else {
            h().keyBack();
            ASSERT_EQ(popupsOn(s), 1);
            h().step(5);
            closePopups(s);
        }
        h().step();  // the check sees the close
        const double closed = h().time();
        if (close == 16) {
            EXPECT_TRUE(s->isTouchOn());
            EXPECT_TRUE(s->getFoodShelf()->isEnabled());
            h().stepSeconds(2.5);
            EXPECT_FLOAT_EQ(shelfOffset(s), 0);
            EXPECT_EQ(settings.getInt("isScrollTime11"), 15);
            break;
        }
        EXPECT_TRUE(allOff(s));
        stepTo(closed + 2);
        EXPECT_NEAR(shelfOffset(s), kRightEnd, 0.5f);  // at the right end after 2 s
        h().step();
        EXPECT_EQ(settings.getInt("isScrollTime11"), close);  // counted as it turns back
        stepTo(closed + 3.45);
        EXPECT_TRUE(allOff(s));
        stepTo(closed + 3.55);
        EXPECT_TRUE(s->isTouchOn());
        EXPECT_TRUE(s->getMenu()->isEnabled());
        EXPECT_TRUE(s->getFoodShelf()->isEnabled());
        EXPECT_TRUE(s->getFoodShelf()->isTouchEnabled());
        stepTo(closed + 4.05);
        EXPECT_FLOAT_EQ(shelfOffset(s), 0);  // back at the left end
    }
}

// Muting silences the effects on the shelf as everywhere; unmuting starts the music from its
// beginning there, where a knife screen resumes it.
TEST_F(TempuraShelfTest, SoundButtonMutesTheEffectsAndUnmutingRestartsTheMusic) {
    using Type = engine::AudioEvent::Type;
    engine::Audio& audio = engine::Audio::getInstance();
    struct Case {
        void (*open)();
        Type unmute;
    };
    for (const Case& c : {Case{&ScreenManager::onTempura_Level2, Type::PlayMusic},
                          Case{&ScreenManager::onTempura_Level3_1, Type::ResumeMusic}}) {
        SCOPED_TRACE(c.unmute == Type::PlayMusic ? "shelf" : "knife screen");
        engine::Settings::getInstance().setInt("isScrollTime11", 15);
        engine::Settings::getInstance().setBool("isSound", true);
        audio.setEffectsVolume(1);
        FoodIndex = 3;
        c.open();
        h().step(2);
        auto* s = runningScreen<LevelScreen>();
        ASSERT_NE(s, nullptr);
        closePopups(s);
        ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0);
        tapAt({68, 980});  // the menu slides Sound out
        h().stepSeconds(0.3);
        tapAt({288, 980});
        EXPECT_FALSE(engine::Settings::getInstance().getBool("isSound"));
        EXPECT_EQ(audio.getEffectsVolume(), 0);
        h().stepSeconds(0.5);
        audio.clearRecording();
        tapAt({288, 980});
        EXPECT_TRUE(engine::Settings::getInstance().getBool("isSound"));
        EXPECT_EQ(audio.getEffectsVolume(), 1);
        std::vector<Type> music;
        for (const engine::AudioEvent& e : audio.recording().calls)
            if (e.type == Type::PlayMusic || e.type == Type::ResumeMusic) music.push_back(e.type);
        ASSERT_FALSE(music.empty());
        EXPECT_EQ(music.front(), c.unmute);  // (the music file is missing here, so a resume is followed by a play)
        EXPECT_EQ(countOf(music, Type::ResumeMusic), c.unmute == Type::ResumeMusic ? 1 : 0);
        h().stepSeconds(1);
    }
}

// Entering the shelf muted keeps the effects at the volume the screen before left.
TEST_F(TempuraShelfTest, EnteringMutedLeavesTheEffectsVolume) {
    engine::Settings::getInstance().setBool("isSound", false);
    engine::Audio::getInstance().setEffectsVolume(1);
    Tempura_Level2* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(engine::Audio::getInstance().getEffectsVolume(), 1);
}

}  // namespace
