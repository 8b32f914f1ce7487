// The Java side's native methods and the library's load hook. Each native forwards to the handler
// registered under its name; the registry outlives every static destructor, since Java threads may
// still call in while the process ends.
#include "jni_natives.h"

#include <engine/jni.h>
#include <engine/log.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::jni {
namespace {

// One registered handler; shared by the registry and the calls running it.
struct Entry {
    explicit Entry(NativeHandler h) : handler(std::move(h)) {}
    const NativeHandler handler;
    int running = 0;  // calls in progress, guarded by Registry::mutex
};

struct Registry {
    std::mutex mutex;
    std::condition_variable finished;  // a call ended
    std::unordered_map<std::string, std::shared_ptr<Entry>> handlers;
    LoadHook loadHook;
    bool loaded = false;
    std::atomic<bool> open{true};
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed (see above)
    return *r;
}

// The handlers the calling thread is inside, innermost last (a handler may call into Java, and
// Java back into a native).
thread_local std::vector<const Entry*> t_inside;

void dispatch(const char* name) {
    Registry& r = registry();
    if (!r.open.load()) return;
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.handlers.find(name);
        if (it != r.handlers.end()) {
            entry = it->second;
            ++entry->running;
        }
    }
    if (!entry) {
        log("jni: native %s called, no handler", name);
        return;
    }
    t_inside.push_back(entry.get());
    // Nothing may unwind into the JVM.
    try {
        entry->handler();
    } catch (const std::exception& e) {
        log("jni: the handler of %s threw: %s", name, e.what());
    } catch (...) {
        log("jni: the handler of %s threw", name);
    }
    t_inside.pop_back();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        --entry->running;
    }
    r.finished.notify_all();
}

}  // namespace

void setNativeHandler(const char* name, NativeHandler handler) {
    Registry& r = registry();
    std::shared_ptr<Entry> old;
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = r.handlers.find(name);
    if (it != r.handlers.end()) {
        old = std::move(it->second);
        r.handlers.erase(it);
    }
    if (handler) r.handlers.emplace(name, std::make_shared<Entry>(std::move(handler)));
    if (!old) return;
    // Calls of the old handler on other threads finish first; those this thread is inside of
    // (the handler replacing itself) end only after this returns.
    const auto mine = std::count(t_inside.begin(), t_inside.end(), old.get());
    r.finished.wait(lock, [&] { return old->running <= mine; });
    lock.unlock();
    old.reset();  // what the handler holds goes outside the lock (or with the last call)
}

void setLoadHook(LoadHook hook) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.loadHook = std::move(hook);
}

namespace detail {

void libraryLoaded(JavaVM* vm) {
    setJavaVM(vm);
    Registry& r = registry();
    LoadHook hook;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.loaded) return;
        r.loaded = true;
        hook = r.loadHook;
    }
    if (hook) hook(vm);
}

void setNativesOpen(bool open) { registry().open.store(open); }

}  // namespace detail
}  // namespace engine::jni

#define TAMBERLUX_NATIVE(cls, name)                                                         \
    extern "C" JNIEXPORT void JNICALL Java_com_quorvane_tamberlux_##cls##_##name(JNIEnv*, jclass) { \
        engine::jni::dispatch(#name);                                                       \
    }

namespace engine::jni {
// The natives must reach dispatch(); it stays internal to this file.
TAMBERLUX_NATIVE(AppActivity, myCppFunction)
TAMBERLUX_NATIVE(AppActivity, myInternetMessage)
TAMBERLUX_NATIVE(AppActivity, AvailAd)
TAMBERLUX_NATIVE(AppActivity, NotAvailAd)
TAMBERLUX_NATIVE(AppActivity, ShowBannerAd)
TAMBERLUX_NATIVE(AppActivity, HideBannerAd)
TAMBERLUX_NATIVE(AppActivity, initGameViaNative)
TAMBERLUX_NATIVE(Feedback, endGame)
}  // namespace engine::jni

#undef TAMBERLUX_NATIVE

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    engine::jni::detail::libraryLoaded(vm);
    return JNI_VERSION_1_6;
}

namespace engine::jni::detail {

bool registerNatives(JNIEnv* env, std::string* error) {
    struct Native {
        const char* cls;
        const char* name;
        void (*fn)(JNIEnv*, jclass);
    };
    static const Native natives[] = {
        {"com/quorvane/tamberlux/AppActivity", "myCppFunction", Java_com_quorvane_tamberlux_AppActivity_myCppFunction},
        {"com/quorvane/tamberlux/AppActivity", "myInternetMessage", Java_com_quorvane_tamberlux_AppActivity_myInternetMessage},
        {"com/quorvane/tamberlux/AppActivity", "AvailAd", Java_com_quorvane_tamberlux_AppActivity_AvailAd},
        {"com/quorvane/tamberlux/AppActivity", "NotAvailAd", Java_com_quorvane_tamberlux_AppActivity_NotAvailAd},
        {"com/quorvane/tamberlux/AppActivity", "ShowBannerAd", Java_com_quorvane_tamberlux_AppActivity_ShowBannerAd},
        {"com/quorvane/tamberlux/AppActivity", "HideBannerAd", Java_com_quorvane_tamberlux_AppActivity_HideBannerAd},
        {"com/quorvane/tamberlux/AppActivity", "initGameViaNative", Java_com_quorvane_tamberlux_AppActivity_initGameViaNative},
        {"com/quorvane/tamberlux/Feedback", "endGame", Java_com_quorvane_tamberlux_Feedback_endGame},
    };
    LocalFrame frame(env);
    if (!frame.ok()) return false;
    for (const Native& n : natives) {
        jclass cls = env->FindClass(n.cls);
        if (!cls) {
            env->ExceptionClear();
            if (error) *error = std::string("no class ") + n.cls;
            return false;
        }
        JNINativeMethod m{const_cast<char*>(n.name), const_cast<char*>("()V"), reinterpret_cast<void*>(n.fn)};
        if (env->RegisterNatives(cls, &m, 1) != JNI_OK) {
            checkException(env, "RegisterNatives");
            if (error) *error = std::string("cannot bind the native ") + n.name;
            return false;
        }
        env->DeleteLocalRef(cls);
    }
    return true;
}

}  // namespace engine::jni::detail
