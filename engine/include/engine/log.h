// log.h: the engine's debug log.
//
// engine::log() formats like printf and writes one line to stderr (the newline is added). Lines
// from different threads never interleave: each line goes out in one piece. The switch turns all
// output off and on again (on at start); a line written while it is off is dropped.
//
// warn() writes one line to stderr, prefixed "tamberlux: ", whatever the switch: for what the
// player must hear of even without the debug log (a damaged or missing asset, settings that will
// not be saved, a damaged file kept aside). Callers say each such problem once.
//
// androidLog() stands in for the phone's system log, used for the single line the library writes
// when it is loaded. It prints "<letter>/<tag>: <text>" (D for debug, and so on), obeys the same
// switch and goes the same way as engine::log.
#pragma once

namespace engine {

void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void setLogEnabled(bool enabled);
bool isLogEnabled();

// Priorities of the system log, with its numbering.
enum AndroidLogPriority : int {
    kAndroidLogVerbose = 2,
    kAndroidLogDebug = 3,
    kAndroidLogInfo = 4,
    kAndroidLogWarn = 5,
    kAndroidLogError = 6,
    kAndroidLogFatal = 7,
};

void androidLog(int priority, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace engine
