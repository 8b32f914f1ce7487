#include "script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {

namespace {

// Times are compared with a little slack so that k / 60.0 meets a time written as decimals.
constexpr double kTimeSlack = 1e-9;

// No line has more than 7 words (time, drag and its 5 numbers); one more is kept for the
// message about it, the rest are not looked at.
constexpr size_t kMaxWords = 8;

struct Words {
    std::array<std::string_view, kMaxWords> w;
    size_t n = 0;  // kept words
};

Words splitWords(std::string_view line) {
    Words words;
    size_t i = 0;
    while (i < line.size() && words.n < kMaxWords) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.w[words.n++] = line.substr(start, i - start);
    }
    return words;
}

std::string quoted(std::string_view token) { return "'" + shown(token) + "'"; }

struct Verb {
    const char* name;
    ScriptEvent::Kind kind;
    int numbers;            // numbers after the verb
    const char* shape;      // for messages
};

// kind is unused for key, shot and end, which are handled apart.
constexpr Verb kVerbs[] = {
    {"tap", ScriptEvent::Kind::Tap, 2, "X Y"},
    {"down", ScriptEvent::Kind::Down, 2, "X Y"},
    {"move", ScriptEvent::Kind::Move, 2, "X Y"},
    {"up", ScriptEvent::Kind::Up, 2, "X Y"},
    {"drag", ScriptEvent::Kind::Drag, 5, "X1 Y1 X2 Y2 D"},
    {"background", ScriptEvent::Kind::Background, 0, ""},
    {"foreground", ScriptEvent::Kind::Foreground, 0, ""},
};

bool touches(ScriptEvent::Kind kind) {
    using K = ScriptEvent::Kind;
    return kind == K::Tap || kind == K::Down || kind == K::Move || kind == K::Up || kind == K::Drag;
}

bool presses(ScriptEvent::Kind kind) {
    using K = ScriptEvent::Kind;
    return kind == K::Tap || kind == K::Down || kind == K::Drag;
}

// The script's one pointer as its lines leave it, in script time. A tap holds it at its own time
// (it lifts one frame later), a drag from its time to its end (one of no length as a tap does),
// a down until the next up. While a tap or drag holds it no other touch line may come; while a
// down holds it, only move and up.
class Pointer {
public:
    // Empty when the event may come now, else what is in its way.
    std::string meet(const ScriptEvent& e, std::string_view verb) {
        using K = ScriptEvent::Kind;
        if (!touches(e.kind)) return {};
        if (state_ == State::Held) {
            const bool held = instant_ ? e.t <= until_ + kTimeSlack : e.t + kTimeSlack < until_;
            if (held) {
                std::string what = quoted(verb) + " while the pointer is down from the " + by_ + " on line " +
                                   std::to_string(line_);
                if (!instant_) {
                    char until[32];
                    std::snprintf(until, sizeof until, "%g", until_);
                    what += std::string(" (until ") + until + " s)";
                }
                return what;
            }
            state_ = State::Up;
        }
        if (state_ == State::Down && presses(e.kind))
            return quoted(verb) + " while the pointer is down from line " + std::to_string(line_) +
                   " (no 'up' since)";
        switch (e.kind) {
            case K::Tap: hold(e, "tap", e.t, true); break;
            case K::Drag: hold(e, "drag", e.t + e.duration, e.duration <= kTimeSlack); break;
            case K::Down:
                state_ = State::Down;
                line_ = e.line;
                break;
            case K::Up: state_ = State::Up; break;
            default: break;
        }
        return {};
    }

private:
    enum class State { Up, Down, Held };
    void hold(const ScriptEvent& e, const char* by, double until, bool instant) {
        state_ = State::Held;
        by_ = by;
        until_ = until;
        instant_ = instant;
        line_ = e.line;
    }
    State state_ = State::Up;
    const char* by_ = "";
    double until_ = 0;     // Held: lines before this time meet the held pointer...
    bool instant_ = false; // ...and at it too, for a tap or a drag of no length
    int line_ = 0;
};

}  // namespace

std::optional<Script> parseScript(std::string_view text, const std::string& name, std::string& error) {
    Script script;
    Pointer pointer;
    double last = 0;
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const Words words = splitWords(line);
        if (words.n == 0) continue;
        const auto& w = words.w;

        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNo) + ": " + what;
            return std::nullopt;
        };

        auto t = parseNumber(w[0]);
        if (!t) return fail("expected a time in seconds, found " + quoted(w[0]));
        if (*t < 0) return fail("the time must be 0 or more");
        if (*t + kTimeSlack < last)
            return fail("time " + shown(w[0]) + " is before the previous event's time");
        last = std::max(last, *t);
        if (words.n < 2) return fail("missing event after the time");
        const std::string_view verb = w[1];
        const size_t args = words.n - 2;

        if (verb == "key") {
            if (args != 1 || w[2] != "back") return fail("'key' takes one word: back");
            script.events.push_back({*t, ScriptEvent::Kind::KeyBack, {}, {}, 0, lineNo});
            continue;
        }
        if (verb == "shot") {
            if (args != 1) return fail("'shot' takes one file name");
            script.shots.push_back({*t, std::string(w[2])});
            continue;
        }
        if (verb == "end") {
            if (args != 0) return fail("'end' takes nothing after it");
            if (!script.end) script.end = *t;
            continue;
        }

        const Verb* v = nullptr;
        for (const Verb& candidate : kVerbs)
            if (verb == candidate.name) v = &candidate;
        if (!v)
            return fail("unknown event " + quoted(verb) +
                        " (expected tap, down, move, up, drag, key, background, foreground, shot or end)");
        std::string usage = "'" + std::string(verb) + (v->numbers ? std::string(" ") + v->shape : "") + "'";
        if (int(args) < v->numbers) return fail(usage + ": missing numbers");
        if (int(args) > v->numbers) return fail(usage + ": unexpected " + quoted(w[2 + v->numbers]));
        double n[5] = {};
        for (int i = 0; i < v->numbers; ++i) {
            auto x = parseNumber(w[2 + i]);
            if (!x) return fail(usage + ": bad number " + quoted(w[2 + i]));
            n[i] = *x;
        }
        ScriptEvent e{*t, v->kind, {float(n[0]), float(n[1])}, {}, 0, lineNo};
        if (v->kind == ScriptEvent::Kind::Drag) {
            if (n[4] < 0) return fail(usage + ": negative duration " + shown(w[6]));
            e.to = {float(n[2]), float(n[3])};
            e.duration = n[4];
        }
        if (std::string problem = pointer.meet(e, verb); !problem.empty()) return fail(problem);
        script.events.push_back(e);
    }
    return script;
}

std::optional<Script> loadScript(const std::string& path, std::string& error) {
    auto failed = [&](const std::string& why) {
        error = path + ": " + why;
        return std::nullopt;
    };
    auto systemError = [&](const char* what) { return failed(std::string(what) + " (" + std::strerror(errno) + ")"); };
    // Not blocking: a FIFO opens at once and is then refused as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return systemError("cannot read the script");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return systemError("cannot read the script");
    if (S_ISDIR(st.st_mode)) return failed("is a folder, not a script file");
    if (!S_ISREG(st.st_mode)) return failed("is not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB, the most a script may be";
    if (uint64_t(st.st_size) > kMaxScriptBytes) return failed(tooLarge);

    // The file may still grow while it is read: never more than the limit and one byte.
    std::string text(size_t(st.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > kMaxScriptBytes) return failed(tooLarge);
            text.resize(std::min<size_t>(text.size() * 2, kMaxScriptBytes + 1));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemError("cannot read the script");
        if (n == 0) break;
        got += size_t(n);
    }
    text.resize(got);
    return parseScript(text, path, error);
}

void ScriptPlayer::deliver(double now, ScriptTarget& target) {
    if (tapLift_) {
        target.touchEnded(*tapLift_);
        tapLift_.reset();
    }
    if (drag_) {
        const Drag& d = *drag_;
        const double p = d.duration > 0 ? (now - d.start) / d.duration : 1;
        if (p + kTimeSlack >= 1) {
            target.touchMoved(d.to);
            target.touchEnded(d.to);
            drag_.reset();
        } else {
            target.touchMoved(d.from + (d.to - d.from) * float(p));
        }
    }
    while (next_ < events_.size() && events_[next_].t <= now + kTimeSlack) {
        const ScriptEvent& e = events_[next_];
        // A touch that comes in the frame a tap or drag still holds the pointer waits, and what
        // follows it with it, for the frame in which the pointer is lifted.
        if (touches(e.kind) && (tapLift_ || drag_)) break;
        ++next_;
        switch (e.kind) {
            case ScriptEvent::Kind::Tap:
                target.touchBegan(e.from);
                tapLift_ = e.from;
                break;
            case ScriptEvent::Kind::Down: target.touchBegan(e.from); break;
            case ScriptEvent::Kind::Move: target.touchMoved(e.from); break;
            case ScriptEvent::Kind::Up: target.touchEnded(e.from); break;
            case ScriptEvent::Kind::Drag:
                target.touchBegan(e.from);
                drag_ = Drag{now, e.from, e.to, e.duration};
                break;
            case ScriptEvent::Kind::KeyBack: target.keyBack(); break;
            case ScriptEvent::Kind::Background: target.background(); break;
            case ScriptEvent::Kind::Foreground: target.foreground(); break;
        }
    }
}

bool ScriptPlayer::finished() const { return next_ >= events_.size() && !tapLift_ && !drag_; }

}  // namespace app
