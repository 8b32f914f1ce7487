// AppDelegate.h: the game's application object and the library-load hook.
//
// One object per process, kept in a static owner for the life of the process. It is made by the
// first call of sharedApplication(): the library-load hook calls it when the JVM loads the
// native library (JNI_OnLoad, on the loading Java thread, after one line in the Android log under
// the tag "main"), and the host calls it too, so that it exists when no JVM loaded the library.
// The hook and the natives' handlers (JavaNatives.h) are registered by a static initialiser, so
// they stand before the JVM can call in.
//
// The engine calls it on its thread:
//   initGLContextAttrs               RGBA 8/8/8/8, depth 24, stencil 8;
//   applicationDidFinishLaunching    a GL view if the director has none, statistics off, 1/60 s,
//                                    deviceOrientation (1 when wider than high, else 2), the
//                                    first-run settings, every video lock closed, the title;
//   applicationDidEnterBackground    frame loop stopped, music and effects paused;
//   applicationWillEnterForeground   frame loop started; with "isSound" the music resumes (or
//                                    starts again, looped, when it does not count as playing);
//                                    without, the music stays paused and effects are silent.
// It holds no state that the game uses. Its destructor shuts the audio player down.
#pragma once

#include <engine/director.h>
#include <engine/glview.h>

#include <memory>

class AppDelegate : public engine::Application {
public:
    // The process's application object, made on the first call (thread-safe).
    static AppDelegate* sharedApplication();

    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    // The view made at launch when the director had none.
    std::unique_ptr<engine::GLView> ownView;
};
