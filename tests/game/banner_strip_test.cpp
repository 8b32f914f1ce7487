// The banner strip on a bare host screen, with the desktop Java side: its modes online and
// offline (and with no Java side at all, so no connectivity class), what it asks the Java side at
// every check, the switch to its own banners once the network has none, the rotation of the
// in-house banners, which counts only time in its own mode and carries over to the next strip,
// and its taps.
#include "popup_host.h"

#include "shell/BuildConfig.h"

#include <gtest/gtest.h>

namespace {

using namespace popup_test;

constexpr int kCheck = 6;  // frames per 0.1 s check

enum class Connection { None, Offline, Online };  // None: no JVM, so no connectivity class

const char* nameOf(Connection c) {
    return c == Connection::None ? "NoJavaSide" : c == Connection::Offline ? "JavaSideOffline" : "JavaSideOnline";
}
void PrintTo(Connection c, std::ostream* os) { *os << nameOf(c); }

class BannerStripTest : public ::testing::Test {
protected:
    void SetUp() override { setUpWith(Connection::Offline); }
    void TearDown() override {
        if (java) engine::jni::stopJavaSide();
    }
    void setUpWith(Connection connection) {
        h.skipDraws();  // no test here reads pixels
        resetShellState();
        if (connection == Connection::None) {
            if (engine::jni::getJavaVM()) GTEST_SKIP() << "a JVM runs in this process; ctest runs this test alone";
        } else {
            if (!testing_support::useJavaVM(TAMBERLUX_JAVA_JAR))
                GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
            ASSERT_TRUE(launchJava({{"offline", connection == Connection::Offline ? "true" : "false"}}));
            java = true;
        }
        host = runHost(h);
        drainJava();  // the start-up's loadApp
    }
    MyAds* addStrip(bool adManage) {
        MyAds* strip = host->addBannerStrip(adManage);
        EXPECT_NE(strip, nullptr);
        return strip;
    }
    engine::Sprite* banner(MyAds* strip, int n) {
        return spriteOf(strip, "banner_ad_qvx" + std::to_string(n) + ".png");
    }
    // The banner the strip shows now (0: none visible).
    int shownBanner(MyAds* strip) {
        int shown = 0;
        for (int n = 1; n <= 3; ++n)
            if (banner(strip, n)->isVisible() && banner(strip, n)->getOpacity() == 255) shown = shown ? -1 : n;
        return shown;
    }

    // Checks a few times: the strip's mode after each, and the same calls into Java at each, 0.1 s
    // apart. The strip's first check must just have run.
    void expectMode(MyAds* strip, bool backdrop, int shown, const std::vector<JavaCall>& perCheck) {
        std::vector<JavaCall> expected;
        for (int i = 0; i < 3; ++i) {
            h.step(kCheck);
            EXPECT_EQ(spriteOf(strip, "block_portraint.png")->isVisible(), backdrop);
            EXPECT_EQ(shownBanner(strip), shown);
            EXPECT_EQ(spriteOf(strip, "BT_get_it.png")->getOpacity(), shown ? 255 : 0);
            EXPECT_EQ(spriteOf(strip, "banner_touch.png")->getOpacity(), 0);
            expected.insert(expected.end(), perCheck.begin(), perCheck.end());
        }
        std::vector<double> ms;
        EXPECT_EQ(drainJava(&ms), java ? expected : std::vector<JavaCall>{});
        const size_t n = perCheck.size();
        for (size_t i = n; n && i < ms.size(); ++i) EXPECT_NEAR(ms[i] - ms[i - n], 100, 0.5) << i;
    }

    testing_support::Harness h;
    HostScreen* host = nullptr;
    bool java = false;  // the Java side runs
};

const JavaCall kIsConnected{"Connectivity", "isConnected"};
const JavaCall kShowAd{"AppActivity", "showAd"};
const JavaCall kHideAd{"AppActivity", "hideAd"};

// No connection, from the Java side or for want of it: hidden or the in-house banners.
class BannerStripOffline : public BannerStripTest, public ::testing::WithParamInterface<Connection> {
protected:
    void SetUp() override { setUpWith(GetParam()); }
};

TEST_P(BannerStripOffline, Modes) {
    struct Case { bool adManage, isBannerShow, backdrop; int shown; std::vector<JavaCall> perCheck; };
    const Case cases[] = {
        {true, false, false, 0, {kHideAd}},                 // hidden
        {true, true, false, 0, {kHideAd}},                  // hidden
        {false, false, true, 1, {kIsConnected, kHideAd}},   // offline counts as no network banner: own banners
        {false, true, true, 1, {kIsConnected, kHideAd}},    // own banners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AdManage " << c.adManage << " IsBannerShow " << c.isBannerShow);
        IsBannerShow = c.isBannerShow;
        MyAds* strip = addStrip(c.adManage);
        engine::Sprite* backdrop = spriteOf(strip, "block_portraint.png");
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->getPosition(), engine::Vec2(384, 50));
        EXPECT_FALSE(backdrop->isVisible());  // until the first check
        h.step(kCheck);
        EXPECT_EQ(backdrop->isVisible(), c.backdrop);
        EXPECT_EQ(shownBanner(strip), c.shown);
        EXPECT_EQ(spriteOf(strip, "BT_get_it.png")->getOpacity(), c.shown ? 255 : 0);
        EXPECT_EQ(spriteOf(strip, "banner_touch.png")->getOpacity(), 0);
        drainJava();
        expectMode(strip, c.backdrop, c.shown, c.perCheck);
        strip->removeFromParent();
    }
}

INSTANTIATE_TEST_SUITE_P(Connectivity, BannerStripOffline,
                         ::testing::Values(Connection::None, Connection::Offline),
                         [](const ::testing::TestParamInfo<Connection>& p) { return std::string(nameOf(p.param)); });

class BannerStripOnline : public BannerStripTest {
protected:
    void SetUp() override { setUpWith(Connection::Online); }
};

// Online: hidden asks for no connection; with the network banner up the backdrop shows under it
// and taps do nothing; once a banner was reported gone (IsBannerShow) the in-house banners show.
TEST_F(BannerStripOnline, Modes) {
    struct Case { const char* name; bool adManage, isBannerShow, backdrop; int shown; std::vector<JavaCall> perCheck; };
    const Case cases[] = {
        {"hidden", true, false, false, 0, {kHideAd}},
        {"network banner up", false, false, true, 0, {kIsConnected, kShowAd}},
        {"no network banner", false, true, true, 1, {kIsConnected, kHideAd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsBannerShow = c.isBannerShow;
        MyAds* strip = addStrip(c.adManage);
        h.step(kCheck);
        drainJava();
        expectMode(strip, c.backdrop, c.shown, c.perCheck);
        EXPECT_EQ(IsBannerShow, c.isBannerShow);  // the Java side's answers agree
        engine::Audio::getInstance().clearRecording();
        h.tap(384, 50);
        EXPECT_EQ(engine::openedUrls().size(), c.shown ? 1u : 0u);
        EXPECT_EQ(h.soundFiles().size(), c.shown ? 1u : 0u);
        engine::clearServiceRecords();
        strip->removeFromParent();
        h.step(kCheck);  // what the Java side still answers lands before the next row
        drainJava();
    }
}

// The network loses its banner: the next showAd is answered with HideBannerAd, which lands in the
// frame after; the check after that switches to the in-house banners and no longer asks for one.
TEST_F(BannerStripOnline, SwitchesToOwnBannersAtTheCheckAfterHideBannerAd) {
    MyAds* strip = addStrip(false);
    h.step(kCheck);
    drainJava();
    expectMode(strip, true, 0, {kIsConnected, kShowAd});
    ASSERT_TRUE(engine::jni::configureJavaSide("networkBanner", "false"));
    h.step(kCheck);  // a check: showAd
    EXPECT_EQ(drainJava(), (std::vector<JavaCall>{kIsConnected, kShowAd}));
    EXPECT_FALSE(IsBannerShow);
    h.step();  // HideBannerAd lands
    EXPECT_TRUE(IsBannerShow);
    EXPECT_EQ(shownBanner(strip), 0);
    h.step(kCheck - 1);  // the next check
    EXPECT_EQ(shownBanner(strip), 1);
    EXPECT_EQ(BannerSec, 1);
    EXPECT_EQ(drainJava(), (std::vector<JavaCall>{kIsConnected, kHideAd}));
    expectMode(strip, true, 1, {kIsConnected, kHideAd});
    h.tap(384, 50);
    ASSERT_EQ(engine::openedUrls().size(), 1u);
    EXPECT_EQ(engine::openedUrls()[0], inHouseBannerLinks[0]);
}

TEST_F(BannerStripTest, RotatesEverySixtyChecksInOwnMode) {
    MyAds* strip = addStrip(false);
    const int expected[] = {2, 3, 1, 2};
    for (int next : expected) {
        h.step(59 * kCheck);
        EXPECT_NE(shownBanner(strip), next);
        h.step(kCheck);
        EXPECT_EQ(BannerNo, next);
        EXPECT_EQ(BannerSec, 0);
        EXPECT_EQ(shownBanner(strip), next);
    }
}

TEST_F(BannerStripTest, OnlyOwnModeTimeCountsAndItCarriesOver) {
    MyAds* strip = addStrip(false);
    h.step(30 * kCheck);
    EXPECT_EQ(BannerSec, 30);
    AdManage = true;  // hidden mode: the count stands still
    h.step(100 * kCheck);
    EXPECT_EQ(BannerSec, 30);
    EXPECT_EQ(shownBanner(strip), 0);
    AdManage = false;
    h.step(15 * kCheck);
    strip->removeFromParent();  // the screen goes with its strip at BannerSec 45

    strip = addStrip(false);
    EXPECT_EQ(BannerSec, 45);
    h.step(14 * kCheck);
    EXPECT_EQ(BannerNo, 1);
    h.step(kCheck);  // 1.5 s after the new strip came up
    EXPECT_EQ(BannerNo, 2);
    EXPECT_EQ(shownBanner(strip), 2);
}

TEST_F(BannerStripTest, TapsOpenTheShownGameInsideTheTouchArea) {
    MyAds* strip = addStrip(false);
    h.tap(384, 50);  // before the first check the strip is in no mode
    EXPECT_TRUE(engine::openedUrls().empty());
    h.step(kCheck);

    struct Case { engine::Vec2 at; int bannerNo; bool opens; };
    const Case cases[] = {
        {{384, 50}, 1, true},   // centre of the touch area
        {{21, 6}, 3, true},     // its lower-left corner (728 x 90 around (384, 50))
        {{384, 200}, 2, false}, // above the strip
        {{10, 50}, 1, false},   // left of the touch area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        engine::clearServiceRecords();
        engine::Audio::getInstance().clearRecording();
        BannerNo = c.bannerNo;
        h.tap(c.at.x, c.at.y);
        if (c.opens) {
            ASSERT_EQ(engine::openedUrls().size(), 1u);
            EXPECT_EQ(engine::openedUrls()[0], inHouseBannerLinks[c.bannerNo - 1]);
            EXPECT_EQ(h.soundFiles(), std::vector<std::string>{"button.mp3"});
        } else {
            EXPECT_TRUE(engine::openedUrls().empty());
            EXPECT_TRUE(h.soundFiles().empty());
        }
    }

    // Hidden mode: the marker is clear, taps do nothing.
    AdManage = true;
    h.step(kCheck);
    engine::clearServiceRecords();
    h.tap(384, 50);
    EXPECT_TRUE(engine::openedUrls().empty());
    (void)strip;
}

TEST_F(BannerStripTest, AnswersWhileTheScreensTouchIsOff) {
    addStrip(false);
    FoodIndex = 1;
    LevelNumber = 1;
    host->openPopup(31, 55);  // screen touch off, story board up
    h.step(kCheck);
    h.tap(384, 50);
    ASSERT_EQ(engine::openedUrls().size(), 1u);
    EXPECT_EQ(engine::openedUrls()[0], inHouseBannerLinks[0]);
    EXPECT_EQ(host->screenTaps, 0);
}

TEST(BannerStripLayout, FollowsTheOrientation) {
    struct Case { int w, h, orientation; const char* backdrop; engine::Vec2 at; float scaleMin; };
    const Case cases[] = {{768, 1024, 2, "block_portraint.png", {384, 50}, 1.0f},
                          {1024, 768, 1, "block_landscape.png", {512, 50}, 1.0f},
                          {384, 768, 2, "block_portraint.png", {192, 37.5f}, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backdrop);
        resetShellState();
        testing_support::Harness h(c.w, c.h);
        HostScreen* host = runHost(h);
        deviceOrientation = c.orientation;
        MyAds* strip = host->addBannerStrip(false);
        ASSERT_NE(strip, nullptr);
        engine::Sprite* backdrop = spriteOf(strip, c.backdrop);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->getPosition(), c.at);
        EXPECT_EQ(spriteOf(strip, "banner_ad_qvx1.png")->getPosition(), c.at);
        EXPECT_FLOAT_EQ(spriteOf(strip, "banner_touch.png")->getScale(), c.scaleMin);
    }
}

}  // namespace
