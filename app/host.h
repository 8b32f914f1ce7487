// host.h: the run loop of the tamberlux executable.
//
// Window mode: a window of --size points (576x768 unless given) titled "My Game", real time
// (each frame's dt is the time since the last one, at most 0.25 s), vsync, the SDL2_mixer audio
// backend. The mouse is one touch (press began, motion while pressed moved, release ended),
// Escape and Backspace are the back key (on release), closing the window ends the game,
// minimising and restoring it send background and foreground to the application.
//
// Headless mode (--headless, or no display: neither DISPLAY nor WAYLAND_DISPLAY is set, or the
// window can't be opened): SDL's offscreen driver, 768x1024 unless --size says otherwise,
// exactly the director's animation interval (1/60 s) per frame, as fast as the machine goes, the
// recording audio backend. It runs until --seconds of game time (10 unless given), a script's
// `end`, or the game ending itself. With --skip-draws only the frames a screenshot is taken of
// draw the scene; every other frame runs all the same (input, Java, posted work, schedules,
// actions, render textures the game draws into, the frame end), so the report is the same.
// Every frame, in both modes, ends with the view's bounded GL queue (glview.h).
//
// Clock: the host counts the time of the frames it runs, from 0. Before each frame the script
// player gets the time at which that frame starts; a screenshot at T (--screenshot or a script's
// `shot`) is the picture of the first frame that brings the time to T or past it, read after
// drawing and before the swap. The run stops before the first frame that would start at or
// after its end time, so --seconds 1 runs 60 frames. In the background the director stands
// still while the host's clock goes on, so script times keep counting. The Java side keeps the
// same clock: before each frame (before its input) it is advanced to the frame's start, and
// its answers due by then are handled in that frame (java_side.h).
//
// Start-up order: log switch, script (read whole; a bad one stops here with exit code 2), seed
// (--seed, default 1), writable folder (--writable, else SDL's per-user folder; when no file can
// be made in it, stderr says so and the run goes on without saving), asset folders (--assets,
// then the build's), audio backend and clock, the Java side (started in the background: the VM
// comes up while the view is made and the game launches, and the first call into Java waits for
// it; java_side.h), the application, its GL context attributes, the view (a size beyond the GL's
// largest viewport stops here with exit code 2), launch. Background and exit flush the settings;
// the report is written at exit. With --log the host writes "host: first frame drawn" once the
// first frame is swapped (launch timing).
#pragma once

#include "application.h"
#include "options.h"
#include "script.h"

#include <engine/glview.h>

#include <vector>

namespace app {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the view, the launch, a screenshot or the report failed
inline constexpr int kExitUsage = 2;    // bad flags, a bad script or a size the GL can't show: nothing ran

// Window events as input: the left mouse button is one touch (press began, motion while pressed
// moved, release ended; view points go to world points through the director), Escape and
// Backspace released are the back key, minimised and restored are background and foreground.
// The headless host reads the same events (there are none unless something pushes them).
class PlatformInput {
public:
    // False when the window was closed.
    bool deliver(const std::vector<engine::PlatformEvent>& events, ScriptTarget& target);

private:
    bool pressed_ = false;
};

// Runs the game as the options say and returns the exit code. Errors go to stderr whatever the
// --log switch says. factory makes the application (tests pass their own).
int runHost(const Options& options, const ApplicationFactory& factory = createApplication);

}  // namespace app
