// The drawing surface: platform events become PlatformEvents; pixels read back top row first.
#include "support/harness.h"

#include <engine/glview.h>
#include <engine/renderer.h>

#include <SDL2/SDL.h>

using engine::PlatformEvent;

TEST(GLView, TranslatesPlatformEvents) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto view = engine::GLView::create("events", 32, 32, true);
    ASSERT_TRUE(view);
    testing_support::keepLibrariesLoaded();
    view->pollEvents();  // whatever the window sent on creation
    EXPECT_FALSE(view->isOnDisplay());
    EXPECT_GE(view->getMaxViewportSize().width, 32);  // what Mesa reports, far above the view
    EXPECT_GE(view->getMaxViewportSize().height, 32);

    auto mouse = [](Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) e.motion.x = x, e.motion.y = y;
        else e.button.button = button, e.button.x = x, e.button.y = y;
        SDL_PushEvent(&e);
    };
    auto key = [](Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    };
    auto window = [](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    };
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4);
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1);  // not a touch
    mouse(SDL_MOUSEMOTION, 0, 5, 6);
    mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, true);  // auto-repeat is not a new press
    key(SDL_KEYUP, SDLK_AC_BACK);  // a key the host does not tell apart
    key(SDL_KEYUP, SDLK_BACKSPACE);
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_RESTORED);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    auto events = view->pollEvents();
    using T = PlatformEvent::Type;
    struct Want {
        T type;
        engine::Vec2 view;
        engine::PlatformKey key = engine::PlatformKey::Other;
    } want[] = {
        {T::MouseDown, {3, 4}},   {T::MouseMove, {5, 6}}, {T::MouseUp, {7, 8}},
        {T::KeyDown, {}, engine::PlatformKey::Escape}, {T::KeyUp, {}}, {T::KeyUp, {}, engine::PlatformKey::Backspace},
        {T::Minimized, {}},       {T::Restored, {}},      {T::Quit, {}},
    };
    ASSERT_EQ(events.size(), std::size(want));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, want[i].type) << i;
        EXPECT_EQ(events[i].view, want[i].view) << i;
        EXPECT_EQ(events[i].key, want[i].key) << i;
    }
}

TEST(GLView, ReadPixelsGivesTheTopRowFirst) {
    testing_support::Harness h(8, 8);
    engine::Renderer& r = h.director().getRenderer();
    r.clear({0, 0, 1, 1});
    engine::Quad q{};
    const engine::Color4B red{255, 0, 0, 255};
    q.bl = {0, 4, 0, 0, red};  // the upper half: y up in world points
    q.br = {8, 4, 0, 0, red};
    q.tl = {0, 8, 0, 0, red};
    q.tr = {8, 8, 0, 0, red};
    r.addQuad(q, nullptr, {}, 0);
    r.flush();
    auto px = h.frame();
    ASSERT_EQ(px.size(), 8u * 8 * 4);
    EXPECT_EQ(px[0], 255);  // first row: red
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[size_t(7 * 8) * 4], 0);  // last row: blue
    EXPECT_EQ(px[size_t(7 * 8) * 4 + 2], 255);
}

// SDL's offscreen driver runs on EGL with EGL_KHR_fence_sync, so frames end on fences (a bounded
// queue, no glFinish each frame), and what was drawn reads back as before.
TEST(GLView, OffscreenFramesEndOnEGLFences) {
    testing_support::Harness h(8, 8);
    engine::GLView* view = h.director().getGLView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hasFences());
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    layer->addChild(engine::LayerColor::create({0, 255, 0, 255}, 8, 8));
    h.step(engine::GLView::kFramesInFlight * 3);
    const engine::Color4B p = h.pixel(4, 4);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
}
