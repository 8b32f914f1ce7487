// java_side.h: the app's Java side in the host.
//
// start() creates a JVM whose class path is tamberlux.jar (next to the executable, else the one
// the build made), gives the Java side its settings from the command line (--offline, --no-advert,
// --decline-video, --no-network-banner, --shared-pictures, --open-links, the writable folder, the
// log switch) and has it load libtamberlux.so, whose JNI_OnLoad is the game's library-load hook.
// When that fails (no JDK, no jar, --no-java) one log line says so and the game runs with every
// bridge call a silent no-op.
//
// Links: with --open-links, in window mode, the engine's URL opener goes to the Java side's,
// which opens http and https links with the desktop's opener (xdg-open); otherwise the engine's
// own logging opener stays.
//
// Time: advance(t), called once a frame before the frame (before its input, too) with the host's
// clock at the frame's start, moves the Java side's clock on; every answer due by then is sent
// from the Java side's thread before it returns and is handled in that frame (engine/jni.h).
// Headless this is the fixed-step clock, so answers land in the same frames on every run; in a
// window it is real time. The host's clock goes on while the game is in the background, so a
// video or an advert still ends then; its answer waits in the director's queue.
//
// Report: the Java side records every call into it; collect(t), called once a frame after the
// frame ran, takes those calls over with t, the game time of that frame. takeCalls() hands over
// the calls collected since it was last called (the report's java hook), so none are kept here.
// The destructor stops the Java side's threads (the JVM itself stays until the process ends).
//
// Launch: start() runs on a thread of its own (engine/jni.h, startInBackground), so the VM starts
// while the host makes the GL view and the game launches. Until it is up the game's calls into
// Java are kept, in order, and made once it is (engine/jni.h, keepEarlyCalls): void calls answer
// at once, the connection test answers as Connectivity will (offline or not); any other call
// waits for it. advance(t, waitForJava) keeps the clock's moves with them until waitForJava (the
// headless host asks from its second frame on, so a run repeats exactly) or until the VM is up
// (a window never waits). The kept calls are made at the clock they were asked at, so the Java
// side answers them at the same times, and the report lists them at those times; what their
// answers post runs in the frame that made them. Without --no-java and a jar nothing is kept.
#pragma once

#include "options.h"
#include "report.h"

#include <string>
#include <utility>
#include <vector>

namespace app {

// tamberlux.jar next to the running executable, else the build's; "" when neither exists.
std::string findJavaJar();

class JavaSide {
public:
    JavaSide() = default;
    JavaSide(const JavaSide&) = delete;
    JavaSide& operator=(const JavaSide&) = delete;
    ~JavaSide();

    // Starts in the background (see Launch); running() answers once it is done.
    void start(const Options& options, bool windowMode);
    bool running();
    void setWindowMode(bool windowMode);
    void advance(double t, bool waitForJava);
    void collect(double t);
    // At the end of a run: waits for a start still going and collects the calls kept meanwhile.
    void finishStart(double t);
    std::vector<JavaCall> takeCalls() { return std::exchange(calls_, {}); }

private:
    bool launch(const Options& options, bool windowMode);  // on the starting thread
    void settle();                                         // waits for it; engine thread
    void useUrlOpener(bool windowMode);
    bool pending_ = false;
    bool launched_ = false;  // written by the starting thread, read after settle()
    bool running_ = false;
    bool openLinks_ = false;
    bool windowMode_ = false;
    std::vector<JavaCall> calls_;
};

}  // namespace app
