#include <engine/director.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <engine/actions.h>
#include <engine/glview.h>
#include <engine/http.h>
#include <engine/input.h>
#include <engine/node.h>
#include <engine/renderer.h>
#include <engine/scheduler.h>
#include <engine/settings.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "sanitizers.h"

#include <algorithm>

namespace engine {

namespace {
// Built on first use and destroyed at process exit if destroyInstance didn't empty it before.
std::unique_ptr<Director>& directorSlot() {
    static std::unique_ptr<Director> slot;
    return slot;
}
Application* gApplication = nullptr;

void pauseTree(Node* n) {
    n->pause();
    for (Node* c : n->getChildren()) pauseTree(c);
}

// A scene that fades out keeps its actions running (its sounds and pictures play on); its
// schedules stop.
void pauseSchedulesOfTree(Node* n) {
    Director::getInstance()->getScheduler().pauseTarget(n);
    for (Node* c : n->getChildren()) pauseSchedulesOfTree(c);
}
}  // namespace

GLContextAttrs Director::contextAttrs_;

Application::Application() { gApplication = this; }
Application::~Application() {
    // A newer Application may have taken the place; it must not be cleared by the older one.
    if (gApplication == this) gApplication = nullptr;
}
Application* Application::getInstance() { return gApplication; }

Director* Director::getInstance() {
    auto& slot = directorSlot();
    if (!slot) slot.reset(new Director());
    return slot.get();
}

// May be null: unlike getInstance, this never creates a director.
Director* Director::existingInstance() { return directorSlot().get(); }

// teardown runs while the slot is still filled, so scenes that ask for the director as they exit
// get this one, not a new one. The destructor calls it again and finds the scenes gone.
void Director::destroyInstance() {
    auto& slot = directorSlot();
    if (!slot) return;
    slot->teardown();
    slot.reset();
    drainAutoreleasePool();
}

void Director::teardown() {
    // Comes first, while the nodes that hold touches still exist.
    dispatcher_->cancelAllTouches();
    for (RefPtr<Scene>* s : {&transitionScene_, &running_, &next_}) {
        if (*s) {
            // A scene waiting in next_ may not have entered yet, so onExit goes only to those that
            // are running.
            if ((*s)->isRunning()) (*s)->onExit();
            (*s)->cleanup();
            *s = RefPtr<Scene>();
        }
    }
    HttpClient::destroyInstance();  // no completion after this; its thread posts no more
    posted_.clear();
    frameEnd_.clear();
    // Nodes held only by their actions go now, while the services they call still stand.
    actions_->removeAllActions();
    drainAutoreleasePool();
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      dispatcher_(std::make_unique<EventDispatcher>()),
      renderer_(std::make_unique<Renderer>()),
      textures_(std::make_unique<TextureCache>()) {}

Director::~Director() {
    // Also at process exit when destroyInstance was never called: scenes first, then the
    // services, textures and listeners before what they use.
    teardown();
    textures_.reset();
    dispatcher_.reset();
    actions_.reset();
    scheduler_.reset();
    renderer_.reset();
}

// The view isn't owned and must outlive its use here; null detaches it and drawFrame then does
// nothing. Its GL context has to be current, as initGL runs right away.
void Director::setGLView(GLView* view) {
    view_ = view;
    if (!view) return;
    detail::keepLoadedLibrariesForLeakCheck();  // the GL driver is loaded by now
    visibleSize_ = view->getFrameSize();
    renderer_->initGL();
    renderer_->setViewport(int(visibleSize_.width), int(visibleSize_.height), visibleSize_);
}

// Enters the first scene at once. If one is already running this is a plain replaceScene.
void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    scene->onEnter();
    if (onSceneChanged) onSceneChanged(scene);
}

void Director::replaceScene(Scene* scene, Transition t) {
    if (!scene) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    if (transitionScene_) {
        // A change during a transition: the running one completes first.
        transitionElapsed_ = transition_.duration;
        updateTransition(0);
    }
    dispatcher_->cancelAllTouches();
    if (purgeFrame_ == frames_) purgeAfterChange_ = true;
    next_ = scene;
    transition_ = t;
    if (t.kind == Transition::Kind::None || t.duration <= 0) {
        pauseTree(running_.get());
        swapPending_ = true;
        return;
    }
    pauseSchedulesOfTree(running_.get());
    // Fade or move-in: the new scene enters now; both are drawn until the end.
    swapPending_ = false;
    transitionScene_ = running_;
    running_ = next_;
    next_ = RefPtr<Scene>();
    transitionElapsed_ = 0;
    running_->onEnter();
    if (onSceneChanged) onSceneChanged(running_.get());
}

void Director::setNextScene() {
    swapPending_ = false;
    RefPtr<Scene> old = running_;
    running_ = next_;
    next_ = RefPtr<Scene>();
    if (old) {
        old->onExit();
        old->cleanup();
        old = RefPtr<Scene>();
        oldSceneGone();
    }
    running_->onEnter();
    if (onSceneChanged) onSceneChanged(running_.get());
}

void Director::updateTransition(float dt) {
    if (!transitionScene_) return;
    transitionElapsed_ += dt;
    if (transitionElapsed_ + 1e-6f < transition_.duration) return;
    RefPtr<Scene> old = transitionScene_;
    transitionScene_ = RefPtr<Scene>();
    old->onExit();
    old->cleanup();
    old = RefPtr<Scene>();
    oldSceneGone();
}

void Director::oldSceneGone() {
    if (!purgeAfterChange_) return;
    purgeAfterChange_ = false;
    // Before the new scene's first frame uploads its pictures, so their memory can take the
    // place of the old ones'; once more at the frame's end for whatever the frame let go.
    textures_->removeUnusedTextures();
    purgeAtFrameEnd_ = true;
}

namespace {

// Pixel bytes a frame uploads of pictures decoded in the background that it does not draw.
constexpr size_t kUploadBudgetBytes = size_t(2) << 20;

// Hands the pages of freed heap memory back to the system: after a change of screen the old
// screen's pictures and buffers leave holes the new one has not filled.
void giveBackFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

void Director::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Director::runPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        // Taken out under the lock but run without it, so a function may call post() itself; what
        // it adds runs next frame.
        work.swap(posted_);
    }
    for (auto& fn : work) fn();
}

void Director::purgeUnusedTextures() {
    textures_->removeUnusedTextures();
    purgeFrame_ = frames_;
}

void Director::mainLoop(double dt, bool draw) {
    if (ended_) return;
    if (!animating_) {
        // Stopped (in the background): nothing steps, and a frame asked for shows the scene as
        // it stands, which is the picture of the last frame that ran, however many were drawn.
        if (draw) drawFrame();
        return;
    }
    if (swapPending_ && next_) setNextScene();
    runPosted();
    scheduler_->update(float(dt));
    actions_->update(float(dt));
    updateTransition(float(dt));
    if (draw) drawFrame();
    else finishShownDecodes();
    textures_->uploadDecoded(kUploadBudgetBytes);  // decoded meanwhile, so no later frame waits
    totalTime_ += dt;
    ++frames_;
    std::vector<std::function<void()>> end;
    end.swap(frameEnd_);
    for (auto& fn : end) fn();
    for (auto& fn : frameEndHooks_) fn();
    Settings::getInstance().flushIfDirty();
    drainAutoreleasePool();
    if (trimAtFrameEnd_ && frames_ > purgedChangeFrame_) {
        trimAtFrameEnd_ = false;
        giveBackFreeMemory();
    }
    if (purgeAtFrameEnd_) {
        purgeAtFrameEnd_ = false;
        textures_->removeUnusedTextures();
        trimAtFrameEnd_ = true;
        purgedChangeFrame_ = frames_;
    }
}

// Takes the place of drawFrame on frames that aren't drawn, finishing the decodes that drawing
// would have needed.
void Director::finishShownDecodes() {
    // In the order and with the visibility rules of Node::visit; a sprite finishes its picture's
    // decode before anything else it draws (Sprite::draw).
    auto finish = [](auto& self, Node* n) -> void {
        // The lambda gets itself as an argument, as it has no name to call itself by.
        if (!n->isVisible()) return;
        const std::vector<Node*>& children = n->getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) self(self, children[i]);
        if (auto* sprite = dynamic_cast<Sprite*>(n))
            if (Texture2D* t = sprite->getTexture()) t->finishDecode();
        for (; i < children.size(); ++i) self(self, children[i]);
    };
    if (!transitionScene_) {
        if (running_) finish(finish, running_.get());
        return;
    }
    const float p = transition_.duration > 0 ? std::clamp(transitionElapsed_ / transition_.duration, 0.0f, 1.0f) : 1.0f;
    if (transition_.kind == Transition::Kind::MoveIn) {
        finish(finish, transitionScene_.get());
        finish(finish, running_.get());
    } else {
        finish(finish, p < 0.5f ? transitionScene_.get() : running_.get());
    }
}

void Director::drawFrame() {
    if (!view_) return;
    renderer_->clear({0, 0, 0, 1});
    drawScene();
}

void Director::drawScene() {
    Renderer& r = *renderer_;
    if (!transitionScene_) {
        if (running_) running_->visit(r, Affine::identity());
        return;
    }
    float p = transition_.duration > 0 ? std::clamp(transitionElapsed_ / transition_.duration, 0.0f, 1.0f) : 1.0f;
    if (transition_.kind == Transition::Kind::MoveIn) {
        transitionScene_->visit(r, Affine::identity());
        Affine shift;
        // The new scene slides in from the right: at a width of 800 and p = 0.25 it stands 600 to
        // the right, at p = 1 it is in place.
        shift.tx = (1 - p) * visibleSize_.width;
        running_->visit(r, shift);
        return;
    }
    // Fade: the old scene fades out to the colour, then the new one fades in from it.
    Scene* shown = p < 0.5f ? transitionScene_.get() : running_.get();
    // Opacity of the colour on top: 0.5 at p = 0.25, full at p = 0.5 where the scenes change over,
    // and 0.5 again at p = 0.75.
    float a = p < 0.5f ? p * 2 : (1 - p) * 2;
    shown->visit(r, Affine::identity());
    Quad q{};
    Color4B c{transition_.color.r, transition_.color.g, transition_.color.b, uint8_t(std::clamp(a, 0.0f, 1.0f) * 255)};
    float w = visibleSize_.width, h = visibleSize_.height;
    q.bl = {0, 0, 0, 0, c};
    q.br = {w, 0, 1, 0, c};
    q.tl = {0, h, 0, 1, c};
    q.tr = {w, h, 1, 1, c};
    r.addQuad(q, nullptr, BlendFunc::normal(), 0);
    r.flush();
}

}  // namespace engine
