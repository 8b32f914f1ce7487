// The in-game pop-ups on a bare host screen, with the desktop Java side: the story board's timing
// and hand-back, the exit pop-up (title and in-game variants), the video offer and its reward, the
// social links, double taps and a pop-up that answers only to its own kind.
#include "popup_host.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"

#include <engine/audio.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

namespace {

using namespace popup_test;
using engine::AudioEvent;

constexpr int kFrame60 = 60;  // frames in one second

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.skipDraws();  // no test here reads pixels
        resetShellState();
        if (!testing_support::useJavaVM(TAMBERLUX_JAVA_JAR))
            GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
        ASSERT_TRUE(launchJava());
        host = runHost(h);
        drainJava();  // the start-up's loadApp
    }
    void TearDown() override { engine::jni::stopJavaSide(); }

    void tapOn(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        engine::Vec2 p = worldCentre(node);
        h.tap(p.x, p.y);
    }
    int effectsOf(const std::string& file) const { return countOf(h.soundFiles(), file); }
    int stopAllCount() const {
        int n = 0;
        for (const auto& c : engine::Audio::getInstance().recording().calls)
            if (c.type == AudioEvent::Type::StopAllEffects) ++n;
        return n;
    }
    bool isOpen(RingAlertExtra* popup) const { return popup->getParent() == host; }

    testing_support::Harness h;
    HostScreen* host = nullptr;
};

TEST_F(PopupTest, StoryBoardClosesAtFiveSecondsAndHandsBack) {
    FoodIndex = 1;
    LevelNumber = 2;
    const double opened = h.time();
    engine::RefPtr<RingAlertExtra> popup = host->openPopup(31, 55);
    ASSERT_TRUE(popup);
    EXPECT_NE(spriteOf(popup.get(), "Story_Sushi_2.png"), nullptr);
    EXPECT_EQ(spriteOf(popup.get(), "black_screen.png")->getOpacity(), 180);

    // Taps reach neither the board nor the screen, whose touch is off.
    h.step(150);
    h.tap(384, 512);  // one frame
    h.step(148);      // frame 299
    EXPECT_EQ(RingIndex, 0);
    EXPECT_EQ(AlertIndexEx, 31);
    EXPECT_TRUE(isOpen(popup.get()));

    h.step();  // 5.0 s
    EXPECT_EQ(RingIndex, 20);
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_FALSE(isOpen(popup.get()));
    EXPECT_FALSE(host->touchOn());

    h.step();  // the screen's periodic check
    EXPECT_EQ(RingIndex, 0);
    EXPECT_TRUE(host->touchOn());
    EXPECT_EQ(host->handBacks, 1);
    EXPECT_EQ(host->screenTaps, 0);

    // "popup_open.mp3" as the board comes in and again as it leaves, 4.5 s in.
    std::vector<double> times;
    for (const auto& e : engine::Audio::getInstance().recording().effects)
        if (e.file == "popup_open.mp3") times.push_back(e.t);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0] - opened, 0.0, 1.0 / kFrame60 + 1e-9);
    EXPECT_NEAR(times[1] - opened, 4.5, 1.0 / kFrame60 + 1e-9);
}

TEST_F(PopupTest, StoryCardFollowsTheDish) {
    struct Case { int food, level; const char* card; };
    const Case cases[] = {{1, 5, "Story_Sushi_5.png"},
                          {2, 1, "Story_Okonomiyaki_1.png"},
                          {3, 4, "Story_Tempura_4.png"},
                          {4, 3, "Story_Takoyaki_3.png"},
                          {9, 2, "Story_Takoyaki_2.png"}};
    for (const Case& c : cases) {
        FoodIndex = c.food;
        LevelNumber = c.level;
        RingAlertExtra* popup = host->openPopup(31, 101);
        ASSERT_NE(popup, nullptr);
        EXPECT_NE(spriteOf(popup, c.card), nullptr) << c.card;
        popup->removeFromParent();
    }
}

TEST_F(PopupTest, UnknownKindBuildsNothing) {
    AlertIndexEx = 40;
    EXPECT_EQ(RingAlertExtra::create(), nullptr);
}

// One button press closes the pop-up 0.25 s later; a second press in that time does nothing. The
// video offer's YES asks the Java side for the video, whose reward opens the offered lock in the
// frame after the answer (the desktop Java side plays it 1.5 s); nothing else opens it.
TEST_F(PopupTest, CloseButtonsActOnceAndCloseAfterAQuarterSecond) {
    struct Case { const char* name; int kind; int scene; const char* button; bool stopsEffects; bool reward; };
    const Case cases[] = {{"in-game close", 51, 1, "BT_Exit_Close.png", false, false},
                          {"title NO", 51, 0, "BT_NO.png", false, false},
                          {"video NO", 52, 1, "BT_NO.png", false, false},
                          {"video YES", 52, 1, "BT_YES.png", true, true}};
    engine::Settings& settings = engine::Settings::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Audio::getInstance().clearRecording();
        indexScene = c.scene;
        requestVideoItemIndex = 7;
        settings.setBool("V4VC_PlayVideo7", false);
        engine::RefPtr<RingAlertExtra> popup = host->openPopup(c.kind, 101);
        ASSERT_TRUE(popup);
        h.stepSeconds(1.0);  // the pop has ended

        engine::Sprite* button = spriteOf(popup.get(), c.button);
        tapOn(button);  // the press, then one frame
        EXPECT_EQ(AlertIndexEx, 0);
        h.step(5);
        tapOn(button);  // again, 6 frames later
        EXPECT_EQ(effectsOf("button.mp3"), 1);
        EXPECT_EQ(stopAllCount(), c.stopsEffects ? 1 : 0);
        std::vector<double> ms;
        const std::vector<JavaCall> calls = drainJava(&ms);
        const std::vector<JavaCall> reward{{"AppActivity", "FaceBook_Reward"}};
        EXPECT_EQ(calls, c.reward ? reward : std::vector<JavaCall>{});

        h.step(7);  // 14 frames since the first press
        EXPECT_EQ(RingIndex, 0);
        EXPECT_TRUE(isOpen(popup.get()));
        h.step();  // 0.25 s after the first press
        EXPECT_EQ(RingIndex, 20);
        EXPECT_FALSE(isOpen(popup.get()));
        h.step();
        EXPECT_TRUE(host->touchOn());
        // The offer leaves the lock to the reward callback.
        EXPECT_EQ(requestVideoItemIndex, 7);
        EXPECT_FALSE(settings.getBool("V4VC_PlayVideo7"));

        // Every frame that starts before the answer is due, then the one that starts with it.
        const double answer = (ms.empty() ? h.time() : ms[0] / 1000) + 1.5;
        while (h.time() + 1e-6 < answer) h.step();
        EXPECT_FALSE(settings.getBool("V4VC_PlayVideo7"));
        h.step();
        EXPECT_EQ(settings.getBool("V4VC_PlayVideo7"), c.reward);
        h.stepSeconds(1.0);
        EXPECT_EQ(settings.getBool("V4VC_PlayVideo7"), c.reward);
        EXPECT_FALSE(settings.getBool("V4VC_PlayVideo1"));
    }
}

TEST_F(PopupTest, RateCanBePressedAgainAndThePopupStays) {
    engine::RefPtr<RingAlertExtra> popup = host->openPopup(51, 101);
    h.stepSeconds(1.0);
    for (int i = 0; i < 3; ++i) {
        tapOn(spriteOf(popup.get(), "BT_Exit_Rateus.png"));
        h.step(3);
    }
    EXPECT_EQ(effectsOf("button.mp3"), 3);
    const JavaCall rate{"AppActivity", "showMoreApps", gameStorePageLink};
    EXPECT_EQ(drainJava(), (std::vector<JavaCall>{rate, rate, rate}));
    h.stepSeconds(1.0);
    EXPECT_TRUE(isOpen(popup.get()));
    EXPECT_EQ(AlertIndexEx, 51);
    EXPECT_EQ(RingIndex, 0);
    // The close button still works after the rate presses.
    tapOn(spriteOf(popup.get(), "BT_Exit_Close.png"));
    h.stepSeconds(0.5);
    EXPECT_EQ(host->handBacks, 1);
}

// The title's YES: with an advert ready it hands the exit to the Java side's advert, after which
// the Java side ends the game; without one it ends the game at once. Whether one is ready is the
// Java side's answer to the title's question.
struct TitleYesCase {
    const char* name;
    bool advertReady;
    std::vector<JavaCall> calls;
};

void PrintTo(const TitleYesCase& c, std::ostream* os) { *os << c.name; }

class TitleYes : public PopupTest, public ::testing::WithParamInterface<TitleYesCase> {};

TEST_P(TitleYes, EndsTheGameOrLeavesItToTheAdvert) {
    const TitleYesCase& c = GetParam();
    ASSERT_TRUE(engine::jni::configureJavaSide("advertReady", c.advertReady ? "true" : "false"));
    AdmobHelper::isAvailAd();
    h.stepSeconds(0.5);  // answered after 0.2 s
    ASSERT_EQ(isAvail, c.advertReady);
    drainJava();

    indexScene = 0;
    engine::RefPtr<RingAlertExtra> popup = host->openPopup(51, 101);
    EXPECT_NE(spriteOf(popup.get(), "Alert_Exit2.png"), nullptr);
    EXPECT_EQ(spriteOf(popup.get(), "BT_Exit_Rateus.png"), nullptr);
    h.stepSeconds(1.0);
    tapOn(spriteOf(popup.get(), "BT_YES.png"));

    const auto& calls = engine::Audio::getInstance().recording().calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].type, AudioEvent::Type::StopAllEffects);
    EXPECT_EQ(calls.back().file, "button.mp3");
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_FALSE(isAvail);
    EXPECT_EQ(drainJava(), c.calls);
    EXPECT_EQ(h.director().isEnded(), !c.advertReady);
    if (!c.advertReady) return;
    // The pop-up stays on screen and no button answers any more, until the advert has closed.
    tapOn(spriteOf(popup.get(), "BT_NO.png"));
    h.stepSeconds(0.5);
    EXPECT_TRUE(isOpen(popup.get()));
    EXPECT_EQ(effectsOf("button.mp3"), 1);
    EXPECT_EQ(RingIndex, 0);
    EXPECT_FALSE(h.director().isEnded());
    h.stepSeconds(0.5);  // the desktop Java side's advert loads in 0.1 s and stays 0.7 s
    EXPECT_TRUE(h.director().isEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Advert, TitleYes,
    ::testing::Values(TitleYesCase{"Ready",
                                   true,
                                   {{"AppActivity", "setValueForCheckScreen", "closeApp"},
                                    {"AppActivity", "loadAdmob"}}},
                      TitleYesCase{"None", false, {}}),
    [](const ::testing::TestParamInfo<TitleYesCase>& p) { return std::string(p.param.name); });

// A pop-up keeps the kind it was built with and answers only while AlertIndexEx holds it.
TEST_F(PopupTest, AnswersOnlyToItsOwnKind) {
    engine::RefPtr<RingAlertExtra> popup = host->openPopup(51, 101);
    h.stepSeconds(1.0);
    AlertIndexEx = 52;  // the video offer's NO sits where the exit pop-up's rate button is
    tapOn(spriteOf(popup.get(), "BT_Exit_Rateus.png"));
    tapOn(spriteOf(popup.get(), "BT_Exit_Close.png"));
    h.stepSeconds(1.0);
    EXPECT_EQ(effectsOf("button.mp3"), 0);
    EXPECT_TRUE(isOpen(popup.get()));
    EXPECT_EQ(AlertIndexEx, 52);
    EXPECT_EQ(RingIndex, 0);
}

TEST_F(PopupTest, InGameLeaveGoesToTheTitle) {
    engine::RefPtr<engine::Node> screenScene = host->getParent();
    engine::RefPtr<RingAlertExtra> popup = host->openPopup(51, 101);
    h.stepSeconds(1.0);
    tapOn(spriteOf(popup.get(), "BT_Exit_No_now.png"));
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_EQ(popup->getPosition(), engine::Vec2(50000, 50000));
    EXPECT_EQ(stopAllCount(), 1);
    EXPECT_EQ(effectsOf("button.mp3"), 1);
    h.step(2);
    EXPECT_NE(h.director().getRunningScene(), screenScene.get());
}

class SocialLinksTest : public PopupTest {};

TEST_F(SocialLinksTest, GrowsInThenLinksOpenAndTapsComeBackAfterThreeQuarters) {
    engine::RefPtr<RingAlertExtra> popup = host->openPopup(53, 105);
    ASSERT_TRUE(popup);
    EXPECT_EQ(effectsOf("popup_open.mp3"), 1);
    engine::Sprite* privacy1 = spriteOf(popup.get(), "privacy1.png");
    ASSERT_NE(privacy1, nullptr);
    EXPECT_FALSE(privacy1->isVisible());

    // During the 1.3 s growth nothing answers, not even a button the finger is right on.
    h.stepSeconds(1.0);
    tapOn(spriteOf(popup.get(), "web_close.png"));
    tapOn(spriteOf(popup.get(), "BT_twitter.png"));
    EXPECT_EQ(effectsOf("button.mp3"), 0);
    h.stepSeconds(0.5);

    struct Case { const char* button; const char* link; };
    const Case cases[] = {{"BT_facebook.png", socialNetworkLink},
                          {"BT_twitter.png", microblogLink},
                          {"BT_youtube.png", videoChannelLink},
                          {"privacy.png", privacyPolicyLink}};
    int presses = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        engine::clearServiceRecords();
        engine::Sprite* button = spriteOf(popup.get(), c.button);
        tapOn(button);  // the tap, then one frame
        EXPECT_EQ(effectsOf("button.mp3"), ++presses);
        h.step(28);  // frame 29
        EXPECT_TRUE(engine::openedUrls().empty());
        tapOn(button);  // ignored: the listener is off; frame 30
        ASSERT_EQ(engine::openedUrls().size(), 1u);  // 0.5 s after the tap
        EXPECT_EQ(engine::openedUrls()[0], c.link);
        h.step(13);     // frame 43
        tapOn(button);  // still off when it lands; frame 44
        EXPECT_EQ(effectsOf("button.mp3"), presses);
        h.step();       // frame 45: 0.75 s after the first tap
        tapOn(button);  // answers again
        EXPECT_EQ(effectsOf("button.mp3"), ++presses);
        h.stepSeconds(1.0);
        EXPECT_TRUE(isOpen(popup.get()));
        EXPECT_EQ(AlertIndexEx, 53);
    }

    // Close: 1.9 s after the tap the pop-up hands back, with AlertIndexEx 0.
    tapOn(spriteOf(popup.get(), "web_close.png"));  // the tap, then one frame
    h.step(112);                                      // frame 113
    EXPECT_TRUE(isOpen(popup.get()));
    EXPECT_EQ(RingIndex, 0);
    h.step();
    EXPECT_FALSE(isOpen(popup.get()));
    EXPECT_EQ(RingIndex, 20);
    EXPECT_EQ(AlertIndexEx, 0);
    h.step();
    EXPECT_TRUE(host->touchOn());
}

}  // namespace
