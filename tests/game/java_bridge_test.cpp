// The game's side of the Java bridge against a real JVM running tamberlux.jar: the load hook,
// every AdmobHelper call as the Java side records it, and each native's effect. The Java side
// keeps the game's clock: advancing it sends the answers due by then from its own thread, and
// what the natives hand to the engine thread runs in the next frame that runs, also when they
// arrive before launch or while the frame loop stands still.
#include "support/harness.h"
#include "support/java_vm.h"

#include "shell/AdmobHelper.h"
#include "shell/AppDelegate.h"
#include "shell/BuildConfig.h"
#include "shell/GameConfig.h"
#include "shell/GameState.h"
#include "shell/JavaNatives.h"

#include <engine/jni.h>
#include <engine/services.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace jni = engine::jni;

struct Native {
    const char* name;
    void (*handler)();
};
constexpr Native kNatives[] = {
    {"myCppFunction", JavaNatives::myCppFunction},   {"myInternetMessage", JavaNatives::myInternetMessage},
    {"AvailAd", JavaNatives::AvailAd},               {"NotAvailAd", JavaNatives::NotAvailAd},
    {"ShowBannerAd", JavaNatives::ShowBannerAd},     {"HideBannerAd", JavaNatives::HideBannerAd},
    {"initGameViaNative", JavaNatives::initGameViaNative}, {"endGame", JavaNatives::endGame},
};

using Calls = std::vector<std::vector<std::string>>;  // class, method, arguments...

Calls drain() {
    Calls calls;
    for (jni::RecordedCall& c : jni::drainJavaCalls()) {
        std::vector<std::string> call{c.className, c.method};
        call.insert(call.end(), c.args.begin(), c.args.end());
        calls.push_back(std::move(call));
    }
    return calls;
}

bool launchedBefore = false;  // the library was loaded (and its hook ran) earlier in this process
std::string firstLaunchLog;

class JavaBridge : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::useJavaVM(TAMBERLUX_JAVA_JAR))
            GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
        for (auto [key, value] : {std::pair{"offline", "false"}, {"advertReady", "true"}, {"declineVideo", "false"},
                                  {"networkBanner", "true"}, {"log", "false"}})
            ASSERT_TRUE(jni::configureJavaSide(key, value)) << key;
        for (const Native& n : kNatives) natives.record(n.name, n.handler);
        // Another test's launch made the application already when one stands.
        const bool first = !launchedBefore && !engine::Application::getInstance();
        if (first) testing::internal::CaptureStderr();
        std::string error;
        const bool launched = jni::launchJavaSide(&error);
        if (first) firstLaunchLog = testing::internal::GetCapturedStderr();
        firstLaunch = first;
        launchedBefore = true;
        ASSERT_TRUE(launched) << error;
        // As the phone's activity does once it runs, the Java side asks the game to start.
        jni::advanceJavaSide(0);
        ASSERT_TRUE(natives.waitFor("initGameViaNative")) << firstLaunchLog;
        gameConfig = {};
    }
    void TearDown() override {
        jni::stopJavaSide();
        natives.stop();
        JavaNatives::install();
        gameConfig = {};
    }

    testing_support::Harness harness{96, 128, false};
    testing_support::NativeRecorder natives;
    bool firstLaunch = false;
};

TEST_F(JavaBridge, LoadingTheLibraryLogsOnceAndMakesTheApplicationWhichStartsTheAdverts) {
    if (!firstLaunch) GTEST_SKIP() << "the library was loaded earlier in this process";
    size_t lines = 0;
    for (size_t at = firstLaunchLog.find("D/main: "); at != std::string::npos; at = firstLaunchLog.find("D/main: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << firstLaunchLog;
    auto* made = dynamic_cast<AppDelegate*>(engine::Application::getInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AppDelegate::sharedApplication(), made);  // the host gets the same one

    // initGameViaNative came before any frame: its call into Java waits for the first one.
    EXPECT_EQ(harness.director().getTotalFrames(), 0u);
    EXPECT_TRUE(drain().empty());
    harness.step();
    EXPECT_EQ(drain(), (Calls{{"AppActivity", "loadApp", advertApplicationKey, "", ""}}));
}

TEST_F(JavaBridge, EveryHelperCallsItsJavaMethodWithItsArguments) {
    harness.step();
    drain();
    AdmobHelper::showAd();
    AdmobHelper::hideAd();
    AdmobHelper::loadAdmob();
    AdmobHelper::isAvailAd();
    AdmobHelper::setValueForCheckScreen("closeApp");
    AdmobHelper::showMoreApps(developerPageLink);
    AdmobHelper::loadApp(advertApplicationKey, "", "");
    AdmobHelper::ShareImageJNI();
    AdmobHelper::FaceBook_Reward();
    EXPECT_TRUE(AdmobHelper::isInternetConnected());
    ASSERT_TRUE(jni::configureJavaSide("offline", "true"));
    EXPECT_FALSE(AdmobHelper::isInternetConnected());
    ASSERT_TRUE(jni::configureJavaSide("offline", "false"));
    gameConfig.offline = true;  // --offline: no connection whatever Java says; Java is still asked
    EXPECT_FALSE(AdmobHelper::isInternetConnected());
    EXPECT_EQ(drain(), (Calls{{"AppActivity", "showAd"},
                              {"AppActivity", "hideAd"},
                              {"AppActivity", "loadAdmob"},
                              {"AppActivity", "isAvailAd"},
                              {"AppActivity", "setValueForCheckScreen", "closeApp"},
                              {"AppActivity", "showMoreApps", developerPageLink},
                              {"AppActivity", "loadApp", advertApplicationKey, "", ""},
                              {"AppActivity", "ShareImageJNI"},
                              {"AppActivity", "FaceBook_Reward"},
                              {"Connectivity", "isConnected"},
                              {"Connectivity", "isConnected"},
                              {"Connectivity", "isConnected"}}));
    EXPECT_FALSE(jni::getEnv()->ExceptionCheck());
}

// Each case: what holds before, how the Java side is brought to call the native, and the effect.
struct NativeCase {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> trigger;
    const char* native;
    std::function<bool()> effect;
};

void PrintTo(const NativeCase& c, std::ostream* os) { *os << c.name; }

class NativeEffects : public JavaBridge, public ::testing::WithParamInterface<NativeCase> {};

Calls javaCalls;  // what the Java side recorded in the current case

TEST_P(NativeEffects, LandOnTheEngineThreadInTheNextFrame) {
    const NativeCase& c = GetParam();
    harness.step();
    drain();
    engine::clearServiceRecords();
    javaCalls.clear();
    c.arrange();
    ASSERT_FALSE(c.effect());
    natives.clear();
    c.trigger();
    // Far enough on for every answer (a video plays 1.5 s); no frame runs meanwhile.
    jni::advanceJavaSide(harness.time() + 2);
    ASSERT_TRUE(natives.waitFor(c.native)) << c.native << " never came";
    EXPECT_TRUE(natives.allFromOtherThreads());
    EXPECT_FALSE(c.effect()) << "before the next frame";
    harness.step();
    EXPECT_TRUE(c.effect());
}

void configure(const char* key, const char* value) { ASSERT_TRUE(jni::configureJavaSide(key, value)) << key; }

INSTANTIATE_TEST_SUITE_P(
    Natives, NativeEffects,
    ::testing::Values(
        NativeCase{"AvailAd", [] { isAvail = false; }, AdmobHelper::isAvailAd, "AvailAd", [] { return isAvail; }},
        NativeCase{"NotAvailAd",
                   [] {
                       isAvail = true;
                       configure("advertReady", "false");
                   },
                   AdmobHelper::isAvailAd, "NotAvailAd", [] { return !isAvail; }},
        NativeCase{"ShowBannerAd", [] { IsBannerShow = true; },
                   [] {
                       AdmobHelper::hideAd();  // a banner the Java side still shows is first taken down
                       AdmobHelper::showAd();
                   },
                   "ShowBannerAd", [] { return !IsBannerShow; }},
        NativeCase{"HideBannerAd",
                   [] {
                       IsBannerShow = false;
                       configure("networkBanner", "false");
                   },
                   AdmobHelper::showAd, "HideBannerAd", [] { return IsBannerShow; }},
        // The start value of requestVideoItemIndex opens lock 1.
        NativeCase{"myCppFunction",
                   [] {
                       requestVideoItemIndex = 1;
                       engine::Settings::getInstance().setBool("V4VC_PlayVideo1", false);
                   },
                   AdmobHelper::FaceBook_Reward, "myCppFunction",
                   [] { return engine::Settings::getInstance().getBool("V4VC_PlayVideo1"); }},
        NativeCase{"myInternetMessage", [] { configure("offline", "true"); }, AdmobHelper::FaceBook_Reward,
                   "myInternetMessage",
                   [] {
                       const auto& boxes = engine::messageBoxes();
                       return boxes.size() == 1 && boxes[0].title == "No Ad to show" && boxes[0].text.empty();
                   }},
        NativeCase{"initGameViaNative", [] {}, [] { ASSERT_TRUE(jni::launchJavaSide()); }, "initGameViaNative",
                   [] {
                       for (auto& c : drain()) javaCalls.push_back(c);
                       return javaCalls == Calls{{"AppActivity", "loadApp", advertApplicationKey, "", ""}};
                   }},
        NativeCase{"endGame", [] { configure("advertReady", "false"); },
                   [] {
                       AdmobHelper::setValueForCheckScreen("closeApp");
                       AdmobHelper::loadAdmob();
                   },
                   "endGame", [] { return engine::Director::getInstance()->isEnded(); }}),
    [](const ::testing::TestParamInfo<NativeCase>& p) { return std::string(p.param.name); });

TEST_F(JavaBridge, NativesWaitWhileTheFrameLoopStandsStill) {
    harness.runEmptyScene();
    harness.step();
    AppDelegate app;
    app.applicationDidEnterBackground();
    isAvail = false;
    natives.clear();
    AdmobHelper::isAvailAd();
    // The host's clock goes on in the background: the answer comes after 0.2 s of it.
    jni::advanceJavaSide(harness.time() + 1);
    ASSERT_TRUE(natives.waitFor("AvailAd"));
    harness.step(5);  // no frame runs
    EXPECT_FALSE(isAvail);
    app.applicationWillEnterForeground();
    harness.step();
    EXPECT_TRUE(isAvail);
}

}  // namespace
