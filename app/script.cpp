#include "script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace app {

namespace {

// Times are compared with a little slack so that k / 60.0 meets a time written as decimals.
constexpr double kTimeSlack = 1e-9;

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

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

}  // namespace

std::optional<Script> parseScript(std::string_view text, const std::string& name, std::string& error) {
    Script script;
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
        std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;

        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNo) + ": " + what;
            return std::nullopt;
        };

        auto t = parseNumber(w[0]);
        if (!t) return fail("expected a time in seconds, found '" + w[0] + "'");
        if (*t < 0) return fail("the time must be 0 or more");
        if (*t + kTimeSlack < last)
            return fail("time " + w[0] + " is before the previous event's time");
        last = std::max(last, *t);
        if (w.size() < 2) return fail("missing event after the time");
        const std::string& verb = w[1];
        const size_t args = w.size() - 2;

        if (verb == "key") {
            if (args != 1 || w[2] != "back") return fail("'key' takes one word: back");
            script.events.push_back({*t, ScriptEvent::Kind::KeyBack, {}, {}, 0, lineNo});
            continue;
        }
        if (verb == "shot") {
            if (args != 1) return fail("'shot' takes one file name");
            script.shots.push_back({*t, w[2]});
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
            return fail("unknown event '" + verb +
                        "' (expected tap, down, move, up, drag, key, background, foreground, shot or end)");
        std::string usage = "'" + verb + (v->numbers ? std::string(" ") + v->shape : "") + "'";
        if (int(args) < v->numbers) return fail(usage + ": missing numbers");
        if (int(args) > v->numbers) return fail(usage + ": unexpected '" + w[2 + v->numbers] + "'");
        double n[5] = {};
        for (int i = 0; i < v->numbers; ++i) {
            auto x = parseNumber(w[2 + i]);
            if (!x) return fail(usage + ": bad number '" + w[2 + i] + "'");
            n[i] = *x;
        }
        ScriptEvent e{*t, v->kind, {float(n[0]), float(n[1])}, {}, 0, lineNo};
        if (v->kind == ScriptEvent::Kind::Drag) {
            if (n[4] < 0) return fail(usage + ": negative duration " + w[6]);
            e.to = {float(n[2]), float(n[3])};
            e.duration = n[4];
        }
        script.events.push_back(e);
    }
    return script;
}

std::optional<Script> loadScript(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the script";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseScript(text.str(), path, error);
}

void ScriptPlayer::deliver(double now, ScriptTarget& target) {
    if (tapLift_) {
        target.touchEnded(*tapLift_);
        tapLift_.reset();
    }
    for (size_t i = 0; i < drags_.size();) {
        Drag& d = drags_[i];
        double p = d.duration > 0 ? (now - d.start) / d.duration : 1;
        if (p + kTimeSlack >= 1) {
            target.touchMoved(d.to);
            target.touchEnded(d.to);
            drags_.erase(drags_.begin() + long(i));
            continue;
        }
        target.touchMoved(d.from + (d.to - d.from) * float(p));
        ++i;
    }
    while (next_ < events_.size() && events_[next_].t <= now + kTimeSlack) {
        const ScriptEvent& e = events_[next_++];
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
                drags_.push_back({now, e.from, e.to, e.duration});
                break;
            case ScriptEvent::Kind::KeyBack: target.keyBack(); break;
            case ScriptEvent::Kind::Background: target.background(); break;
            case ScriptEvent::Kind::Foreground: target.foreground(); break;
        }
    }
}

bool ScriptPlayer::finished() const { return next_ >= events_.size() && !tapLift_ && drags_.empty(); }

}  // namespace app
