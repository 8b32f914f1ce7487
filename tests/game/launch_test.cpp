// Start-up and lifecycle of the application object: launch on a first and a later run, the
// orientation for wide, tall and square screens, and background and foreground with the sound
// setting on or off and the music playing or not.
#include "support/harness.h"

#include "shell/AppDelegate.h"
#include "shell/GameState.h"
#include "shell/Splash.h"

#include <engine/audio.h>
#include <engine/files.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using engine::Settings;
using Call = engine::AudioEvent::Type;

std::string lockKey(int id) { return "V4VC_PlayVideo" + std::to_string(id); }

engine::Node* screenOf(engine::Scene* scene) {
    return scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
}

struct LaunchCase {
    const char* name;
    std::vector<std::pair<std::string, Settings::Value>> stored;  // before the launch
    bool isSound;
    int posterTurn;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class Launch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(Launch, WritesTheFirstRunKeysOnceClosesEveryLockAndOpensTheTitle) {
    const LaunchCase& c = GetParam();
    testing_support::Harness harness(96, 128);
    Settings& settings = Settings::getInstance();
    for (const auto& [key, value] : c.stored) {
        if (const bool* b = std::get_if<bool>(&value)) settings.setBool(key, *b);
        else if (const int* i = std::get_if<int>(&value)) settings.setInt(key, *i);
    }
    engine::Director& director = harness.director();
    director.setDisplayStats(true);
    director.setAnimationInterval(1.0 / 30);
    engine::Director::setGLContextAttrs({5, 6, 5, 0, 16, 0});
    indexScene = 7;

    AppDelegate app;
    app.initGLContextAttrs();
    const engine::GLContextAttrs attrs = engine::Director::getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{attrs.red, attrs.green, attrs.blue, attrs.alpha, attrs.depth, attrs.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    EXPECT_FALSE(director.isDisplayStats());
    EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 60);
    EXPECT_TRUE(settings.getBool("isFirstTime"));
    EXPECT_EQ(settings.getBool("isSound"), c.isSound);
    EXPECT_EQ(settings.getInt("getPosterTurnIndex"), c.posterTurn);
    int closed = 0;
    for (int id = 1; id <= 500; ++id) closed += !settings.getBool(lockKey(id), true);  // stored as bool false
    EXPECT_EQ(closed, 500);
    EXPECT_TRUE(settings.getBool(lockKey(501), true));  // nothing beyond 500 is stored

    // The title is the first scene, at once and without a transition.
    EXPECT_NE(dynamic_cast<Splash*>(screenOf(director.getRunningScene())), nullptr);
    EXPECT_FALSE(director.isChangingScene());
    EXPECT_EQ(indexScene, 0);

    // The launch writes reach the file at the end of the first frame.
    harness.step();
    settings.reload();
    EXPECT_EQ(settings.getBool("isSound"), c.isSound);
    EXPECT_EQ(settings.getInt("getPosterTurnIndex"), c.posterTurn);
    EXPECT_FALSE(settings.getBool(lockKey(500), true));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Launch,
    ::testing::Values(LaunchCase{"FirstRun", {}, true, 1},
                      LaunchCase{"LaterRun",
                                 {{"isFirstTime", true},
                                  {"isSound", false},
                                  {"getPosterTurnIndex", 4},
                                  {lockKey(1), true},
                                  {lockKey(27), true},
                                  {lockKey(500), true},
                                  {lockKey(7), 1}},  // another type: replaced by the bool
                                 false, 4}),
    [](const ::testing::TestParamInfo<LaunchCase>& p) { return std::string(p.param.name); });

struct OrientationCase {
    int width, height;
    int orientation;
    const char* line;
};

void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class Orientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Orientation, FollowsTheVisibleSize) {
    const OrientationCase& c = GetParam();
    testing_support::Harness harness(c.width, c.height);
    deviceOrientation = 0;
    AppDelegate app;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(deviceOrientation, c.orientation);
    EXPECT_NE(log.find(std::string(c.line) + "\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Sizes, Orientation,
                         ::testing::Values(OrientationCase{160, 120, 1, "Landscape"},
                                           OrientationCase{120, 160, 2, "Portrait"},
                                           OrientationCase{128, 128, 2, "Portrait"}),
                         [](const ::testing::TestParamInfo<OrientationCase>& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST(LaunchView, MakesItsOwnGLViewWhenTheDirectorHasNone) {
    testing_support::Harness harness(120, 160, false);
    {
        AppDelegate app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        ASSERT_NE(harness.director().getGLView(), nullptr);
        testing_support::keepLibrariesLoaded();  // sanitizer builds: the GL driver's memory stays named
        EXPECT_EQ(harness.director().getGLView()->getFrameSize().width, 120);
        EXPECT_EQ(harness.director().getVisibleSize().height, 160);
        harness.step();
    }
    // The view went with the application object; the director no longer points at it.
    EXPECT_EQ(harness.director().getGLView(), nullptr);
}

// Background and foreground. The music counts as playing only while it plays: after a trip to
// the background it is paused, so coming back starts it again from the beginning.
struct LifecycleCase {
    const char* name;
    bool isSound;
    bool musicBefore;  // the music plays before
    bool background;   // the app goes to the background first (else: foreground alone)
    std::vector<Call> onForeground;
    bool playingAfter;
    float volumeAfter;
};

void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, BackgroundStopsAndPausesForegroundFollowsTheSoundSetting) {
    const LifecycleCase& c = GetParam();
    testing_support::Harness harness(96, 128, false);
    // Sound files of our own, so that the music can count as playing.
    const std::string sounds = testing_support::makeTempDir("tamberlux-sounds");
    std::ofstream(sounds + "bg_Velmoria.mp3") << "music";
    std::ofstream(sounds + "button.mp3") << "effect";
    engine::files::setAssetPaths({sounds, TAMBERLUX_TEST_ASSETS "/"});
    Settings::getInstance().setBool("isSound", c.isSound);
    engine::Audio& audio = engine::Audio::getInstance();
    engine::Director& director = harness.director();
    harness.runEmptyScene();
    if (c.musicBefore) audio.playBackgroundMusic("bg_Velmoria.mp3", true);
    audio.playEffect("button.mp3");
    harness.step();

    AppDelegate app;
    if (c.background) {
        audio.clearRecording();
        app.applicationDidEnterBackground();
        EXPECT_FALSE(director.isAnimating());
        EXPECT_FALSE(audio.isBackgroundMusicPlaying());
        std::vector<Call> calls;
        for (const auto& e : audio.recording().calls) calls.push_back(e.type);
        EXPECT_EQ(calls, (std::vector<Call>{Call::PauseMusic, Call::PauseAllEffects}));
        const uint64_t frames = director.getTotalFrames();
        harness.step(3);
        EXPECT_EQ(director.getTotalFrames(), frames);  // the frame loop stands still
    }

    audio.clearRecording();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director.isAnimating());
    std::vector<Call> calls;
    for (const auto& e : audio.recording().calls) calls.push_back(e.type);
    EXPECT_EQ(calls, c.onForeground);  // never ResumeAllEffects: paused effects stay paused
    for (const auto& e : audio.recording().calls) {
        if (e.type != Call::PlayMusic) continue;
        EXPECT_EQ(e.file, "bg_Velmoria.mp3");
        EXPECT_TRUE(e.loop);
    }
    EXPECT_EQ(audio.isBackgroundMusicPlaying(), c.playingAfter);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.volumeAfter);
    const uint64_t frames = director.getTotalFrames();
    harness.step();
    EXPECT_EQ(director.getTotalFrames(), frames + 1);
    testing_support::removeTree(sounds);
}

INSTANTIATE_TEST_SUITE_P(
    SoundAndMusic, Lifecycle,
    ::testing::Values(
        LifecycleCase{"SoundOnMusicPlaying", true, true, true, {Call::PlayMusic}, true, 1},
        LifecycleCase{"SoundOnNoMusic", true, false, true, {Call::PlayMusic}, true, 1},
        LifecycleCase{"SoundOnStillPlayingWithoutBackground", true, true, false, {Call::ResumeMusic}, true, 1},
        LifecycleCase{"SoundOffMusicPlaying", false, true, true, {Call::PauseMusic, Call::EffectsVolume}, false, 0},
        LifecycleCase{"SoundOffNoMusic", false, false, true, {Call::PauseMusic, Call::EffectsVolume}, false, 0},
        LifecycleCase{"SoundOffStillPlayingWithoutBackground", false, true, false,
                      {Call::PauseMusic, Call::EffectsVolume}, false, 0}),
    [](const ::testing::TestParamInfo<LifecycleCase>& p) { return std::string(p.param.name); });

}  // namespace
