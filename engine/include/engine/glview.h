// glview.h: the drawing surface: an SDL window with an OpenGL ES 2 context, or an offscreen
// one (SDL's offscreen driver) when headless. One point is one pixel.
//
// Frame queue: a driver may let a frame's GL work wait in its queue long after the frame was
// issued (an offscreen swap flushes nothing, so a headless run would pile up seconds of frames and
// their memory). endFrame() bounds that: it puts a fence behind the frame and waits until the
// frame issued kFramesInFlight frames ago has been carried out, so at most that many frames are
// in flight and the driver's memory stays flat. The fence is EGL_KHR_fence_sync's where the
// context is an EGL one that has it (SDL's offscreen and Wayland/X11 EGL drivers do); elsewhere
// every frame ends with glFinish. swapBuffers() ends the frame itself.
//
// The view also turns the platform's events into PlatformEvents for the host, which decides what
// they mean (the mouse as one touch, Escape and Backspace as the back key, ...).
#pragma once

#include <engine/director.h>
#include <engine/math.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The keys a host tells apart; every other key is Other.
enum class PlatformKey { Other, Escape, Backspace };

struct PlatformEvent {
    enum class Type { MouseDown, MouseMove, MouseUp, KeyUp, KeyDown, Quit, Minimized, Restored };
    Type type;
    Vec2 view;                             // mouse position in view coordinates (origin upper left, y down)
    PlatformKey key = PlatformKey::Other;  // for key events
};

class GLView {
public:
    // Creates the window (or offscreen surface) with the context attributes of
    // Director::getGLContextAttrs(). Null on failure, with one log line.
    static std::unique_ptr<GLView> create(const std::string& title, int width, int height, bool headless);
    ~GLView();
    GLView(const GLView&) = delete;
    GLView& operator=(const GLView&) = delete;

    Size getFrameSize() const { return size_; }
    bool isHeadless() const { return headless_; }
    // Whether a window asked for is on a display: false headless, and false when SDL fell back to
    // its offscreen or dummy driver because no display could be reached.
    bool isOnDisplay() const;
    // The largest viewport this GL can draw (GL_MAX_VIEWPORT_DIMS); zero where the GL does not say.
    Size getMaxViewportSize() const;
    void makeCurrent();
    // Shows the frame and ends it (endFrame).
    void swapBuffers();
    // Ends a frame that is not shown (tests that draw without swapping): see the frame queue.
    void endFrame();
    static constexpr int kFramesInFlight = 2;
    // Whether endFrame waits on fences (else glFinish).
    bool hasFences() const;
    std::vector<PlatformEvent> pollEvents();
    // RGBA rows, top row first, of the default framebuffer's current contents.
    std::vector<uint8_t> readPixels() const;

private:
    GLView() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Size size_;
    bool headless_ = false;
};

}  // namespace engine
