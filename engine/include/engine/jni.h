// jni.h: the bridge to the app's Java side through JNI.
//
// The VM: the library's load hook (JNI_OnLoad) stores it when a JVM loads this library, as on a
// phone; on the desktop startJavaVM() creates one first. Without a VM every call here is a silent
// no-op: getEnv() answers null, lookups and calls answer false, the Java side is simply absent.
//
// Threads: getEnv() gives the JNIEnv of the calling thread. A thread the VM does not know yet is
// attached as a daemon (it never keeps the VM alive) and detached again when it ends. Threads that
// Java itself started (natives called from Java) are left as they are.
//
// Rules for every call into Java:
//   - look the class and the static method up at each call (getStaticMethod); a missing class or
//     method answers false and leaves no exception pending, and nothing is logged;
//   - make the local references of the call (class, strings) inside a LocalFrame, so they last no
//     longer than the call;
//   - after the call, checkException(): a pending Java exception is written to the log (its
//     toString()), cleared, and the call counts as failed.
// callStaticVoid() and callStaticBoolean() do all of this for static methods that take strings.
//
// Strings: Java's JNI string functions speak "modified UTF-8" (NUL as two bytes, characters
// beyond U+FFFF as surrogate pairs), not UTF-8. newString() and toUtf8() convert real UTF-8 text
// through UTF-16 instead, so every character survives the trip; invalid UTF-8 bytes become U+FFFD.
//
// Natives: the Java side's native methods (AppActivity's myCppFunction, myInternetMessage,
// AvailAd, NotAvailAd, ShowBannerAd, HideBannerAd, initGameViaNative and Feedback's endGame) are
// exported by this library and forward to the handler registered under the method's name. A
// handler runs on the Java thread that called the native: it touches no game state there but posts
// its work to the engine thread (Director::post). A native without a handler writes a log line.
// The load hook, if one is set, runs once when the library is loaded, on the loading Java thread;
// set it and the handlers before that (a static initialiser does).
//
// The desktop Java side (java/, com.quorvane.tamberlux.DesktopLauncher): launchJavaSide() makes
// the JVM load this library (System.load of the shared library holding this code, so the copy
// Java binds its natives to is the one already running). When the engine is linked statically
// into the executable there is no library to load: the natives are then registered directly and
// the load hook is called as JNI_OnLoad would. configureJavaSide() sets its behaviour (keys in
// DesktopLauncher.java), drainJavaCalls() hands over the calls it recorded since the last drain,
// stopJavaSide() ends its worker threads (from then on natives are ignored until the next launch).
//
// Its time is the game's, so a headless run answers in the same frames every time: the Java
// side's delays (an advert's answer, a video) are game time, and its answers wait in a queue
// until advanceJavaSide(t) moves its clock to t, once a frame from the engine thread, with the
// time at which the frame starts. That runs every answer due by t on the Java side's worker
// thread and returns when all have run, so what their handlers post runs in the frame that
// follows: an answer due at T is handled in the first frame that starts at T or later (a
// microsecond of slack allows for sums of frame times). Answers due at once (the banner's) go
// out at the next advance. A call made during a frame counts from the time that frame started.
// Launching sets the clock to 0; nothing is due until the first advance.
#pragma once

#include <jni.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::jni {

// --- the VM --------------------------------------------------------------------------------
void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();
// The calling thread's JNIEnv (attaching the thread if needed), or null without a VM.
JNIEnv* getEnv();

// Desktop: loads libjvm.so and creates a VM with classPath as its class path. The library is
// looked for in $JAVA_HOME/lib/server, then /usr/lib/jvm/default-java/lib/server, then next to the
// real path of the `java` found on PATH, then in the JDK the build found. True when a VM runs (also
// when one already did); false with a one-line reason in *error. A process gets one try: a VM that
// failed to start cannot be created again.
bool startJavaVM(const std::string& classPath, std::string* error = nullptr);

// Starting in the background, so that a slow VM start overlaps other launch work: start (which
// starts the VM and the Java side, say) runs on a thread of its own, and until it has finished
// every call of this module on the thread that asked for it (getJavaVM, getEnv and everything
// built on them) first waits for it. Other threads see the VM only once start has set it.
// waitForStart() waits on its own (and lets the thread go); nothing when no start is pending or
// when called on another thread.
void startInBackground(std::function<void()> start);
void waitForStart();
// True when no start is pending or the pending one has run to its end (waitForStart then does
// not block). Any thread.
bool startFinished();

// Calls made while the start runs, so that the thread that asked for it need not wait: with
// keepEarlyCalls(true), set before startInBackground, callStaticVoid and callStaticBoolean on
// that thread do not wait while the start is still running. A void call is kept and answers
// true; a boolean call is kept and answers its stand-in when its class and method were given
// one (setEarlyAnswer: what the Java side would answer at that point), else it waits for the
// start as any other call does. advanceJavaSide(t) in that time is kept too. The first call that
// waits for the start (waitForStart, or any call of this module once the start has finished)
// then makes the kept calls and advances, in the order they were asked, before anything else:
// the Java side sees the same calls at the same clock in the same order as if it had been there
// from the start, and its records of them carry the clock they were made at (earlier than the
// frame in which they were replayed). A boolean whose real answer differs from its stand-in is
// logged. When the start gave no VM the kept calls are dropped, with one log line.
void keepEarlyCalls(bool keep);
void setEarlyAnswer(const char* cls, const char* name, bool answer);

// --- calls into Java -----------------------------------------------------------------------
struct StaticMethod {
    JNIEnv* env = nullptr;
    jclass cls = nullptr;  // a local reference: make it inside a LocalFrame
    jmethodID id = nullptr;
};
// cls is a JNI class path ("com/quorvane/tamberlux/Connectivity"), sig a JNI signature. False when
// there is no VM or the class or method is missing; no exception is left pending.
bool getStaticMethod(StaticMethod& method, const char* cls, const char* name, const char* sig);

// A new Java string from UTF-8 text (see Strings above); null only when Java is out of memory
// (then checkException() reports it).
jstring newString(JNIEnv* env, std::string_view utf8);
// The UTF-8 text of a Java string; "" for null.
std::string toUtf8(JNIEnv* env, jstring s);

// Pushes a local reference frame; the destructor pops it, freeing every local reference made
// since. ok() is false when the frame could not be made (nothing is pending then).
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, int capacity = 16);
    ~LocalFrame();
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool ok() const { return pushed_; }

private:
    JNIEnv* env_;
    bool pushed_ = false;
};

// True when a Java exception was pending: it has been logged ("jni: <what> threw <toString> at
// <top frame>"; the call helpers name the method as "<class path>.<name>") and cleared, and the
// call that raised it counts as failed. False for a null env.
bool checkException(JNIEnv* env, const char* what = nullptr);

// A static method taking only strings (one per argument, in order; sig must say as many),
// returning void or boolean. False / nullopt when the VM, class or method is missing or the
// method threw.
bool callStaticVoid(const char* cls, const char* name, const char* sig,
                    std::initializer_list<std::string_view> args = {});
std::optional<bool> callStaticBoolean(const char* cls, const char* name, const char* sig,
                                      std::initializer_list<std::string_view> args = {});

// --- natives -------------------------------------------------------------------------------
using NativeHandler = std::function<void()>;
// name: the Java method's name ("AvailAd", "endGame", ...). An empty handler removes it. When a
// handler is removed or replaced, calls of it already running on other threads end before this
// returns, so what it uses may go right after; no later call reaches it. Called from inside that
// handler, it waits for the other threads only (the own call ends after it). Don't remove a
// handler while holding something it waits for.
void setNativeHandler(const char* name, NativeHandler handler);
using LoadHook = std::function<void(JavaVM*)>;
void setLoadHook(LoadHook hook);

// --- the desktop Java side -----------------------------------------------------------------
bool launchJavaSide(std::string* error = nullptr);
// One setting of the Java side (DesktopLauncher.configure(key, value)); false when it is absent
// or refused the setting.
bool configureJavaSide(const char* key, std::string_view value);

// Once a frame, engine thread: see above. Cheap when nothing is due (a few microseconds).
void advanceJavaSide(double gameSeconds);

struct RecordedCall {
    double ms = 0;              // the Java side's clock at the call, in game milliseconds
    std::string className;      // "AppActivity", "Connectivity"
    std::string method;
    std::vector<std::string> args;
};
// The calls into the Java side since the last drain, oldest first; empty without it.
std::vector<RecordedCall> drainJavaCalls();
void stopJavaSide();

}  // namespace engine::jni
