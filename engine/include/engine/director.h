// director.h: the frame loop, the running scene and scene changes.
//
// The host owns time: it calls mainLoop(dt) once a frame with the seconds that passed (exactly
// the animation interval when headless). One frame is, in order: work posted from other
// threads, scheduler callbacks, action steps, the scene-change transition, drawing, then the
// frame end (cached pictures decoded in the background meanwhile are uploaded, pending
// render-texture saves, settings flush, autorelease pool drain).
//
// Scene changes: replaceScene() with no transition swaps at the start of the next frame; with a
// fade or a move-in, the new scene enters at once and both are drawn for the transition's
// length (a length of 0 swaps at the next frame). From the moment a change is asked for, the
// leaving scene gets no more input and its schedules are paused; its actions are paused too,
// except through a fade or move-in of some length, where they play on until the scene goes (its
// sounds and pictures end as they would have). Touches are ignored until the transition has
// finished.
#pragma once

#include <engine/base.h>
#include <engine/math.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class Scene;
class Scheduler;
class ActionManager;
class EventDispatcher;
class Renderer;
class TextureCache;
class GLView;

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

struct Transition {
    enum class Kind { None, Fade, MoveIn };
    Kind kind = Kind::None;
    float duration = 0;
    Color3B color{0, 0, 0};  // fade colour
    static Transition none() { return {}; }
    static Transition fade(float seconds, Color3B c = {0, 0, 0}) { return {Kind::Fade, seconds, c}; }
    // The new scene slides in from the right over the old one.
    static Transition moveIn(float seconds) { return {Kind::MoveIn, seconds, {}}; }
};

// The game's application object; the host calls it.
class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();
    // Before the GL view is made.
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

class Director {
public:
    static Director* getInstance();
    // The director if one stands, without making one (destructors use it).
    static Director* existingInstance();
    // Tears the director down with every scene, texture and listener (tests, exit).
    static void destroyInstance();

    // --- host ------------------------------------------------------------------------------
    // Attaches the drawing surface; its size in points becomes the visible size.
    void setGLView(GLView* view);
    GLView* getGLView() const { return view_; }
    // Sets the visible size without a view (headless tools); the renderer is not used.
    void setVisibleSize(Size s) { visibleSize_ = s; }
    // One frame. draw = false runs everything but the drawing of the scene (a headless frame
    // nobody looks at): game state, sounds and posted work come out the same; render textures
    // the game draws into are still drawn, and every picture a shown sprite would have drawn
    // finishes its decode as drawing would make it (so a picture that fails is found in the
    // same frame, texture.h).
    void mainLoop(double dt, bool draw = true);
    // Clears the view and draws the running scene(s) into it (mainLoop does this).
    void drawFrame();
    // Draws the running scene(s) into the current target.
    void drawScene();

    // --- time ------------------------------------------------------------------------------
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    double getTotalTime() const { return totalTime_; }
    uint64_t getTotalFrames() const { return frames_; }
    // Frame loop stopped (background): mainLoop steps nothing until startAnimation; with draw it
    // draws the scene as it stands (the last frame's picture, for a screenshot taken meanwhile).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // --- view ------------------------------------------------------------------------------
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    Size getWinSize() const { return visibleSize_; }
    // View point (origin upper left, y down) to world point (origin lower left, y up).
    Vec2 convertToGL(Vec2 view) const { return {view.x, visibleSize_.height - view.y}; }
    Vec2 convertToUI(Vec2 gl) const { return {gl.x, visibleSize_.height - gl.y}; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    static void setGLContextAttrs(const GLContextAttrs& a) { contextAttrs_ = a; }
    static GLContextAttrs getGLContextAttrs() { return contextAttrs_; }

    // --- scenes ----------------------------------------------------------------------------
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene, Transition t = {});
    Scene* getRunningScene() const { return running_.get(); }
    // The scene a change is heading to, or null.
    Scene* getNextScene() const { return next_.get(); }
    bool isChangingScene() const { return next_ || transitionScene_; }
    // True while the running scene may receive input.
    bool acceptsInput() const { return running_ && !isChangingScene(); }
    // Called with every scene that becomes the running one (reports, tests).
    std::function<void(Scene*)> onSceneChanged;

    // --- end -------------------------------------------------------------------------------
    void end() { ended_ = true; }
    bool isEnded() const { return ended_; }

    // --- services --------------------------------------------------------------------------
    Scheduler& getScheduler() { return *scheduler_; }
    ActionManager& getActionManager() { return *actions_; }
    EventDispatcher& getEventDispatcher() { return *dispatcher_; }
    Renderer& getRenderer() { return *renderer_; }
    TextureCache& getTextureCache() { return *textures_; }
    // Drops the cached textures nothing else holds (TextureCache::removeUnusedTextures), now and,
    // when a scene change is asked for in the same frame, once more as soon as the old scene has
    // gone (before the new one is first drawn) and at the end of that frame: the screen being
    // left still holds its pictures while it runs, so only then are they freed (GL texture and
    // pixels alike). At the end of the next frame the heap's free pages go back to the system.
    void purgeUnusedTextures();

    // Any thread: fn runs on the engine thread at the start of the next frame that runs.
    void post(std::function<void()> fn);
    // Work to run at the end of the frame, after drawing (render-texture saves and the like).
    void atFrameEnd(std::function<void()> fn) { frameEnd_.push_back(std::move(fn)); }
    // Called at the end of every frame (settings flush and the like).
    void addFrameEndHook(std::function<void()> fn) { frameEndHooks_.push_back(std::move(fn)); }

    ~Director();

private:
    Director();
    void teardown();
    void runPosted();
    void setNextScene();
    void updateTransition(float dt);
    void oldSceneGone();
    void finishShownDecodes();

    GLView* view_ = nullptr;
    Size visibleSize_{768, 1024};
    double animationInterval_ = 1.0 / 60;
    double totalTime_ = 0;
    uint64_t frames_ = 0;
    bool animating_ = true;
    bool displayStats_ = false;
    bool ended_ = false;
    static GLContextAttrs contextAttrs_;

    RefPtr<Scene> running_, next_;
    Transition transition_;
    // During a fade or move-in: the scene that leaves, drawn with the new one.
    RefPtr<Scene> transitionScene_;
    float transitionElapsed_ = 0;
    bool swapPending_ = false;
    uint64_t purgeFrame_ = ~uint64_t(0);    // the frame purgeUnusedTextures was last called in
    bool purgeAfterChange_ = false;          // purge again once the old scene has gone
    bool purgeAtFrameEnd_ = false;
    bool trimAtFrameEnd_ = false;             // give the heap's free pages back, a frame later
    uint64_t purgedChangeFrame_ = 0;          // the frame whose end purged after a change

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<EventDispatcher> dispatcher_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<TextureCache> textures_;

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> frameEnd_;
    std::vector<std::function<void()>> frameEndHooks_;
};

}  // namespace engine
