// The test harness: boots the engine headless (real GL through SDL's offscreen driver, the
// recording audio backend, a fresh temporary writable folder) and drives it with fixed 1/60 s
// frames, touches at world positions and key releases.
#pragma once

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/glview.h>
#include <engine/input.h>
#include <engine/node.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class Harness {
public:
    // width x height in points; gl = false boots without a GL view (no drawing).
    explicit Harness(int width = 768, int height = 1024, bool gl = true);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    engine::Director& director() { return *engine::Director::getInstance(); }
    const std::string& writable() const { return writable_; }
    std::string writablePath(const std::string& name) const { return writable_ + name; }

    // Fixed steps of 1/60 s. Before each, a launched Java side is advanced to the time the
    // frame starts, as the host does (engine/jni.h). Each ends its GL work as the host's frame
    // does (a bounded queue, engine/glview.h).
    void step(int frames = 1);
    // On: the steps skip drawing the scene (as the host's --skip-draws), which changes nothing
    // but the pixels; pixel() and frame() draw the latest state first when its frame was not
    // drawn. Render textures the game draws into are drawn either way.
    void skipDraws(bool on = true) { skipDraws_ = on; }
    void stepSeconds(double seconds);
    double time() const { return director_time(); }

    // Input at world positions. tap = began now, ended after one frame.
    void down(float x, float y, int id = 0);
    void move(float x, float y, int id = 0);
    void up(float x, float y, int id = 0);
    void tap(float x, float y);
    // Down, one move per frame along the line for the given seconds, up at the end.
    void drag(engine::Vec2 from, engine::Vec2 to, double seconds);
    void keyBack();

    // A scene with one layer, run as the first scene (and drawn once the next frame runs).
    engine::Scene* runEmptyScene(engine::Node** layerOut = nullptr);
    engine::Node* findByTag(int tag);
    engine::Node* findByName(const std::string& name);

    // RGBA at a world point of the frame drawn last (origin lower left).
    engine::Color4B pixel(int x, int y) const;
    std::vector<uint8_t> frame() const;

    // Effects played so far (recording backend).
    std::vector<std::string> soundFiles() const;

private:
    static double director_time() { return engine::Director::getInstance()->getTotalTime(); }
    // Draws the latest state when the last step skipped it (pixel reads).
    void drawIfSkipped() const;
    std::string writable_;
    std::unique_ptr<engine::GLView> view_;
    bool skipDraws_ = false;
    mutable bool drawn_ = true;  // the default framebuffer shows the latest state
};

// Sanitizer builds: every library loaded now stays loaded until the process ends. Call it once a
// GL view is made (the harness does for its own). SDL unloads the GL driver (Mesa's EGL and DRI
// driver, LLVM) with the view; unmapped, the driver's data no longer holds what it allocated,
// which LeakSanitizer then reports at exit in frames of a module that is gone, beyond what
// tests/lsan.supp can name. Kept mapped, that memory stays reachable. Nothing in other builds.
void keepLibrariesLoaded();

// While it lives, no file this process writes grows past bytes: a write beyond fails (EFBIG) and
// the signal it would raise is ignored. A save that fails midway, as it does for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t soft_ = 0;
    uint64_t hard_ = 0;
    void (*signal_)(int) = nullptr;
};

// Makes an empty temporary folder; returns its path ending in '/'.
std::string makeTempDir(const char* prefix = "tamberlux-test");
void removeTree(const std::string& path);

}  // namespace testing_support
