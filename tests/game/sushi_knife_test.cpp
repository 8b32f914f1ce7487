// The three knife screens of the sushi course, each played along its shortest route through the
// real navigation: the cucumber (story board, three cuts, the halves' pictures, the hand-over to
// the fish run 3.5 s after the last tap), the fish and the avocado runs (slices out one by one,
// the avocado run after the fish run without a press, Next only after the avocado), the roll
// (seven pictures, the two-frame end, Next 4.5 s after the last tap, plating); Home pressed just
// before a hand-over keeps the dish selection; an exit pop-up open at a hand-over goes with the
// screen. The knife itself over its table is knife_test's.
#include "level_fixture.h"

#include "courses/sushi/Sushi_Level3.h"
#include "courses/sushi/Sushi_Level3_1.h"
#include "courses/sushi/Sushi_Level5.h"
#include "decoration/Decoration.h"
#include "shell/GameState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kNext{710, 880};
constexpr Vec2 kMenu{68, 980};
constexpr Vec2 kHome{178, 980};

bool near(Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

// The sprite shows the picture of that file.
bool shows(const engine::Sprite* sprite, const char* file) {
    return sprite && sprite->getTexture() == engine::Director::getInstance()->getTextureCache().addImage(file);
}

class SushiKnifeTest : public LevelTest {
protected:
    // Steps until the knife is armed and touch is on; the time they were.
    double untilArmed(KnifeScreen* s, double seconds = 8) {
        return stepUntil([&] { return s->getKnife()->getTag() == 10 && s->isTouchOn(); }, seconds);
    }
    // Taps the armed knife; the time of the tap.
    double cut(KnifeScreen* s) {
        EXPECT_GT(untilArmed(s, 3), 0);
        const double t = h().time();
        tapAt(s->getKnife()->getPosition());
        EXPECT_EQ(s->getKnife()->getTag(), 9);
        return t;
    }
    // Closes the story board the screen has open.
    void closeStoryBoard(engine::Node* s) {
        for (engine::Node* child : s->getChildren())
            if (auto* popup = dynamic_cast<RingAlertExtra*>(child)) popup->someDelayToSet();
    }
    // Plays a fish or avocado run to its last tap; the time of that tap.
    double playRun(Sushi_Level3_1* s) {
        double last = 0;
        for (int c = 1; c <= 4; ++c) last = cut(s);
        return last;
    }
};

TEST_F(SushiKnifeTest, CucumberCutsInThreeAndHandsOverToTheFishRunWithoutAPress) {
    WhichFood = 3;  // as after a whole course: the dish selection starts the next one anew
    ScreenManager::onLevelSelect();
    h().step(40);
    javaMethods();
    ScreenManager::onSushi_Level3();
    auto* s = runningScreen<Sushi_Level3>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(indexScene, 1);
    EXPECT_TRUE(AdManage);
    const std::vector<std::string> java = javaMethods();
    EXPECT_EQ(countOf(java, std::string("hideAd")), 1);
    EXPECT_EQ(countOf(java, std::string("loadAdmob")), 1);
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 2
    EXPECT_EQ(LevelNumber, 2);
    EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(-363, 337));
    EXPECT_FALSE(s->getCucumberHalf()->isVisible());
    h().step(30);
    closeStoryBoard(s);

    const double armed = untilArmed(s);
    ASSERT_GT(armed, 0);
    EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(363, 337));
    EXPECT_PRED2(near, s->getKnife()->getPosition(), Vec2(375, 372));
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_EQ(s->getStepCounter(), 1);

    // The halves' pictures at the bottom of each cut.
    const double first = cut(s);
    stepTo(first + 1.55);
    EXPECT_TRUE(shows(s->getFoodSprite(), "sushi3_cucumber1.png"));
    EXPECT_TRUE(s->getCucumberHalf()->isVisible());
    EXPECT_PRED2(near, s->getCucumberHalf()->getPosition(), s->getFoodSprite()->getPosition());
    EXPECT_TRUE(shows(s->getCucumberHalf(), "sushi3_cucumber2.png"));
    const double second = cut(s);
    stepTo(second + 1.55);
    EXPECT_TRUE(shows(s->getFoodSprite(), "sushi3_cucumber1_1.png"));
    EXPECT_TRUE(shows(s->getCucumberHalf(), "sushi3_cucumber2.png"));
    const size_t mark = h().soundFiles().size();
    const double third = cut(s);
    stepTo(third + 1.55);
    EXPECT_TRUE(shows(s->getFoodSprite(), "sushi3_cucumber1_1.png"));
    EXPECT_TRUE(shows(s->getCucumberHalf(), "sushi3_cucumber2_1.png"));

    // 3.5 s after the last tap the fish run stands, at once; Next never came on this screen.
    stepTo(third + 3.4);
    EXPECT_EQ(runningScreen<Sushi_Level3>(), s);
    EXPECT_FALSE(s->getNextButton()->isVisible());
    EXPECT_PRED2(near, s->getCucumberHalf()->getPosition(), Vec2(363 + 800 * 0.9f, 337));  // 0.9 s of the 1 s slide
    const double handedOver = stepUntil([&] { return runningScreen<Sushi_Level3_1>() != nullptr; }, 1);
    EXPECT_NEAR(handedOver, third + 3.5, 2 * kFrame);
    auto* fish = runningScreen<Sushi_Level3_1>();
    ASSERT_NE(fish, nullptr);
    EXPECT_TRUE(fish->isFishRun());
    EXPECT_EQ(WhichFood, 1);
    EXPECT_EQ(countOf(soundsSince(mark), std::string("particle.mp3")), 0);
    EXPECT_EQ(soundsSince(mark), (std::vector<std::string>{"button.mp3", "knife_cut.mp3"}));
}

TEST_F(SushiKnifeTest, FishThenAvocadoEachSliceOnItsCutAndNextOnlyAfterTheAvocado) {
    WhichFood = 1;
    auto* fish = run<Sushi_Level3_1>();
    ASSERT_NE(fish, nullptr);
    ASSERT_TRUE(fish->isFishRun());
    EXPECT_TRUE(shows(fish->getFoodSprite(), "sushi3_fish.png"));
    EXPECT_FALSE(fish->isTouchOn());
    const float h2 = fish->getFoodSprite()->getContentSize().height / 2;
    const float fishX[] = {0, 316, 307, 298, 287};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(fish->getSlice(i)->getParent(), fish->getFoodSprite());
        EXPECT_EQ(fish->getSliceOffset(i), Vec2(fishX[i], h2));
        EXPECT_FALSE(fish->getSlice(i)->isVisible());
    }
    // Touch comes on 0.3 s after the knife has arrived, 0.7 s after the start.
    const double touchOn = stepUntil([&] { return fish->isTouchOn(); }, 2);
    EXPECT_NEAR(touchOn, 1.0 + kFrame, 2 * kFrame);
    EXPECT_PRED2(near, fish->getFoodSprite()->getPosition(), Vec2(323, 341));

    cut(fish);
    const double second = cut(fish);
    stepTo(second + 2.05);
    EXPECT_TRUE(shows(fish->getFoodSprite(), "sushi3_fish2_1.png"));
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fish->getSlice(i)->isVisible(), i <= 2);
        EXPECT_EQ(near(fish->getSlice(i)->getPosition(), fish->getSliceOffset(i)), i <= 2);
    }
    cut(fish);
    const double lastFish = cut(fish);
    stepTo(lastFish + 3.45);
    EXPECT_EQ(runningScreen<Sushi_Level3_1>(), fish);
    EXPECT_FALSE(fish->getNextButton()->isVisible());
    const double handedOver = stepUntil([&] { return runningScreen<Sushi_Level3_1>() != fish; }, 1);
    EXPECT_NEAR(handedOver, lastFish + 3.5, 2 * kFrame);
    auto* avocado = runningScreen<Sushi_Level3_1>();
    ASSERT_NE(avocado, nullptr);
    EXPECT_FALSE(avocado->isFishRun());
    EXPECT_EQ(WhichFood, 2);
    EXPECT_TRUE(shows(avocado->getFoodSprite(), "sushi3_avocado.png"));
    EXPECT_EQ(avocado->getSliceOffset(4), Vec2(160, avocado->getFoodSprite()->getContentSize().height / 2));

    ASSERT_GT(untilArmed(avocado), 0);
    EXPECT_PRED2(near, avocado->getFoodSprite()->getPosition(), Vec2(300, 341));
    EXPECT_PRED2(near, avocado->getKnife()->getPosition(), Vec2(373, 373));
    const double lastAvocado = playRun(avocado);
    stepTo(lastAvocado + 2.05);
    EXPECT_TRUE(shows(avocado->getFoodSprite(), "sushi3_avocado4_1.png"));
    stepTo(lastAvocado + 3.55);
    EXPECT_EQ(WhichFood, 3);
    EXPECT_EQ(runningScreen<Sushi_Level3_1>(), avocado);  // no third run
    const size_t mark = h().soundFiles().size();
    const double revealed = stepUntil([&] { return avocado->getNextButton()->isVisible(); }, 2);
    EXPECT_NEAR(revealed, lastAvocado + 4.5, 2 * kFrame);
    EXPECT_TRUE(avocado->getNextButton()->isEnabled());
    EXPECT_TRUE(avocado->isTouchOn());
    EXPECT_EQ(countOf(soundsSince(mark), std::string("particle.mp3")), 2);

    h().step(5);
    tapAt(kNext);
    EXPECT_FALSE(avocado->isTouchOn());
    h().stepSeconds(0.3);
    EXPECT_FALSE(avocado->isLeaving());
    h().stepSeconds(0.15);
    EXPECT_TRUE(avocado->isLeaving());  // the rolling step is asked for after the 0.4 s pulse
    EXPECT_EQ(WhichFood, 3);
}

TEST_F(SushiKnifeTest, RollTakesItsPictureAtEachCutAndNextLeadsToPlating) {
    ScreenManager::onSushi_Level5();
    auto* s = runningScreen<Sushi_Level5>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(AdManage);
    EXPECT_EQ(countOf(javaMethods(), std::string("loadAdmob")), 1);
    EXPECT_EQ(popupsOn(s), 1);
    EXPECT_EQ(LevelNumber, 4);
    EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(-402, 335));
    h().step(30);
    closeStoryBoard(s);
    ASSERT_GT(untilArmed(s), 0);
    EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(370, 335));

    double last = 0;
    for (int c = 1; c <= 7; ++c) {
        SCOPED_TRACE(c);
        last = cut(s);
        stepTo(last + 1.45);
        EXPECT_TRUE(shows(s->getFoodSprite(), c == 1 ? "sushi5_ani.png" : ("sushi5_ani" + std::to_string(c - 1) + ".png").c_str()));
        stepTo(last + 1.55);
        if (c < 7) EXPECT_TRUE(shows(s->getFoodSprite(), ("sushi5_ani" + std::to_string(c) + ".png").c_str()));
        else EXPECT_TRUE(shows(s->getFoodSprite(), "sushi5_ani7.png"));
        EXPECT_FALSE(s->getNextButton()->isVisible());
    }
    stepTo(last + 1.65);
    EXPECT_TRUE(shows(s->getFoodSprite(), "sushi5_ani8.png"));
    stepTo(last + 4.45);
    EXPECT_TRUE(shows(s->getFoodSprite(), "sushi5_ani8.png"));
    EXPECT_FALSE(s->getNextButton()->isVisible());
    EXPECT_FALSE(s->getNextButton()->isEnabled());
    const double revealed = stepUntil([&] { return s->getNextButton()->isVisible(); }, 1);
    EXPECT_NEAR(revealed, last + 4.5, 2 * kFrame);
    EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(370, 335));  // the cut roll stays

    h().step(5);
    tapAt(kNext);
    h().stepSeconds(1.5);
    EXPECT_NE(runningScreen<Decoration>(), nullptr);
}

// Home pressed before a screen would hand over by itself: the dish selection stays, also when the
// finger went down on Home before the hand-over and lifts after it. A finger that slides off Home
// lets the hand-over go on.
TEST_F(SushiKnifeTest, HomeJustBeforeAHandOverKeepsTheDishSelection) {
    enum Press { Tap, HeldAcross, SlidOff };
    struct Case {
        bool cucumber;
        Press press;
    };
    const Case cases[] = {{true, Tap}, {false, Tap}, {true, HeldAcross}, {false, HeldAcross}, {true, SlidOff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.cucumber ? "cucumber" : "fish run") << " press " << c.press);
        ScreenManager::onLevelSelect();
        h().step(40);
        KnifeScreen* s = nullptr;
        double last = 0;
        if (c.cucumber) {
            ScreenManager::onSushi_Level3();
            s = runningScreen<Sushi_Level3>();
            ASSERT_NE(s, nullptr);
            h().step(30);
            closeStoryBoard(s);
            for (int cut3 = 1; cut3 <= 3; ++cut3) last = cut(s);
        } else {
            h().director().replaceScene(Sushi_Level3_1::createScene());
            h().step(2);
            auto* fish = runningScreen<Sushi_Level3_1>();
            ASSERT_NE(fish, nullptr);
            ASSERT_TRUE(fish->isFishRun());
            s = fish;
            last = playRun(fish);
        }
        stepTo(last + 2.95);
        tapAt(kMenu);
        stepTo(last + 3.2);
        scenes.clear();
        if (c.press == Tap) {
            tapAt(kHome);
            EXPECT_TRUE(s->isLeaving());
        } else {
            press(kHome);  // down until after the screen would have handed over
            stepTo(last + 3.9);
            if (c.press == SlidOff) moveTo({384, 600});
            lift(c.press == SlidOff ? Vec2{384, 600} : kHome);
        }
        h().stepSeconds(2);
        if (c.press == SlidOff) {
            EXPECT_NE(runningScreen<Sushi_Level3_1>(), nullptr);
            EXPECT_EQ(scenes, std::vector<std::string>{"Sushi_Level3_1"});
            continue;
        }
        EXPECT_NE(runningScreen<LevelSelect>(), nullptr);
        EXPECT_EQ(scenes, std::vector<std::string>{"LevelSelect"});
        EXPECT_EQ(WhichFood, 1);
    }
}

// The more-games list left open over the cucumber's own hand-over goes with the screen, and
// with it its open flag; the next screen starts with touch and menu off as usual.
TEST_F(SushiKnifeTest, AMoreGamesListOpenAtTheHandOverGoesWithTheScreenAndItsFlag) {
    setOnline(true);
    isLoadMoreGames = true;
    isLoadedAllImageFromServer = 1;
    ScreenManager::onSushi_Level3();
    auto* s = runningScreen<Sushi_Level3>();
    ASSERT_NE(s, nullptr);
    h().step(30);
    closeStoryBoard(s);
    double last = 0;
    for (int c = 1; c <= 3; ++c) last = cut(s);
    stepTo(last + 2.5);
    tapAt({710, 980});  // More games
    ASSERT_EQ(AlertIndex_MoreGame, 200);
    ASSERT_NE(s->getChildByTag(1001), nullptr);
    ASSERT_GT(stepUntil([&] { return runningScreen<Sushi_Level3_1>() != nullptr; }, 3), 0);
    h().step(2);
    EXPECT_EQ(AlertIndex_MoreGame, 0);
    EXPECT_EQ(RingIndex, 0);
}

TEST_F(SushiKnifeTest, AnExitPopupOpenAtTheHandOverGoesWithTheScreen) {
    WhichFood = 1;
    auto* fish = run<Sushi_Level3_1>();
    ASSERT_NE(fish, nullptr);
    const double last = playRun(fish);
    stepTo(last + 2);
    h().keyBack();
    ASSERT_EQ(popupsOn(fish), 1);
    EXPECT_FALSE(fish->isTouchOn());
    ASSERT_GT(stepUntil([&] { return runningScreen<Sushi_Level3_1>() != fish; }, 2), 0);
    auto* avocado = runningScreen<Sushi_Level3_1>();
    ASSERT_NE(avocado, nullptr);
    EXPECT_FALSE(avocado->isFishRun());
    EXPECT_EQ(popupsOn(avocado), 0);
    ASSERT_GT(stepUntil([&] { return avocado->isTouchOn() && avocado->getMenu()->isEnabled(); }, 2), 0);
    const double tapped = cut(avocado);
    EXPECT_GT(tapped, 0);
    h().keyBack();
    EXPECT_EQ(popupsOn(avocado), 1);
}

}  // namespace
