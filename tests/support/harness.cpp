/*
 * Boots the engine's process-wide singletons for a test, drives them by hand and takes them down
 * again. The constructor sets folders, settings, audio and the random seed before it makes a view;
 * the destructor undoes this in an order that matters. Time moves only as step() runs the main
 * loop, and the longer gestures are built from it. Input goes straight to the event dispatcher,
 * between frames. Pixel reads go through drawIfSkipped(), which shares drawn_ with step().
 */
#include "support/harness.h"

#include <engine/files.h>
#include <engine/jni.h>
#include <engine/random.h>
#include <engine/settings.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer builds: the leak check at exit also walks each thread's dynamically allocated
// TLS, and the JVM's threads leave entries there it faults on; that TLS is not tracked, so the
// check runs in processes with a JVM too (stacks, static TLS and globals are still its roots).
// The JVM's own memory is left out by tests/lsan.supp.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace testing_support {

void keepLibrariesLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    // Names are collected first and opened after the walk, so the loader's list is not changed
    // while it is being walked. The main program is listed with an empty name and is left out.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Loaded already: this only marks each one never to be unloaded.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    soft_ = old.rlim_cur;
    hard_ = old.rlim_max;
    // Ignored before the limit drops, since the signal's default action ends the process; the
    // destructor lifts the limit first for the same reason.
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. A process without privileges could not raise the hard one
    // again.
    rlimit limit{bytes, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit old{soft_, hard_};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, signal_);
}

std::string makeTempDir(const char* prefix) {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return std::string(buf.data()) + "/";
}

// Errors land in ec and are dropped, so a failed removal does not throw out of ~Harness().
void removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Harness::Harness(int width, int height, bool gl) {
    // The last argument 0 keeps a value already set in the environment, so a run can choose
    // another driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    writable_ = makeTempDir();
    engine::files::setWritablePath(writable_);
    engine::files::setAssetPaths({TAMBERLUX_TEST_ASSETS "/", TAMBERLUX_TEST_FIXTURES "/fixtures/"});
    engine::Settings::getInstance().reload();
    engine::Audio::getInstance().useRecordingBackend();
    // Looks the director up at each call instead of keeping a pointer that destroyInstance() would
    // leave dangling. Audio time thus follows the steps, not the wall clock.
    engine::Audio::getInstance().setClock([] { return engine::Director::getInstance()->getTotalTime(); });
    engine::random::seed(1);
    auto* d = engine::Director::getInstance();
    if (gl) {
        view_ = engine::GLView::create("test", width, height, true);
        if (!view_) throw std::runtime_error("no GL view");
        keepLibrariesLoaded();
        d->setGLView(view_.get());
    } else {
        d->setVisibleSize({float(width), float(height)});
    }
}

// Settings are flushed while their folder still exists, and the director goes before the view
// whose raw pointer it was given.
Harness::~Harness() {
    engine::Settings::getInstance().flushIfDirty();
    engine::Director::destroyInstance();
    view_.reset();
    removeTree(writable_);
}

void Harness::step(int frames) {
    auto* d = engine::Director::getInstance();
    for (int i = 0; i < frames; ++i) {
        engine::jni::advanceJavaSide(d->getTotalTime());  // as the host does; nothing without a JVM
        d->mainLoop(d->getAnimationInterval(), !skipDraws_);
        drawn_ = !skipDraws_;
        if (view_) view_->endFrame();
    }
}

void Harness::stepSeconds(double seconds) {
    auto* d = engine::Director::getInstance();
    // Rounds to the nearest frame: at 1/60 s, 0.02 s is 1.2 frames and runs 1; under half a frame
    // runs none.
    int frames = int(seconds / d->getAnimationInterval() + 0.5);
    step(frames);
}

void Harness::down(float x, float y, int id) { director().getEventDispatcher().touchBegan(id, {x, y}); }
void Harness::move(float x, float y, int id) { director().getEventDispatcher().touchMoved(id, {x, y}); }
void Harness::up(float x, float y, int id) { director().getEventDispatcher().touchEnded(id, {x, y}); }

void Harness::tap(float x, float y) {
    down(x, y);
    step();
    up(x, y);
}

// At least one move is made, even for 0 seconds. At 1/60 s, 0.05 s gives 3 moves, at 1/3, 2/3 and
// the whole way, each after a step; one more step lets a frame run at the end point before the
// release.
void Harness::drag(engine::Vec2 from, engine::Vec2 to, double seconds) {
    down(from.x, from.y);
    int frames = std::max(1, int(seconds / director().getAnimationInterval() + 0.5));
    for (int i = 1; i <= frames; ++i) {
        step();
        float t = float(i) / float(frames);
        engine::Vec2 p = from + (to - from) * t;
        move(p.x, p.y);
    }
    step();
    up(to.x, to.y);
}

void Harness::keyBack() { director().getEventDispatcher().keyReleased(engine::KeyCode::Back); }

engine::Scene* Harness::runEmptyScene(engine::Node** layerOut) {
    auto* scene = engine::Scene::create();
    auto* layer = engine::Layer::create();
    scene->addChild(layer);
    director().runWithScene(scene);
    if (layerOut) *layerOut = layer;
    return scene;
}

// Null when no scene is running, as in findByName().
engine::Node* Harness::findByTag(int tag) {
    auto* s = director().getRunningScene();
    return s ? s->findByTag(tag) : nullptr;
}

engine::Node* Harness::findByName(const std::string& name) {
    auto* s = director().getRunningScene();
    return s ? s->findByName(name) : nullptr;
}

void Harness::drawIfSkipped() const {
    if (drawn_ || !view_) return;
    engine::Director::getInstance()->drawFrame();
    // Further reads reuse this picture until a step skips drawing again.
    drawn_ = true;
}

std::vector<uint8_t> Harness::frame() const {
    if (!view_) return {};
    drawIfSkipped();
    return view_->readPixels();
}

// Reads the whole frame back for one pixel, so use frame() to check many. Without a view, or
// outside the frame, the result is a default colour.
engine::Color4B Harness::pixel(int x, int y) const {
    if (!view_) return {};
    drawIfSkipped();
    auto px = view_->readPixels();
    auto s = view_->getFrameSize();
    int w = int(s.width), h = int(s.height);
    if (x < 0 || y < 0 || x >= w || y >= h) return {};
    // Rows are stored top first while y counts from the bottom: in a 4 x 3 frame, (1, 0) is byte
    // (2 * 4 + 1) * 4 = 36.
    size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

std::vector<std::string> Harness::soundFiles() const {
    std::vector<std::string> out;
    for (const auto& e : engine::Audio::getInstance().recording().effects) out.push_back(e.file);
    return out;
}

}  // namespace testing_support
