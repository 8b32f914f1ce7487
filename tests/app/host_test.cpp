// Headless runs of the host: a scripted second of play written to the report, and the executable
// refusing a bad script before anything runs.
#include "host.h"
#include "support/harness.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/image.h>
#include <engine/input.h>
#include <engine/node.h>
#include <engine/settings.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// A red screen that plays "tap.wav" and counts each touch; the back key moves on to a second one.
class TapScreen : public engine::LayerColor {
public:
    // The fill is pure, opaque red, so that the pixel read back from the shot can be tested for
    // exactly 255, 0, 0.
    static TapScreen* create() { return engine::makeObject<TapScreen>(engine::Color4B{255, 0, 0, 255}); }
};

// The smallest application with something to report: a tap makes a sound and changes a setting, a
// key release changes the scene, and going to the background stops the frames. Both listeners are
// tied to the first screen, not to the application.
class TapApp : public engine::Application {
public:
    int taps = 0;

    bool applicationDidFinishLaunching() override {
        auto* director = engine::Director::getInstance();
        auto* scene = engine::Scene::create();
        auto* screen = TapScreen::create();
        scene->addChild(screen);
        auto* touches = engine::TouchAllAtOnceListener::create();
        touches->onTouchesBegan = [this](const std::vector<engine::Touch*>&, engine::Event*) {
            engine::Audio::getInstance().playEffect("tap.wav");
            // The count is raised before it is stored, so the setting and the field agree: the
            // first tap stores 1, which the report must show under both "state" and "settings".
            engine::Settings::getInstance().setInt("taps", ++taps);
        };
        director->getEventDispatcher().addListener(touches, screen);
        auto* keys = engine::KeyListener::create();
        // The key code is ignored, so the release of any key moves on. The director is captured by
        // value because the local pointer is gone when this runs.
        keys->onKeyReleased = [director](engine::KeyCode, engine::Event*) {
            auto* next = engine::Scene::create();
            auto* layer = engine::Layer::create();
            // The report gives this name as the screen's; the first screen is given none and is
            // expected under "TapScreen".
            layer->setName("Second");
            next->addChild(layer);
            director->replaceScene(next);
        };
        director->getEventDispatcher().addListener(keys, screen);
        director->runWithScene(scene);
        return true;
    }
    // With the animation stopped no frames are drawn, which is why the report counts fewer frames
    // than the scripted second would hold.
    void applicationDidEnterBackground() override { engine::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::Director::getInstance()->startAnimation(); }
};

// A file that cannot be opened reads as the empty string, not as an error.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a folder of its own, removed afterwards, so reports, scripts and error texts of
// one test are never seen by another.
class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver that the environment already names; these are
        // defaults for a machine without screen or sound device. Binaries started by runBinary
        // inherit them.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir_ = testing_support::makeTempDir("tamberlux-host");
    }
    void TearDown() override { testing_support::removeTree(dir_); }
    // Plain joining without a separator, so dir_ has to end in one.
    std::string path(const std::string& name) const { return dir_ + name; }
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the text
    // is on disk before the host reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

    std::string dir_;
};

TEST_F(HostRun, ScriptedSecondIsReported) {
    write("script.txt",
          "# tap, back to the second screen, a short background\n"
          "0.5 tap 60 80\n"
          "0.5 shot " + path("shot.png") + "\n"
          "0.75 key back\n"
          "0.8 background\n"
          "0.9 foreground\n");
    std::string error;
    // The writable folder is a subfolder of the test's own, while the script, the shot and the
    // report lie beside it; that keeps them out of the report's "files".
    auto options = app::parseOptions({"--headless", "--size", "120x160", "--seconds", "1", "--script", path("script.txt"),
                                      "--writable", path("writable"), "--report", path("report.json"), "--offline",
                                      "--web-service", "http://127.0.0.1:9/"},
                                     error);
    ASSERT_TRUE(options) << error;

    app::HostConfig seen;
    // Only borrowed: the factory below returns the owning pointer to runHost. The state hook uses
    // this copy while the host runs, and the test does not touch it after runHost returns.
    TapApp* application = nullptr;
    int code = app::runHost(*options, [&](const app::HostConfig& config, app::ReportHooks& hooks) {
        seen = config;
        auto made = std::make_unique<TapApp>();
        application = made.get();
        hooks.state = [application] {
            return std::vector<std::pair<std::string, app::ReportValue>>{{"taps", (long long)application->taps}};
        };
        // These hooks hand over what is new each time they are asked.
        hooks.java = [asked = false]() mutable {
            // std::exchange returns the old flag and sets it, so the first call hands over the
            // entry and later ones an empty list. The lambda must be mutable to change its own
            // flag. However often the host asks, the report should hold the entry once.
            if (std::exchange(asked, true)) return std::vector<app::JavaCall>{};
            return std::vector<app::JavaCall>{{0.25, "AdmobHelper", "showAd", {std::string("x"), 3LL, true}}};
        };
        hooks.messages = [asked = false]() mutable {
            if (std::exchange(asked, true)) return std::vector<app::MessageBoxShown>{};
            return std::vector<app::MessageBoxShown>{{0.5, "No Ad to show", ""}};
        };
        return made;
    });
    // Fatal on purpose: without a finished run there may be no report to parse, and the checks
    // below would read nothing.
    ASSERT_EQ(code, app::kExitOk);
    EXPECT_TRUE(seen.offline);
    // The base arrives as it was typed, with its trailing '/'.
    EXPECT_EQ(seen.webService, "http://127.0.0.1:9/");

    rapidjson::Document r;
    r.Parse(readText(path("report.json")).c_str());
    ASSERT_FALSE(r.HasParseError());
    for (const char* field : {"screen", "time", "frames", "scenes", "sounds", "music", "java", "state", "settings",
                              "files", "messages"})
        EXPECT_TRUE(r.HasMember(field)) << field;

    EXPECT_STREQ(r["screen"].GetString(), "Second");
    // 48 frames up to the background at 0.8, none until 0.9, 6 more to 1.0.
    EXPECT_EQ(r["frames"].GetUint64(), 54u);
    // Time follows the frames drawn: 54 frames at 60 a second are 0.9 s. The 0.1 s in the
    // background is missing from it, although the script's own clock ran on to reach "foreground"
    // at 0.9.
    EXPECT_DOUBLE_EQ(r["time"].GetDouble(), 0.9);

    const auto& scenes = r["scenes"];
    // Sizes are asserted before elements are read, here and below, because RapidJSON does not
    // allow an index past the end of an array.
    ASSERT_EQ(scenes.Size(), 2u);
    EXPECT_EQ(scenes[0]["t"].GetDouble(), 0.0);
    EXPECT_STREQ(scenes[0]["screen"].GetString(), "TapScreen");
    EXPECT_DOUBLE_EQ(scenes[1]["t"].GetDouble(), 0.75);
    EXPECT_STREQ(scenes[1]["screen"].GetString(), "Second");

    const auto& sounds = r["sounds"];
    ASSERT_EQ(sounds.Size(), 1u);
    EXPECT_DOUBLE_EQ(sounds[0]["t"].GetDouble(), 0.5);
    EXPECT_STREQ(sounds[0]["file"].GetString(), "tap.wav");
    EXPECT_FALSE(sounds[0]["loop"].GetBool());
    EXPECT_STREQ(r["music"]["file"].GetString(), "");
    EXPECT_FALSE(r["music"]["playing"].GetBool());

    EXPECT_EQ(r["state"]["taps"].GetInt(), 1);
    EXPECT_EQ(r["settings"]["taps"].GetInt(), 1);
    ASSERT_EQ(r["files"].Size(), 1u);
    EXPECT_STREQ(r["files"][0].GetString(), "settings.json");

    const auto& java = r["java"];
    ASSERT_EQ(java.Size(), 1u);
    EXPECT_STREQ(java[0]["class"].GetString(), "AdmobHelper");
    EXPECT_STREQ(java[0]["method"].GetString(), "showAd");
    ASSERT_EQ(java[0]["args"].Size(), 3u);
    EXPECT_STREQ(java[0]["args"][0].GetString(), "x");
    EXPECT_EQ(java[0]["args"][1].GetInt(), 3);
    EXPECT_TRUE(java[0]["args"][2].GetBool());
    ASSERT_EQ(r["messages"].Size(), 1u);
    EXPECT_STREQ(r["messages"][0]["title"].GetString(), "No Ad to show");

    // The shot at 0.5 is the frame drawn then: the red screen, before the back key.
    engine::Image* shot = engine::Image::createFromFile(path("shot.png"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getWidth(), 120);
    EXPECT_EQ(shot->getHeight(), 160);
    // Four bytes a pixel and 120 pixels a row: row 80, column 60 starts at (9600 + 60) × 4 = byte
    // 38640, the middle of the picture.
    const uint8_t* px = shot->getData() + (80 * 120 + 60) * 4;
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    // Comes last because shot and px may not be used once the pool has been emptied.
    engine::drainAutoreleasePool();
}

// Records what the window's events became.
class Calls : public app::ScriptTarget {
public:
    std::vector<std::string> log;
    void touchBegan(engine::Vec2 p) override { add("began", p); }
    void touchMoved(engine::Vec2 p) override { add("moved", p); }
    void touchEnded(engine::Vec2 p) override { add("ended", p); }
    void keyBack() override { log.push_back("back"); }
    void background() override { log.push_back("background"); }
    void foreground() override { log.push_back("foreground"); }

private:
    // %g writes whole numbers without decimals, so a point reads "10,150" and the log can be
    // compared as plain strings.
    void add(const char* what, engine::Vec2 p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %g,%g", what, p.x, p.y);
        log.push_back(buf);
    }
};

// Window y runs down and world y up, so in a view 200 high a press at y 50 begins at 200 - 50 =
// 150. Moves before the press or after the release, a second press while one is held and a second
// release must leave no trace. Escape (27) and backspace count as back on release, not on press;
// 'a' does nothing.
TEST(PlatformInput, MouseIsOneTouchInWorldPointsAndKeysAreBack) {
    testing_support::Harness h(100, 200, false);
    using T = engine::PlatformEvent::Type;
    auto ev = [](T type, float x = 0, float y = 0, int key = 0) { return engine::PlatformEvent{type, {x, y}, key}; };
    app::PlatformInput input;
    Calls calls;
    EXPECT_TRUE(input.deliver({ev(T::MouseMove, 1, 1), ev(T::MouseDown, 10, 50), ev(T::MouseDown, 11, 50),
                               ev(T::MouseMove, 20, 60), ev(T::MouseUp, 30, 70), ev(T::MouseMove, 40, 80),
                               ev(T::MouseUp, 40, 80), ev(T::KeyDown, 0, 0, 27), ev(T::KeyUp, 0, 0, 27),
                               ev(T::KeyUp, 0, 0, '\b'), ev(T::KeyUp, 0, 0, 'a'), ev(T::Minimized), ev(T::Restored)},
                              calls));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"began 10,150", "moved 20,140", "ended 30,130", "back", "back",
                                                   "background", "foreground"}));
    // The result tells whether to go on: true for the ordinary events above, false once the window
    // asks to quit.
    EXPECT_FALSE(input.deliver({ev(T::Quit)}, calls));
}

// Runs the real executable through the shell and returns its exit code, or -1 when it did not exit
// normally, such as by a signal. The error file is overwritten by each run, so it holds the latest
// run's text alone. Arguments are not quoted: a path with a space would be split.
int runBinary(const std::string& args, const std::string& errFile) {
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + TAMBERLUX_BINARY + " " + args + " 2>" + errFile;
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HostRun, BadInputStopsBeforeTheRun) {
    write("bad.txt", "0 tap 10 10\n0.5 tap 10\n");
    EXPECT_EQ(runBinary("--headless --script " + path("bad.txt") + " --report " + path("r.json"), path("err")),
              app::kExitUsage);
    EXPECT_NE(readText(path("err")).find(path("bad.txt") + ":2: 'tap X Y': missing numbers"), std::string::npos)
        << readText(path("err"));
    // No report file means that the run never started.
    EXPECT_FALSE(std::ifstream(path("r.json")).good());

    EXPECT_EQ(runBinary("--headless --seconds never", path("err")), app::kExitUsage);
    EXPECT_NE(readText(path("err")).find("--seconds 'never': not a number"), std::string::npos);
}

TEST_F(HostRun, RefusedInputExitsWithUsageBeforeTheRun) {
    write("taps.txt", "0 tap 10 10\n1 tap 10 10\n1 tap 20 20\n");
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {"--script " + dir_, dir_ + ": is a folder, not a script file"},
        {"--script /dev/zero", "/dev/zero: is not a regular file"},
        {"--script " + path("taps.txt"), path("taps.txt") + ":3: 'tap' while the pointer is down from the tap on line 2"},
        {"--size 16384x16384", "--size '16384x16384': each side must be from 1 to 8192"},
    };
    for (const Case& c : cases) {
        // The cases share one report path; as none of them may create the file, its absence stays
        // a valid check for the next case.
        EXPECT_EQ(runBinary("--headless --seconds 0.1 --report " + path("r.json") + " " + c.args, path("err")),
                  app::kExitUsage)
            << c.args;
        EXPECT_NE(readText(path("err")).find(c.message), std::string::npos) << readText(path("err"));
        EXPECT_FALSE(std::ifstream(path("r.json")).good()) << c.args;
    }
}

TEST_F(HostRun, UnwritableFolderIsToldAtStart) {
    // /proc/self is a folder that takes no new file, whoever runs the game.
    EXPECT_EQ(runBinary("--headless --seconds 0.1 --writable /proc/self", path("err")), app::kExitOk);
    // An unwritable folder is a warning, not a refusal: the run above still ends with kExitOk. The
    // message shows the folder with a '/' added to what was typed.
    EXPECT_NE(readText(path("err")).find("the writable folder /proc/self/ cannot be written"), std::string::npos)
        << readText(path("err"));
    EXPECT_EQ(runBinary("--headless --seconds 0.1 --writable " + path("w"), path("err")), app::kExitOk);
    EXPECT_EQ(readText(path("err")).find("cannot be written"), std::string::npos) << readText(path("err"));
    // The trial file used to test the folder must be gone after the run. rfind with position 0
    // matches only at the start of the name, so npos means that the name does not begin with
    // ".write-probe". The iterator throws if the host did not create the folder.
    for (const auto& entry : std::filesystem::directory_iterator(path("w")))
        EXPECT_EQ(entry.path().filename().string().rfind(".write-probe", 0), std::string::npos) << entry.path();
}

TEST_F(HostRun, ScreenshotAfterTheRunFails) {
    // The shot is asked for at 1 s but the run ends at 0.1 s, so its moment never comes. The
    // arguments are valid in themselves, hence kExitFailure and not kExitUsage.
    EXPECT_EQ(runBinary("--headless --seconds 0.1 --writable " + path("w") + " --screenshot 1:" + path("late.png"),
                        path("err")),
              app::kExitFailure);
    EXPECT_NE(readText(path("err")).find("no screenshot"), std::string::npos);
    EXPECT_FALSE(std::ifstream(path("late.png")).good());
}

}  // namespace
