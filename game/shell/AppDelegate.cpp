/*
 * Hooks the game into library loading and runs the application's life cycle. A static initialiser
 * registers the load hook and the natives' handlers, and the hook then creates the single
 * application object. At launch the view comes first, then orientation and settings, and the title
 * opens last, so it finds that state ready. Background and foreground calls mirror each other for
 * the frame loop and music, with the stored "isSound" deciding whether music returns.
 */
#include "shell/AppDelegate.h"

#include "shell/GameState.h"
#include "shell/JavaNatives.h"
#include "shell/ScreenManager.h"
#include "shell/SoundMenu.h"

#include <engine/audio.h>
#include <engine/jni.h>
#include <engine/log.h>
#include <engine/settings.h>

#include <cstdio>
#include <mutex>

namespace {

// Ids run from 1 to 500 inclusive; a lock with a higher id would not be closed at launch.
constexpr int kVideoLocks = 500;

void onLibraryLoaded(JavaVM*) {
    engine::androidLog(engine::kAndroidLogDebug, "main", "libtamberlux loaded: creating the application");
    AppDelegate::sharedApplication();
}

// Set when the library is loaded, before the JVM can call JNI_OnLoad or a native.
[[maybe_unused]] const bool javaHooksSet = [] {
    engine::jni::setLoadHook(onLibraryLoaded);
    JavaNatives::install();
    return true;
}();

}  // namespace

// The lock covers both the test and the creation, so the loading Java thread and the host get the
// same object even when they call at once. The static owner keeps ownership; callers must not
// delete the pointer.
AppDelegate* AppDelegate::sharedApplication() {
    static std::mutex mutex;
    static std::unique_ptr<AppDelegate> owner;
    std::lock_guard<std::mutex> lock(mutex);
    if (!owner) owner = std::make_unique<AppDelegate>();
    return owner.get();
}

AppDelegate::AppDelegate() = default;

// ownView is destroyed only after this body, so the director has to let go of it here or it would
// keep a dangling pointer. A view that someone else set is left alone.
AppDelegate::~AppDelegate() {
    engine::Audio::getInstance().end();
    if (!ownView) return;
    engine::Director* director = engine::Director::existingInstance();
    if (director && director->getGLView() == ownView.get()) director->setGLView(nullptr);
}

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.red = attrs.green = attrs.blue = attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    engine::Director::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    if (!director->getGLView()) {
        const engine::Size size = director->getVisibleSize();
        ownView = engine::GLView::create("My Game", int(size.width), int(size.height), false);
        if (ownView) director->setGLView(ownView.get());
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    const engine::Size visible = director->getVisibleSize();
    // A square view counts as portrait: 1024 × 1024 gives 2.
    if (visible.width > visible.height) {
        deviceOrientation = 1;
        engine::log("Landscape");
    } else {
        deviceOrientation = 2;
        engine::log("Portrait");
    }

    engine::Settings& settings = engine::Settings::getInstance();
    // The flag reads opposite to its name: true means the defaults were already written. Later
    // launches therefore keep the player's own "isSound" choice.
    if (!settings.getBool("isFirstTime")) {
        settings.setInt("getPosterTurnIndex", 1);
        settings.setBool("isSound", true);
        settings.setBool("isFirstTime", true);
    }
    // Every video lock starts closed, also those opened in an earlier run.
    for (int id = 1; id <= kVideoLocks; ++id) settings.setBool(videoLockKey(id), false);

    ScreenManager::onSplash();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    engine::Audio& audio = engine::Audio::getInstance();
    audio.pauseBackgroundMusic();
    audio.pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    engine::Audio& audio = engine::Audio::getInstance();
    if (engine::Settings::getInstance().getBool("isSound")) {
        if (audio.isBackgroundMusicPlaying()) audio.resumeBackgroundMusic();
        else audio.playBackgroundMusic(kBackgroundMusic, true);
    } else {
        audio.pauseBackgroundMusic();
        // Muted means silent: effects started from now on make no sound either.
        audio.setEffectsVolume(0);
    }
    // Effects paused in the background stay paused.
}
