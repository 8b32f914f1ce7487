// report.h: the JSON report of a run (--report FILE), written once at exit.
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
// Hooks: the engine does not know about the game's shared variables, the Java side or the
// message box, so whoever wires the game into the host (app/application.cpp) fills ReportHooks
// with functions that answer them at exit. An empty hook writes [] or {}.
#pragma once

#include <engine/node.h>

#include <functional>
#include <string>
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

class Report {
public:
    // Called on every scene change (Director::onSceneChanged).
    void sceneChanged(double t, engine::Node* scene) { scenes_.push_back({t, screenName(scene)}); }

    // The report as it stands now: engine state (director, audio, settings, files) plus the hooks.
    std::string toJson(const ReportHooks& hooks) const;
    // toJson() written atomically to path; false (and a log line) on failure.
    bool write(const std::string& path, const ReportHooks& hooks) const;

private:
    struct SceneChange {
        double t;
        std::string screen;
    };
    std::vector<SceneChange> scenes_;
};

}  // namespace app
