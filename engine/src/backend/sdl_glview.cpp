/*
 * Opens an SDL window with an OpenGL ES 2 context, turns SDL's input into PlatformEvents and
 * limits how many frames the CPU queues ahead of the GPU. GLView::create fills an Impl step by
 * step, and Impl's destructor undoes whatever was reached, so an early return needs no cleanup of
 * its own. swapBuffers and endFrame both finish in Impl::endFrame, which queues an EGL fence or,
 * without fences, calls glFinish. The GL calls act on the current context, so makeCurrent must
 * come first if another one was made current.
 */
#include <engine/glview.h>
#include <engine/log.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <deque>

namespace engine {

namespace {

// A waiting fence that the driver never signals would hold the frame for good; past this the
// frame goes on (and the queue falls back to glFinish).
constexpr EGLTimeKHR kFenceTimeoutNs = 2'000'000'000;

// EGL_KHR_fence_sync of the current context, from the EGL library SDL loaded for it. Looked up in
// the library already loaded, never through SDL_GL_GetProcAddress: under GLX that answers a
// stub for any name.
struct FenceSync {
    EGLDisplay display = EGL_NO_DISPLAY;
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;

    // Null members when the current context is no EGL context or lacks the extension.
    static FenceSync forCurrentContext() {
        FenceSync f;
        void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);  // only if SDL loaded it
        if (!egl) return f;
        auto getDisplay = reinterpret_cast<PFNEGLGETCURRENTDISPLAYPROC>(dlsym(egl, "eglGetCurrentDisplay"));
        auto query = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(dlsym(egl, "eglQueryString"));
        auto proc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl, "eglGetProcAddress"));
        // Unless all three entry points were found, the display stays EGL_NO_DISPLAY and query is
        // not called through a null pointer.
        const EGLDisplay display = getDisplay && query && proc ? getDisplay() : EGL_NO_DISPLAY;
        const char* ext = display != EGL_NO_DISPLAY ? query(display, EGL_EXTENSIONS) : nullptr;
        // The extension list decides, since eglGetProcAddress may return a non-null address for a
        // function the display does not support.
        if (ext && hasWord(ext, "EGL_KHR_fence_sync")) {
            f.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(proc("eglCreateSyncKHR"));
            f.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(proc("eglDestroySyncKHR"));
            f.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(proc("eglClientWaitSyncKHR"));
            // Set last and only with all three pointers present, so usable() can test the display
            // alone.
            if (f.create && f.destroy && f.wait) f.display = display;
        }
        dlclose(egl);  // SDL keeps it loaded as long as the context lives
        return f;
    }
    bool usable() const { return display != EGL_NO_DISPLAY; }

    // Finds word only as a whole entry of a space-separated list. EGL_KHR_fence_sync does not
    // match inside EGL_KHR_fence_sync2, because the character after the match is '2'; the search
    // then goes on one character further.
    static bool hasWord(const char* list, const char* word) {
        const size_t n = std::strlen(word);
        for (const char* p = std::strstr(list, word); p; p = std::strstr(p + 1, word))
            if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
        return false;
    }
};

PlatformKey platformKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE: return PlatformKey::Escape;
    case SDLK_BACKSPACE: return PlatformKey::Backspace;
    default: return PlatformKey::Other;
    }
}

}  // namespace

// Owns the SDL objects and the fences. Members are filled in the order create reaches them, and
// null or false means that step was not reached.
struct GLView::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoInit = false;
    FenceSync fences;
    std::deque<EGLSyncKHR> inFlight;  // one fence per frame not known to be done, oldest first

    // Queues a fence behind this frame's commands, then waits for the oldest ones until at most
    // kFramesInFlight remain. With a limit of 2, the third call finds three fences and waits for
    // the first frame.
    void endFrame() {
        if (!fences.usable()) {
            glFinish();
            return;
        }
        const EGLSyncKHR fence = fences.create(fences.display, EGL_SYNC_FENCE_KHR, nullptr);
        // glFinish waits for the earlier frames too, so fences still in inFlight have nothing left
        // to wait for.
        if (fence == EGL_NO_SYNC_KHR) {
            glFinish();
            return;
        }
        glFlush();  // the frame starts on its way now, not when the next one waits
        inFlight.push_back(fence);
        while (int(inFlight.size()) > kFramesInFlight) {
            const EGLint r = fences.wait(fences.display, inFlight.front(), EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, kFenceTimeoutNs);
            if (r != EGL_CONDITION_SATISFIED_KHR) {
                log("GLView: a frame fence was not signalled (%s); finishing every frame from now on",
                    r == EGL_TIMEOUT_EXPIRED_KHR ? "timed out" : "failed");
                // dropFences calls through fences, so fences is cleared only afterwards. From then
                // on usable() is false and later frames take the glFinish path at the top.
                dropFences();
                glFinish();
                fences = {};
                return;
            }
            fences.destroy(fences.display, inFlight.front());
            inFlight.pop_front();
        }
    }

    void dropFences() {
        for (EGLSyncKHR f : inFlight) fences.destroy(fences.display, f);
        inFlight.clear();
    }

    // Reverse order of creation: the fences go while their display is still in use, the context
    // before its window, and the video subsystem last.
    ~Impl() {
        if (fences.usable()) dropFences();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<GLView> GLView::create(const std::string& title, int width, int height, bool headless) {
    if (width <= 0 || height <= 0) {
        log("GLView: bad size %dx%d", width, height);
        return nullptr;
    }
    // SDL reads this variable when video starts, so it is set before SDL_InitSubSystem. A driver
    // already chosen in the environment is kept.
    if (headless && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // On X11 this makes SDL create the context through EGL instead of GLX; without EGL there are
    // no fences.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");

    auto impl = std::make_unique<Impl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("GLView: no video: %s", SDL_GetError());
        return nullptr;
    }
    impl->videoInit = true;

    const GLContextAttrs a = Director::getGLContextAttrs();
    // SDL uses these attributes when it creates the window and the context, so they must all be
    // set before SDL_CreateWindow. The reset drops values left from earlier use.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!impl->window) {
        log("GLView: cannot create the window: %s", SDL_GetError());
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        log("GLView: cannot create an OpenGL ES 2 context: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    // Headless runs go as fast as they can; a window waits for the display.
    SDL_GL_SetSwapInterval(headless ? 0 : 1);
    glViewport(0, 0, width, height);
    // Needs the new context to be current, because the display is taken from it.
    impl->fences = FenceSync::forCurrentContext();

    std::unique_ptr<GLView> view(new GLView());
    view->impl_ = std::move(impl);
    view->size_ = {float(width), float(height)};
    view->headless_ = headless;
    return view;
}

// Defined here, where Impl is a complete type, as deleting it requires.
GLView::~GLView() = default;

// A view that is not headless can still run on the offscreen or dummy driver, through
// SDL_VIDEODRIVER for example, so the driver's name is checked as well.
bool GLView::isOnDisplay() const {
    if (headless_) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
}

Size GLView::getMaxViewportSize() const {
    // Stays zero if GL writes nothing, and the result is then an empty Size.
    GLint most[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
    if (most[0] <= 0 || most[1] <= 0) return {};
    return {float(most[0]), float(most[1])};
}

void GLView::makeCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

// The fence comes after the swap, so it also covers commands the swap itself issues.
void GLView::swapBuffers() {
    SDL_GL_SwapWindow(impl_->window);
    impl_->endFrame();
}

void GLView::endFrame() { impl_->endFrame(); }

// Can change from true to false during a run, once endFrame gives up on a fence.
bool GLView::hasFences() const { return impl_->fences.usable(); }

std::vector<PlatformEvent> GLView::pollEvents() {
    std::vector<PlatformEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            // Positions are passed on as SDL gives them, in window coordinates with y growing
            // downwards.
            out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::Type::MouseDown : PlatformEvent::Type::MouseUp,
                           {float(e.button.x), float(e.button.y)}});
            break;
        case SDL_MOUSEMOTION:
            out.push_back({PlatformEvent::Type::MouseMove, {float(e.motion.x), float(e.motion.y)}});
            break;
        case SDL_KEYDOWN:
            // A held key sends repeated key-down events; only the first one is passed on.
            if (!e.key.repeat) out.push_back({PlatformEvent::Type::KeyDown, {}, platformKey(e.key.keysym.sym)});
            break;
        case SDL_KEYUP:
            out.push_back({PlatformEvent::Type::KeyUp, {}, platformKey(e.key.keysym.sym)});
            break;
        case SDL_QUIT:
            out.push_back({PlatformEvent::Type::Quit, {}});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                out.push_back({PlatformEvent::Type::Minimized, {}});
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                out.push_back({PlatformEvent::Type::Restored, {}});
            break;
        default:
            break;
        }
    }
    return out;
}

// Returns the default framebuffer as tightly packed RGBA, top row first, and puts the caller's
// framebuffer binding back.
std::vector<uint8_t> GLView::readPixels() const {
    const int w = int(size_.width), h = int(size_.height);
    std::vector<uint8_t> px(size_t(w) * h * 4);
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    if (fbo != 0) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A row is w * 4 bytes, a multiple of 4 for any width, so this alignment adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    if (fbo != 0) glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
    // GL gives the bottom row first.
    const size_t row = size_t(w) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps row y with row h - 1 - y. For h = 5 it swaps 0 with 4 and 1 with 3, and the middle row
    // stays.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &px[size_t(y) * row];
        uint8_t* b = &px[size_t(h - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

}  // namespace engine
