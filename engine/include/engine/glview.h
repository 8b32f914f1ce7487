// glview.h: the drawing surface: an SDL window with an OpenGL ES 2 context, or an offscreen
// one (SDL's offscreen driver) when headless. One point is one pixel.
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

struct PlatformEvent {
    enum class Type { MouseDown, MouseMove, MouseUp, KeyUp, KeyDown, Quit, Minimized, Restored };
    Type type;
    Vec2 view;         // mouse position in view coordinates (origin upper left, y down)
    int key = 0;       // SDL keycode for key events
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
    void makeCurrent();
    void swapBuffers();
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
