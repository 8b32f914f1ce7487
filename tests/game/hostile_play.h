// Hostile play on a level screen: a seeded player that watches the screen every frame and strikes
// within a few frames of what the screen does (a tool arriving or armed, a pick, a drop, a step or
// sub-step done, touch given back, a hint shown): drops at once, lets go without a move, picks
// twice, taps what slides home, drags to wrong places, presses back and closes the exit pop-up,
// goes to the background and back, waits long. Then a finisher completes the screen from the state
// it is in, with the moves of the screen's route keyed by its step and sub-step counters.
//
// Everything the two players do goes through one Input, which drives the harness and keeps the
// input as a script the executable replays (README "Scripts"), its times counted from the frame
// the screen was opened in.
#pragma once

#include "level_fixture.h"

#include "courses/level/LevelScreen.h"
#include "decoration/Plating.h"
#include "shell/AppDelegate.h"
#include "shell/RingAlertExtra.h"

#include <engine/director.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace hostile {

using engine::Vec2;

// --- input -----------------------------------------------------------------------------------

enum class Op { Down, Move, Up, Back, Background, Foreground };

struct Event {
    int frame;  // frames since the screen was opened; the event comes before that frame runs
    Op op;
    Vec2 p;
};

// The one pointer, the back key and the app's background state; every event kept.
class Input {
public:
    explicit Input(testing_support::Harness& h) : h_(h) {}

    void setFrame(int frame) { frame_ = frame; }
    // A finger touches the screen only: points beyond its edges (a tool waiting off screen) come
    // in at the nearest edge.
    static Vec2 onScreen(Vec2 p) {
        const engine::Size size = engine::Director::getInstance()->getVisibleSize();
        return {std::clamp(p.x, 0.f, size.width - 1), std::clamp(p.y, 0.f, size.height - 1)};
    }
    void down(Vec2 p) {
        p = onScreen(p);
        if (down_) up(at_);
        if (background_) return;
        put(Op::Down, p);
        h_.down(p.x, p.y);
        down_ = true;
        at_ = p;
    }
    void move(Vec2 p) {
        p = onScreen(p);
        if (!down_ || background_) return;
        put(Op::Move, p);
        h_.move(p.x, p.y);
        at_ = p;
    }
    void up(Vec2 p) {
        p = onScreen(p);
        if (!down_ || background_) return;
        put(Op::Up, p);
        h_.up(p.x, p.y);
        down_ = false;
    }
    void back() {
        if (background_) return;
        put(Op::Back, {});
        h_.keyBack();
    }
    // As the host sends them: once per change.
    void background() {
        if (background_) return;
        put(Op::Background, {});
        AppDelegate::sharedApplication()->applicationDidEnterBackground();
        background_ = true;
    }
    void foreground() {
        if (!background_) return;
        put(Op::Foreground, {});
        AppDelegate::sharedApplication()->applicationWillEnterForeground();
        background_ = false;
    }
    void apply(const Event& e) {
        switch (e.op) {
            case Op::Down: down(e.p); break;
            case Op::Move: move(e.p); break;
            case Op::Up: up(e.p); break;
            case Op::Back: back(); break;
            case Op::Background: background(); break;
            case Op::Foreground: foreground(); break;
        }
    }
    bool isDown() const { return down_; }
    bool inBackground() const { return background_; }
    Vec2 at() const { return at_; }
    const std::vector<Event>& events() const { return events_; }

private:
    void put(Op op, Vec2 p) { events_.push_back({frame_, op, p}); }
    testing_support::Harness& h_;
    int frame_ = 0;
    bool down_ = false, background_ = false;
    Vec2 at_;
    std::vector<Event> events_;
};

// The events as script lines: a down lifted the next frame at its point is a tap.
inline std::string scriptOf(const std::vector<Event>& events) {
    std::string out;
    char line[96];
    auto time = [](int frame) { return std::floor(frame / 60.0 * 1e6) / 1e6; };
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        const double t = time(e.frame);
        switch (e.op) {
            case Op::Down:
                if (i + 1 < events.size() && events[i + 1].op == Op::Up && events[i + 1].frame == e.frame + 1 &&
                    events[i + 1].p.x == e.p.x && events[i + 1].p.y == e.p.y) {
                    std::snprintf(line, sizeof line, "%.6f tap %.1f %.1f\n", t, e.p.x, e.p.y);
                    ++i;
                } else {
                    std::snprintf(line, sizeof line, "%.6f down %.1f %.1f\n", t, e.p.x, e.p.y);
                }
                break;
            case Op::Move: std::snprintf(line, sizeof line, "%.6f move %.1f %.1f\n", t, e.p.x, e.p.y); break;
            case Op::Up: std::snprintf(line, sizeof line, "%.6f up %.1f %.1f\n", t, e.p.x, e.p.y); break;
            case Op::Back: std::snprintf(line, sizeof line, "%.6f key back\n", t); break;
            case Op::Background: std::snprintf(line, sizeof line, "%.6f background\n", t); break;
            case Op::Foreground: std::snprintf(line, sizeof line, "%.6f foreground\n", t); break;
        }
        out += line;
    }
    return out;
}

// A script's input as events at the frames the host delivers them in (times from the opening).
inline std::vector<Event> eventsOf(const std::vector<app::ScriptEvent>& script) {
    class Recorder : public app::ScriptTarget {
    public:
        void touchBegan(Vec2 p) override { out.push_back({frame, Op::Down, p}); }
        void touchMoved(Vec2 p) override { out.push_back({frame, Op::Move, p}); }
        void touchEnded(Vec2 p) override { out.push_back({frame, Op::Up, p}); }
        void keyBack() override { out.push_back({frame, Op::Back, {}}); }
        void background() override { out.push_back({frame, Op::Background, {}}); }
        void foreground() override { out.push_back({frame, Op::Foreground, {}}); }
        int frame = 0;
        std::vector<Event> out;
    } recorder;
    app::ScriptPlayer player(script);
    for (; !player.finished(); ++recorder.frame) player.deliver(recorder.frame / 60.0, recorder);
    return recorder.out;
}

// --- what the players see --------------------------------------------------------------------

struct Tool {
    engine::Node* node;
    Vec2 at;  // world centre
    engine::Rect box;  // world bounding box
    int tag;
    bool entering;  // its entry move runs
    bool moving;    // any action runs on it
};

struct View {
    bool touchOn = false, popup = false, leaving = false;
    int step = 0, sub = 0, picked = 0;
    std::vector<Tool> tools;   // nodes tagged armed or spent, or on their entry move
    std::vector<Vec2> hints;   // visible hand hints
    RingAlertExtra* alert = nullptr;
};

inline Vec2 worldOf(engine::Node* n) {
    return n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
}

// A node's bounding box in world space.
inline engine::Rect worldBox(engine::Node* n) {
    const engine::Rect b = n->getBoundingBox();
    if (!n->getParent()) return b;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec2 c : {Vec2{b.minX(), b.minY()}, Vec2{b.maxX(), b.minY()}, Vec2{b.minX(), b.maxY()}, Vec2{b.maxX(), b.maxY()}}) {
        const Vec2 w = n->getParent()->convertToWorldSpace(c);
        x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

inline bool shownInWorld(engine::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

inline void collectTools(engine::Node* n, std::vector<Tool>& out) {
    for (engine::Node* c : n->getChildren()) {
        if (dynamic_cast<RingAlertExtra*>(c)) continue;
        const int tag = c->getTag();
        const bool entering = c->getActionByTag(LevelScreen::kEntryMoveTag) != nullptr;
        if ((tag == LevelScreen::kArmed || tag == LevelScreen::kSpent || entering) && shownInWorld(c))
            out.push_back({c, worldOf(c), worldBox(c), tag, entering, c->getNumberOfRunningActions() > 0});
        collectTools(c, out);
    }
}

inline View look(LevelScreen* s) {
    View v;
    if (!s) return v;
    v.touchOn = s->isTouchOn();
    v.popup = s->isPopupOpen();
    v.leaving = s->isLeaving();
    v.step = s->getStepCounter();
    v.sub = s->getSubStepCounter();
    v.picked = s->getToolPicked();
    // A plating screen's counters: choosing 0, the photo taken and the bites 1 (sub-step: bites),
    // the camera 2.
    if (auto* p = dynamic_cast<Plating*>(s)) {
        v.step = p->isCameraShown() ? 2 : p->photo() != Plating::Photo::None ? 1 : 0;
        v.sub = v.step == 1 ? p->getBiteCount() : 0;
    }
    collectTools(s, v.tools);
    for (int i = 0; i < 7; ++i)
        if (engine::Sprite* hint = s->getHandHint(i); hint && shownInWorld(hint)) v.hints.push_back(worldOf(hint));
    for (engine::Node* c : s->getChildren())
        if (auto* a = dynamic_cast<RingAlertExtra*>(c)) v.alert = a;
    return v;
}

// The view in a line, for a failure's note.
inline std::string describe(const View& v) {
    std::string out = "step " + std::to_string(v.step) + " sub-step " + std::to_string(v.sub) + ", picked " +
                      std::to_string(v.picked) + ", touch " + (v.touchOn ? "on" : "off") + (v.popup ? ", a pop-up" : "");
    char part[96];
    for (const Tool& t : v.tools) {
        std::snprintf(part, sizeof part, "; tool at (%.0f, %.0f) tag %d%s%s", t.at.x, t.at.y, t.tag,
                      t.entering ? " entering" : "", t.moving ? " moving" : "");
        out += part;
    }
    for (Vec2 h : v.hints) {
        std::snprintf(part, sizeof part, "; hint at (%.0f, %.0f)", h.x, h.y);
        out += part;
    }
    return out;
}

// The button that closes an open pop-up without leaving (none for the story board).
inline std::optional<Vec2> closeButtonOf(RingAlertExtra* alert) {
    if (!alert) return std::nullopt;
    for (const char* file : {"BT_Exit_Close.png", "BT_NO.png", "web_close.png"})
        if (engine::Sprite* b = popup_test::spriteOf(alert, file)) return worldOf(b);
    return std::nullopt;
}

// --- the finisher's moves --------------------------------------------------------------------

// A node's place in the screen's tree, as child indices from the screen down: the same node in
// another run of the same screen. Empty when the node is not under the screen.
inline std::vector<int> pathOf(engine::Node* screen, engine::Node* n) {
    std::vector<int> path;
    for (; n && n != screen; n = n->getParent()) {
        engine::Node* parent = n->getParent();
        if (!parent) return {};
        const auto& children = parent->getChildren();
        const auto it = std::find(children.begin(), children.end(), n);
        if (it == children.end()) return {};
        path.insert(path.begin(), int(it - children.begin()));
    }
    return n ? path : std::vector<int>{};
}

inline engine::Node* nodeAt(engine::Node* screen, const std::vector<int>& path) {
    engine::Node* n = screen;
    for (int i : path) {
        if (!n || i >= int(n->getChildren().size())) return nullptr;
        n = n->getChildren()[size_t(i)];
    }
    return n;
}

// The part of a node's box a finger can touch: on the screen and inside every scroll view around
// it. Empty (zero width or height) when none is.
inline engine::Rect touchableBox(engine::Node* n) {
    engine::Rect b = worldBox(n);
    float x0 = std::max(b.minX(), 0.f), y0 = std::max(b.minY(), 0.f);
    float x1 = std::min(b.maxX(), 768.f), y1 = std::min(b.maxY(), 1024.f);
    for (engine::Node* p = n->getParent(); p; p = p->getParent())
        if (auto* list = dynamic_cast<engine::ui::ScrollView*>(p)) {
            const engine::Rect r = list->getViewWorldRect();
            x0 = std::max(x0, r.minX()), y0 = std::max(y0, r.minY());
            x1 = std::min(x1, r.maxX()), y1 = std::min(y1, r.maxY());
        }
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

inline engine::ui::ScrollView* scrollViewAround(engine::Node* n) {
    for (engine::Node* p = n->getParent(); p; p = p->getParent())
        if (auto* list = dynamic_cast<engine::ui::ScrollView*>(p)) return list;
    return nullptr;
}

// What a route's press landed on, the press's offset from its centre besides. Either the armed
// tool under it (where it stood and its size): a tool that rests elsewhere now (its rest point
// after a piece was laid, say) is pressed where it is. Or, with no armed tool there, the node the
// press took by its place in the screen's tree (`path`): the button pressed, or the tool the
// press picked up (one not tagged armed, a spoon holding batter, say); it is pressed where it
// rests now, on its part a finger can touch, the list around it scrolled to it first.
struct Grip {
    Vec2 at;
    engine::Size size;
    Vec2 offset;
    std::vector<int> path;
};

// One press to lift of a route, its events' frames counted from its press.
struct Gesture {
    std::vector<Event> events;
    int gap;       // frames from the end of what came before it (the last gesture or the key's start)
    bool touchOn;  // touch was on when it was pressed
    bool popup;    // a pop-up was open (its own button pressed)
    std::optional<Grip> grip;
    int length() const { return events.empty() ? 0 : events.back().frame; }
};

struct Key {
    int step, sub;
    auto operator<=>(const Key&) const = default;
};

// A screen's moves: for each (step, sub-step) the gestures its route made there, in order.
struct Moves {
    std::map<Key, std::vector<Gesture>> byKey;
    std::string next;  // the screen that came after the route
    int frames = 0;    // the route's length, opening to the next screen

    // The gestures for the screen's state: the route's at that step and sub-step, then its other
    // sub-steps' of the step (a state the counters do not tell apart, a piece still held, say).
    std::vector<const Gesture*> candidates(Key k) const {
        std::vector<const Gesture*> out;
        if (auto it = byKey.find(k); it != byKey.end())
            for (const Gesture& g : it->second) out.push_back(&g);
        for (const auto& [key, gestures] : byKey)
            if (key.step == k.step && !(key == k))
                for (const Gesture& g : gestures) out.push_back(&g);
        return out;
    }
};

// Builds the moves from a route's events as they were played, with the view before each frame.
class MoveRecorder {
public:
    explicit MoveRecorder(engine::Node* screen) : screen_(screen) {}

    void frame(int f, const View& v, const std::vector<Event>& delivered) {
        if (open_ && !candidates_.empty() && v.picked) pickedTool();
        const Key k{v.step, v.sub};
        if (!started_ || !(k == key_)) {
            key_ = k;
            sinceFrame_ = f;
            started_ = true;
        }
        for (const Event& e : delivered) {
            if (e.op == Op::Down) {
                current_ = Gesture{{}, f - sinceFrame_, v.touchOn, v.popup, gripOf(v, e.p)};
                currentKey_ = k;
                pressFrame_ = f;
                open_ = true;
                pressedAt_ = finger_ = e.p;
                candidates_.clear();
                if (!current_.grip) current_.grip = buttonUnder(e.p);
                if (!current_.grip && !v.picked) collectUnder(screen_, e.p);
            }
            finger_ = e.p;
            if (!open_ || (e.op != Op::Down && e.op != Op::Move && e.op != Op::Up)) continue;
            current_.events.push_back({f - pressFrame_, e.op, e.p});
            if (e.op == Op::Up) {
                moves.byKey[currentKey_].push_back(current_);
                open_ = false;
                sinceFrame_ = f;
            }
        }
    }
    Moves moves;

    // The smallest armed tool under a press.
    static std::optional<Grip> gripOf(const View& v, Vec2 p) {
        const Tool* best = nullptr;
        for (const Tool& t : v.tools)
            if (t.tag == LevelScreen::kArmed && t.box.containsPoint(p) &&
                (!best || t.box.size.width * t.box.size.height < best->box.size.width * best->box.size.height))
                best = &t;
        if (!best) return std::nullopt;
        return Grip{best->at, best->box.size, p - best->at, {}};
    }

private:
    struct Candidate {
        std::vector<int> path;
        Vec2 at;
    };
    // The smallest enabled button a press at p would take.
    std::optional<Grip> buttonUnder(Vec2 p) const {
        engine::ui::Button* best = nullptr;
        float bestArea = 0;
        std::vector<engine::Node*> todo{screen_};
        while (!todo.empty()) {
            engine::Node* n = todo.back();
            todo.pop_back();
            if (!n->isVisible() || dynamic_cast<RingAlertExtra*>(n)) continue;
            for (engine::Node* c : n->getChildren()) todo.push_back(c);
            auto* b = dynamic_cast<engine::ui::Button*>(n);
            if (!b || !b->isEnabled() || !b->isTouchEnabled() || !shownInWorld(b) || !b->hitTest(p)) continue;
            const engine::Rect box = worldBox(b);
            if (!best || box.size.width * box.size.height < bestArea) best = b, bestArea = box.size.width * box.size.height;
        }
        if (!best) return std::nullopt;
        return Grip{worldOf(best), worldBox(best).size, p - worldOf(best), pathOf(screen_, best)};
    }
    // Every shown node under a press, where it stood: the one that then moves with the finger
    // is the tool the press picked up.
    void collectUnder(engine::Node* n, Vec2 p) {
        for (engine::Node* c : n->getChildren()) {
            if (!c->isVisible() || dynamic_cast<RingAlertExtra*>(c)) continue;
            if (worldBox(c).containsPoint(p)) candidates_.push_back({pathOf(screen_, c), worldOf(c)});
            collectUnder(c, p);
        }
    }
    void pickedTool() {
        const Vec2 moved = finger_ - pressedAt_;
        if (moved.length() < 8) return;
        const Candidate* best = nullptr;
        float bestError = 0;
        for (const Candidate& c : candidates_) {
            engine::Node* n = nodeAt(screen_, c.path);
            if (!n) continue;
            const float error = (worldOf(n) - c.at - moved).length();
            // The outermost of nodes that move alike (the tool, not a piece it carries).
            if (!best || error < bestError - 1) best = &c, bestError = error;
        }
        if (best && bestError <= moved.length() / 4 + 3)
            current_.grip = Grip{best->at, {}, pressedAt_ - best->at, best->path};
        candidates_.clear();
    }

    engine::Node* screen_;
    bool started_ = false, open_ = false;
    Key key_{}, currentKey_{};
    int sinceFrame_ = 0, pressFrame_ = 0;
    Gesture current_;
    Vec2 pressedAt_, finger_;
    std::vector<Candidate> candidates_;
};

// Next (or the camera), where the screen shows it and would take a press.
inline std::optional<Vec2> nextButtonOf(LevelScreen* s, const View& v) {
    engine::MenuItemImage* next = s ? s->getNextButton() : nullptr;
    if (!next || !v.touchOn || v.popup || !next->isEnabled() || !shownInWorld(next)) return std::nullopt;
    return worldOf(next);
}

// Where a route's press should land now: when no armed tool lies under it any more, on the
// armed tool on screen of the grip's size nearest to where the route found it. Sizes match
// within a quarter (a tool turned while it grips has a wider box).
inline std::optional<Vec2> regrip(const Grip& g, Vec2 press, const View& v) {
    auto alike = [&](const Tool& t) {
        return std::abs(t.box.size.width - g.size.width) <= g.size.width / 4 &&
               std::abs(t.box.size.height - g.size.height) <= g.size.height / 4 && t.at.x >= 0 && t.at.x <= 768 &&
               t.at.y >= 0 && t.at.y <= 1024;
    };
    const Tool* nearest = nullptr;
    for (const Tool& t : v.tools) {
        if (t.tag != LevelScreen::kArmed) continue;
        if (t.box.containsPoint(press)) return std::nullopt;
        if (alike(t) && (!nearest || t.at.distance(g.at) < nearest->at.distance(g.at))) nearest = &t;
    }
    if (!nearest) return std::nullopt;
    return nearest->at + g.offset;
}

// Completes the screen from whatever state it is in: the route's moves for its step and
// sub-step; Next once the screen shows it where the route has no move left for the state; on a
// plating screen's dressing, each category's first free item from the screen's own item table,
// wherever the list was scrolled to.
class Finisher {
public:
    Finisher(const Moves& moves, Input& in, LevelScreen* screen) : moves_(moves), in_(in), screen_(screen) {}

    // One frame; false with `why` once it gives up.
    bool tick(int f, const View& v, std::string& why) {
        if (in_.inBackground()) in_.foreground();
        if (playing_) return play(f);
        if (in_.isDown()) {
            in_.up(in_.at());
            return true;
        }
        if (v.leaving) return true;
        const Key k{v.step, v.sub};
        if (!started_ || !(k == key_)) {
            key_ = k;
            index_ = 0;
            rounds_ = 0;
            scrolls_ = 0;
            since_ = f;
            started_ = true;
        }
        if (auto* p = dynamic_cast<Plating*>(screen_); p && k.step == 0) return dress(f, v, *p, why);
        const std::vector<const Gesture*> gestures = moves_.candidates(k);
        if (gestures.empty() || rounds_ > 0) {
            if (auto next = nextButtonOf(screen_, v)) {
                if (f - since_ >= 30) tapAt(f, *next);
                return true;
            }
        }
        if (gestures.empty()) {
            if (v.popup) return closePopup(f, v);
            // The screen may still be on its way to Next (a finish, a replayed entry).
            if (f - since_ < 60 * 10) return true;
            why = "no move for step " + std::to_string(k.step) + " sub-step " + std::to_string(k.sub);
            return false;
        }
        if (index_ >= gestures.size()) {
            index_ = 0;
            if (++rounds_ > 6) {
                why = "step " + std::to_string(k.step) + " sub-step " + std::to_string(k.sub) +
                      ": the step's moves, played 6 times, did not complete it";
                return false;
            }
        }
        const Gesture& g = *gestures[index_];
        // A pop-up the route did not have open is closed; one it had, it answers.
        if (v.popup && !g.popup) return closePopup(f, v);
        if (g.touchOn && !v.touchOn) {
            since_ = std::max(since_, f - g.gap / 2);
            return true;
        }
        if (f - since_ < g.gap) return true;
        adjusted_ = g;
        if (g.grip && !g.events.empty() && g.grip->path.empty()) {
            if (auto p = regrip(*g.grip, g.events.front().p, v)) pressAt(*p);
        } else if (g.grip && !g.events.empty()) {
            engine::Node* n = nodeAt(screen_, g.grip->path);
            const Vec2 press = g.events.front().p;
            if (n && shownInWorld(n) && !touchableBox(n).containsPoint(press)) {
                const engine::Rect r = touchableBox(n);
                engine::ui::ScrollView* list = scrollViewAround(n);
                if ((r.size.width < 20 || r.size.height < 20) && list && scrolls_ < 40) {
                    // Out of the list's view: the list towards it, and the press again.
                    if (!list->isAutoScrolling()) ++scrolls_, scrollToward(f, list, worldOf(n));
                    return true;
                }
                if (r.size.width >= 2 && r.size.height >= 2) {
                    const Vec2 want = worldOf(n) + g.grip->offset;
                    pressAt(freePoint(r, want));
                }
            }
        }
        gesture_ = &adjusted_;
        start_ = f;
        playing_ = true;
        ++index_;
        return play(f);
    }

private:
    // The point of r nearest to want that no shown menu button covers (the menu takes a press
    // before the screen does): a tool may rest under More games.
    Vec2 freePoint(const engine::Rect& r, Vec2 want) const {
        std::vector<engine::Rect> covered;
        for (engine::Node* b : {static_cast<engine::Node*>(screen_->getMenuButton()),
                                static_cast<engine::Node*>(screen_->getSoundButton()),
                                static_cast<engine::Node*>(screen_->getHomeButton()),
                                static_cast<engine::Node*>(screen_->getMoreAppsButton()),
                                static_cast<engine::Node*>(screen_->getNextButton())})
            if (b && b->getParent() && shownInWorld(b)) covered.push_back(worldBox(b));
        auto free = [&](Vec2 p) {
            return std::none_of(covered.begin(), covered.end(), [&](const engine::Rect& c) { return c.containsPoint(p); });
        };
        const Vec2 first{std::clamp(want.x, r.minX() + 1, r.maxX() - 1), std::clamp(want.y, r.minY() + 1, r.maxY() - 1)};
        if (free(first)) return first;
        std::optional<Vec2> best;
        for (float x = r.minX() + 1; x < r.maxX(); x += 4)
            for (float y = r.minY() + 1; y < r.maxY(); y += 4)
                if (free({x, y}) && (!best || Vec2{x, y}.distance(want) < best->distance(want))) best = Vec2{x, y};
        return best.value_or(first);
    }

    // The adjusted gesture pressed at p: its events up to the finger's first move (all of a tap).
    void pressAt(Vec2 p) {
        const Vec2 from = adjusted_.events.front().p;
        for (Event& e : adjusted_.events) {
            if (e.p.distance(from) > 0.5f) break;
            e.p = p;
        }
    }

    bool play(int f) {
        for (const Event& e : gesture_->events)
            if (start_ + e.frame == f) in_.apply(e);
        if (f >= start_ + gesture_->length()) {
            playing_ = false;
            since_ = f;
        }
        return true;
    }
    void start(int f, Gesture g) {
        own_ = std::move(g);
        gesture_ = &own_;
        start_ = f;
        playing_ = true;
        play(f);
    }
    void tapAt(int f, Vec2 p) { start(f, Gesture{{{0, Op::Down, p}, {1, Op::Up, p}}, 0, false, true, {}}); }
    bool closePopup(int f, const View& v) {
        if (auto close = closeButtonOf(v.alert); close && f >= nextClose_) {
            tapAt(f, *close);
            nextClose_ = f + 30;
        }
        return true;
    }

    // Dressing: for the first category without a choice, its button until its thumbnails show,
    // then the free thumbnail nearest the middle of the list's view, the list dragged towards one
    // when none is in view; Next once the finish has shown it.
    bool dress(int f, const View& v, Plating& p, std::string& why) {
        if (v.popup) return closePopup(f, v);
        if (auto next = nextButtonOf(screen_, v)) {
            if (f - since_ >= 30) tapAt(f, *next);
            return true;
        }
        if (!v.touchOn || f - since_ < 20) return true;
        int category = 0;
        for (int c = 1; c <= decoration::kCategoryCount && !category; ++c)
            if (!p.isCategoryChosen(c)) category = c;
        if (!category) return true;  // the finish runs
        if (++dressMoves_ > 200) {
            why = "dressing: 200 moves did not give every category a choice";
            return false;
        }
        engine::Sprite* panel = p.getItemPanel();
        engine::ui::ScrollView* list = p.getItemList();
        if (panel->getNumberOfRunningActions() > 0 || list->isAutoScrolling()) return true;
        const std::vector<const decoration::Item*> items = decoration::itemsOf(category);
        engine::ui::Button* first = p.getThumbnail(items.front()->tag);
        // Thumbnails count as shown only in a list on screen: the first category's are built
        // shown while the panel still waits above the top edge.
        const engine::Rect view = list->getViewWorldRect();
        const bool onScreen = view.minY() >= 0 && view.maxY() <= 1024 && view.minX() >= 0 && view.maxX() <= 768;
        if (!first || !first->isVisible() || !onScreen) {
            engine::ui::Button* button = p.getCategoryButton(category);
            if (button->getNumberOfRunningActions() == 0) tapAt(f, worldOf(button));
            return true;
        }
        std::optional<Vec2> inView, nearest;
        for (const decoration::Item* item : items) {
            if (item->lockId) continue;
            const Vec2 at = worldOf(p.getThumbnail(item->tag));
            auto closer = [&](const std::optional<Vec2>& o) { return !o || std::abs(at.x - view.midX()) < std::abs(o->x - view.midX()); };
            if (at.x > view.minX() + 50 && at.x < view.maxX() - 50 && closer(inView)) inView = at;
            if (closer(nearest)) nearest = at;
        }
        if (inView) {
            tapAt(f, *inView);
            return true;
        }
        scrollToward(f, list, *nearest);
        return true;
    }

    // A sideways list dragged to bring the point towards the middle of its view: slowly, and
    // held at the end, so that the list does not glide on.
    void scrollToward(int f, engine::ui::ScrollView* list, Vec2 at) {
        const engine::Rect view = list->getViewWorldRect();
        const float dx = std::clamp(view.midX() - at.x, -250.f, 250.f);
        const Vec2 a{view.midX() - dx / 2, view.midY()}, b{view.midX() + dx / 2, view.midY()};
        Gesture drag{{{0, Op::Down, a}}, 0, true, false, {}};
        for (int i = 1; i <= 30; ++i) drag.events.push_back({i, Op::Move, a + (b - a) * (float(i) / 30)});
        drag.events.push_back({45, Op::Up, b});
        start(f, std::move(drag));
    }

    const Moves& moves_;
    Input& in_;
    LevelScreen* screen_;
    bool started_ = false, playing_ = false;
    Key key_{};
    size_t index_ = 0;
    int rounds_ = 0, since_ = 0, start_ = 0, nextClose_ = 0, dressMoves_ = 0, scrolls_ = 0;
    const Gesture* gesture_ = nullptr;
    Gesture adjusted_, own_;
};

// --- the hostile player ----------------------------------------------------------------------

// Seeded; strikes within a few frames of what the screen does.
class HostilePlayer {
public:
    HostilePlayer(uint32_t seed, const Moves& moves, Input& in, LevelScreen* screen)
        : rng_(seed), moves_(moves), in_(in), screen_(screen) {}

    void tick(int f, const View& v) {
        // What is planned for this frame.
        while (!plan_.empty() && plan_.front().frame <= f) {
            Event e = plan_.front();
            plan_.erase(plan_.begin());
            if (e.op == Op::Down && !allowed(e.p, v)) {
                dropGesture();
                continue;
            }
            in_.apply(e);
        }
        const bool event = seen_ && happened(v);
        remember(v);
        seen_ = true;
        if (!plan_.empty()) {
            // A strike may cut into a plan that waits, as a hurried player does.
            if (event && chance(0.25)) {
                plan_.clear();
                strike(f, v);
            }
            return;
        }
        if (in_.isDown()) {
            in_.up(in_.at());
            return;
        }
        if (event && chance(0.8)) strike(f, v);
        else if (f >= quietUntil_ && chance(0.04)) idle(f, v);
    }

private:
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
    int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[size_t(between(0, int(v.size()) - 1))];
    }

    bool happened(const View& v) const {
        if (v.step != last_.step || v.sub != last_.sub || v.picked != last_.picked) return true;
        if (v.touchOn != last_.touchOn || v.popup != last_.popup) return true;
        if (v.hints.size() != last_.hints.size()) return true;
        for (size_t i = 0; i < v.hints.size(); ++i)
            if (v.hints[i].distance(last_.hints[i]) > 1) return true;
        int armed = 0, entering = 0, moving = 0;
        for (const Tool& t : v.tools) armed += t.tag == LevelScreen::kArmed, entering += t.entering, moving += t.moving;
        return armed != armed_ || entering != entering_ || moving != moving_;
    }
    void remember(const View& v) {
        last_ = v;
        armed_ = entering_ = moving_ = 0;
        for (const Tool& t : v.tools) armed_ += t.tag == LevelScreen::kArmed, entering_ += t.entering, moving_ += t.moving;
    }

    // A touch may begin anywhere but on what leaves the screen by another way (Home, More games,
    // the pop-ups' leave, rate and video buttons) and on an open pop-up only its close button.
    bool allowed(Vec2 p, const View& v) const {
        if (v.alert) {
            auto close = closeButtonOf(v.alert);
            return close && p.distance(*close) < 12;
        }
        for (engine::Node* b : {static_cast<engine::Node*>(screen_->getHomeButton()),
                                static_cast<engine::Node*>(screen_->getMoreAppsButton())}) {
            if (!b || !b->getParent()) continue;
            const engine::Vec2 c = worldOf(b);
            if (std::abs(p.x - c.x) < 70 && std::abs(p.y - c.y) < 70) return false;
        }
        return true;
    }
    void dropGesture() {
        // The rest of a gesture whose press was refused.
        while (!plan_.empty() && plan_.front().op != Op::Down && plan_.front().op != Op::Back &&
               plan_.front().op != Op::Background)
            plan_.erase(plan_.begin());
    }

    void at(int f, Op op, Vec2 p = {}) {
        Event e{f, op, p};
        auto it = plan_.begin();
        while (it != plan_.end() && it->frame <= f) ++it;
        plan_.insert(it, e);
    }
    Vec2 anywhere() { return {uniform(10, 758), uniform(10, 1014)}; }
    Vec2 near(Vec2 p, float r) { return {p.x + uniform(-r, r), p.y + uniform(-r, r)}; }
    // From a to b in n frames, pressed at f; lifted `hold` frames after arriving.
    int drag(int f, Vec2 a, Vec2 b, int n, int hold = 0) {
        at(f, Op::Down, a);
        for (int i = 1; i <= n; ++i) at(f + i, Op::Move, a + (b - a) * (float(i) / float(n)));
        at(f + n + hold + 1, Op::Up, b);
        return f + n + hold + 1;
    }
    int tap(int f, Vec2 p) {
        at(f, Op::Down, p);
        at(f + 1, Op::Up, p);
        return f + 1;
    }
    // The route's gesture for the screen's state, at frame f, its timing stretched or squeezed.
    bool routeMove(int f, const View& v, float pace) {
        const std::vector<const Gesture*> gestures = moves_.candidates({v.step, v.sub});
        if (gestures.empty()) return false;
        const Gesture& g = chance(0.7) ? *gestures.front() : *pick(gestures);
        for (const Event& e : g.events) at(f + int(std::lround(e.frame * pace)), e.op, e.p);
        return true;
    }
    std::optional<Vec2> toolAt(const View& v, bool armedOnly) {
        std::vector<Vec2> points;
        for (const Tool& t : v.tools)
            if (!armedOnly || t.tag == LevelScreen::kArmed) points.push_back(t.at);
        if (points.empty()) return std::nullopt;
        return pick(points);
    }
    Vec2 target(const View& v) {
        if (!v.hints.empty() && chance(0.7)) return near(pick(v.hints), 30);
        return anywhere();
    }

    // Right after something the screen did.
    void strike(int f, const View& v) {
        const int s = f + between(0, 5);
        if (v.popup) {
            if (auto close = closeButtonOf(v.alert)) tap(s + between(0, 20), *close);
            return;
        }
        auto tool = toolAt(v, chance(0.6));
        switch (between(0, 11)) {
            case 0:  // the route's move at once, hurried
            case 1: routeMove(s, v, uniform(0.3f, 1.0f)); break;
            case 2:  // drop right away where the hint points
                if (tool) drag(s, *tool, target(v), between(1, 6));
                break;
            case 3:  // press and let go without a move
                if (tool) {
                    at(s, Op::Down, *tool);
                    at(s + between(1, 4), Op::Up, *tool);
                }
                break;
            case 4:  // two picks in a row
                if (tool) {
                    const int e = tap(s, *tool);
                    drag(e + between(1, 4), *tool, target(v), between(2, 12));
                }
                break;
            case 5: {  // taps on what moves (a tool sliding home)
                std::vector<Vec2> moving;
                for (const Tool& t : v.tools)
                    if (t.moving) moving.push_back(t.at);
                if (!moving.empty()) tap(s, pick(moving));
                else if (tool) tap(s, *tool);
                break;
            }
            case 6:  // a drag to a wrong place
                if (tool) drag(s, *tool, anywhere(), between(3, 30), between(0, 20));
                break;
            case 7:  // a short flick off the tool and a release with no further move
                if (tool) drag(s, *tool, near(*tool, 120), between(1, 3));
                break;
            case 8: {  // the back key, then the pop-up closed (or back again)
                at(s, Op::Back);
                if (chance(0.5)) at(s + between(1, 10), Op::Back);
                pendingClose_ = true;
                break;
            }
            case 9: {  // to the background and back
                at(s, Op::Background);
                at(s + between(1, 150), Op::Foreground);
                break;
            }
            case 10:  // the hint tapped
                if (!v.hints.empty()) tap(s, pick(v.hints));
                break;
            case 11:  // a pick held through the next event
                if (tool) drag(s, *tool, target(v), between(5, 20), between(10, 90));
                break;
        }
    }

    // With nothing happening.
    void idle(int f, const View& v) {
        if (pendingClose_ && v.popup) {
            if (auto close = closeButtonOf(v.alert)) tap(f + between(0, 30), *close);
            pendingClose_ = false;
            return;
        }
        switch (between(0, 6)) {
            case 0: quietUntil_ = f + between(60, 480); break;  // a long wait
            case 1: tap(f, anywhere()); break;
            case 2: drag(f, anywhere(), anywhere(), between(2, 40)); break;
            case 3:
            case 4:
            case 5: routeMove(f, v, uniform(0.5f, 1.5f)); break;
            case 6:
                if (auto tool = toolAt(v, false)) drag(f, *tool, target(v), between(3, 25), between(0, 30));
                break;
        }
    }

    std::mt19937 rng_;
    const Moves& moves_;
    Input& in_;
    LevelScreen* screen_;
    std::vector<Event> plan_;
    View last_;
    bool seen_ = false, pendingClose_ = false;
    int armed_ = 0, entering_ = 0, moving_ = 0, quietUntil_ = 0;
};

}  // namespace hostile
