// A whole evening in one launch: the tamberlux host (in this process, headless at 768x1024, with
// its JVM unless --no-java) plays the four dishes one after the other along the route files of
// tests/app/routes: sushi, okonomiyaki, takoyaki and the brinjal tempura (laid out as
// tests/app/tempura_run_test.cpp does), each from the title to the final screen's Share, then
// Home back to the title for the next one.
//
// Memory: after each dish (when Home brings the title back, and at the end) the process's peak
// resident size since the previous dish (VmHWM, reset through /proc/self/clear_refs) and the
// resident size then, with the native heap in use and the textures cached; at the end the peak
// over the whole run. Without the JVM (--no-java) the rewarded videos never open their locks, so
// the first route goes its own way and the later dishes are not reached.
//
// Frames: every frame is drawn (unless --skip-draws, for memory alone) and timed from one frame's
// scheduler step to the next, on the wall clock and on the engine thread's CPU clock. Headless
// frames follow each other at once; --paced starts each at the next 60 Hz tick instead, as a
// display would, so that what the picture workers do meanwhile is not waited for (the wait for
// the tick counts for no frame, and the run takes the evening's own 15 minutes). Each frame
// counts for the screen running at its end (so the frame that builds a screen and shows it first
// counts for that screen). A table gives per screen the frames, the longest and the 99th
// percentile of both, and the ten longest frames of the run with their game time.
//
//   build/release/bench/evening_bench [--skip-draws] [--no-java] [--paced]
// The host runs once a process: run the program several times and read min and median.
#include "tempura_route.h"

#include "application.h"
#include "host.h"
#include "options.h"
#include "report.h"

#include <engine/director.h>
#include <engine/scheduler.h>
#include <engine/texture.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kRoutes = TAMBERLUX_BENCH_ROUTES "/";

// The lines of a route file moved by offset (tempura_route.h's reader), or the bench stops.
void appendRoute(const std::string& file, const std::set<std::string>& tags, double offset, std::string& out) {
    if (!tempura_route::appendRoute(kRoutes, file, tags, offset, out)) {
        std::fprintf(stderr, "evening_bench: no route %s\n", file.c_str());
        std::exit(1);
    }
}

// The four dishes in a row; answers the end time. Each dish ends with Home on the final screen
// once its route has ended (the title is back at once).
double evening(std::string& script) {
    double t = 0;
    auto home = [&](double length) {
        t += length;
        char line[48];
        std::snprintf(line, sizeof line, "%.3f tap 324 60\n", t);
        script += line;
        t += 0.5;
    };
    appendRoute("sushi.txt", {}, t, script);
    home(209.5);
    appendRoute("okonomiyaki.txt", {}, t, script);
    home(222.1);
    appendRoute("takoyaki.txt", {}, t, script);
    home(244.0);
    // The brinjal: its screens' entries as the tempura run lays them out.
    const tempura_route::Food& brinjal = tempura_route::kFoods[0];
    const std::set<std::string> tags{brinjal.name, "sliced"};
    appendRoute("tempura_shelf.txt", tags, t, script);
    appendRoute("tempura_batter.txt", tags, t + brinjal.batterEntry, script);
    appendRoute("tempura_coating.txt", tags, t + tempura_route::coatingEntry(brinjal), script);
    appendRoute("tempura_frying.txt", tags, t + tempura_route::fryingEntry(brinjal), script);
    appendRoute("tempura_plating.txt", tags, t + tempura_route::platingEntry(brinjal), script);
    t += tempura_route::endTime(brinjal);
    char line[32];
    std::snprintf(line, sizeof line, "%.3f end\n", t);
    script += line;
    return t;
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Kept for every frame; the log is reserved for the whole run up front, so that keeping it adds
// nothing to the peaks it measures.
struct Frame {
    float wall, cpu;
    double t;
    uint16_t screen;  // into Sampler::screens
};

struct Sampler {
    using Clock = std::chrono::steady_clock;
    bool started = false;
    Clock::time_point lastWall;
    double lastCpu = 0;
    bool paced = false;
    Clock::time_point deadline;
    std::string lastScreen;
    std::vector<std::string> screens;
    std::vector<Frame> frames;
    std::vector<long> dishPeaksKb;
    long runPeakKb = 0;
    int dish = 0;

    void dishDone(const char* why) {
        const long peak = statusKb("VmHWM:"), now = statusKb("VmRSS:");
        runPeakKb = std::max(runPeakKb, peak);
        dishPeaksKb.push_back(peak);
        const struct mallinfo2 mi = mallinfo2();
        std::printf("dish %d (%s): peak %.1f MB, resident after %.1f MB (native heap in use %.1f MB, %zu textures cached)\n",
                    ++dish, why, double(peak) / 1024, double(now) / 1024, double(mi.uordblks + mi.hblkhd) / 1048576,
                    engine::Director::getInstance()->getTextureCache().size());
        std::fflush(stdout);
        resetPeak();
    }

    uint16_t screenIndex(const std::string& name) {
        for (size_t i = screens.size(); i-- > 0;)
            if (screens[i] == name) return uint16_t(i);
        screens.push_back(name);
        return uint16_t(screens.size() - 1);
    }

    void tick() {
        engine::Director* d = engine::Director::getInstance();
        const std::string screen = app::screenName(d->getRunningScene());
        Clock::time_point wall = Clock::now();
        double cpu = threadCpuMs();
        if (started)
            frames.push_back({float(std::chrono::duration<double, std::milli>(wall - lastWall).count()),
                              float(cpu - lastCpu), d->getTotalTime(), screenIndex(screen)});
        if (started && lastScreen == "LastScreen" && screen == "Splash") dishDone("Home");
        if (paced) {
            // The display's pace: the next frame starts at the next 60 Hz tick, or at once when
            // this one ran late; the wait is not part of any frame.
            const Clock::time_point now = Clock::now();
            deadline = started ? std::max(deadline + std::chrono::microseconds(16667), now) : now;
            std::this_thread::sleep_until(deadline);
            wall = Clock::now();
            cpu = threadCpuMs();
        }
        started = true;
        lastWall = wall;
        lastCpu = cpu;
        lastScreen = screen;
    }
};

Sampler gSampler;

// The game's application, with the sampler stepped once a frame from the director's scheduler.
class Sampled : public engine::Application {
public:
    explicit Sampled(std::unique_ptr<engine::Application> inner) : inner_(std::move(inner)) {}
    void initGLContextAttrs() override { inner_->initGLContextAttrs(); }
    bool applicationDidFinishLaunching() override {
        if (!inner_->applicationDidFinishLaunching()) return false;
        engine::Director::getInstance()->getScheduler().schedule([](float) { gSampler.tick(); }, this,
                                                                  "evening_bench", 0);
        return true;
    }
    void applicationDidEnterBackground() override { inner_->applicationDidEnterBackground(); }
    void applicationWillEnterForeground() override { inner_->applicationWillEnterForeground(); }

private:
    std::unique_ptr<engine::Application> inner_;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    bool skipDraws = false, noJava = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--skip-draws")) skipDraws = true;
        else if (!std::strcmp(argv[i], "--no-java")) noJava = true;
        else if (!std::strcmp(argv[i], "--paced")) gSampler.paced = true;
        else {
            std::fprintf(stderr, "usage: evening_bench [--skip-draws] [--no-java] [--paced]\n");
            return 2;
        }
    }
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);

    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tamberlux-evening-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string script;
    const double end = evening(script);
    gSampler.frames.reserve(size_t((end + 1) * 60) + 64);
    std::ofstream(dir / "evening.txt") << script;

    app::Options options;
    options.headless = true;
    options.seconds = end + 1;
    options.script = (dir / "evening.txt").string();
    options.writable = (dir / "w").string();
    options.sharedPictures = (dir / "shared").string();
    options.skipDraws = skipDraws;
    options.noJava = noJava;
    resetPeak();
    const int rc = app::runHost(options, [](const app::HostConfig& config, app::ReportHooks& hooks) {
        std::unique_ptr<engine::Application> game = app::createApplication(config, hooks);
        return game ? std::make_unique<Sampled>(std::move(game)) : nullptr;
    });
    gSampler.dishDone("end");
    std::printf("whole run (%s, %s): peak %.1f MB; dish 4 / dish 1 peak %.3f\n", noJava ? "no JVM" : "with the JVM",
                skipDraws ? "skipping draws" : "every frame drawn", double(gSampler.runPeakKb) / 1024,
                gSampler.dishPeaksKb.size() >= 4 && gSampler.dishPeaksKb[0] > 0
                    ? double(gSampler.dishPeaksKb[3]) / double(gSampler.dishPeaksKb[0])
                    : 0.0);

    // Per screen, in the order they first ran.
    const std::vector<std::string>& names = gSampler.screens;
    std::vector<std::vector<double>> wall(names.size()), cpu(names.size());
    for (const Frame& f : gSampler.frames) {
        wall[f.screen].push_back(f.wall);
        cpu[f.screen].push_back(f.cpu);
    }
    std::printf("\n%-20s %7s %10s %10s %10s %10s\n", "screen", "frames", "wall max", "wall p99", "cpu max", "cpu p99");
    for (size_t s = 0; s < names.size(); ++s) {
        const auto& w = wall[s];
        const auto& c = cpu[s];
        std::printf("%-20s %7zu %10.2f %10.2f %10.2f %10.2f\n", names[s].c_str(), w.size(),
                    *std::max_element(w.begin(), w.end()), percentile(w, 0.99), *std::max_element(c.begin(), c.end()),
                    percentile(c, 0.99));
    }
    std::vector<Frame> longest = gSampler.frames;
    std::sort(longest.begin(), longest.end(), [](const Frame& a, const Frame& b) { return a.wall > b.wall; });
    std::printf("\nlongest frames (ms, wall / engine-thread cpu):\n");
    for (size_t i = 0; i < std::min<size_t>(10, longest.size()); ++i)
        std::printf("  %8.2f %8.2f  t=%.3f  %s\n", longest[i].wall, longest[i].cpu, longest[i].t,
                    names[longest[i].screen].c_str());
    fs::remove_all(dir);
    return rc;
}
