// The dish selection: the scroll hint of the first eight visits and its counter, locked dishes
// (the video offer, nothing else), the badge that goes in the frame after the reward arrives
// from the Java side, a dish tap (its dish number, burst, the 1 s in which further taps do
// nothing, the first step it asks for), Back, and muting.
#include "screen_fixture.h"

#include "courses/level/LevelScreen.h"
#include "shell/JavaNatives.h"
#include "shell/RingAlertExtra.h"

#include <engine/audio.h>
#include <engine/particles.h>

#include <gtest/gtest.h>

namespace {

using namespace screen_test;
using engine::Settings;

constexpr double kFrame = 1.0 / 60;

class DishSelectionTest : public ScreenTest {
protected:
    LevelSelect* openSelection() {
        ScreenManager::onLevelSelect();
        LevelSelect* selection = runningScreen<LevelSelect>();
        EXPECT_NE(selection, nullptr);
        return selection;
    }
    static bool touchOff(LevelSelect* s) {
        return !s->isTouchOn() && !s->getMenu()->isEnabled() && !s->getDishStrip()->isEnabled() &&
               !s->getDishStrip()->isTouchEnabled();
    }
    static float stripOffset(LevelSelect* s) { return -s->getDishStrip()->getInnerContainerPosition().x; }
    // Brings dish i into view with a finger: page by page, held still before lifting (no glide).
    void showDish(LevelSelect* s, int i) {
        for (int page = 0; page < i; ++page) {
            h().down(700, 300);
            h().step();
            h().move(680, 300);  // past the threshold: the drag starts here
            h().step();
            for (int k = 1; k <= 32; ++k) {  // one page, 768 points
                h().move(680.0f - 24.0f * float(k), 300);
                h().step();
            }
            h().step(15);
            h().up(680 - 768, 300);
            h().step();
        }
        ASSERT_NEAR(stripOffset(s), 768.0f * float(i), 1.0f);
    }
    engine::Node* videoOffer(LevelSelect* s) {
        for (engine::Node* child : s->getChildren())
            if (dynamic_cast<RingAlertExtra*>(child)) return child;
        return nullptr;
    }
};

TEST_F(DishSelectionTest, TheFirstEightVisitsPlayTheScrollHint) {
    struct Case {
        int stored;  // -1: never stored
        bool hint;
        int after;
    };
    const float rightEnd = 3072 - 768;
    for (const Case& c : {Case{-1, true, 1}, Case{0, true, 1}, Case{7, true, 8}, Case{8, false, 8}, Case{20, false, 20}}) {
        SCOPED_TRACE(testing::Message() << "isScrollTime1 " << c.stored);
        Settings& settings = Settings::getInstance();
        if (c.stored < 0) {
            settings.setBool("isScrollTime1", true);  // of another type: reads as never stored
        } else {
            settings.setInt("isScrollTime1", c.stored);
        }
        WhichFood = 2;
        LevelSelect* selection = openSelection();
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(WhichFood, 1);
        EXPECT_EQ(indexScene, 1);
        h().step(31);  // the fade from the scene before, if any
        if (!c.hint) {
            EXPECT_TRUE(selection->isTouchOn());
            EXPECT_FLOAT_EQ(stripOffset(selection), 0);
            EXPECT_EQ(settings.getInt("isScrollTime1"), c.after);
            continue;
        }
        h().stepSeconds(2.0 - 31 * kFrame);
        EXPECT_TRUE(touchOff(selection));
        EXPECT_NEAR(stripOffset(selection), rightEnd, 0.5f);  // at the right end after 2 s
        h().step();
        EXPECT_EQ(settings.getInt("isScrollTime1"), c.after);  // counted as it turns back
        h().stepSeconds(1.4);
        EXPECT_TRUE(touchOff(selection));
        h().step(6);  // 3.5 s after creation
        EXPECT_TRUE(selection->isTouchOn());
        EXPECT_TRUE(selection->getMenu()->isEnabled());
        EXPECT_TRUE(selection->getDishStrip()->isEnabled());
        h().stepSeconds(0.6);
        EXPECT_FLOAT_EQ(stripOffset(selection), 0);  // back at the left end at 4 s
    }
}

TEST_F(DishSelectionTest, ALockedDishOpensTheVideoOfferAndChangesNothingElse) {
    struct Case {
        int dish, lock;
    };
    for (const Case& c : {Case{2, 6}, Case{3, 7}}) {
        SCOPED_TRACE(testing::Message() << "dish " << c.dish);
        LevelSelect* selection = openSelection();
        ASSERT_NE(selection, nullptr);
        h().step(31);
        showDish(selection, c.dish);
        ASSERT_TRUE(selection->getLockBadge(c.lock)->isVisible());
        FoodIndex = 4;
        loadingScreenTag = 0;
        requestVideoItemIndex = 1;
        const size_t mark = h().soundFiles().size();
        testing::internal::CaptureStderr();
        tapOn(selection->getDishButton(c.dish));
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_NE(log.find("Tag=" + std::to_string(10 * c.dish + 1) + "\n"), std::string::npos) << log;
        EXPECT_EQ(requestVideoItemIndex, c.lock);
        EXPECT_EQ(AlertIndexEx, 52);
        engine::Node* offer = videoOffer(selection);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->getLocalZOrder(), 101);
        EXPECT_TRUE(touchOff(selection));
        EXPECT_EQ(FoodIndex, 4);
        EXPECT_EQ(loadingScreenTag, 0);
        EXPECT_EQ(countOf(soundsSince(mark), std::string("particle.mp3")), 0);
        h().stepSeconds(1.2);
        EXPECT_FALSE(Settings::getInstance().getBool("V4VC_PlayVideo" + std::to_string(c.lock)));
        EXPECT_TRUE(selection->getLockBadge(c.lock)->isVisible());
    }
}

TEST_F(DishSelectionTest, TheBadgeGoesInTheFrameAfterTheRewardAndTheDishThenOpens) {
    testing_support::NativeRecorder natives;  // the game's own handler, and when it was called
    natives.record("myCppFunction", JavaNatives::myCppFunction);
    ASSERT_TRUE(popup_test::launchJava());  // online, a video ready and watched to the end
    LevelSelect* selection = openSelection();
    ASSERT_NE(selection, nullptr);
    h().step(31);
    showDish(selection, 3);
    tapOn(selection->getDishButton(3));
    ASSERT_NE(videoOffer(selection), nullptr);
    h().stepSeconds(0.5);  // the offer pops in
    tapAt({270, 422});  // its YES: the Java side plays the video
    EXPECT_EQ(countOf(javaMethods(), std::string("FaceBook_Reward")), 1);

    engine::ui::Button* badge = selection->getLockBadge(7);
    bool arrived = false;
    for (int frame = 0; frame < 600 && !arrived; ++frame) {
        ASSERT_TRUE(badge->isVisible()) << "before the reward, frame " << frame;
        h().step();  // the Java side's answers due by this frame go out first, then the frame runs
        arrived = countOf(natives.names(), std::string("myCppFunction")) == 1;
    }
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(badge->isVisible());
    EXPECT_TRUE(Settings::getInstance().getBool("V4VC_PlayVideo7"));
    EXPECT_TRUE(selection->isTouchOn());  // the offer has handed back

    // Now the dish opens like a free one.
    tapOn(selection->getDishButton(3));
    EXPECT_EQ(loadingScreenTag, 31);
    EXPECT_EQ(FoodIndex, 4);
    engine::jni::stopJavaSide();
    natives.stop();
    JavaNatives::install();
}

TEST_F(DishSelectionTest, ADishTapChoosesTheDishAndIgnoresTapsForOneSecond) {
    struct Case {
        int dish, tag, foodIndex;
        const char* course;
        const char* firstStep;
    };
    Settings::getInstance().setBool("V4VC_PlayVideo6", true);  // both locks open
    Settings::getInstance().setBool("V4VC_PlayVideo7", true);
    for (const Case& c : {Case{0, 1, 1, "sushi", "Sushi_Level1"}, Case{1, 11, 2, "okonomiyaki", "Okonomiyaki_Level1"},
                          Case{2, 21, 3, "tempura", "Tempura_Level1"}, Case{3, 31, 4, "takoyaki", "Takoyaki_Level1"}}) {
        SCOPED_TRACE(c.course);
        LevelSelect* selection = openSelection();
        ASSERT_NE(selection, nullptr);
        h().step(31);
        EXPECT_FALSE(selection->getLockBadge(6)->isVisible());
        EXPECT_FALSE(selection->getLockBadge(7)->isVisible());
        showDish(selection, c.dish);
        engine::ui::Button* dish = selection->getDishButton(c.dish);
        const size_t mark = h().soundFiles().size();
        tapOn(dish);
        EXPECT_EQ(loadingScreenTag, c.tag);
        EXPECT_EQ(FoodIndex, c.foodIndex);
        EXPECT_TRUE(touchOff(selection));
        engine::ParticleSystem* burst = nullptr;
        for (engine::Node* child : dish->getChildren())
            if (auto* p = dynamic_cast<engine::ParticleSystem*>(child)) burst = p;
        ASSERT_NE(burst, nullptr);
        EXPECT_FLOAT_EQ(burst->getGlobalZOrder(), 1);
        EXPECT_EQ(burst->getPosition(), engine::Vec2(dish->getContentSize().width / 2, dish->getContentSize().height / 2));

        h().stepSeconds(0.5);
        FoodIndex = 0;
        tapOn(dish);  // within the second: nothing
        EXPECT_EQ(FoodIndex, 0);
        EXPECT_EQ(soundsSince(mark), std::vector<std::string>{"particle.mp3"});

        h().stepSeconds(0.5);  // each dish opens its course's first step
        auto* step = runningScreen<LevelScreen>();
        ASSERT_NE(step, nullptr);
        EXPECT_STREQ(step->row().screen, c.firstStep);
        EXPECT_EQ(indexScene, 1);
        h().stepSeconds(0.6);
    }
}

TEST_F(DishSelectionTest, AnyKeyPlaysTheButtonSoundAndLeavesOnlyWhileTheMenuIsOn) {
    LevelSelect* selection = openSelection();
    ASSERT_NE(selection, nullptr);
    h().step(31);
    selection->TouchStatus(false);  // as while a pop-up is open
    const size_t mark = h().soundFiles().size();
    h().keyBack();
    h().step(2);
    EXPECT_EQ(runningScreen<LevelSelect>(), selection);
    selection->TouchStatus(true);
    h().keyBack();
    h().step(2);
    EXPECT_EQ(soundsSince(mark), (std::vector<std::string>{"button.mp3", "button.mp3"}));
    EXPECT_NE(runningScreen<Splash>(), nullptr);  // at once, no fade
    EXPECT_EQ(scenes, (std::vector<std::string>{"LevelSelect", "Splash"}));
}

TEST_F(DishSelectionTest, MutingSilencesTheEffectsOnEntryAndFromTheSoundButton) {
    Settings& settings = Settings::getInstance();
    engine::Audio& audio = engine::Audio::getInstance();
    settings.setBool("isSound", false);
    audio.setEffectsVolume(1);
    LevelSelect* selection = openSelection();
    ASSERT_NE(selection, nullptr);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.0f);
    h().step(31);
    tapOn(selection->getMenuButton());  // Sound and Home slide out
    h().stepSeconds(0.3);
    tapOn(selection->getSoundButton());
    EXPECT_TRUE(settings.getBool("isSound"));
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1.0f);
    h().stepSeconds(0.5);
    tapOn(selection->getSoundButton());
    EXPECT_FALSE(settings.getBool("isSound"));
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.0f);
}

}  // namespace
