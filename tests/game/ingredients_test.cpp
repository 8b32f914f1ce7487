// The ingredients screens of tempura, okonomiyaki and takoyaki, each played to its Next: when
// touch and Next come, the fly-in from offsets that scale vertically by Y, the pulse (the one
// ingredient drawn, back to its own resting scale), and takoyaki's early touch under an exit
// pop-up and the start it replays at the first close only.
#include "level_fixture.h"

#include "courses/okonomiyaki/Okonomiyaki_Level1.h"
#include "courses/okonomiyaki/Okonomiyaki_Level2.h"
#include "courses/takoyaki/Takoyaki_Level1.h"
#include "courses/tempura/Tempura_Level1.h"
#include "courses/tempura/Tempura_Level2.h"

#include <engine/random.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kNext{710, 880};

class IngredientsTest : public LevelTest {
protected:
    void closePopups(engine::Node* screen) {
        for (engine::Node* child : screen->getChildren())
            if (auto* popup = dynamic_cast<RingAlertExtra*>(child)) popup->someDelayToSet();
    }
    // Taps Next (shown) and checks the screen leaves once, for the next step.
    void leavesOnceByNext(IngredientsScreen* screen, const std::string& nextStep) {
        ASSERT_TRUE(screen->getNextButton()->isVisible());
        const size_t mark = h().soundFiles().size();
        const size_t changes = scenes.size();
        tapAt(kNext);
        EXPECT_FALSE(screen->isTouchOn());
        if (screen->row().nextDisables) {
            EXPECT_FALSE(screen->getNextButton()->isEnabled());
        }
        tapAt(kNext);  // ignored: touch and menu are off during the button's pulse
        h().stepSeconds(1.5);
        ASSERT_EQ(scenes.size() - changes, 1u);
        EXPECT_EQ(scenes.back(), nextStep);
        EXPECT_EQ(countOf(soundsSince(mark), std::string("button.mp3")), 1);
    }
    static double revealAt() { return 7.6 + kFrame; }  // ToolEntry runs one frame after the note
};

TEST_F(IngredientsTest, TempuraKeepsTouchOffUntilTheRevealAndPulsesOnlyItsSevenIngredients) {
    ScreenManager::onTempura_Level1();
    auto* screen = runningScreen<Tempura_Level1>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ingredientCount(), 7);
    EXPECT_EQ(screen->getIngredient(7)->getPosition(), screen->getIngredientTarget(7) + Vec2(0, 800));
    EXPECT_EQ(screen->getIngredient(1)->getPosition(), screen->getIngredientTarget(1) + Vec2(-500, 0));

    const double on = stepUntil([&] { return screen->isTouchOn(); }, 9);
    EXPECT_NEAR(on, revealAt(), kFrame * 1.5);
    EXPECT_TRUE(screen->getNextButton()->isVisible());
    EXPECT_EQ(screen->getStepCounter(), 0);  // this screen leaves the step counters alone
    const std::vector<std::string> sounds = soundsSince(0);
    EXPECT_EQ(countOf(sounds, std::string("popup_open.mp3")), 1);
    EXPECT_EQ(countOf(sounds, std::string("pop_up_close.mp3")), 1);
    EXPECT_EQ(countOf(sounds, std::string("whoo_came.mp3")), 1);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(screen->getIngredient(i)->getPosition(), screen->getIngredientTarget(i));

    // Many draws: always one of the seven, each of them reachable.
    std::set<int> picked;
    for (uint32_t seed : {1u, 7u, 1234u}) {
        engine::random::seed(seed);
        for (int k = 0; k < 200; ++k) {
            screen->StartAction();
            picked.insert(screen->getPulsed());
        }
    }
    EXPECT_EQ(picked, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));

    leavesOnceByNext(screen, "Tempura_Level2");
    EXPECT_NE(runningScreen<Tempura_Level2>(), nullptr);
}

TEST_F(IngredientsTest, OkonomiyakiPulsesTheOneIngredientDrawnAndItReturnsToItsRestingScale) {
    ScreenManager::onOkonomiyaki_Level1();
    auto* screen = runningScreen<Okonomiyaki_Level1>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->ingredientCount(), 9);
    EXPECT_FLOAT_EQ(screen->restingScale(1), 0.9f);
    EXPECT_FLOAT_EQ(screen->restingScale(3), 1.0f);
    for (int i = 1; i <= 9; ++i) EXPECT_FLOAT_EQ(screen->getIngredient(i)->getScale(), screen->restingScale(i));

    stepTo(6);
    EXPECT_EQ(countOf(soundsSince(0), std::string("whoo_came.mp3")), 1);
    EXPECT_FALSE(screen->isTouchOn());
    EXPECT_FALSE(screen->getNextButton()->isVisible());
    const double on = stepUntil([&] { return screen->isTouchOn(); }, 3);
    EXPECT_NEAR(on, revealAt(), kFrame * 1.5);

    // Ten pulses, frame by frame: only the ingredient drawn leaves its resting scale, never dips
    // more than 0.1 under it, and is back on it before the next pulse.
    std::set<int> seen;
    for (double end = h().time() + 15; h().time() < end; h().step()) {
        for (int i = 1; i <= 9; ++i) {
            const float scale = screen->getIngredient(i)->getScale();
            if (scale == screen->restingScale(i)) continue;
            EXPECT_EQ(i, screen->getPulsed()) << "t " << h().time();
            EXPECT_GE(scale, screen->restingScale(i) - 0.1f - 1e-5f);
            EXPECT_LT(scale, screen->restingScale(i));
            seen.insert(i);
        }
    }
    EXPECT_GE(seen.size(), 3u);
    stepUntil([&] { return screen->getIngredient(screen->getPulsed())->getNumberOfRunningActions() == 0; }, 1.1);
    for (int i = 1; i <= 9; ++i) EXPECT_FLOAT_EQ(screen->getIngredient(i)->getScale(), screen->restingScale(i));

    // Next opens the batter screen.
    ASSERT_TRUE(screen->getNextButton()->isVisible());
    tapAt(kNext);
    EXPECT_FALSE(screen->isTouchOn());
    h().stepSeconds(1.5);
    EXPECT_NE(runningScreen<Okonomiyaki_Level2>(), nullptr);
}

TEST_F(IngredientsTest, TakoyakiGivesTouchBackEarlyButNextOnlyAtTheReveal) {
    ScreenManager::onTakoyaki_Level1();
    auto* screen = runningScreen<Takoyaki_Level1>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getIngredient(3)->getPosition(), screen->getIngredientTarget(3) + Vec2(800, 800));

    stepTo(3);
    h().keyBack();  // the menu is off through the note
    EXPECT_EQ(popupsOn(screen), 0);

    // Touch and menu 0.3 s into the fly-in; Next hidden and deaf until the reveal.
    const double on = stepUntil([&] { return screen->isTouchOn(); }, 4);
    EXPECT_NEAR(on, 5.6 + 2 * kFrame + 0.3, kFrame * 1.5);
    EXPECT_TRUE(screen->getMenu()->isEnabled());
    EXPECT_EQ(screen->getStepCounter(), 1);
    stepTo(6.5);
    EXPECT_FALSE(screen->getNextButton()->isVisible());
    EXPECT_FALSE(screen->getNextButton()->isEnabled());
    const size_t mark = h().soundFiles().size();
    const size_t changes = scenes.size();
    tapAt(kNext);
    h().stepSeconds(0.6);
    EXPECT_EQ(scenes.size(), changes);
    EXPECT_TRUE(soundsSince(mark).empty());

    const double shown = stepUntil([&] { return screen->getNextButton()->isVisible(); }, 2);
    EXPECT_NEAR(shown, revealAt(), kFrame * 1.5);
    EXPECT_TRUE(screen->isTouchOn());
    EXPECT_EQ(countOf(soundsSince(0), std::string("particle.mp3")), 2);

    leavesOnceByNext(screen, "Takoyaki_Level2");  // Next disabled as it leaves
}

TEST_F(IngredientsTest, TakoyakiHoldsTouchUnderAnEarlyPopupAndOnlyTheFirstCloseReplaysTheReveal) {
    ScreenManager::onTakoyaki_Level1();
    auto* screen = runningScreen<Takoyaki_Level1>();
    ASSERT_NE(screen, nullptr);
    stepUntil([&] { return screen->isTouchOn(); }, 7);
    h().keyBack();  // before the reveal: its hand-back comes while the pop-up is open
    ASSERT_EQ(popupsOn(screen), 1);
    stepTo(8);
    EXPECT_TRUE(screen->getNextButton()->isVisible());
    EXPECT_FALSE(screen->isTouchOn());
    EXPECT_FALSE(screen->getMenu()->isEnabled());

    const size_t mark = h().soundFiles().size();
    closePopups(screen);
    h().step();
    EXPECT_TRUE(screen->isTouchOn());
    h().step();
    EXPECT_EQ(screen->getStepCounter(), 2);  // the start runs once more
    h().stepSeconds(2.1);
    EXPECT_EQ(countOf(soundsSince(mark), std::string("particle.mp3")), 2);
    EXPECT_TRUE(screen->getNextButton()->isVisible());
    EXPECT_TRUE(screen->isTouchOn());

    h().keyBack();
    ASSERT_EQ(popupsOn(screen), 1);
    h().step();
    closePopups(screen);
    const size_t second = h().soundFiles().size();
    h().stepSeconds(2.5);
    EXPECT_EQ(screen->getStepCounter(), 2);
    EXPECT_EQ(countOf(soundsSince(second), std::string("particle.mp3")), 0);
    EXPECT_TRUE(screen->isTouchOn());

    leavesOnceByNext(screen, "Takoyaki_Level2");
}

TEST(IngredientsScreens, VerticalStartOffsetsScaleByYAndTargetsByMin) {
    struct Case {
        engine::Scene* (*build)();
        int ingredient;
        Vec2 target, offset;
    };
    for (const Case& c : {Case{&Tempura_Level1::createScene, 7, {199, 750}, {0, 1000}},
                          Case{&Okonomiyaki_Level1::createScene, 8, {335, 750}, {0, 1000}},
                          Case{&Takoyaki_Level1::createScene, 3, {482, 808}, {800, 1000}}}) {
        testing_support::Harness harness(768, 1280);  // Y 1.25, M 1
        engine::Settings::getInstance().setBool("isSound", true);
        harness.director().runWithScene(c.build());
        harness.step();
        auto* screen = runningScreen<IngredientsScreen>();
        ASSERT_NE(screen, nullptr);
        SCOPED_TRACE(screen->row().screen);
        EXPECT_EQ(screen->getIngredientTarget(c.ingredient), c.target);
        EXPECT_EQ(screen->getIngredient(c.ingredient)->getPosition(), c.target + c.offset);
    }
}

}  // namespace
