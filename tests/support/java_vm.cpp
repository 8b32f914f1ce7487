#include "support/java_vm.h"

#include <engine/jni.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace testing_support {

bool useJavaVM(const std::string& classPath) {
    static std::mutex mutex;
    static std::string started;  // the class path of the JVM started here
    std::lock_guard<std::mutex> lock(mutex);
    if (started.empty() && !engine::jni::getJavaVM()) {
        std::string error;
        if (!engine::jni::startJavaVM(classPath, &error)) {
            ADD_FAILURE() << "no JVM: " << error;
            return false;
        }
        started = classPath;
    }
    return started == classPath;
}

void NativeRecorder::record(const char* name, std::function<void()> handler) {
    std::string n = name;
    installed_.push_back(n);
    engine::jni::setNativeHandler(name, [this, n, handler = std::move(handler)] {
        if (handler) handler();
        // Notified under the lock: a waiter that has seen the name may destroy the recorder
        // once it can take the lock, and not before this call is done with it.
        std::lock_guard<std::mutex> lock(mutex_);
        names_.push_back(n);
        threads_.push_back(std::this_thread::get_id());
        arrived_.notify_all();
    });
}

void NativeRecorder::stop() {
    for (const std::string& n : installed_) engine::jni::setNativeHandler(n.c_str(), nullptr);
    installed_.clear();
}

bool NativeRecorder::waitFor(const std::string& name, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, limit,
                             [&] { return std::find(names_.begin(), names_.end(), name) != names_.end(); });
}

std::vector<std::string> NativeRecorder::names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

bool NativeRecorder::allFromOtherThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    return std::none_of(threads_.begin(), threads_.end(), [me](std::thread::id t) { return t == me; });
}

void NativeRecorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.clear();
    threads_.clear();
}

}  // namespace testing_support
