/*
 * Formats messages and writes them to stderr as whole lines, from whichever thread calls. log()
 * and androidLog() first look at the switch g_enabled, while warn() doesn't; all three hand their
 * arguments to writeLine() with a prefix or none. Formatting happens before g_mutex is taken, so
 * threads wait for each other only during the write.
 */
#include <engine/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace engine {
namespace {

std::atomic<bool> g_enabled{true};
std::mutex g_mutex;

// Formats prefix + fmt + '\n' and writes it with one call while holding the lock.
void writeLine(const char* prefix, const char* fmt, va_list args) {
    char stackBuffer[1024];
    std::string text;
    va_list copy;
    // The first vsnprintf uses up the copy; args stays untouched for the second pass, which a long
    // message needs.
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    // n leaves out the terminating zero: 1023 characters still fit the buffer, 1024 take the
    // second pass.
    if (static_cast<size_t>(n) < sizeof stackBuffer) {
        text.assign(stackBuffer, static_cast<size_t>(n));
    } else {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, args);
        text.resize(static_cast<size_t>(n));
    }
    std::string line;
    line.reserve(text.size() + 32);
    if (prefix) line += prefix;
    line += text;
    line += '\n';
    std::lock_guard<std::mutex> lock(g_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

char priorityLetter(int priority) {
    switch (priority) {
        case kAndroidLogVerbose: return 'V';
        case kAndroidLogDebug: return 'D';
        case kAndroidLogInfo: return 'I';
        case kAndroidLogWarn: return 'W';
        case kAndroidLogError: return 'E';
        case kAndroidLogFatal: return 'F';
        default: return '?';
    }
}

}  // namespace

void setLogEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }
bool isLogEnabled() { return g_enabled.load(std::memory_order_relaxed); }

void log(const char* fmt, ...) {
    if (!isLogEnabled()) return;
    va_list args;
    va_start(args, fmt);
    writeLine(nullptr, fmt, args);
    va_end(args);
}

void warn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    writeLine("tamberlux: ", fmt, args);
    va_end(args);
}

void androidLog(int priority, const char* tag, const char* fmt, ...) {
    if (!isLogEnabled()) return;
    std::string prefix;
    // The prefix is joined on after formatting, so a % in the tag is printed as it is. A warning
    // with the tag Ads starts with "W/Ads: ".
    prefix += priorityLetter(priority);
    prefix += '/';
    prefix += tag ? tag : "";
    prefix += ": ";
    va_list args;
    va_start(args, fmt);
    writeLine(prefix.c_str(), fmt, args);
    va_end(args);
}

}  // namespace engine
