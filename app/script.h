// script.h: scripted input for a run.
//
// One event a line, the game time in seconds first; positions are world points (origin lower
// left, y up). `#` starts a comment; blank lines are fine.
//
//   T tap X Y                  touch began at T, ended one frame later at the same point
//   T down X Y                 touch began
//   T move X Y                 touch moved
//   T up X Y                   touch ended
//   T drag X1 Y1 X2 Y2 D       began at (X1, Y1), moved every frame along the line for D seconds,
//                              ended at (X2, Y2)
//   T key back                 the back key released
//   T background               the app enters the background
//   T foreground               the app comes back to the foreground
//   T shot FILE                PNG of the frame at game time T (as --screenshot T:FILE)
//   T end                      the run stops when game time reaches T
//
// Times never go back: each line's time is at least the previous line's (equal times run in
// file order). The whole file is read before the run; the first malformed line stops it with
// "FILE:LINE: what is wrong" (a bad word cut and escaped by shown(), options.h). Only a regular
// file of at most kMaxScriptBytes is read.
//
// Script touches are one pointer (touch id 0), like the mouse, and a script may not press it
// twice. A tap holds it at its time, a drag from its time until its end (a drag of no length as a
// tap), a down until the next up. A line that would press while it is held or down (a tap, down
// or drag), and a move or up while a tap or drag holds it, is an error. In the run, a touch that
// comes while a tap's lift or a drag's end is still to come (both end in a later frame) waits
// for that frame, and the events after it with it.
#pragma once

#include "options.h"

#include <engine/math.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ScriptEvent {
    enum class Kind { Tap, Down, Move, Up, Drag, KeyBack, Background, Foreground };
    double t = 0;
    Kind kind = Kind::Tap;
    engine::Vec2 from;     // tap, down, move, up, drag: the point; drag: the start
    engine::Vec2 to;       // drag: the end point
    double duration = 0;   // drag
    int line = 0;
};

inline constexpr uint64_t kMaxScriptBytes = uint64_t(64) << 20;

struct Script {
    std::vector<ScriptEvent> events;           // input for the ScriptPlayer, in time order
    std::vector<ScreenshotRequest> shots;      // `shot` lines
    std::optional<double> end;                 // the earliest `end` line
};

// Parses a script's text; name is used in messages ("name:line: ...").
std::optional<Script> parseScript(std::string_view text, const std::string& name, std::string& error);
// Reads and parses a script file.
std::optional<Script> loadScript(const std::string& path, std::string& error);

// What the player drives: the host (touches go to the event dispatcher, background and
// foreground to the application).
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    virtual void touchBegan(engine::Vec2 world) = 0;
    virtual void touchMoved(engine::Vec2 world) = 0;
    virtual void touchEnded(engine::Vec2 world) = 0;
    virtual void keyBack() = 0;
    virtual void background() = 0;
    virtual void foreground() = 0;
};

class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

    // Called before each frame with the game time at which that frame starts: first finishes
    // what earlier frames began (the lift of a tap, the step or end of a drag), then delivers
    // every event whose time <= now, in order, up to a touch that finds the pointer still held.
    // Costs what the frame delivers: one drag at most is under way.
    void deliver(double now, ScriptTarget& target);
    // No event left to deliver and no tap or drag under way.
    bool finished() const;

private:
    struct Drag {
        double start;
        engine::Vec2 from, to;
        double duration;
    };
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    std::optional<engine::Vec2> tapLift_;
    std::optional<Drag> drag_;
};

}  // namespace app
