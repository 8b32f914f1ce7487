#include "host.h"

#include "java_side.h"
#include "report.h"
#include "script.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/glview.h>
#include <engine/image.h>
#include <engine/input.h>
#include <engine/log.h>
#include <engine/random.h>
#include <engine/settings.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

namespace app {

namespace {

constexpr const char* kWindowTitle = "My Game";
constexpr int kWindowWidth = 576, kWindowHeight = 768;
constexpr int kHeadlessWidth = 768, kHeadlessHeight = 1024;
constexpr double kDefaultHeadlessSeconds = 10;
constexpr double kMaxFrameSeconds = 0.25;
constexpr double kTimeSlack = 1e-9;
constexpr int kPointer = 0;  // the touch id of the mouse and of script touches

// A display to open a window on: DISPLAY or WAYLAND_DISPLAY is set and SDL was not told to
// draw offscreen.
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::string(driver) == "offscreen") return false;
    return (x && *x) || (wl && *wl);
}

void fail(const std::string& what) { std::fprintf(stderr, "tamberlux: %s\n", what.c_str()); }

// Empty when a file can be made (and removed again) in the folder, else why not.
std::string writeProblem(const std::string& folder) {
    const std::string probe = folder + ".write-probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

// What script and platform input turn into: touches and keys to the dispatcher, background and
// foreground to the application (sent once per change, as a phone does).
class Input final : public ScriptTarget {
public:
    explicit Input(engine::Application& application) : app_(application) {}

    void touchBegan(engine::Vec2 world) override { dispatcher().touchBegan(kPointer, world); }
    void touchMoved(engine::Vec2 world) override { dispatcher().touchMoved(kPointer, world); }
    void touchEnded(engine::Vec2 world) override { dispatcher().touchEnded(kPointer, world); }
    void keyBack() override { dispatcher().keyReleased(engine::KeyCode::Back); }
    void background() override {
        if (inBackground_) return;
        inBackground_ = true;
        app_.applicationDidEnterBackground();
        engine::Settings::getInstance().flushIfDirty();
    }
    void foreground() override {
        if (!inBackground_) return;
        inBackground_ = false;
        app_.applicationWillEnterForeground();
    }

private:
    static engine::EventDispatcher& dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }
    engine::Application& app_;
    bool inBackground_ = false;
};

bool saveScreenshot(const engine::GLView& view, const std::string& file) {
    const engine::Size size = view.getFrameSize();
    std::vector<uint8_t> pixels = view.readPixels();
    engine::Image* image = engine::Image::createFromPixels(int(size.width), int(size.height), pixels.data());
    if (!image) return false;
    std::vector<uint8_t> png = image->encodePNG();
    return !png.empty() && engine::files::writeAtomic(file, png);
}

// Everything the run set up, torn down in reverse order whichever way the run ends.
struct Session {
    std::unique_ptr<engine::Application> application;
    std::unique_ptr<engine::GLView> view;
    ~Session() {
        engine::Audio::getInstance().end();
        engine::Audio::getInstance().setClock({});
        if (engine::Director* d = engine::Director::getInstance()) d->onSceneChanged = nullptr;
        engine::Director::destroyInstance();
        application.reset();
        view.reset();
    }
};

}  // namespace

bool PlatformInput::deliver(const std::vector<engine::PlatformEvent>& events, ScriptTarget& target) {
    engine::Director* d = engine::Director::getInstance();
    bool open = true;
    for (const engine::PlatformEvent& e : events) {
        using T = engine::PlatformEvent::Type;
        switch (e.type) {
            case T::MouseDown:
                if (pressed_) break;
                pressed_ = true;
                target.touchBegan(d->convertToGL(e.view));
                break;
            case T::MouseMove:
                if (pressed_) target.touchMoved(d->convertToGL(e.view));
                break;
            case T::MouseUp:
                if (pressed_) target.touchEnded(d->convertToGL(e.view));
                pressed_ = false;
                break;
            case T::KeyUp:
                if (e.key == engine::PlatformKey::Escape || e.key == engine::PlatformKey::Backspace) target.keyBack();
                break;
            case T::KeyDown: break;
            case T::Quit: open = false; break;
            case T::Minimized: target.background(); break;
            case T::Restored: target.foreground(); break;
        }
    }
    return open;
}

namespace {

// Decoded pictures, render-texture read-backs and the GL's texture storage come and go with the
// screens, megabytes at a time and from several threads. glibc would raise its mmap threshold
// after the first such block is freed, serve the later ones from arenas (one per thread) and
// keep the freed pages: the resident size then grows with every screen. Big blocks stay mapped
// (given back when freed), the heap top is trimmed past 1 MB and the threads share two arenas.
void keepHeapLean() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

// Set-up before anything is made: the log switch, the script (read whole), the seed, the writable
// folder, the settings and the asset folders. An exit code when the run cannot go on.
std::optional<int> setUp(const Options& options, Script& script) {
    engine::setLogEnabled(options.log);

    if (!options.script.empty()) {
        std::string error;
        std::optional<Script> loaded = loadScript(options.script, error);
        if (!loaded) {
            fail(error);
            return kExitUsage;
        }
        script = std::move(*loaded);
    }

    engine::random::seed(options.seed);

    if (!options.writable.empty()) {
        engine::files::setWritablePath(options.writable);
        std::error_code ec;
        if (!std::filesystem::is_directory(engine::files::getWritablePath(), ec)) {
            fail("cannot create the writable folder " + options.writable);
            return kExitFailure;
        }
    }
    // A folder that exists but takes no files would lose every save without a word.
    if (std::string problem = writeProblem(engine::files::getWritablePath()); !problem.empty())
        fail("the writable folder " + engine::files::getWritablePath() + " cannot be written (" + problem +
             "): nothing will be saved");
    engine::Settings::getInstance().reload();
    std::vector<std::string> assets;
    if (!options.assets.empty()) assets.push_back(options.assets);
    assets.emplace_back(TAMBERLUX_DEFAULT_ASSETS);
    engine::files::setAssetPaths(assets);
    return std::nullopt;
}

// The view: a window where one can be opened (else headless, said on stderr), then its size
// checked against the largest viewport of the GL. An exit code when there is no view to run on.
std::optional<int> openView(const Options& options, Session& session, bool& headless) {
    auto sizeFor = [&](bool h) {
        if (options.width) return std::pair{*options.width, *options.height};
        return h ? std::pair{kHeadlessWidth, kHeadlessHeight} : std::pair{kWindowWidth, kWindowHeight};
    };
    if (!headless) {
        auto [w, h] = sizeFor(false);
        session.view = engine::GLView::create(kWindowTitle, w, h, false);
        // SDL falls back to its offscreen driver when the display can't be reached.
        if (session.view && !session.view->isOnDisplay()) session.view.reset();
        if (!session.view) {
            std::fprintf(stderr, "tamberlux: no window could be opened; running headless\n");
            headless = true;
        }
    }
    if (headless) {
        auto [w, h] = sizeFor(true);
        session.view = engine::GLView::create(kWindowTitle, w, h, true);
        if (!session.view) {
            fail("cannot create the offscreen GL view");
            return kExitFailure;
        }
    }
    // The largest view this GL can draw is known only now that its context exists.
    auto [w, h] = sizeFor(headless);
    const engine::Size most = session.view->getMaxViewportSize();
    if (most.width > 0 && (w > most.width || h > most.height)) {
        fail("--size " + std::to_string(w) + "x" + std::to_string(h) + " is larger than this GL can show (" +
             std::to_string(int(most.width)) + "x" + std::to_string(int(most.height)) + " at most)");
        return kExitUsage;
    }
    return std::nullopt;
}

// The frames from the first to the end time: Java's answers, input, the script, one director
// frame, the lists of the report, the screenshots due, the swap (or the bounded frame end).
class FrameLoop {
public:
    FrameLoop(const Options& options, Session& session, JavaSide& java, Report& report, const ReportHooks& hooks,
              Script& script, bool headless)
        : options_(options), session_(session), java_(java), report_(report), hooks_(hooks),
          input_(*session.application), player_(std::move(script.events)), headless_(headless) {
        endTime_ = options.seconds.value_or(headless ? kDefaultHeadlessSeconds : std::numeric_limits<double>::infinity());
        if (script.end) endTime_ = std::min(endTime_, *script.end);
        shots_ = options.screenshots;
        shots_.insert(shots_.end(), script.shots.begin(), script.shots.end());
        std::stable_sort(shots_.begin(), shots_.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
    }

    // False when a screenshot could not be written or was never reached.
    // The host's clock: the start of the next frame.
    double now() const { return now_; }

    bool run() {
        engine::Director* director = engine::Director::getInstance();
        last_ = Clock::now();
        while (now_ + kTimeSlack < endTime_ && !director->isEnded())
            if (!frame(director)) break;
        for (; nextShot_ < shots_.size(); ++nextShot_) {
            char t[32];
            std::snprintf(t, sizeof t, "%g", shots_[nextShot_].t);
            fail(std::string("no screenshot ") + shots_[nextShot_].file + ": the run ended before " + t + " s");
            ok_ = false;
        }
        return ok_;
    }

private:
    using Clock = std::chrono::steady_clock;

    // One frame; false when the game ended before it ran.
    bool frame(engine::Director* director) {
        const double interval = director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60;
        const Clock::time_point frameStart = Clock::now();
        // Java's answers due by the start of this frame are sent now and handled in it. The first
        // frame does not wait for the VM; headless, the second does, so runs repeat exactly.
        java_.advance(now_, headless_ && frames_ > 0);
        if (!platform_.deliver(session_.view->pollEvents(), input_)) director->end();
        if (director->isEnded()) return false;
        player_.deliver(now_, input_);

        double dt = interval;
        if (!headless_) {
            dt = std::chrono::duration<double>(frameStart - last_).count();
            if (now_ == 0) dt = interval;
            dt = std::clamp(dt, 0.0, kMaxFrameSeconds);
        }
        last_ = frameStart;
        const double frameTime = director->getTotalTime();
        const bool shotDue = nextShot_ < shots_.size() && shots_[nextShot_].t <= now_ + dt + kTimeSlack;
        // A window is always looked at; headless, only the frames with a screenshot need drawing.
        const bool draw = !(options_.skipDraws && headless_) || shotDue;
        director->mainLoop(dt, draw);
        java_.collect(frameTime);  // calls made in this frame carry its time, as sounds do
        report_.collect(hooks_);   // the report keeps its lists on disk, not here
        now_ += dt;
        ++frames_;

        for (; nextShot_ < shots_.size() && shots_[nextShot_].t <= now_ + kTimeSlack; ++nextShot_) {
            if (!saveScreenshot(*session_.view, shots_[nextShot_].file)) {
                fail("cannot write the screenshot " + shots_[nextShot_].file);
                ok_ = false;
            }
        }
        if (draw) {
            session_.view->swapBuffers();
            if (!shownFirst_) engine::log("host: first frame drawn");  // launch_bench waits for it
            shownFirst_ = true;
        } else {
            session_.view->endFrame();  // render textures the game drew into
        }

        if (!headless_) {
            // vsync paces the window; this keeps it from spinning where there is none.
            const auto spent = Clock::now() - frameStart;
            const auto target = std::chrono::duration<double>(interval);
            if (spent < target) std::this_thread::sleep_for(target - spent);
        }
        return true;
    }

    const Options& options_;
    Session& session_;
    JavaSide& java_;
    Report& report_;
    const ReportHooks& hooks_;
    Input input_;
    PlatformInput platform_;
    ScriptPlayer player_;
    bool headless_ = false;
    double endTime_ = 0;
    std::vector<ScreenshotRequest> shots_;
    size_t nextShot_ = 0;
    double now_ = 0;  // the host's clock: start of the next frame
    long long frames_ = 0;
    Clock::time_point last_;
    bool ok_ = true;
    bool shownFirst_ = false;
};

}  // namespace

int runHost(const Options& options, const ApplicationFactory& factory) {
    keepHeapLean();
    Script script;
    if (std::optional<int> code = setUp(options, script)) return *code;
    bool headless = options.headless || !hasDisplay();

    engine::Director* director = engine::Director::getInstance();
    Report report;
    director->onSceneChanged = [&report, director](engine::Scene* scene) {
        report.sceneChanged(director->getTotalTime(), scene);
    };
    engine::Audio::getInstance().setClock([director] { return director->getTotalTime(); });

    Session session;
    // The Java side loads the native library (its load hook runs; the application it names is the
    // one the factory made); it is stopped before the session tears the director down.
    JavaSide java;
    HostConfig config{options.offline, options.webService};
    ReportHooks hooks;
    session.application = factory(config, hooks);
    if (!hooks.java) hooks.java = [&java] { return java.takeCalls(); };
    if (!session.application) {
        fail("the application could not be created");
        return kExitFailure;
    }
    session.application->initGLContextAttrs();
    if (std::optional<int> code = openView(options, session, headless)) return *code;
    if (headless) engine::Audio::getInstance().useRecordingBackend();
    else engine::Audio::getInstance().useMixerBackend();  // keeps the recording backend on failure
    director->setGLView(session.view.get());
    // In the background, once the GL (whose driver loads meanwhile) is up: the game's calls are
    // kept until it is.
    java.start(options, !headless);

    if (!session.application->applicationDidFinishLaunching()) {
        fail("the application did not finish launching");
        return kExitFailure;
    }

    FrameLoop loop(options, session, java, report, hooks, script, headless);
    bool ok = loop.run();

    // Teardown: the settings and the report now; the session and the Java side as they go.
    java.finishStart(loop.now());  // a run that ended before the VM was up still reports its calls
    engine::Settings::getInstance().flushIfDirty();
    if (!options.report.empty() && !report.write(options.report, hooks)) {
        fail("cannot write the report " + options.report);
        ok = false;
    }
    return ok ? kExitOk : kExitFailure;
}

}  // namespace app
