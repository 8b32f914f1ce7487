// The tamberlux host with its Java side: the settings of the command line reach it, every call
// into it lands in the report with the game time of the frame that made it, and its answers land
// in the same frames on every headless run.
#include "host.h"
#include "support/harness.h"

#include <engine/director.h>
#include <engine/jni.h>
#include <engine/node.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Asks for the connection at launch and opens a link half a second later. The start-up native
// does nothing here (the game's own handler would call in too).
class LinkApp : public engine::Application {
public:
    explicit LinkApp(std::optional<bool>& connected) : connected(connected) {
        engine::jni::setNativeHandler("initGameViaNative", [] {});
    }
    ~LinkApp() override { engine::jni::setNativeHandler("initGameViaNative", nullptr); }
    bool applicationDidFinishLaunching() override {
        auto* scene = engine::Scene::create();
        connected = engine::jni::callStaticBoolean("com/quorvane/tamberlux/Connectivity", "isConnected", "()Z");
        scene->scheduleOnce(
            [](float) {
                engine::jni::callStaticVoid("com/quorvane/tamberlux/AppActivity", "showMoreApps",
                                            "(Ljava/lang/String;)V", {"https://example.org/more"});
            },
            0.5f, "link");
        engine::Director::getInstance()->runWithScene(scene);
        return true;
    }
    std::optional<bool>& connected;
};

TEST(HostJava, OfflineReachesTheJavaSideAndItsCallsAreReported) {
    if (engine::jni::getJavaVM()) GTEST_SKIP() << "a JVM runs in this process; ctest runs this test alone";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string dir = testing_support::makeTempDir("tamberlux-hostjava");
    std::string error;
    auto options = app::parseOptions({"--headless", "--size", "120x160", "--seconds", "1", "--writable",
                                      dir + "writable", "--report", dir + "report.json", "--offline"},
                                     error);
    ASSERT_TRUE(options) << error;
    std::optional<bool> connected;
    ASSERT_EQ(app::runHost(*options, [&](const app::HostConfig&, app::ReportHooks&) {
                  return std::make_unique<LinkApp>(connected);
              }),
              app::kExitOk);
    EXPECT_EQ(connected, false);
    std::ifstream in(dir + "report.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document r;
    ASSERT_FALSE(r.Parse(text.str().c_str()).HasParseError()) << text.str();
    const auto& java = r["java"];
    ASSERT_EQ(java.Size(), 2u) << text.str();
    EXPECT_EQ(java[0]["t"].GetDouble(), 0.0);
    EXPECT_STREQ(java[0]["class"].GetString(), "Connectivity");
    EXPECT_STREQ(java[0]["method"].GetString(), "isConnected");
    EXPECT_EQ(java[0]["args"].Size(), 0u);
    // The frame whose update brings the 0.5 s timer due starts at 29/60 s; a call carries the time
    // of its frame, as a sound does.
    EXPECT_NEAR(java[1]["t"].GetDouble(), 29.0 / 60, 1e-5);
    EXPECT_STREQ(java[1]["class"].GetString(), "AppActivity");
    EXPECT_STREQ(java[1]["method"].GetString(), "showMoreApps");
    ASSERT_EQ(java[1]["args"].Size(), 1u);
    EXPECT_STREQ(java[1]["args"][0].GetString(), "https://example.org/more");
    testing_support::removeTree(dir);
}

// A chain of Java answers, each one's work posted to the engine thread: at launch it asks for an
// advert; when one is there the rewarded video plays; the reward moves to a second screen and puts
// the banner up; the banner's answer takes it down again; that asks for the closing advert, whose
// end ends the game.
class AdvertChainApp : public engine::Application {
public:
    explicit AdvertChainApp(app::ReportHooks& hooks) {
        hooks.state = [this] {
            return std::vector<std::pair<std::string, app::ReportValue>>{{"started", started}, {"rewards", rewards}};
        };
        using engine::jni::callStaticVoid;
        on("initGameViaNative", [this] { started = true; });
        on("AvailAd", [] { callStaticVoid(kActivity, "FaceBook_Reward", "()V"); });
        on("myCppFunction", [this] {
            ++rewards;
            auto* scene = engine::Scene::create();
            auto* layer = engine::Layer::create();
            layer->setName("Rewarded");
            scene->addChild(layer);
            engine::Director::getInstance()->replaceScene(scene);
            callStaticVoid(kActivity, "showAd", "()V");
        });
        on("ShowBannerAd", [] { callStaticVoid(kActivity, "hideAd", "()V"); });
        on("HideBannerAd", [] {
            callStaticVoid(kActivity, "setValueForCheckScreen", "(Ljava/lang/String;)V", {"closeApp"});
            callStaticVoid(kActivity, "loadAdmob", "()V");
        });
        on("endGame", [] { engine::Director::getInstance()->end(); });
    }
    ~AdvertChainApp() override {
        for (const char* name : {"initGameViaNative", "AvailAd", "myCppFunction", "ShowBannerAd", "HideBannerAd", "endGame"})
            engine::jni::setNativeHandler(name, nullptr);
    }
    bool applicationDidFinishLaunching() override {
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        engine::jni::callStaticVoid(kActivity, "isAvailAd", "()V");
        return true;
    }

private:
    static constexpr const char* kActivity = "com/quorvane/tamberlux/AppActivity";
    static void on(const char* native, std::function<void()> work) {
        engine::jni::setNativeHandler(native, [work] { engine::Director::getInstance()->post(work); });
    }
    bool started = false;
    long long rewards = 0;
};

TEST(HostJava, TwoHeadlessRunsGetJavasAnswersInTheSameFrames) {
    if (engine::jni::getJavaVM()) GTEST_SKIP() << "a JVM runs in this process; ctest runs this test alone";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string dir = testing_support::makeTempDir("tamberlux-hostjava");
    auto run = [&](const std::string& name) {
        std::string error;
        auto options = app::parseOptions({"--headless", "--size", "120x160", "--seconds", "5", "--writable",
                                          dir + name, "--report", dir + name + ".json"},
                                         error);
        EXPECT_TRUE(options) << error;
        if (!options) return std::string();
        EXPECT_EQ(app::runHost(*options, [](const app::HostConfig&, app::ReportHooks& hooks) {
                      return std::make_unique<AdvertChainApp>(hooks);
                  }),
                  app::kExitOk);
        std::ifstream in(dir + name + ".json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string first = run("first");
    EXPECT_EQ(run("second"), first);

    rapidjson::Document r;
    ASSERT_FALSE(r.Parse(first.c_str()).HasParseError()) << first;
    // Frames: AvailAd at 0.2 s (12), the reward 1.5 s later (102), the banner up (103) and down
    // (104), the closing advert's 0.8 s (152): the game ends in frame 152.
    EXPECT_EQ(r["frames"].GetUint64(), 153u) << first;
    const std::vector<std::pair<const char*, double>> calls = {
        {"isAvailAd", 0}, {"FaceBook_Reward", 12}, {"showAd", 102}, {"hideAd", 103},
        {"setValueForCheckScreen", 104}, {"loadAdmob", 104}};
    const auto& java = r["java"];
    ASSERT_EQ(java.Size(), calls.size()) << first;
    for (rapidjson::SizeType i = 0; i < java.Size(); ++i) {
        EXPECT_STREQ(java[i]["method"].GetString(), calls[i].first);
        EXPECT_NEAR(java[i]["t"].GetDouble(), calls[i].second / 60, 1e-5) << calls[i].first;
    }
    const auto& scenes = r["scenes"];
    ASSERT_EQ(scenes.Size(), 2u) << first;
    EXPECT_STREQ(scenes[1]["screen"].GetString(), "Rewarded");
    EXPECT_NEAR(scenes[1]["t"].GetDouble(), 103.0 / 60, 1e-5);
    EXPECT_EQ(r["state"]["started"].GetBool(), true);
    EXPECT_EQ(r["state"]["rewards"].GetInt64(), 1);
    testing_support::removeTree(dir);
}

// The first frame is drawn while the JVM may still be starting: what the game asks before it is
// up (at launch and in the first frame) is made once it is, in the order asked and at the clock
// it was asked at; the connection test answers at once as Connectivity does, online here.
class EarlyCallsApp : public engine::Application {
public:
    explicit EarlyCallsApp(std::vector<bool>& connected) : connected(connected) {
        engine::jni::setNativeHandler("initGameViaNative", [] {});
        // The advert's answer to the kept isAvailAd comes 0.2 s after the launch, as it would.
        engine::jni::setNativeHandler("AvailAd", [this] {
            engine::Director::getInstance()->post([this] { availAt = engine::Director::getInstance()->getTotalTime(); });
        });
    }
    ~EarlyCallsApp() override {
        engine::jni::setNativeHandler("initGameViaNative", nullptr);
        engine::jni::setNativeHandler("AvailAd", nullptr);
    }
    bool applicationDidFinishLaunching() override {
        using engine::jni::callStaticVoid;
        auto* scene = engine::Scene::create();
        callStaticVoid(kActivity, "hideAd", "()V");
        ask();
        callStaticVoid(kActivity, "isAvailAd", "()V");
        scene->scheduleOnce(
            [this](float) {
                ask();
                callStaticVoid(kActivity, "showMoreApps", "(Ljava/lang/String;)V", {"first frame"});
            },
            0, "first frame");
        scene->scheduleOnce([this](float) { ask(); }, 0.1f, "later");
        engine::Director::getInstance()->runWithScene(scene);
        return true;
    }
    void ask() {
        connected.push_back(
            engine::jni::callStaticBoolean("com/quorvane/tamberlux/Connectivity", "isConnected", "()Z").value_or(false));
    }
    static constexpr const char* kActivity = "com/quorvane/tamberlux/AppActivity";
    std::vector<bool>& connected;
    double availAt = -1;
};

TEST(HostJava, CallsBeforeTheVMIsUpAreMadeInOrderAtTheirTimes) {
    if (engine::jni::getJavaVM()) GTEST_SKIP() << "a JVM runs in this process; ctest runs this test alone";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string dir = testing_support::makeTempDir("tamberlux-hostjava");
    std::string error;
    auto options = app::parseOptions({"--headless", "--size", "120x160", "--seconds", "0.5", "--writable",
                                      dir + "writable", "--report", dir + "report.json"},
                                     error);
    ASSERT_TRUE(options) << error;
    std::vector<bool> connected;
    double availAt = -2;
    ASSERT_EQ(app::runHost(*options, [&](const app::HostConfig&, app::ReportHooks& hooks) {
                  auto a = std::make_unique<EarlyCallsApp>(connected);
                  hooks.state = [p = a.get(), &availAt] {
                      availAt = p->availAt;
                      return std::vector<std::pair<std::string, app::ReportValue>>{};
                  };
                  return a;
              }),
              app::kExitOk);
    EXPECT_EQ(connected, (std::vector<bool>{true, true, true}));
    EXPECT_NEAR(availAt, 12.0 / 60, 1e-5);  // the first frame starting at 0.2 s or later
    std::ifstream in(dir + "report.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document r;
    ASSERT_FALSE(r.Parse(text.str().c_str()).HasParseError()) << text.str();
    const std::vector<std::pair<const char*, double>> calls = {
        {"hideAd", 0}, {"isConnected", 0}, {"isAvailAd", 0}, {"isConnected", 0}, {"showMoreApps", 0},
        {"isConnected", 5.0 / 60}};
    const auto& java = r["java"];
    ASSERT_EQ(java.Size(), calls.size()) << text.str();
    for (rapidjson::SizeType i = 0; i < java.Size(); ++i) {
        EXPECT_STREQ(java[i]["method"].GetString(), calls[i].first) << i;
        EXPECT_NEAR(java[i]["t"].GetDouble(), calls[i].second, 1e-5) << i;
    }
    testing_support::removeTree(dir);
}

}  // namespace
