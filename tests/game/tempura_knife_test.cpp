// The four tempura knife screens, each opened through the navigation and played along its route
// (the taps at fixed times after entry that the app's route script plays): the banner hidden, the
// food sliding onto the board, after cut c the food's picture for cut c with slices 1 to c at
// their offsets and the others hidden at its centre, a tap after the last cut ignored, Next
// shown 4 s after the last tap with the food and its slices still on the board, and Next asking
// for the batter step. The knife's moves over its table are knife_test's.
#include "level_fixture.h"

#include "courses/tempura/Tempura_Level3_1.h"
#include "courses/tempura/Tempura_Level3_2.h"
#include "courses/tempura/Tempura_Level3_3.h"
#include "courses/tempura/Tempura_Level3_4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kNext{710, 880};

bool near(Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

bool shows(const engine::Sprite* sprite, const std::string& file) {
    return sprite && sprite->getTexture() == engine::Director::getInstance()->getTextureCache().addImage(file);
}

struct Food {
    const char* screen;
    void (*open)();
    const char* whole;
    const char* stem;  // the pictures' common start: "<stem>%d.png" slices, "<stem>%d_1.png" the food after a cut
    int cuts;
    float sliceX[6];
    Vec2 taps[5];  // the knife where it waits: the rest point, then the lift points
};

const Food kFoods[] = {
    {"Tempura_Level3_1", &ScreenManager::onTempura_Level3_1, "tem2_brinjal.png", "tem2_brinjal", 5,
     {0, 316, 307, 298, 287, 278}, {{507, 336}, {440, 344}, {380, 357}, {315, 355}, {270, 355}}},
    {"Tempura_Level3_2", &ScreenManager::onTempura_Level3_2, "tem2_carrot.png", "tem2_carrot", 5,
     {0, 316, 307, 298, 287, 278}, {{520, 336}, {470, 344}, {420, 357}, {365, 355}, {310, 355}}},
    {"Tempura_Level3_3", &ScreenManager::onTempura_Level3_3, "tem2_cucu.png", "tem2_cucu", 5,
     {0, 260, 250, 240, 230, 220}, {{405, 336}, {352, 344}, {292, 357}, {232, 355}, {188, 355}}},
    {"Tempura_Level3_4", &ScreenManager::onTempura_Level3_4, "sushi3_fish.png", "sushi3_fish", 4,
     {0, 316, 307, 298, 287}, {{507, 336}, {447, 344}, {391, 357}, {342, 355}}},
};

void PrintTo(const Food& f, std::ostream* os) { *os << f.screen; }

// The route after entry: the first tap at 1.2 s, one every 2.6 s, Next 4.2 s after the last.
constexpr double kFirstTap = 1.2, kTapEvery = 2.6, kNextAfterLast = 4.2;

class TempuraKnifeTest : public LevelTest, public testing::WithParamInterface<Food> {};

TEST_P(TempuraKnifeTest, RouteSlicesTheFoodAndNextAsksForTheBatter) {
    const Food& f = GetParam();
    ScreenManager::onLevelSelect();
    h().step(40);
    javaMethods();
    scenes.clear();
    f.open();
    h().step();  // a change of 0 s takes the next frame
    const double entry = h().time();
    auto* s = runningScreen<SliceScreen>();
    ASSERT_NE(s, nullptr);
    ASSERT_STREQ(s->row().screen, f.screen);
    EXPECT_EQ(scenes.size(), 1u);
    EXPECT_EQ(indexScene, 1);
    EXPECT_TRUE(AdManage);
    const std::vector<std::string> java = javaMethods();
    EXPECT_EQ(countOf(java, std::string("hideAd")), 1);
    EXPECT_EQ(countOf(java, std::string("loadAdmob")), 0);
    EXPECT_EQ(popupsOn(s), 0);  // no story board
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_TRUE(shows(s->getFoodSprite(), f.whole));
    EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(-363, 337));
    const Vec2 centre(s->getFoodSprite()->getContentSize().width / 2, s->getFoodSprite()->getContentSize().height / 2);
    for (int i = 1; i <= f.cuts; ++i) {
        EXPECT_TRUE(shows(s->getSlice(i), f.stem + std::to_string(i) + ".png"));
        EXPECT_EQ(s->getSliceOffset(i), Vec2(f.sliceX[i], centre.y));
    }
    EXPECT_EQ(s->getSlice(f.cuts + 1), nullptr);

    double last = 0;
    for (int c = 1; c <= f.cuts; ++c) {
        SCOPED_TRACE(testing::Message() << "cut " << c);
        last = entry + kFirstTap + kTapEvery * (c - 1);
        stepTo(last);
        EXPECT_TRUE(s->isTouchOn());
        EXPECT_EQ(s->getKnife()->getTag(), 10);
        if (c == 1) {
            EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(323, 341));
        }
        tapAt(f.taps[c - 1]);
        EXPECT_EQ(s->getSubStepCounter(), c);
        stepTo(last + 1.45);
        EXPECT_TRUE(shows(s->getFoodSprite(), c == 1 ? f.whole : f.stem + std::to_string(c - 1) + "_1.png"));
        stepTo(last + 2.05);
        EXPECT_TRUE(shows(s->getFoodSprite(), f.stem + std::to_string(c) + "_1.png"));
        for (int i = 1; i <= f.cuts; ++i) {
            SCOPED_TRACE(i);
            engine::Sprite* slice = s->getSlice(i);
            EXPECT_EQ(slice->isVisible(), i <= c);
            EXPECT_PRED2(near, slice->getPosition(), i <= c ? s->getSliceOffset(i) : centre);
        }
    }

    // One more tap on the knife where it left the board does nothing.
    stepTo(last + 2.6);
    const size_t mark = h().soundFiles().size();
    tapOn(s->getKnife());
    tapAt(f.taps[f.cuts - 1]);
    EXPECT_EQ(s->getSubStepCounter(), f.cuts);
    EXPECT_EQ(countOf(soundsSince(mark), std::string("tool_pick_up.mp3")), 0);

    stepTo(last + 3.95);
    EXPECT_FALSE(s->getNextButton()->isVisible());
    const double revealed = stepUntil([&] { return s->getNextButton()->isVisible(); }, 1);
    EXPECT_NEAR(revealed, last + 4, 2 * kFrame);
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_PRED2(near, s->getFoodSprite()->getPosition(), Vec2(323, 341));
    for (int i = 1; i <= f.cuts; ++i) EXPECT_TRUE(s->getSlice(i)->isVisible());

    stepTo(last + kNextAfterLast);
    EXPECT_EQ(s->row().next, &ScreenManager::onTempura_Level4);
    tapAt(kNext);
    EXPECT_FALSE(s->isTouchOn());
    h().stepSeconds(0.45);  // the button's pulse, then the batter step is asked for
    EXPECT_TRUE(s->isLeaving());
}

INSTANTIATE_TEST_SUITE_P(Foods, TempuraKnifeTest, testing::ValuesIn(kFoods),
                         [](const testing::TestParamInfo<Food>& p) { return std::string(p.param.screen); });

}  // namespace
