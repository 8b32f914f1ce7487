// The tamberlux host with its Java side: the settings of the command line reach it, and every call
// into it lands in the report with the game time of the frame that made it.
#include "host.h"
#include "support/harness.h"

#include <engine/director.h>
#include <engine/jni.h>
#include <engine/node.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

namespace {

// Asks for the connection at launch and opens a link half a second later.
class LinkApp : public engine::Application {
public:
    explicit LinkApp(std::optional<bool>& connected) : connected(connected) {}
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

}  // namespace
