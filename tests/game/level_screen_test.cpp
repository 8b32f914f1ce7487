// The level frame: its table of screens, the design scales, the sushi ingredients screen played
// along its route (note, fly-in, reveal, Next once after its pulse), the menu's bounce, the back
// key and the exit pop-up, touch held back under a pop-up, a screen that is leaving, a pop-up
// that cannot be built, the finish sequence and the praise voices.
#include "level_fixture.h"

#include "courses/sushi/Sushi_Level1.h"
#include "shell/BuildConfig.h"

#include <engine/audio.h>
#include <engine/files.h>
#include <engine/random.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kNext{710, 880};
constexpr Vec2 kMenu{68, 980};
constexpr Vec2 kHome{178, 980};

TEST(LevelTable, NamesEveryLevelScreenOnceAndEveryKnifeScreenHasALevelRow) {
    int count = 0;
    const LevelRow* rows = levelRows(&count);
    ASSERT_GT(count, 0);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].screen);
        EXPECT_TRUE(names.insert(rows[i].screen).second);
        EXPECT_EQ(levelRow(rows[i].screen), &rows[i]);
        // A Next code leads somewhere, and only story screens name a story card.
        if (rows[i].nextCode) {
            EXPECT_NE(rows[i].next, nullptr);
        }
        EXPECT_EQ(rows[i].start == StartMode::StoryBoard, rows[i].storyCard != 0);
    }
    EXPECT_EQ(levelRow("LevelSelect"), nullptr);
    int knives = 0;
    const KnifeRow* k = knifeRows(&knives);
    ASSERT_GT(knives, 0);
    for (int i = 0; i < knives; ++i) EXPECT_NE(levelRow(k[i].screen), nullptr) << k[i].screen;
}

TEST(LevelScreenScales, FollowTheVisibleSize) {
    struct Case {
        int w, h;
        float x, y, min;
    };
    for (const Case& c : {Case{768, 1024, 1, 1, 1}, Case{768, 1280, 1, 1.25f, 1}, Case{1152, 1024, 1.5f, 1, 1},
                          Case{1536, 2048, 2, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        testing_support::Harness harness(c.w, c.h);
        engine::Settings::getInstance().setBool("isSound", true);
        harness.director().runWithScene(Sushi_Level1::createScene());
        auto* screen = dynamic_cast<Sushi_Level1*>(harness.director().getRunningScene()->getChildren().front());
        ASSERT_NE(screen, nullptr);
        EXPECT_FLOAT_EQ(screen->scaleX(), c.x);
        EXPECT_FLOAT_EQ(screen->scaleY(), c.y);
        EXPECT_FLOAT_EQ(screen->scaleMin(), c.min);
        EXPECT_FLOAT_EQ(screen->scaleAverage(), (c.x + c.y) / 2);
        EXPECT_EQ(screen->getNextButton()->getPosition(), Vec2(710 * c.x, 880 * c.y));
        EXPECT_EQ(screen->getTableTop()->getPosition(), Vec2(384 * c.x, 379 * c.min));
        EXPECT_EQ(screen->getIngredientTarget(1), Vec2(207 * c.x, 398 * c.min));
        EXPECT_EQ(screen->getActiveIndex(), -1);
        // The note's timing does not depend on the size: the reveal comes at 7.6 s.
        harness.stepSeconds(7.55);
        EXPECT_FALSE(screen->getNextButton()->isVisible());
        harness.stepSeconds(0.1);
        EXPECT_TRUE(screen->getNextButton()->isVisible());
    }
}

class LevelScreenTest : public LevelTest {};

TEST_F(LevelScreenTest, SushiIngredientsPlaysNoteFlyInRevealAndLeavesOnceAfterThePulse) {
    ScreenManager::onSushi_Level1();
    Sushi_Level1* screen = runningScreen<Sushi_Level1>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(indexScene, 1);
    EXPECT_FALSE(AdManage);
    EXPECT_EQ(countOf(javaMethods(), std::string("showAd")), 1);
    EXPECT_FALSE(screen->isTouchOn());
    h().step();
    EXPECT_EQ(soundsSince(0), (std::vector<std::string>{"popup_open.mp3"}));

    stepTo(3);
    h().keyBack();  // the menu is off through the note
    h().step();
    EXPECT_EQ(popupsOn(screen), 0);

    stepTo(5.55);
    const Vec2 riceStart = screen->getIngredient(1)->getPosition();
    EXPECT_EQ(riceStart, screen->getIngredientTarget(1) + Vec2(-500, 0));
    EXPECT_EQ(countOf(soundsSince(0), std::string("pop_up_close.mp3")), 1);  // at 4.6 s
    const double revealed = stepUntil([&] { return screen->getNextButton()->isVisible(); }, 3);
    EXPECT_NEAR(revealed, 7.6 + kFrame, kFrame * 1.5);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(screen->getIngredient(i)->getPosition(), screen->getIngredientTarget(i));
    EXPECT_TRUE(screen->isTouchOn());
    EXPECT_TRUE(screen->getNextButton()->isEnabled());
    EXPECT_EQ(countOf(soundsSince(0), std::string("particle.mp3")), 2);
    EXPECT_EQ(screen->getStepCounter(), 1);

    const size_t mark = h().soundFiles().size();
    tapAt(kNext);
    EXPECT_FALSE(screen->isTouchOn());
    EXPECT_FALSE(screen->getMenu()->isEnabled());
    tapAt(kNext);  // ignored: the menu is off during the pulse
    h().stepSeconds(0.35);
    EXPECT_EQ(countOf(scenes, std::string("Sushi_Level2")), 0);
    h().stepSeconds(0.1);
    EXPECT_EQ(countOf(scenes, std::string("Sushi_Level2")), 1);
    // The press, then the rice step's story board opening.
    EXPECT_EQ(soundsSince(mark), (std::vector<std::string>{"button.mp3", "popup_open.mp3"}));
    h().stepSeconds(1);
    EXPECT_EQ(countOf(scenes, std::string("Sushi_Level2")), 1);
}

TEST_F(LevelScreenTest, MenuBouncesOnceBackKeyOpensOneExitPopupAndTheCloseStartsNothing) {
    ScreenManager::onSushi_Level1();
    Sushi_Level1* screen = runningScreen<Sushi_Level1>();
    ASSERT_NE(screen, nullptr);
    stepTo(7.7);
    ASSERT_TRUE(screen->isTouchOn());

    tapAt(kMenu);
    h().step(3);
    tapAt(kMenu);  // within the 0.2 s bounce: ignored
    h().stepSeconds(0.5);
    EXPECT_EQ(screen->getHomeButton()->getPosition(), Vec2(178, 980));
    EXPECT_TRUE(screen->getHomeButton()->isVisible());
    EXPECT_TRUE(screen->getHomeButton()->isEnabled());

    h().keyBack();
    EXPECT_EQ(popupsOn(screen), 1);
    EXPECT_EQ(AlertIndexEx, 51);
    EXPECT_FALSE(screen->isTouchOn());
    h().step();
    h().keyBack();  // the menu is off while the pop-up is open
    EXPECT_EQ(popupsOn(screen), 1);
    for (engine::Node* child : screen->getChildren())
        if (auto* popup = dynamic_cast<RingAlertExtra*>(child)) popup->someDelayToSet();
    h().step();
    EXPECT_TRUE(screen->isTouchOn());
    EXPECT_TRUE(screen->getMenu()->isEnabled());
    h().stepSeconds(0.5);
    EXPECT_EQ(screen->getStepCounter(), 1);  // the close does not start the step again
}

TEST_F(LevelScreenTest, TouchIsHeldBackWhileAPopupIsOpenAndTheFirstCloseStartsTheStep) {
    auto* screen = run<TestLevel<kStoryRow>>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(popupsOn(screen), 1);  // the story board, card 1 at z 55
    EXPECT_EQ(LevelNumber, 1);
    EXPECT_TRUE(screen->isPopupOpen());
    screen->TouchStatus(true);  // a timed hand-back under the pop-up
    EXPECT_FALSE(screen->isTouchOn());
    const double on = stepUntil([&] { return screen->isTouchOn(); }, 8);
    EXPECT_GT(on, 5.0);
    h().step();
    EXPECT_EQ(screen->toolEntries, 1);
    EXPECT_FALSE(screen->isPopupOpen());

    h().keyBack();
    ASSERT_EQ(popupsOn(screen), 1);
    screen->TouchStatus(true);
    EXPECT_FALSE(screen->isTouchOn());
    h().keyBack();
    EXPECT_EQ(popupsOn(screen), 1);
    for (engine::Node* child : screen->getChildren())
        if (auto* popup = dynamic_cast<RingAlertExtra*>(child)) popup->someDelayToSet();
    h().step(3);
    EXPECT_TRUE(screen->isTouchOn());
    EXPECT_EQ(screen->toolEntries, 1);
}

TEST_F(LevelScreenTest, APopupThatCannotBeBuiltLeavesTouchOnAsIfItHadClosed) {
    auto* screen = run<TestLevel<kAtOnceRow>>();
    ASSERT_NE(screen, nullptr);
    screen->TouchStatus(true);
    screen->openPopup(99, 101);  // no such kind
    EXPECT_EQ(popupsOn(screen), 0);
    EXPECT_FALSE(screen->isPopupOpen());
    h().step();
    EXPECT_TRUE(screen->isTouchOn());
    EXPECT_EQ(RingIndex, 0);
}

TEST_F(LevelScreenTest, ALeavingScreenNeitherLeavesAgainNorStartsNorTakesTouch) {
    auto* screen = run<TestLevel<kAtOnceRow>>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->toolEntries, 1);  // at once, in the frame after creation
    screen->retain();  // looked at below after its scene has gone
    screen->TouchStatus(true);
    screen->onHome(nullptr);
    EXPECT_TRUE(screen->isLeaving());
    screen->Next_Wait(1);  // would open the rolling step
    screen->handOver(&TestLevel<kAtOnceRow>::createScene);  // would replace the dish selection
    screen->TouchStatus(true);
    screen->runAction(engine::Sequence::create(screen->call(&LevelScreen::ToolEntry)));
    h().step(40);
    EXPECT_EQ(countOf(scenes, std::string("Sushi_Level4")), 0);
    EXPECT_FALSE(screen->getMenu()->isEnabled());  // Home leaves the listener as it is
    EXPECT_EQ(screen->toolEntries, 1);
    EXPECT_NE(runningScreen<LevelSelect>(), nullptr);
    EXPECT_EQ(scenes.back(), "LevelSelect");
    screen->release();
}

TEST_F(LevelScreenTest, TheFinishSequenceKeepsNextInertForOneAndAHalfSeconds) {
    auto* screen = run<TestLevel<kAtOnceRow>>();
    ASSERT_NE(screen, nullptr);
    screen->TouchStatus(true);
    const size_t mark = h().soundFiles().size();
    screen->DelayTask(15);
    EXPECT_TRUE(screen->getNextButton()->isEnabled());
    h().stepSeconds(1.4);
    EXPECT_FALSE(screen->getNextButton()->isVisible());
    tapAt(kNext);  // hidden: does not react
    h().stepSeconds(0.6);
    EXPECT_EQ(countOf(scenes, std::string("Sushi_Level4")), 0);
    ASSERT_TRUE(screen->getNextButton()->isVisible());
    const std::vector<std::string> sounds = soundsSince(mark);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], "particle.mp3");
    EXPECT_EQ(sounds[1], "particle.mp3");
    EXPECT_NE(std::string(sounds[2]).find(".mp3"), std::string::npos);
    tapAt(kNext);
    h().stepSeconds(0.5);
    EXPECT_EQ(countOf(scenes, std::string("Sushi_Level4")), 1);
}

TEST_F(LevelScreenTest, SoundSettingOnEntryAndFromTheButtonAndMoreGamesOffline) {
    engine::Audio& audio = engine::Audio::getInstance();
    engine::Settings& settings = engine::Settings::getInstance();
    settings.setBool("isSound", false);
    auto* screen = run<TestLevel<kAtOnceRow>>();
    ASSERT_NE(screen, nullptr);
    engine::TextureCache& cache = h().director().getTextureCache();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.getEffectsVolume(), 0);
    EXPECT_EQ(screen->getSoundButton()->getNormalImage()->getTexture(), cache.addImage("BT_Mute.png"));
    screen->onSound(nullptr);
    EXPECT_TRUE(settings.getBool("isSound"));
    EXPECT_EQ(audio.getBackgroundMusicFile(), "bg_Velmoria.mp3");  // started: nothing was playing
    EXPECT_EQ(audio.getEffectsVolume(), 1);
    EXPECT_EQ(screen->getSoundButton()->getNormalImage()->getTexture(), cache.addImage("BT_Sound.png"));

    auto* next = run<TestLevel<kAtOnceRow>>();
    ASSERT_NE(next, nullptr);

    // Offline: the developer page, and the screen stays as it was.
    next->TouchStatus(true);
    javaMethods();
    next->onMoreGame(nullptr);
    EXPECT_EQ(linksOpened(), std::vector<std::string>{developerPageLink});
    EXPECT_TRUE(next->isTouchOn());
    EXPECT_FALSE(next->isPopupOpen());
}

// The praise after a success is a voice the game's random generator picks: the same seed gives
// the same voices, a run of praises brings every one of the nine, and each is a sound the build
// installs.
TEST_F(LevelScreenTest, PraiseVoicesFollowTheSeedAndAreAllInstalled) {
    auto* screen = run<TestLevel<kAtOnceRow>>();
    ASSERT_NE(screen, nullptr);
    auto praises = [&](uint32_t seed, int n) {
        engine::random::seed(seed);
        const size_t from = h().soundFiles().size();
        for (int i = 0; i < n; ++i) screen->onFeedBackSound();
        return soundsSince(from);
    };
    const std::vector<std::string> first = praises(7, 90);
    ASSERT_EQ(first.size(), 90u);
    EXPECT_EQ(praises(7, 90), first);
    const std::set<std::string> voices(first.begin(), first.end());
    EXPECT_EQ(voices.size(), 9u);
    for (const std::string& v : voices) EXPECT_TRUE(engine::files::exists(engine::files::fullPathForAsset(v))) << v;
}

}  // namespace
