// Cost of the shell's screens, headless at 768x1024 with the placeholder art, a real JVM for the
// connectivity check (online) and a web service on loopback:
//  - creating the title, the dish selection and the level screens (their scene builders), with
//    the pictures in the texture cache (warm: coming back to a screen) and without (cold: the
//    first time);
//  - the frame that builds a shell screen (and the level screens), cold: its scene builder, then
//    the frame that makes it the running scene and draws it (with glFinish), as at launch; min
//    and median of repetitions;
//  - the level screens' frames along their routes (scripted taps, drags and rubs), longest and
//    mean;
//  - a change of screen through the navigation (a fade of 0.5 s), cold: the frame in which the
//    new screen is built and the longest frame of the fade;
//  - the title's frames while its more-games preloader downloads the 16 pictures one after the
//    other, together with the poster and the new-game icon as on a real first title: each frame is
//    the director's frame plus glFinish, run back to back; counters give the longest and the mean.
// A frame at 60 Hz has 16.7 ms.
#include "courses/okonomiyaki/Okonomiyaki_Level1.h"
#include "courses/okonomiyaki/Okonomiyaki_Level2.h"
#include "courses/okonomiyaki/Okonomiyaki_Level3.h"
#include "courses/okonomiyaki/Okonomiyaki_Level4.h"
#include "courses/sushi/Sushi_Level1.h"
#include "courses/sushi/Sushi_Level2.h"
#include "courses/sushi/Sushi_Level3.h"
#include "courses/sushi/Sushi_Level3_1.h"
#include "courses/sushi/Sushi_Level4.h"
#include "courses/sushi/Sushi_Level5.h"
#include "courses/tempura/Tempura_Level1.h"
#include "courses/tempura/Tempura_Level2.h"
#include "courses/tempura/Tempura_Level3_1.h"
#include "courses/tempura/Tempura_Level3_5.h"
#include "courses/tempura/Tempura_Level4.h"
#include "courses/takoyaki/Takoyaki_Level1.h"
#include "courses/takoyaki/Takoyaki_Level2.h"
#include "courses/takoyaki/Takoyaki_Level3.h"
#include "courses/takoyaki/Takoyaki_Level4.h"
#include "courses/tempura/Tempura_Level5.h"
#include "courses/tempura/Tempura_Level6.h"
#include "script.h"
#include "shell/GameConfig.h"
#include "shell/GameState.h"
#include "shell/LastScreen.h"
#include "shell/LevelSelect.h"
#include "shell/NewGameIcon.h"
#include "shell/RingAlert_MoreGame.h"
#include "shell/ScreenManager.h"
#include "shell/Splash.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/glview.h>
#include <engine/image.h>
#include <engine/input.h>
#include <engine/jni.h>
#include <engine/node.h>
#include <engine/settings.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

std::unique_ptr<engine::GLView> gView;
double gGameTime = 0;

// One frame as the headless host runs it, with the GPU work finished.
void runFrame() {
    engine::jni::advanceJavaSide(gGameTime);
    engine::Director::getInstance()->mainLoop(kFrame);
    glFinish();
    gGameTime += kFrame;
}

std::string png(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    engine::RefPtr<engine::Image> image = engine::Image::createFromPixels(w, h, px.data());
    std::vector<uint8_t> bytes = image->encodePNG();
    return {bytes.begin(), bytes.end()};
}

// The promotions web service with replies shaped like the sample ones.
class PromoService {
public:
    PromoService() {
        poster_ = png(700, 940, 200, 60, 40);
        icon_ = png(100, 100, 40, 160, 90);
        newGame_ = png(110, 110, 230, 60, 140);
        server_.Get("/webservice/api/banner/6", [this](const httplib::Request&, httplib::Response& res) {
            std::string body = "{";
            for (int t = 1; t <= 5; ++t)
                body += std::string(t > 1 ? "," : "") + "\"banner" + std::to_string(t) + "\":[{\"bannerlandscape\":\"" +
                        base() + "/poster.png\",\"bannerportrait\":\"" + base() +
                        "/poster.png\",\"ituneslink\":\"https://store.example.com/poster\"}]";
            res.set_content(body + "}", "application/json");
        });
        server_.Get("/webservice/api/moregames/6", [this](const httplib::Request&, httplib::Response& res) {
            std::string body = "{\"moregame\":[";
            for (int i = 1; i <= 16; ++i)
                body += std::string(i > 1 ? "," : "") + "{\"icon\":\"" + base() + "/icon" + std::to_string(i) +
                        ".png\",\"ituneslink\":\"https://store.example.com/game" + std::to_string(i) +
                        "\",\"appname\":\"Game " + std::to_string(i) + "\"}";
            res.set_content(body + "]}", "application/json");
        });
        server_.Get("/webservice/api/singlegame/6", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"singlegame\":[{\"icon\":\"" + base() +
                                "/newgame.png\",\"ituneslink\":\"https://store.example.com/newgame\"}]}",
                            "application/json");
        });
        server_.Get(R"(/(poster|newgame|icon\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            res.set_content(name == "poster" ? poster_ : name == "newgame" ? newGame_ : icon_, "image/png");
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PromoService() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::string poster_, icon_, newGame_;
};

// A fresh run of the promotions: nothing in memory, nothing cached.
void forgetPromotions() {
    for (engine::Texture2D*& t : webTexture) {
        if (t) t->release();
        t = nullptr;
    }
    if (webNewGameTexture) webNewGameTexture->release();
    webNewGameTexture = nullptr;
    isNewGameTextureLoaded = false;
    isLoadedAllImageFromServer = 0;
    isLoadMoreGames = false;
    isWebPosterLoaded = 3;
    AlertIndex = AlertIndex_MoreGame = RingIndex = 0;
    engine::Settings& settings = engine::Settings::getInstance();
    settings.setInt("getPosterTurnIndex", 1);
    settings.setBool("isWebPosterLoadedInCache1", false);
    settings.setString("webPosterGameLink1", "");
}

// Creation of one screen's scene. Arg 1: cold (the pictures not in the texture cache).
template <engine::Scene* (*Build)()>
void BM_Create(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    gameConfig.webService.clear();  // online, but every request fails at once
    engine::Director* director = engine::Director::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) director->getTextureCache().removeUnusedTextures();
        state.ResumeTiming();
        engine::RefPtr<engine::Scene> scene(Build());
        state.PauseTiming();
        if (!scene) state.SkipWithError("the screen could not be built");
        // As the director drops a replaced scene: the actions started at creation let go of their
        // nodes, so the next round starts from an empty cache and action list.
        else scene->cleanup();
        scene = engine::RefPtr<engine::Scene>();
        runFrame();  // the failed requests' completions, the pool
        state.ResumeTiming();
    }
}
BENCHMARK_TEMPLATE(BM_Create, Splash::createScene)->Name("TitleCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, LevelSelect::createScene)
    ->Name("DishSelectionCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Sushi_Level1::createScene)
    ->Name("SushiIngredientsCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Sushi_Level2::createScene)->Name("RiceCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Sushi_Level4::createScene)->Name("RollingCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A tap at a game time after a screen was opened, at a world point.
struct RouteTap {
    double t;
    float x, y;
};

// Script input goes to the event dispatcher, as the headless host sends it.
class DispatchTarget : public app::ScriptTarget {
public:
    void touchBegan(engine::Vec2 p) override { input().touchBegan(0, p); }
    void touchMoved(engine::Vec2 p) override { input().touchMoved(0, p); }
    void touchEnded(engine::Vec2 p) override { input().touchEnded(0, p); }
    void keyBack() override {}
    void background() override {}
    void foreground() override {}

private:
    static engine::EventDispatcher& input() { return engine::Director::getInstance()->getEventDispatcher(); }
};

// A route written as script lines (README, Scripts), times from the screen's opening.
std::vector<app::ScriptEvent> routeEvents(const char* lines) {
    std::string error;
    std::optional<app::Script> script = app::parseScript(lines, "route", error);
    if (!script) std::fprintf(stderr, "%s\n", error.c_str());
    return script ? script->events : std::vector<app::ScriptEvent>{};
}
// A route file of tests/app/routes (the lines the game tests play), times from the screen's entry.
std::vector<app::ScriptEvent> routeFile(const char* name) {
    std::string error;
    std::optional<app::Script> script = app::loadScript(std::string(TAMBERLUX_BENCH_ROUTES "/") + name, error);
    if (!script) std::fprintf(stderr, "%s\n", error.c_str());
    return script ? script->events : std::vector<app::ScriptEvent>{};
}

// One iteration: open() opens the screen, then `seconds` of game time run with the scripted
// input (an event is delivered before the frame that starts within half a frame of its time);
// counters give the longest and the mean frame, the least and the median of the iterations'
// longest frames, and the knife cuts made (a check that the taps met the knife).
void playScript(benchmark::State& state, void (*open)(), const std::vector<app::ScriptEvent>& events, double seconds) {
    gameConfig.webService.clear();
    DispatchTarget input;
    engine::Audio& audio = engine::Audio::getInstance();
    double longest = 0, total = 0;
    long frames = 0, cuts = 0;
    std::vector<double> longestOfRun;
    for (auto _ : state) {
        audio.clearRecording();
        double runLongest = 0;
        open();
        const double start = gGameTime;
        app::ScriptPlayer player(events);
        for (const double end = start + seconds; gGameTime < end; ++frames) {
            player.deliver(gGameTime - start + kFrame / 2, input);
            const Clock::time_point begun = Clock::now();
            runFrame();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
            runLongest = std::max(runLongest, ms);
            total += ms;
        }
        longest = std::max(longest, runLongest);
        longestOfRun.push_back(runLongest);
        for (const engine::AudioEvent& e : audio.recording().effects) cuts += e.file == "knife_cut.mp3";
    }
    state.counters["max_frame_ms"] = longest;
    state.counters["mean_frame_ms"] = frames ? total / double(frames) : 0;
    std::sort(longestOfRun.begin(), longestOfRun.end());
    if (!longestOfRun.empty()) {
        state.counters["min_max_frame_ms"] = longestOfRun.front();
        state.counters["median_max_frame_ms"] = longestOfRun[longestOfRun.size() / 2];
    }
    state.counters["cuts"] = benchmark::Counter(double(cuts), benchmark::Counter::kAvgIterations);
}
// The same with taps only (each a touch that ends one frame later).
void playRoute(benchmark::State& state, void (*open)(), const std::vector<RouteTap>& taps, double seconds) {
    std::vector<app::ScriptEvent> events(taps.size());
    for (size_t i = 0; i < taps.size(); ++i) {
        events[i].t = taps[i].t;
        events[i].kind = app::ScriptEvent::Kind::Tap;
        events[i].from = {taps[i].x, taps[i].y};
    }
    playScript(state, open, events, seconds);
}

// The sushi ingredients screen from its creation through the note, the fly-in and the reveal.
void BM_SushiIngredientsRoute(benchmark::State& state) { playRoute(state, &ScreenManager::onSushi_Level1, {}, 8); }
BENCHMARK(BM_SushiIngredientsRoute)->Iterations(5)->Unit(benchmark::kMillisecond);

// The knife screens: each created with its pictures cached and not, and played along its route
// (story board, every cut, the slide-out and the hand-over or the reveal).
engine::Scene* fishRun() {
    WhichFood = 1;
    return Sushi_Level3_1::createScene();
}
engine::Scene* avocadoRun() {
    WhichFood = 2;
    return Sushi_Level3_1::createScene();
}
BENCHMARK_TEMPLATE(BM_Create, Sushi_Level3::createScene)->Name("CucumberCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, fishRun)->Name("FishRunCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, avocadoRun)->Name("AvocadoRunCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Sushi_Level5::createScene)->Name("RollCutCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

template <engine::Scene* (*Build)()>
void openAtOnce() {
    engine::Director::getInstance()->replaceScene(Build(), engine::Transition::moveIn(0));
}

// Up to and with the hand-over to the fish run.
void BM_CucumberRoute(benchmark::State& state) {
    playRoute(state, &ScreenManager::onSushi_Level3, {{6.0, 375, 372}, {8.6, 305, 400}, {11.2, 437, 400}}, 14.8);
}
BENCHMARK(BM_CucumberRoute)->Iterations(5)->Unit(benchmark::kMillisecond);
// Up to and with the hand-over to the avocado run.
void BM_FishRunRoute(benchmark::State& state) {
    playRoute(state, &openAtOnce<fishRun>, {{1.2, 507, 336}, {3.8, 447, 344}, {6.4, 391, 357}, {9.0, 342, 355}},
              12.6);
}
BENCHMARK(BM_FishRunRoute)->Iterations(5)->Unit(benchmark::kMillisecond);
// Up to the reveal of Next.
void BM_AvocadoRunRoute(benchmark::State& state) {
    playRoute(state, &openAtOnce<avocadoRun>,
              {{1.2, 373, 373}, {3.8, 329, 447}, {6.4, 285, 435}, {9.0, 241, 314}}, 14);
}
BENCHMARK(BM_AvocadoRunRoute)->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_RollCutRoute(benchmark::State& state) {
    std::vector<RouteTap> taps;
    const float xs[] = {510, 461, 399, 342, 282, 221, 163};
    for (int c = 0; c < 7; ++c) taps.push_back({6.0 + 2.6 * c, xs[c], 338});
    playRoute(state, &ScreenManager::onSushi_Level5, taps, 26.5);
}
BENCHMARK(BM_RollCutRoute)->Iterations(5)->Unit(benchmark::kMillisecond);

// The drag screens, created with their pictures cached and not (above), and played along their
// routes up to (not including) the press of Next: the script lines that play them in the
// executable, from the screen's start.
void BM_RiceRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.5 drag 388 711 388 480 0.3
12.0 drag 380 738 380 500 0.3
23.0 drag 380 400 450 400 9.3
)");
    playScript(state, &ScreenManager::onSushi_Level2, route, 34);
}
BENCHMARK(BM_RiceRoute)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_RollingRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.5 drag 370 734 378 420 0.3
8.5 tap 439 849
10.0 drag 439 849 432 470 0.3
14.8 tap 439 849
16.3 drag 439 849 432 470 0.3
21.1 tap 439 849
22.6 drag 439 849 432 470 0.3
28.0 drag 300 294 460 294 10.8
39.6 drag 366 743 284 134 0.3
40.5 drag 367 704 475 134 0.3
42.6 drag 366 743 289 164 0.3
43.5 drag 367 704 484 164 0.3
45.6 drag 366 743 292 187 0.3
46.5 drag 367 704 479 187 0.3
47.8 tap 376 104
48.2 tap 376 104
48.6 tap 376 288
49.0 tap 376 367
49.6 tap 376 449
50.0 tap 376 367
50.4 tap 376 288
50.8 tap 376 189
51.2 tap 376 104
)");
    playScript(state, &ScreenManager::onSushi_Level4, route, 53);
}
BENCHMARK(BM_RollingRoute)->Iterations(3)->Unit(benchmark::kMillisecond);


double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Leaves the running screen for an empty scene and drops every picture nothing uses: the next
// screen starts cold.
void leaveCold() {
    engine::Director* director = engine::Director::getInstance();
    director->replaceScene(engine::Scene::create());
    runFrame();
    runFrame();
    director->getTextureCache().removeUnusedTextures();
}

double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The frame that builds a screen, cold: the builder and the frame that runs and draws it.
template <engine::Scene* (*Build)()>
void BM_CreationFrame(benchmark::State& state) {
    gameConfig.webService.clear();  // online, but every request fails at once
    engine::Director* director = engine::Director::getInstance();
    for (auto _ : state) {
        leaveCold();
        const Clock::time_point start = Clock::now();
        engine::RefPtr<engine::Scene> scene(Build());
        director->replaceScene(scene.get());
        runFrame();
        state.SetIterationTime(msSince(start) / 1000);
    }
}
BENCHMARK_TEMPLATE(BM_CreationFrame, Splash::createScene)
    ->Name("TitleCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, LevelSelect::createScene)
    ->Name("DishSelectionCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, LastScreen::createScene)
    ->Name("FinalScreenCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Sushi_Level1::createScene)
    ->Name("SushiIngredientsCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Sushi_Level2::createScene)
    ->Name("RiceCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Sushi_Level3::createScene)
    ->Name("CucumberCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, fishRun)
    ->Name("FishRunCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, avocadoRun)
    ->Name("AvocadoRunCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Sushi_Level4::createScene)
    ->Name("RollingCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Sushi_Level5::createScene)
    ->Name("RollCutCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);

// A change of screen as the navigation makes it, cold: the time is the frame in which the
// screen is built (the operation runs in it, as from a button); the counter is the longest
// frame of the fade that follows.
template <void (*Open)()>
void BM_NavigationFrames(benchmark::State& state) {
    gameConfig.webService.clear();
    double longest = 0;
    for (auto _ : state) {
        leaveCold();
        const Clock::time_point start = Clock::now();
        engine::Director::getInstance()->post([] { Open(); });
        runFrame();
        state.SetIterationTime(msSince(start) / 1000);
        for (int i = 0; i < 36; ++i) {  // the fade's 0.5 s and a little more
            const Clock::time_point frame = Clock::now();
            runFrame();
            longest = std::max(longest, msSince(frame));
        }
    }
    state.counters["max_fade_frame_ms"] = longest;
}
void openTitle() { ScreenManager::onSplash(); }
void openDishSelection() { ScreenManager::onLevelSelect(); }
void openFinalScreen() { ScreenManager::onLastScreen(); }
BENCHMARK_TEMPLATE(BM_NavigationFrames, openTitle)
    ->Name("TitleNavigation")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_NavigationFrames, openDishSelection)
    ->Name("DishSelectionNavigation")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_NavigationFrames, openFinalScreen)
    ->Name("FinalScreenNavigation")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);

// One iteration: a new title, online, and its frames until the 16th more-games picture is in.
// The first run of the process also pays for what a process does once (the first frame drawn,
// the first font loaded); its longest frame is reported on its own.
void BM_TitleFramesWhileMoreGamesDownload(benchmark::State& state) {
    PromoService service;
    gameConfig.webService = service.base();
    double longest = 0, firstRunLongest = 0, total = 0;
    long frames = 0, complete = 0, runs = 0;
    for (auto _ : state) {
        forgetPromotions();
        ScreenManager::onSplash();
        double runLongest = 0;
        const double end = gGameTime + 30;
        while (isLoadedAllImageFromServer != 1 && gGameTime < end) {
            const Clock::time_point start = Clock::now();
            runFrame();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            runLongest = std::max(runLongest, ms);
            total += ms;
            ++frames;
        }
        if (runs++ == 0) firstRunLongest = runLongest;
        else longest = std::max(longest, runLongest);
        complete += isLoadedAllImageFromServer == 1;
    }
    state.counters["max_frame_ms"] = longest;
    state.counters["first_run_max_frame_ms"] = firstRunLongest;
    state.counters["mean_frame_ms"] = frames ? total / double(frames) : 0;
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["downloads_complete"] = double(complete);
    gameConfig.webService.clear();
}
BENCHMARK(BM_TitleFramesWhileMoreGamesDownload)->Iterations(10)->Unit(benchmark::kMillisecond);


// The tempura batter, with the okonomiyaki batter (the same mechanic) as its peer in the same run:
// creation cached and not, the creation frame, and the route (story board, six ingredients, the
// stir) up to the Next press, as the executable's script plays it from the screen's entry.
BENCHMARK_TEMPLATE(BM_Create, Tempura_Level4::createScene)
    ->Name("TempuraBatterCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Okonomiyaki_Level2::createScene)
    ->Name("OkonomiyakiBatterCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Tempura_Level4::createScene)
    ->Name("TempuraBatterCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Okonomiyaki_Level2::createScene)
    ->Name("OkonomiyakiBatterCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
void BM_TempuraBatterRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.3 drag 382 755 384 525 0.3
15.7 drag 389 718 384 525 0.3
18.9 drag 485 712 384 525 0.3
24.0 drag 420 725 384 525 0.3
33.1 drag 382 745 384 525 0.3
42.2 drag 382 745 384 525 0.3
51.3 drag 382 711 384 525 0.3
59.1 drag 430 525 330 450 9.3
)");
    playScript(state, &ScreenManager::onTempura_Level4, route, 69.6);
}
BENCHMARK(BM_TempuraBatterRoute)->Iterations(3)->Unit(benchmark::kMillisecond);

// The tempura coating screen with the brinjal (food 1): created with its pictures cached and
// not, its creation frame, and its route from the entry through the four pieces to the reveal of
// Next (the script lines that play it in the executable, from the screen's entry).
engine::Scene* coatingBrinjal() {
    SelectedTempuraFood = 1;
    return Tempura_Level5::createScene();
}
void openCoatingBrinjal() {
    SelectedTempuraFood = 1;
    ScreenManager::onTempura_Level5();
}
BENCHMARK_TEMPLATE(BM_Create, coatingBrinjal)->Name("CoatingCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, coatingBrinjal)
    ->Name("CoatingCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
void BM_CoatingRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.0 down 560 740
6.1 move 360 814
6.4 move 531 465
6.7 move 692 775
6.8 up 692 775
7.7 down 560 510
7.8 move 428 788
8.1 move 531 465
8.4 move 692 775
8.5 up 692 775
9.4 down 560 510
9.5 move 370 761
9.8 move 531 465
10.1 move 692 775
10.2 up 692 775
11.1 down 560 510
11.2 move 299 784
11.5 move 531 465
11.8 move 692 775
11.9 up 692 775
)");
    playScript(state, &openCoatingBrinjal, route, 13.4);
}
BENCHMARK(BM_CoatingRoute)->Iterations(3)->Unit(benchmark::kMillisecond);

// The tempura ingredients, the food shelf and the brinjal knife screen: created with their pictures
// cached and not, their creation frame, and their routes as the executable plays them from the
// screen's start: the ingredients through the note and the reveal; the shelf through the story
// board, the scroll hint and two pages to the mushroom up to its pick (not the change of screen
// 1 s later); the brinjal's five cuts up to the reveal of Next. Peers in the same run: the sushi
// ingredients, the dish selection and the sushi fish run.
BENCHMARK_TEMPLATE(BM_Create, Tempura_Level1::createScene)
    ->Name("TempuraIngredientsCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Tempura_Level2::createScene)->Name("FoodShelfCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Tempura_Level3_1::createScene)
    ->Name("BrinjalKnifeCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Tempura_Level1::createScene)
    ->Name("TempuraIngredientsCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Tempura_Level2::createScene)
    ->Name("FoodShelfCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Tempura_Level3_1::createScene)
    ->Name("BrinjalKnifeCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
void BM_TempuraIngredientsRoute(benchmark::State& state) { playRoute(state, &ScreenManager::onTempura_Level1, {}, 8); }
BENCHMARK(BM_TempuraIngredientsRoute)->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_FoodShelfRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
9.20 down 700 714
9.22 move 689 714
9.24 move 49 714
9.50 up 49 714
9.70 down 700 714
9.72 move 689 714
9.74 move 49 714
10.00 up 49 714
10.40 tap 260 714
)");
    engine::Settings::getInstance().setInt("isScrollTime11", 0);  // the scroll hint plays
    FoodIndex = 3;
    SelectedTempuraFood = 0;
    playScript(state, &ScreenManager::onTempura_Level2, route, 11.3);
    state.counters["food"] = SelectedTempuraFood;  // 5: the taps met the shelf and the mushroom
}
BENCHMARK(BM_FoodShelfRoute)->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_BrinjalKnifeRoute(benchmark::State& state) {
    playRoute(state, &ScreenManager::onTempura_Level3_1,
              {{1.2, 507, 336}, {3.8, 440, 344}, {6.4, 380, 357}, {9.0, 315, 355}, {11.6, 270, 355}}, 16);
}
BENCHMARK(BM_BrinjalKnifeRoute)->Iterations(5)->Unit(benchmark::kMillisecond);

// The takoyaki machine (about 45 sprites over the machine, and the scratch layer of the oil
// step): created cached and cold, the frame that builds it, and its frames along its route from
// the entry to the press of Next (tests/app/routes/takoyaki_machine_screen.txt, as the game tests
// play it).
BENCHMARK_TEMPLATE(BM_Create, Takoyaki_Level3::createScene)
    ->Name("TakoyakiMachineCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Takoyaki_Level3::createScene)
    ->Name("TakoyakiMachineCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
void BM_TakoyakiMachineRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeFile("takoyaki_machine_screen.txt");
    if (route.empty()) state.SkipWithError("no route");
    playScript(state, &ScreenManager::onTakoyaki_Level3, route, 76.5);
}
BENCHMARK(BM_TakoyakiMachineRoute)->Iterations(5)->Unit(benchmark::kMillisecond);

// --- the okonomiyaki course: creation (warm and cold), the creation frame, and each screen's
// route up to (not including) the press of Next; next_shown tells that the last round won.
#define OKONOMIYAKI_SCREEN(Class, Label)                                                                      \
    BENCHMARK_TEMPLATE(BM_Create, Class::createScene)->Name(Label "Creation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_TEMPLATE(BM_CreationFrame, Class::createScene)                                                 \
        ->Name(Label "CreationFrame")                                                                         \
        ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)                 \
        ->Unit(benchmark::kMillisecond)
OKONOMIYAKI_SCREEN(Okonomiyaki_Level1, "OkonomiyakiIngredients");
// (The batter's creation and creation frame stand with the tempura batter's, above.)
OKONOMIYAKI_SCREEN(Okonomiyaki_Level3, "Stove");
OKONOMIYAKI_SCREEN(Okonomiyaki_Level4, "OkonomiyakiToppings");
#undef OKONOMIYAKI_SCREEN

void countNextShown(benchmark::State& state) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    auto* screen = scene && !scene->getChildren().empty() ? dynamic_cast<LevelScreen*>(scene->getChildren().front()) : nullptr;
    state.counters["next_shown"] = screen && screen->getNextButton()->isVisible() ? 1 : 0;
}
void BM_OkonomiyakiIngredientsRoute(benchmark::State& state) {
    playRoute(state, &ScreenManager::onOkonomiyaki_Level1, {}, 8.5);
    countNextShown(state);
}
BENCHMARK(BM_OkonomiyakiIngredientsRoute)->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_OkonomiyakiBatterRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.0 drag 370 749 385 450 0.3
15.0 drag 334 682 385 450 0.3
19.0 drag 422 678 385 450 0.3
24.4 drag 420 725 385 450 0.3
33.6 drag 398 701 385 450 0.3
42.8 drag 386 709 385 450 0.3
52.0 drag 382 711 385 450 0.3
60.0 drag 430 525 330 450 9.5
)");
    playScript(state, &ScreenManager::onOkonomiyaki_Level2, route, 71);
    countNextShown(state);
}
BENCHMARK(BM_OkonomiyakiBatterRoute)->Iterations(3)->Unit(benchmark::kMillisecond);
// The stove: about 50 sprites, the temperature label and the scratch layer, one stamp and one
// immediate render into it on every move of the brush; its route from
// tests/app/routes/okonomiyaki_stove_screen.txt, as the game tests play it, up to (not
// including) the press of Next at E+72.
void BM_StoveRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeFile("okonomiyaki_stove_screen.txt");
    if (route.empty()) state.SkipWithError("no route");
    playScript(state, &ScreenManager::onOkonomiyaki_Level3, route, 71.9);
    countNextShown(state);
}
BENCHMARK(BM_StoveRoute)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_OkonomiyakiToppingsRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.1 drag 382 760 380 500 0.3
16.0 drag 384 705 380 500 0.3
)");
    playScript(state, &ScreenManager::onOkonomiyaki_Level4, route, 24);
    countNextShown(state);
}
BENCHMARK(BM_OkonomiyakiToppingsRoute)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    if (!engine::jni::startJavaVM(TAMBERLUX_JAVA_JAR, &error)) {
        std::fprintf(stderr, "no JVM: %s\n", error.c_str());
        return 1;
    }
    engine::jni::configureJavaSide("log", "false");
    engine::jni::configureJavaSide("offline", "false");  // Connectivity answers online

    const std::string writable =
        (std::filesystem::temp_directory_path() / ("tamberlux-screens-bench-" + std::to_string(getpid()))).string();
    engine::files::setWritablePath(writable);
    engine::files::setAssetPaths({TAMBERLUX_BENCH_ASSETS "/"});
    engine::Settings::getInstance().reload();
    engine::Settings::getInstance().setBool("isSound", true);
    engine::Audio::getInstance().useRecordingBackend();
    deviceOrientation = 2;
    gView = engine::GLView::create("screens_bench", 768, 1024, true);
    if (!gView) {
        std::fprintf(stderr, "no GL view\n");
        return 1;
    }
    engine::Director::getInstance()->setGLView(gView.get());
    {  // the final screen's photo, as a share leaves it
        std::vector<uint8_t> px(768u * 1024u * 4u, 255);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = uint8_t(i / 4 % 251);
        engine::RefPtr<engine::Image> photo = engine::Image::createFromPixels(768, 1024, px.data());
        engine::files::writeAll(writable + "/RenderedImage.jpg", photo->encodeJPEG());
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    forgetPromotions();
    engine::Director::destroyInstance();
    gView.reset();
    std::error_code ec;
    std::filesystem::remove_all(writable, ec);
    return 0;
}

// The pepper halving screen (the mushroom's is the same body): created with its pictures cached
// and not, its creation frame, and its route up to the reveal of Next (not its press), as the
// script lines that play it from the screen's opening. The roll cut above is its peer.
namespace {

BENCHMARK_TEMPLATE(BM_Create, Tempura_Level3_5::createScene)->Name("HalvesCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Tempura_Level3_5::createScene)
    ->Name("HalvesCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
void BM_HalvesRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
1.2 tap 405 336
4.3 drag 270 324 567 690 0.3
5.5 drag 487 347 567 690 0.3
7.4 tap 405 336
10.2 drag 270 324 567 690 0.3
11.4 drag 487 347 567 690 0.3
)");
    playScript(state, &ScreenManager::onTempura_Level3_5, route, 13.7);
}
BENCHMARK(BM_HalvesRoute)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// --- the takoyaki screens: creation, the creation frame and the frames along the routes (up to,
// not including, the press of Next), the script lines from the screen's start -------------------
namespace {

BENCHMARK_TEMPLATE(BM_Create, Takoyaki_Level1::createScene)
    ->Name("TakoyakiIngredientsCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Takoyaki_Level2::createScene)
    ->Name("TakoyakiBatterCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Create, Takoyaki_Level4::createScene)
    ->Name("TakoyakiToppingsCreation")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Takoyaki_Level1::createScene)
    ->Name("TakoyakiIngredientsCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Takoyaki_Level2::createScene)
    ->Name("TakoyakiBatterCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, Takoyaki_Level4::createScene)
    ->Name("TakoyakiToppingsCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);

// The ingredients screen has no input on its way to Next: the note, the fly-in and the reveal.
void BM_TakoyakiIngredientsRoute(benchmark::State& state) { playRoute(state, &ScreenManager::onTakoyaki_Level1, {}, 8.5); }
BENCHMARK(BM_TakoyakiIngredientsRoute)->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_TakoyakiBatterRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.00 down 382 755
6.02 move 384 520
6.10 up 384 520
15.20 down 485.5 712.4
15.22 move 384 520
15.30 up 384 520
18.20 down 389.4 718
18.22 move 384 520
18.30 up 384 520
22.60 down 382 755
22.62 move 384 520
22.70 up 384 520
31.50 down 382 745
31.52 move 384 520
31.60 up 384 520
40.90 down 382 711
40.92 move 384 520
41.00 up 384 520
47.30 down 382 760
47.32 move 384 520
47.40 up 384 520
56.90 drag 430 525 430 450 9.3
)");
    playScript(state, &ScreenManager::onTakoyaki_Level2, route, 67.5);
}
BENCHMARK(BM_TakoyakiBatterRoute)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_TakoyakiToppingsRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents(R"(
6.30 down 382 760
6.32 move 370 440
6.40 up 370 440
19.40 down 382 760
19.42 move 370 440
19.50 up 370 440
33.20 down 384 705
33.22 move 370 440
33.30 up 370 440
)");
    playScript(state, &ScreenManager::onTakoyaki_Level4, route, 41.2);
}
BENCHMARK(BM_TakoyakiToppingsRoute)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// The frying screen (food 1): created with its pictures cached and not; its creation frame; its
// route from the entry up to (not including) the press of Next; and its 8.3 s of frying alone
// (looped oil waves, the bubbles, the jiggle and the filling timer bar), the screen having been
// played up to the lamp's tap untimed.
namespace {

const char* const kFryingLoading = R"(
6.0 down 560 740
6.1 move 360 814
6.2 move 534 418
6.3 up 534 418
8.6 down 560 740
8.7 move 428 788
8.8 move 534 418
8.9 up 534 418
11.2 down 560 740
11.3 move 370 761
11.4 move 534 418
11.5 up 534 418
13.8 down 560 740
13.9 move 299 784
14.0 move 534 418
14.1 up 534 418
16.4 tap 280 250
)";
const char* const kFryingServing = R"(
24.9 tap 280 250
26.3 down 560 740
26.4 move 508 355
26.5 move 385 775
26.6 up 385 775
27.1 down 560 740
27.2 move 615 399
27.3 move 385 775
27.4 up 385 775
27.9 down 560 740
28.0 move 556 512
28.1 move 385 775
28.2 up 385 775
28.7 down 560 740
28.8 move 464 452
28.9 move 385 775
29.0 up 385 775
)";

engine::Scene* fryingScene() {
    SelectedTempuraFood = 1;
    return Tempura_Level6::createScene();
}
void openFrying() {
    SelectedTempuraFood = 1;
    ScreenManager::onTempura_Level6();
}
// Opens the screen and plays it, untimed, to the frame after the lamp's tap.
void openFryingAtTheLamp() {
    static const std::vector<app::ScriptEvent> loading = routeEvents(kFryingLoading);
    openFrying();
    DispatchTarget input;
    app::ScriptPlayer player(loading);
    for (const double start = gGameTime; gGameTime < start + 16.45;) {
        player.deliver(gGameTime - start + kFrame / 2, input);
        runFrame();
    }
}

BENCHMARK_TEMPLATE(BM_Create, fryingScene)->Name("FryingCreation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreationFrame, fryingScene)
    ->Name("FryingCreationFrame")
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);
void BM_FryingRoute(benchmark::State& state) {
    static const std::vector<app::ScriptEvent> route = routeEvents((std::string(kFryingLoading) + kFryingServing).c_str());
    playScript(state, &openFrying, route, 31);
    // A check that the route played: the pieces served on the screen it leaves running.
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    auto* frying = scene && !scene->getChildren().empty() ? dynamic_cast<Tempura_Level6*>(scene->getChildren().front())
                                                          : nullptr;
    state.counters["served"] = frying ? frying->getServedCount() : -1;
}
BENCHMARK(BM_FryingRoute)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_FryingFrames(benchmark::State& state) { playScript(state, &openFryingAtTheLamp, {}, 8.3); }
BENCHMARK(BM_FryingFrames)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
