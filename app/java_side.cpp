/*
 * Brings the Java VM up on a background thread and relays the host's clock to it and its recorded
 * calls back to the report. pending_ marks a start not yet taken over; settle() waits for it,
 * publishes the result in running_ and installs the link opener. Methods that need the outcome go
 * through settle(), so they can block, while advance() and collect() test pending_ first to keep a
 * frame from stalling.
 */
#include "java_side.h"

#include <engine/files.h>
#include <engine/jni.h>
#include <engine/log.h>
#include <engine/services.h>

#include <climits>
#include <unistd.h>

#ifndef TAMBERLUX_JAVA_JAR
#define TAMBERLUX_JAVA_JAR ""
#endif

namespace app {

namespace {

constexpr const char* kJarName = "tamberlux.jar";
constexpr const char* kConnectivity = "com/quorvane/tamberlux/Connectivity";

bool readable(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

const char* flag(bool on) { return on ? "true" : "false"; }

// The Java side records its clock to the microsecond; a call this much before its frame was kept.
constexpr double kEarlier = 0.0005;

}  // namespace

std::string findJavaJar() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink adds no terminating zero, so the string is built from the returned length.
        std::string dir(exe, size_t(n));
        // Keeps the slash: "/opt/game/tamberlux" becomes "/opt/game/", ready for the jar's name.
        dir.erase(dir.rfind('/') + 1);
        if (readable(dir + kJarName)) return dir + kJarName;
    }
    if (readable(TAMBERLUX_JAVA_JAR)) return TAMBERLUX_JAVA_JAR;
    return {};
}

void JavaSide::start(const Options& options, bool windowMode) {
    // A start still going must end before the fields below are overwritten.
    settle();
    openLinks_ = options.openLinks;
    windowMode_ = windowMode;
    if (options.noJava || findJavaJar().empty()) {
        running_ = launch(options, windowMode);  // says why there is none, at once
        return;
    }
    // Until the VM is up the game's calls are kept and made once it is (engine/jni.h); the
    // connection test answers as Connectivity will.
    engine::jni::setEarlyAnswer(kConnectivity, "isConnected", !options.offline);
    // Must come before the thread starts, so calls made meanwhile are kept.
    engine::jni::keepEarlyCalls(true);
    pending_ = true;
    // options is captured by copy and may go away after this returns; this object may not, as the
    // thread writes launched_ into it.
    engine::jni::startInBackground([this, options, windowMode] { launched_ = launch(options, windowMode); });
}

void JavaSide::settle() {
    if (!pending_) return;
    engine::jni::waitForStart();
    pending_ = false;
    // Safe to read only after the wait above, since the other thread wrote it.
    running_ = launched_;
    if (running_) useUrlOpener(windowMode_);
}

bool JavaSide::running() {
    settle();
    return running_;
}

bool JavaSide::launch(const Options& options, bool windowMode) {
    if (options.noJava) {
        engine::log("java: off (--no-java); bridge calls do nothing");
        return false;
    }
    const std::string jar = findJavaJar();
    if (jar.empty()) {
        engine::log("java: no %s found; bridge calls do nothing", kJarName);
        return false;
    }
    std::string error;
    if (!engine::jni::startJavaVM(jar, &error)) {
        engine::log("java: no Java VM (%s); bridge calls do nothing", error.c_str());
        return false;
    }
    using engine::jni::configureJavaSide;
    // The chain stops at the first refused setting, and then launchJavaSide is not tried; error
    // therefore explains only a failed launch.
    bool ok = configureJavaSide("log", flag(engine::isLogEnabled())) &&
              configureJavaSide("offline", flag(options.offline)) &&
              configureJavaSide("advertReady", flag(!options.noAdvert)) &&
              configureJavaSide("declineVideo", flag(options.declineVideo)) &&
              configureJavaSide("networkBanner", flag(!options.noNetworkBanner)) &&
              configureJavaSide("openLinks", flag(options.openLinks)) &&
              configureJavaSide("writable", engine::files::getWritablePath()) &&
              configureJavaSide("sharedPictures", options.sharedPictures);
    if (!ok || !engine::jni::launchJavaSide(&error)) {
        engine::log("java: the Java side did not start (%s); bridge calls do nothing",
                    ok ? error.c_str() : "it refused its settings");
        return false;
    }
    engine::jni::configureJavaSide("windowMode", flag(windowMode));
    return true;
}

void JavaSide::setWindowMode(bool windowMode) {
    settle();
    // Kept even when Java is not running.
    windowMode_ = windowMode;
    if (!running_) return;
    engine::jni::configureJavaSide("windowMode", flag(windowMode));
    useUrlOpener(windowMode);
}

void JavaSide::useUrlOpener(bool windowMode) {
    if (openLinks_ && windowMode) {
        engine::setUrlOpener([](const std::string& url) {
            return engine::jni::callStaticBoolean("com/quorvane/tamberlux/DesktopLauncher", "openUrl",
                                                  "(Ljava/lang/String;)Z", {url})
                .value_or(false);
        });
    } else {
        engine::setUrlOpener(nullptr);
    }
}

void JavaSide::advance(double t, bool waitForJava) {
    // A window polls and moves on; with waitForJava set, running() below blocks until the start is
    // done.
    if (pending_ && !waitForJava && !engine::jni::startFinished()) {
        engine::jni::advanceJavaSide(t);  // kept with the calls until the VM is up
        return;
    }
    if (running()) engine::jni::advanceJavaSide(t);
}

void JavaSide::collect(double t) {
    // pending_ is tested first because running() would wait for the VM.
    if (pending_ || !running()) return;
    for (engine::jni::RecordedCall& c : engine::jni::drainJavaCalls()) {
        JavaCall call;
        // A call kept while the VM started was made later, at the clock it was asked at.
        const double at = c.ms / 1000;
        // With t = 0.5, a call at 100 ms keeps 0.1, while one at 499.8 ms is within the margin and
        // gets 0.5.
        call.t = at < t - kEarlier ? at : t;
        call.className = std::move(c.className);
        call.method = std::move(c.method);
        for (std::string& a : c.args) call.args.emplace_back(std::move(a));
        calls_.push_back(std::move(call));
    }
}

void JavaSide::finishStart(double t) {
    if (!pending_) return;
    // Has to precede collect(), which returns at once while a start is pending.
    settle();
    collect(t);
}

JavaSide::~JavaSide() {
    // Even when Java failed, this waits for the starting thread, which still uses this object.
    if (!running()) return;
    // Removed before the stop, because the opener calls into Java.
    engine::setUrlOpener(nullptr);
    engine::jni::stopJavaSide();
}

}  // namespace app
