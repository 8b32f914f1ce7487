// The title screen: its timeline (loading for 10 s, the fly-in, Play enabled at 13 s; touch and
// Back dead until then), Play (removes the poster, one change to the dish selection), the
// More-games decision, the pop-up hand-backs it ignores, and muting.
#include "screen_fixture.h"

#include "shell/BuildConfig.h"

#include <engine/audio.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace screen_test;

constexpr engine::Vec2 kPlay{384, 482};
constexpr engine::Vec2 kSound{68, 965};
constexpr engine::Vec2 kMoreGames{700, 965};
constexpr engine::Vec2 kInfo{700, 80};  // where the invisible Info button waits from the start
constexpr double kFrame = 1.0 / 60;

class TitleTest : public ScreenTest {
protected:
    Splash* openTitle() {
        ScreenManager::onSplash();
        Splash* title = runningScreen<Splash>();
        EXPECT_NE(title, nullptr);
        return title;
    }
    // Steps to game time t (whole frames).
    void stepTo(double t) {
        while (h().time() + kFrame / 2 < t) h().step();
    }
    static bool touchOff(Splash* title) { return !title->isTouchOn() && !title->getMenu()->isEnabled(); }
};

TEST_F(TitleTest, LoadsForTenSecondsFliesInAndEnablesPlayAtThirteen) {
    Splash* title = openTitle();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(indexScene, 0);
    EXPECT_TRUE(AdManage);
    javaMethods();

    double overlayGone = -1, touchOn = -1;
    for (int frame = 1; h().time() < 14.0; ++frame) {
        if (frame == 301) {
            EXPECT_NEAR(title->getLoadingBar()->getPercentage(), 50.0f, 0.15f);  // at 5 s
        }
        if (frame == 300 || frame == 720) h().keyBack();  // during loading, during the fly-in
        h().step();
        if (overlayGone < 0 && !title->getLoadingLayer()) overlayGone = h().time();
        if (touchOn < 0 && title->isTouchOn()) touchOn = h().time();
        if (touchOn < 0) {
            ASSERT_TRUE(touchOff(title)) << "at " << h().time();
        }
    }
    EXPECT_NEAR(overlayGone, 10.0, 1e-6);  // the 1000th call of the 0.01 s timer
    EXPECT_EQ(title->getLoadingTicks(), 1000);
    EXPECT_NEAR(touchOn, 13.0, 1e-6);
    EXPECT_TRUE(title->isPlayEnabled());
    EXPECT_TRUE(title->getMenu()->isEnabled());
    EXPECT_FLOAT_EQ(title->getPlayButton()->getScale(), 1.0f);

    // Neither Back before PlayEnable did anything.
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_EQ(countOf(h().soundFiles(), std::string("button.mp3")), 0);
    EXPECT_EQ(countOf(javaMethods(), std::string("isAvailAd")), 0);

    // The fly-in's sounds, from the update that filled the bar.
    struct Heard {
        std::string file;
        double after;
    };
    std::vector<Heard> heard;
    double t0 = -1;
    for (const engine::AudioEvent& e : engine::Audio::getInstance().recording().effects) {
        if (t0 < 0) t0 = e.t;
        heard.push_back({e.file, e.t - t0});
    }
    EXPECT_NEAR(t0, 10.0 - kFrame, 1e-6);  // the frame that ends at 10 s
    const std::vector<Heard> expected = {{"whoo_came.mp3", 0},          {"whoo_came.mp3", 1},
                                         {"popup_story_open.mp3", 1.5}, {"popup_story_open.mp3", 1.5},
                                         {"whoo_came.mp3", 2},          {"next_appear.mp3", 2},
                                         {"whoo_came.mp3", 2.5}};
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].file, expected[i].file) << i;
        // Sounds carry the time their frame started: within a frame of the table.
        EXPECT_NEAR(heard[i].after, expected[i].after, kFrame + 1e-6) << heard[i].file;
    }

    // Now Back opens the exit pop-up, once.
    h().keyBack();
    EXPECT_EQ(AlertIndexEx, 51);
    EXPECT_TRUE(touchOff(title));
    h().keyBack();
    EXPECT_EQ(countOf(javaMethods(), std::string("isAvailAd")), 1);
    EXPECT_EQ(countOf(h().soundFiles(), std::string("button.mp3")), 1);
}

TEST_F(TitleTest, PlayRemovesThePosterAndLeadsToOneDishSelection) {
    // The poster gets its list, but its picture never comes: it stays, hidden, while it waits.
    web.serve("/webservice/api/banner/6",
              R"({"banner1":[{"bannerlandscape":"{base}/never.png","bannerportrait":"{base}/never.png",)"
              R"("ituneslink":"https://store.example.com/poster"}]})");
    gameConfig.webService = web.base();
    setOnline(true);
    engine::Settings::getInstance().setInt("getPosterTurnIndex", 1);
    Splash* title = openTitle();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->getChildByTag(102), nullptr);
    EXPECT_EQ(AlertIndex, 201);
    ASSERT_TRUE(stepUntil(h(), [&] { return web.count("/never.png") == 1; }));
    stepTo(13.0);
    ASSERT_TRUE(title->isTouchOn());
    ASSERT_NE(title->getChildByTag(102), nullptr);

    const size_t mark = h().soundFiles().size();
    tapAt(kPlay);
    EXPECT_EQ(title->getChildByTag(102), nullptr);
    EXPECT_FALSE(isSplash);
    EXPECT_TRUE(touchOff(title));
    h().stepSeconds(0.3);
    tapAt(kPlay);  // touch is off: nothing
    h().stepSeconds(0.6);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash"}));  // 1 s after the press ...
    h().stepSeconds(0.2);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect"}));  // ... the fade starts
    h().stepSeconds(1.0);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect"}));
    EXPECT_NE(runningScreen<LevelSelect>(), nullptr);
    EXPECT_EQ(soundsSince(mark), std::vector<std::string>{"button.mp3"});
    EXPECT_EQ(isWebPosterLoaded, 3);
    EXPECT_EQ(AlertIndex, 201);  // left as it was: the poster went with the press
}

TEST_F(TitleTest, MoreGamesOpensTheListOnlyOnlineWithTheStoredListAndEveryPicture) {
    setOnline(true);  // the preloader and the poster give up at once: no web service
    Splash* title = openTitle();
    ASSERT_NE(title, nullptr);
    stepTo(13.1);
    ASSERT_TRUE(title->isTouchOn());
    const std::string stored = h().writablePath("moregame.json");

    struct Case {
        const char* name;
        bool online;
        int storedBytes;  // -1: no file
        int picturesIn;   // isLoadedAllImageFromServer
        bool opensList;
    };
    const Case cases[] = {
        {"offline", false, 100, 1, false},         {"no stored list", true, -1, 1, false},
        {"short stored list", true, 15, 1, false}, {"pictures not all in", true, 16, 0, false},
        {"list and pictures", true, 16, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOnline(c.online);
        engine::files::removeFile(stored);
        if (c.storedBytes >= 0) engine::files::writeAll(stored, std::string(size_t(c.storedBytes), 'x'));
        isLoadedAllImageFromServer = c.picturesIn;
        isLoadMoreGames = false;
        javaMethods();
        tapAt(kMoreGames);
        EXPECT_EQ(linksOpened(), c.opensList ? std::vector<std::string>{} : std::vector<std::string>{developerPageLink});
        EXPECT_EQ(isLoadMoreGames, c.opensList);
        RingAlert_MoreGame* shown = nullptr;
        for (engine::Node* child : title->getChildren())
            if (auto* list = dynamic_cast<RingAlert_MoreGame*>(child); list && list->getListBoard()) shown = list;
        EXPECT_EQ(shown != nullptr, c.opensList);
        if (c.opensList) {
            EXPECT_EQ(shown->getTag(), 1001);
            EXPECT_EQ(shown->getLocalZOrder(), 101);
            EXPECT_EQ(AlertIndex_MoreGame, 200);
            EXPECT_TRUE(touchOff(title));
        }
        h().stepSeconds(0.5);  // the button's pulse
    }
}

TEST_F(TitleTest, HandBacksBeforePlayEnableOrAfterPlayGiveNoTouch) {
    // Online with no web service: the poster and the preloader give up in the first frames.
    setOnline(true);
    Splash* title = openTitle();
    ASSERT_NE(title, nullptr);
    h().step(3);
    EXPECT_EQ(AlertIndex, 0);
    EXPECT_EQ(AlertIndex_MoreGame, 0);
    // Their hand-backs are taken, but touch stays off under the overlay ...
    EXPECT_EQ(RingIndex, 0);
    EXPECT_EQ(isWebPosterLoaded, 3);
    EXPECT_TRUE(touchOff(title));
    // ... so the invisible Info button does not answer.
    tapAt(kInfo);
    h().step();
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_EQ(countOf(h().soundFiles(), std::string("popup_open.mp3")), 0);

    struct HandBack {
        double at;
        bool ringIndex, posterClosed;
    };
    auto handBack = [&](const HandBack& b) {
        stepTo(b.at);
        if (b.ringIndex) RingIndex = 20;
        if (b.posterClosed) isWebPosterLoaded = 2;
        h().step();
        EXPECT_EQ(RingIndex, 0);
        EXPECT_EQ(isWebPosterLoaded, 3);
    };
    for (const HandBack& b : {HandBack{5, true, false}, HandBack{6, false, true}, HandBack{11.5, true, true}}) {
        SCOPED_TRACE(testing::Message() << "hand-back at " << b.at << " s");
        handBack(b);
        EXPECT_TRUE(touchOff(title));
    }

    // Once Play is enabled a hand-back gives touch back, as for any pop-up.
    stepTo(13.1);
    ASSERT_TRUE(title->isTouchOn());
    title->TouchStatus(false);
    handBack({13.2, false, true});
    EXPECT_TRUE(title->isTouchOn());

    // After the Play press nothing gives it back: the title is being left.
    tapAt(kPlay);
    for (const HandBack& b : {HandBack{13.4, true, false}, HandBack{13.6, false, true}}) {
        SCOPED_TRACE(testing::Message() << "hand-back at " << b.at << " s, after Play");
        handBack(b);
        EXPECT_TRUE(touchOff(title));
    }
}

TEST_F(TitleTest, MutingSilencesTheEffectsOnEntryAndFromTheSoundButton) {
    engine::Settings& settings = engine::Settings::getInstance();
    engine::Audio& audio = engine::Audio::getInstance();
    settings.setBool("isSound", false);
    audio.setEffectsVolume(1);
    Splash* title = openTitle();
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.0f);
    EXPECT_EQ(title->getSoundButton()->getNormalImage()->getTexture(),
              h().director().getTextureCache().addImage("BT_Mute.png"));

    stepTo(13.1);
    tapAt(kSound);
    EXPECT_TRUE(settings.getBool("isSound"));
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1.0f);
    EXPECT_EQ(audio.getBackgroundMusicFile(), "bg_Velmoria.mp3");
    h().stepSeconds(0.5);
    tapAt(kSound);
    EXPECT_FALSE(settings.getBool("isSound"));
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.0f);
}

}  // namespace
