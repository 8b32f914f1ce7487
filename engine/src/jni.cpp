/*
 * Connects native code to a Java VM: it finds or creates one, attaches threads on demand, converts
 * strings, and makes static calls whose exceptions are logged and turned into failed results.
 * Calls get their environment from getEnv(), which asks getJavaVM(); on the thread that began a
 * background start, that waits for the start and then replays the calls kept meanwhile. On the
 * desktop startJavaVM() comes first, then launchJavaSide(), then the configure, advance and drain
 * calls, and stopJavaSide() last.
 */
#include <engine/jni.h>

#include "jni_natives.h"

#include <engine/log.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace engine::jni {
namespace {

// Slashes between the packages, not dots: the form FindClass takes.
constexpr const char* kLauncher = "com/quorvane/tamberlux/DesktopLauncher";

std::atomic<JavaVM*> g_vm{nullptr};

// A start in the background (startInBackground): the thread running it and the thread whose
// calls wait for it.
std::mutex g_startMutex;
std::thread g_starter;
// Pending lasts until the waiting thread has joined the starter, while done turns true as soon as
// start() returns. In between, the next call on the waiting thread joins with little delay and
// replays what was kept.
std::atomic<bool> g_startPending{false};
std::atomic<bool> g_startDone{true};
std::atomic<std::thread::id> g_startWaiter{};

// Calls kept while the start runs (keepEarlyCalls); touched by the waiting thread only.
struct EarlyCall {
    enum class Kind { Void, Boolean, Advance } kind = Kind::Void;
    // Owned copies, because the views the caller passed may be gone by the time of the replay.
    std::string cls, name, sig;
    std::vector<std::string> args;
    bool answer = false;  // a boolean's stand-in
    double t = 0;         // an advance's time
};
bool g_keepEarly = false;
std::vector<EarlyCall> g_early;
std::mutex g_answersMutex;
std::map<std::string, bool> g_earlyAnswers;  // "class.name" -> stand-in

// While the start runs, on the thread that waits for it: calls are kept, not made.
bool keeping() {
    // A start that is done but not yet joined also gives false. The next call then goes on to
    // getEnv(), which replays the kept calls before the new one is made, so their order holds.
    return g_keepEarly && g_startPending.load(std::memory_order_acquire) &&
           !g_startDone.load(std::memory_order_acquire) && g_startWaiter.load() == std::this_thread::get_id();
}

void replayEarlyCalls();

// Detaches, when the thread ends, a thread that getEnv() attached.
struct ThreadAttachment {
    // Stays null on a thread that was already attached when it came here; such a thread is left
    // for its owner to detach.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;

// --- UTF-8 <-> UTF-16 ----------------------------------------------------------------------

constexpr char16_t kReplacement = 0xFFFD;

// JNI's own UTF-8 functions use a modified encoding, so standard UTF-8 is converted by hand and
// passed as UTF-16. Malformed input does not fail; it yields replacement characters.
std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four bytes give two.
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        // Lead bytes outside these ranges leave len at 0 and are rejected below. min is the
        // smallest value that needs len bytes, which catches overlong forms: E0 80 AF decodes to
        // 0x2F, below 0x800.
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
        int k = 1;
        // Stops early at the end of the text or at a byte that is no continuation, leaving k below
        // len. E2 82 followed by 'A' stops at k = 2 of 3, and the output is two replacements and
        // then 'A'.
        for (; len && k < len && i + k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!len || k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);  // one for the bad lead byte; what follows is read afresh
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
            // give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

// Expects a valid code point; toUtf8() has replaced lone surrogates before calling. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// --- finding libjvm.so ---------------------------------------------------------------------

bool isFile(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

// An unresolvable path gives "", which isFile() counts as no file.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The JDK home behind the first `java` on PATH: <home>/bin/java -> <home>.
std::string javaHomeFromPath() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry, as in "/a::/b", is skipped and not read as the current directory.
        if (dir.empty()) continue;
        const std::string java = dir + "/java";
        if (access(java.c_str(), X_OK) != 0) continue;
        std::string real = realPath(java);
        const size_t bin = real.rfind("/bin/java");
        // 9 is the length of "/bin/java", which must end the resolved path: /opt/jdk/bin/java
        // gives /opt/jdk. The first executable java decides, so one laid out differently ends the
        // search with no result.
        if (bin == std::string::npos || bin + 9 != real.size()) return {};
        return real.substr(0, bin);
    }
    return {};
}

// The order is the order of preference, as startJavaVM() takes the first library that loads. Links
// are resolved before comparing, so a library reached by two routes is listed once.
std::vector<std::string> jvmCandidates() {
    std::vector<std::string> found;
    auto add = [&found](const std::string& file) {
        const std::string real = realPath(file);
        if (!isFile(real)) return;
        for (const std::string& f : found)
            if (f == real) return;
        found.push_back(real);
    };
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) add(std::string(home) + "/lib/server/libjvm.so");
    add("/usr/lib/jvm/default-java/lib/server/libjvm.so");
    if (std::string home = javaHomeFromPath(); !home.empty()) add(home + "/lib/server/libjvm.so");
#ifdef TAMBERLUX_JVM_LIBRARY
    add(TAMBERLUX_JVM_LIBRARY);
#endif
    return found;
}

// --- calls ---------------------------------------------------------------------------------

// After a call: a pending exception is logged as thrown by cls.name, and the call failed.
bool failed(JNIEnv* env, const char* cls, const char* name) {
    if (!env->ExceptionCheck()) return false;
    const std::string what = std::string(cls) + "." + name;
    // An exception is known to be pending here, so this logs it, clears it and returns true.
    return checkException(env, what.c_str());
}

// Looks the method up and makes the string arguments; the caller holds a LocalFrame.
bool prepare(StaticMethod& m, std::vector<jvalue>& values, const char* cls, const char* name, const char* sig,
             const std::vector<std::string_view>& args) {
    // The values hold local references, valid only inside the caller's frame. On false no
    // exception is left pending: a missing method was cleared by the lookup, and a failed string
    // is logged and cleared below.
    if (!getStaticMethod(m, cls, name, sig)) return false;
    values.reserve(args.size());
    for (std::string_view a : args) {
        jvalue v;
        v.l = newString(m.env, a);
        if (!v.l) {
            failed(m.env, cls, name);
            return false;
        }
        values.push_back(v);
    }
    return true;
}

// The shared library holding this code, as an absolute path; "" when it is part of the executable.
std::string thisLibrary() {
    Dl_info info{};
    link_map* map = nullptr;
    // The function's own address tells the loader which loaded object holds this code. The link
    // map is asked for because its name is empty for the executable, which tells the two cases
    // apart.
    if (!dladdr1(reinterpret_cast<void*>(&thisLibrary), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return {};
    if (!map || !map->l_name || !*map->l_name) return {};  // the main program has no name here
    return realPath(map->l_name);
}

}  // namespace

void setJavaVM(JavaVM* vm) { g_vm.store(vm); }

JavaVM* getJavaVM() {
    // On the waiting thread a null result therefore does not just mean that the start is still
    // running. Other threads do not wait and may see null until the VM is stored.
    waitForStart();
    return g_vm.load();
}

void startInBackground(std::function<void()> start) {
    // An earlier start from this thread is finished first: assigning to a std::thread that is
    // still joinable would terminate the program.
    waitForStart();
    std::lock_guard<std::mutex> lock(g_startMutex);
    // The waiter and the done flag are set before the thread exists. Reset afterwards, done could
    // overwrite the true of a quick start, and the waiting thread would go on keeping calls.
    g_startWaiter.store(std::this_thread::get_id());
    g_startDone.store(false, std::memory_order_release);
    g_starter = std::thread([start = std::move(start)] {
        start();
        g_startDone.store(true, std::memory_order_release);
    });
    g_startPending.store(true, std::memory_order_release);
}

void waitForStart() {
    if (!g_startPending.load(std::memory_order_acquire)) return;
    // The starter calls getJavaVM() itself, through startJavaVM() for one, and would deadlock if
    // it tried to join itself.
    if (g_startWaiter.load() != std::this_thread::get_id()) return;  // the starter itself, or others
    {
        std::lock_guard<std::mutex> lock(g_startMutex);
        if (g_starter.joinable()) g_starter.join();
        g_startPending.store(false, std::memory_order_release);
    }
    // Runs with pending cleared and the mutex released, because the replayed calls come back
    // through getEnv() into this function and must pass straight through.
    replayEarlyCalls();
}

// Does not block, and is also true when no background start was requested.
bool startFinished() {
    return !g_startPending.load(std::memory_order_acquire) || g_startDone.load(std::memory_order_acquire);
}

void keepEarlyCalls(bool keep) { g_keepEarly = keep; }

// Lets callStaticBoolean() answer while the start runs. The signature is not part of the key, so
// overloads of a method share one answer.
void setEarlyAnswer(const char* cls, const char* name, bool answer) {
    std::lock_guard<std::mutex> lock(g_answersMutex);
    g_earlyAnswers[std::string(cls) + "." + name] = answer;
}

JNIEnv* getEnv() {
    JavaVM* vm = getJavaVM();
    if (!vm) return nullptr;
    void* env = nullptr;
    const jint rc = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (rc == JNI_OK) return static_cast<JNIEnv*>(env);
    // Any code other than "detached", such as an unsupported version, cannot be cured by
    // attaching.
    if (rc != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("tamberlux-native"), nullptr};
    // Attached as a daemon, so that a shutdown of the VM does not wait for this thread.
    if (vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) return nullptr;
    t_attachment.vm = vm;
    return static_cast<JNIEnv*>(env);
}

bool startJavaVM(const std::string& classPath, std::string* error) {
    static std::mutex mutex;
    static bool tried = false;
    static std::string failure;
    std::lock_guard<std::mutex> lock(mutex);
    if (getJavaVM()) return true;
    auto fail = [error](const std::string& why) {
        failure = why;
        if (error) *error = why;
        return false;
    };
    // A failed attempt is final for the process: later calls get the first reason again and load
    // nothing.
    if (tried) return fail(failure);
    tried = true;

    const std::vector<std::string> candidates = jvmCandidates();
    if (candidates.empty()) return fail("no libjvm.so (set JAVA_HOME to a JDK)");
    void* lib = nullptr;
    std::string reasons;
    for (const std::string& c : candidates) {
        // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be
        // tried. Once a library has loaded, a later failure does not go on to another. The handle
        // stays open because the VM runs from it.
        lib = dlopen(c.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (lib) break;
        const char* e = dlerror();
        reasons += (reasons.empty() ? "" : "; ") + std::string(e ? e : c);
    }
    if (!lib) return fail("cannot load libjvm.so: " + reasons);

    using GetCreated = jint (*)(JavaVM**, jsize, jsize*);
    using Create = jint (*)(JavaVM**, void**, void*);
    auto getCreated = reinterpret_cast<GetCreated>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
    auto create = reinterpret_cast<Create>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create || !getCreated) return fail("libjvm.so has no JNI_CreateJavaVM");
    JavaVM* vm = nullptr;
    jsize count = 0;
    // A process holds at most one VM, so one that exists already is adopted. The class path and
    // the options below then have no effect.
    if (getCreated(&vm, 1, &count) == JNI_OK && count > 0 && vm) {
        setJavaVM(vm);
        return true;
    }

    // The option keeps a pointer into this string, so the string must live until create() returns.
    std::string cp = "-Djava.class.path=" + classPath;
    // -Xrs leaves SIGINT and SIGTERM to the game; the rest keeps a small side small and quick
    // (its heap holds a few recorded calls at a time: 16 MB is plenty). Without the shared class
    // archive the side loads only the classes it uses: the mapped archive, relocated at start,
    // costs more resident memory than those classes do, and starts no faster here.
    const char* fixed[] = {"-Xrs", "-Xmx16m", "-Xms4m", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1",
                           "-Xshare:off", "-XX:-UsePerfData", "-Djava.awt.headless=true"};
    std::vector<JavaVMOption> options;
    options.push_back({cp.data(), nullptr});
    for (const char* o : fixed) options.push_back({const_cast<char*>(o), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = jint(options.size());
    args.options = options.data();
    // An option the VM does not know makes creation fail, so every entry in the fixed list must be
    // accepted by the JDKs in use.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    const jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || !vm) return fail("JNI_CreateJavaVM failed with " + std::to_string(rc));
    setJavaVM(vm);
    return true;
}

bool getStaticMethod(StaticMethod& m, const char* cls, const char* name, const char* sig) {
    // Emptied first, so a failed lookup leaves no stale class or method id behind. On success cls
    // is a local reference, good only on this thread and until the enclosing frame is popped.
    m = {};
    JNIEnv* env = getEnv();
    if (!env) return false;
    jclass c = env->FindClass(cls);
    if (!c) {
        // A missing class is reported by the return value alone. The exception must still be
        // cleared, since most JNI calls are not allowed while one is pending.
        env->ExceptionClear();
        return false;
    }
    jmethodID id = env->GetStaticMethodID(c, name, sig);
    if (!id) {
        env->ExceptionClear();
        env->DeleteLocalRef(c);
        return false;
    }
    m = {env, c, id};
    return true;
}

// The length is passed along, so embedded zero characters survive. Null means the allocation
// failed and an exception is pending, which the caller has to clear.
jstring newString(JNIEnv* env, std::string_view utf8) {
    const std::u16string u = utf8ToUtf16(utf8);
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), jsize(u.size()));
}

// Reads UTF-16 because JNI's UTF-8 form writes a surrogate pair as two three-byte sequences. A
// null string gives "", the same as an empty one.
std::string toUtf8(JNIEnv* env, jstring s) {
    if (!env || !s) return {};
    const jsize n = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return {};
    }
    std::string out;
    out.reserve(size_t(n));
    for (jsize i = 0; i < n; ++i) {
        char32_t c = chars[i];
        // Joins a pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
        // half without its partner becomes the replacement character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    env->ReleaseStringChars(s, chars);
    return out;
}

LocalFrame::LocalFrame(JNIEnv* env, int capacity) : env_(env) {
    if (!env_) return;
    // A failed push leaves an exception pending, which is cleared so that callers need only test
    // ok().
    pushed_ = env_->PushLocalFrame(capacity) == 0;
    if (!pushed_) env_->ExceptionClear();
}

LocalFrame::~LocalFrame() {
    // Frees the local references made since the push in one go; null means that none is carried
    // out to the outer frame.
    if (pushed_) env_->PopLocalFrame(nullptr);
}

// Returns true if an exception was pending, and leaves none behind. A failure while describing it
// only makes the log line poorer.
bool checkException(JNIEnv* env, const char* what) {
    if (!env || !env->ExceptionCheck()) return false;
    jthrowable t = env->ExceptionOccurred();
    // Cleared before anything else, because toString() and getStackTrace() cannot be called while
    // it is pending.
    env->ExceptionClear();
    std::string text = "(no description)";
    std::string where;
    if (env->PushLocalFrame(8) == 0) {
        jclass cls = env->GetObjectClass(t);
        jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        jmethodID stack = cls ? env->GetMethodID(cls, "getStackTrace", "()[Ljava/lang/StackTraceElement;") : nullptr;
        if (toString) {
            auto s = static_cast<jstring>(env->CallObjectMethod(t, toString));
            if (!env->ExceptionCheck() && s) text = toUtf8(env, s);
        }
        // Drops an exception thrown by toString() itself; the default text then stands.
        env->ExceptionClear();
        if (stack) {
            auto frames = static_cast<jobjectArray>(env->CallObjectMethod(t, stack));
            // Element 0 is the innermost frame, where the exception arose. The trace may be empty,
            // and the log then gives no place.
            if (!env->ExceptionCheck() && frames && env->GetArrayLength(frames) > 0) {
                jobject top = env->GetObjectArrayElement(frames, 0);
                jclass ecls = top ? env->GetObjectClass(top) : nullptr;
                jmethodID es = ecls ? env->GetMethodID(ecls, "toString", "()Ljava/lang/String;") : nullptr;
                auto s = es ? static_cast<jstring>(env->CallObjectMethod(top, es)) : nullptr;
                if (!env->ExceptionCheck() && s) where = " at " + toUtf8(env, s);
            }
        }
        env->ExceptionClear();
        env->PopLocalFrame(nullptr);
    } else {
        env->ExceptionClear();
    }
    // Taken before the inner frame was pushed, so popping that frame did not release it.
    env->DeleteLocalRef(t);
    log("jni: %s threw %s%s", what ? what : "a call into Java", text.c_str(), where.c_str());
    return true;
}

namespace {

std::vector<std::string_view> views(std::initializer_list<std::string_view> args) { return {args.begin(), args.end()}; }

// The views point into the kept call's strings, which must outlive the call they are passed to.
std::vector<std::string_view> views(const std::vector<std::string>& args) { return {args.begin(), args.end()}; }

EarlyCall kept(EarlyCall::Kind kind, const char* cls, const char* name, const char* sig,
               std::initializer_list<std::string_view> args) {
    EarlyCall c;
    c.kind = kind;
    c.cls = cls;
    c.name = name;
    c.sig = sig;
    for (std::string_view a : args) c.args.emplace_back(a);
    return c;
}

bool callVoid(const char* cls, const char* name, const char* sig, const std::vector<std::string_view>& args) {
    JNIEnv* env = getEnv();
    if (!env) return false;
    // Room for one reference per string argument, plus a few for the class and the like.
    LocalFrame frame(env, int(args.size()) + 4);
    if (!frame.ok()) return false;
    StaticMethod m;
    std::vector<jvalue> values;
    if (!prepare(m, values, cls, name, sig, args)) return false;
    env->CallStaticVoidMethodA(m.cls, m.id, values.data());
    return !failed(env, cls, name);
}

// nullopt means there was no answer: no VM, no such method, or an exception. That keeps it
// distinct from a Java false.
std::optional<bool> callBoolean(const char* cls, const char* name, const char* sig,
                                const std::vector<std::string_view>& args) {
    JNIEnv* env = getEnv();
    if (!env) return std::nullopt;
    LocalFrame frame(env, int(args.size()) + 4);
    if (!frame.ok()) return std::nullopt;
    StaticMethod m;
    std::vector<jvalue> values;
    if (!prepare(m, values, cls, name, sig, args)) return std::nullopt;
    const jboolean r = env->CallStaticBooleanMethodA(m.cls, m.id, values.data());
    // Checked before r is used, since the returned value means nothing after an exception.
    if (failed(env, cls, name)) return std::nullopt;
    return r == JNI_TRUE;
}

void replayEarlyCalls() {
    std::vector<EarlyCall> calls;
    // Taken out of the shared list first, so each kept call is handled once.
    calls.swap(g_early);
    if (calls.empty()) return;
    if (!g_vm.load()) {
        size_t made = 0;
        // Advances are left out of the count: two method calls and three advances are logged as 2.
        for (const EarlyCall& c : calls) made += c.kind != EarlyCall::Kind::Advance;
        if (made) log("jni: no Java VM after all; the %zu calls made while it started are dropped", made);
        return;
    }
    // Replayed in the order they were made, so time advances fall between the same calls as
    // before.
    for (const EarlyCall& c : calls) {
        switch (c.kind) {
            case EarlyCall::Kind::Advance: advanceJavaSide(c.t); break;
            case EarlyCall::Kind::Void: callVoid(c.cls.c_str(), c.name.c_str(), c.sig.c_str(), views(c.args)); break;
            case EarlyCall::Kind::Boolean: {
                const std::optional<bool> r = callBoolean(c.cls.c_str(), c.name.c_str(), c.sig.c_str(), views(c.args));
                if (r != c.answer)
                    log("jni: %s.%s answered %s once started; %s was given while it started", c.cls.c_str(),
                        c.name.c_str(), r ? (*r ? "true" : "false") : "nothing", c.answer ? "true" : "false");
                break;
            }
        }
    }
}

}  // namespace

bool callStaticVoid(const char* cls, const char* name, const char* sig, std::initializer_list<std::string_view> args) {
    // While calls are kept, true only says that the call was recorded; a later failure shows up in
    // the log, not here.
    if (keeping()) {
        g_early.push_back(kept(EarlyCall::Kind::Void, cls, name, sig, args));
        return true;
    }
    return callVoid(cls, name, sig, views(args));
}

std::optional<bool> callStaticBoolean(const char* cls, const char* name, const char* sig,
                                      std::initializer_list<std::string_view> args) {
    if (keeping()) {
        std::optional<bool> answer;
        {
            std::lock_guard<std::mutex> lock(g_answersMutex);
            auto it = g_earlyAnswers.find(std::string(cls) + "." + name);
            if (it != g_earlyAnswers.end()) answer = it->second;
        }
        if (answer) {
            EarlyCall c = kept(EarlyCall::Kind::Boolean, cls, name, sig, args);
            c.answer = *answer;
            g_early.push_back(std::move(c));
            return answer;
        }
    }
    return callBoolean(cls, name, sig, views(args));
}

// --- the desktop Java side -----------------------------------------------------------------

bool launchJavaSide(std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    JNIEnv* env = getEnv();
    if (!env) return fail("no Java VM");
    {
        // A frame of its own drops the class reference after the check. Checking first lets a
        // wrong class path be told apart from a launch that threw.
        LocalFrame frame(env);
        StaticMethod m;
        if (!getStaticMethod(m, kLauncher, "launch", "(Ljava/lang/String;)V"))
            return fail(std::string("the Java side is missing (no ") + kLauncher + " on the class path)");
    }
    const std::string library = thisLibrary();
    if (library.empty()) {
        // Linked into the executable: nothing for Java to load, so bind and announce by hand.
        std::string why;
        if (!detail::registerNatives(env, &why)) return fail(why);
        detail::libraryLoaded(getJavaVM());
    }
    detail::setNativesOpen(true);
    // On the starter thread keeping() is false, so this is a real call even while the waiting
    // thread's calls are being kept. The library path is "" when the code is part of the
    // executable.
    if (!callStaticVoid(kLauncher, "launch", "(Ljava/lang/String;)V", {library}))
        return fail("the Java side did not start (see the log)");
    return true;
}

bool configureJavaSide(const char* key, std::string_view value) {
    return callStaticBoolean(kLauncher, "configure", "(Ljava/lang/String;Ljava/lang/String;)Z", {key, value})
        .value_or(false);
}

void advanceJavaSide(double gameSeconds) {
    // Kept in the same list as the other calls, so the replay gives Java the same sequence of
    // times and calls.
    if (keeping()) {
        EarlyCall c;
        c.kind = EarlyCall::Kind::Advance;
        c.t = gameSeconds;
        g_early.push_back(std::move(c));
        return;
    }
    JNIEnv* env = getEnv();
    if (!env) return;
    LocalFrame frame(env, 4);
    if (!frame.ok()) return;
    StaticMethod m;
    if (!getStaticMethod(m, kLauncher, "advance", "(D)V")) return;
    env->CallStaticVoidMethod(m.cls, m.id, jdouble(gameSeconds));
    failed(env, kLauncher, "advance");
}

// A record is a string array of milliseconds, class, method and then arguments: {"12.5", "a.B",
// "c", "x"} gives ms 12.5, class a.B, method c and one argument. A failure gives an empty list.
std::vector<RecordedCall> drainJavaCalls() {
    std::vector<RecordedCall> calls;
    JNIEnv* env = getEnv();
    if (!env) return calls;
    LocalFrame frame(env);
    if (!frame.ok()) return calls;
    StaticMethod m;
    if (!getStaticMethod(m, kLauncher, "drainCalls", "()[[Ljava/lang/String;")) return calls;
    auto all = static_cast<jobjectArray>(env->CallStaticObjectMethod(m.cls, m.id));
    if (failed(env, kLauncher, "drainCalls") || !all) return calls;
    const jsize n = env->GetArrayLength(all);
    calls.reserve(size_t(n));
    for (jsize i = 0; i < n; ++i) {
        auto rec = static_cast<jobjectArray>(env->GetObjectArrayElement(all, i));
        const jsize fields = rec ? env->GetArrayLength(rec) : 0;
        // Shorter or null records are skipped, as the first three fields are read without further
        // checks.
        if (fields >= 3) {
            RecordedCall call;
            std::vector<std::string> text;
            for (jsize f = 0; f < fields; ++f) {
                auto s = static_cast<jstring>(env->GetObjectArrayElement(rec, f));
                text.push_back(toUtf8(env, s));
                // Released one by one, here and for the record below, so the number of live
                // references does not grow with the number of calls.
                env->DeleteLocalRef(s);
            }
            call.ms = std::strtod(text[0].c_str(), nullptr);
            call.className = std::move(text[1]);
            call.method = std::move(text[2]);
            call.args.assign(std::make_move_iterator(text.begin() + 3), std::make_move_iterator(text.end()));
            calls.push_back(std::move(call));
        }
        env->DeleteLocalRef(rec);
    }
    return calls;
}

// Natives are closed before Java is told to shut down. The result is ignored, so with no VM only
// the closing takes effect.
void stopJavaSide() {
    detail::setNativesOpen(false);
    callStaticVoid(kLauncher, "shutdown", "()V");
}

}  // namespace engine::jni
