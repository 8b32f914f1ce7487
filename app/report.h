// report.h: the JSON report of a run (--report FILE), written at exit.
//
//   screen    class name of the running screen (see screenName)
//   time      the director's game time in seconds (it stands still while in the background)
//   frames    frames the director ran
//   scenes    every scene change, [{"t", "screen"}], the first scene included
//   sounds    every effect played, [{"t", "file", "loop"}], from the audio recording
//   music     {"file", "playing"}: the piece last asked for, and whether it plays now
//   java      every call into the Java side, [{"t", "class", "method", "args"}]  (hook)
//   state     every shared game variable by name, {"name": value}               (hook)
//   settings  every stored key with its value, {"key": value}
//   files     names of the files in the writable folder, sorted
//   messages  message boxes shown, [{"t", "title", "text"}]                       (hook)
//
// Times are game seconds rounded to ten microseconds. The file is written atomically (a
// temporary file renamed over it), so a reader never sees half a report.
//
// Text: the report is UTF-8 whatever the strings hold (settings keys and values are bytes, file
// names too): each byte that is not part of well-formed UTF-8 is written as U+FFFD.
//
// Memory: a run may go on for hours, so the lists (scenes, sounds, java, messages) are not kept
// in memory: collect(), called once a frame, takes over what the frame added (the audio
// recording's effects, which it then clears, and the hooks' Java calls and message boxes) and
// appends each entry to a temporary file of its list; write() streams the report from those.
//
// Hooks: the engine does not know about the game's shared variables, the Java side or the
// message box, so whoever wires the game into the host (app/application.cpp) fills ReportHooks.
// state answers at exit; java and messages answer what came since they were last asked (each
// entry once), every frame. An empty hook writes [] or {}.
#pragma once

#include <engine/node.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace app {

using ReportValue = std::variant<bool, long long, double, std::string>;

struct JavaCall {
    double t = 0;
    std::string className;
    std::string method;
    std::vector<ReportValue> args;
};

struct MessageBoxShown {
    double t = 0;
    std::string title;
    std::string text;
};

struct ReportHooks {
    std::function<std::vector<std::pair<std::string, ReportValue>>()> state;
    std::function<std::vector<JavaCall>()> java;
    std::function<std::vector<MessageBoxShown>()> messages;
};

// The screen a scene shows: its first child's name when set, else the class name of that child,
// else the class name of the scene ("Scene" for an empty one). Class names are given without
// their namespace. Empty for null.
std::string screenName(engine::Node* scene);

// s with each byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view s);

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Called on every scene change (Director::onSceneChanged).
    void sceneChanged(double t, engine::Node* scene);
    // Once a frame, after it ran: takes over what the frame added to the lists (see Memory).
    void collect(const ReportHooks& hooks);

    // The report as it stands now (after a last collect()) written atomically to path; false
    // (and a log line) on failure.
    bool write(const std::string& path, const ReportHooks& hooks);

private:
    // One list's entries, one compact JSON object a line, in a temporary file.
    class Spool {
    public:
        Spool();
        ~Spool();
        void add(const std::string& json);
        template <class Each>
        bool forEach(Each&& each);

    private:
        std::FILE* file_ = nullptr;
        std::string memory_;  // where there is no temporary file
    };
    Spool scenes_, sounds_, java_, messages_;
};

}  // namespace app
