// java_vm.h: a real JVM for tests that drive the Java side through JNI.
//
// A process gets one JVM for good (engine/jni.h), so a test names the class path it needs and
// skips when another one runs: useJavaVM() answers false then. ctest runs every test in a process
// of its own, so there none skips.
//
// NativeRecorder stands between the Java side and the natives' handlers: each native it is given
// runs its handler (the game's own, say) on the Java thread that called it and is then recorded
// with that thread, so a test can wait for it and see that it came from Java's side. stop() (and
// the destructor) removes its handlers and returns once none of them runs any more.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Starts this process's JVM with classPath the first time (a failure to start is a test
// failure). True when the JVM that runs was started here with that class path.
bool useJavaVM(const std::string& classPath);

class NativeRecorder {
public:
    NativeRecorder() = default;
    NativeRecorder(const NativeRecorder&) = delete;
    NativeRecorder& operator=(const NativeRecorder&) = delete;
    ~NativeRecorder() { stop(); }

    void record(const char* name, std::function<void()> handler);
    void stop();

    // Waits (real time, at most limit) until name has arrived; whether it has.
    bool waitFor(const std::string& name, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // What arrived so far, oldest first.
    std::vector<std::string> names();
    // True when every native so far came on a thread other than the calling one.
    bool allFromOtherThreads();
    void clear();

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> names_;
    std::vector<std::thread::id> threads_;
    std::vector<std::string> installed_;
};

}  // namespace testing_support
