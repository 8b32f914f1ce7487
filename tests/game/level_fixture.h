// What the level screen tests share: the screen fixture (768x1024, so design points are world
// points; the Java side in a real JVM), stepping to a game time, finding the pop-ups a screen
// holds, playing a screen's route file, and test screens on the level frame that expose what the
// frame keeps protected.
#pragma once

#include "screen_fixture.h"
#include "script.h"

#include "courses/level/KnifeScreen.h"
#include "courses/level/LevelScreen.h"
#include "shell/RingAlertExtra.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/particles.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace level_test {

using namespace screen_test;

constexpr double kFrame = 1.0 / 60;

class LevelTest : public ScreenTest {
protected:
    void stepTo(double t) {
        while (h().time() + kFrame / 2 < t) h().step();
    }
    // Steps until pred holds (at most `seconds`); the game time it first held, or -1.
    template <class P>
    double stepUntil(P pred, double seconds) {
        for (double end = h().time() + seconds; h().time() < end; h().step())
            if (pred()) return h().time();
        return pred() ? h().time() : -1;
    }
    // Touch began, moved or ended at a world point, then one frame.
    void press(engine::Vec2 p) {
        h().down(p.x, p.y);
        h().step();
    }
    void moveTo(engine::Vec2 p) {
        h().move(p.x, p.y);
        h().step();
    }
    void lift(engine::Vec2 p) {
        h().up(p.x, p.y);
        h().step();
    }
    static int popupsOn(engine::Node* screen) {
        int n = 0;
        for (engine::Node* child : screen->getChildren()) n += dynamic_cast<RingAlertExtra*>(child) != nullptr;
        return n;
    }
    // Whether the last play of `file` was cut at once: a stop of all effects follows it in the
    // same frame.
    static bool cutAtOnce(const std::string& file) {
        const auto& calls = engine::Audio::getInstance().recording().calls;
        for (size_t i = calls.size(); i-- > 0;) {
            if (calls[i].type != engine::AudioEvent::Type::PlayEffect || calls[i].file != file) continue;
            for (size_t j = i + 1; j < calls.size() && calls[j].t == calls[i].t; ++j)
                if (calls[j].type == engine::AudioEvent::Type::StopAllEffects) return true;
            return false;
        }
        return false;
    }
    // The last particle system a node holds, in drawing order; null if none.
    static engine::ParticleSystem* lastParticlesOn(engine::Node* node) {
        engine::ParticleSystem* last = nullptr;
        for (engine::Node* child : node->getChildren())
            if (auto* p = dynamic_cast<engine::ParticleSystem*>(child)) last = p;
        return last;
    }
    // A screen's route (tests/app/routes/NAME, README "Scripts"), its times from the screen's
    // entry at game time `entry`; playTo plays it. A comment "#<tag> line" is a line when its tag
    // is one of `tags` (one food's lines in a file several foods share).
    ::testing::AssertionResult loadRoute(const std::string& name, double entry, const std::set<std::string>& tags = {}) {
        const std::string path = std::string(TAMBERLUX_TEST_FIXTURES "/app/routes/") + name;
        std::ifstream in(path);
        if (!in) return ::testing::AssertionFailure() << path << ": not readable";
        std::string text;
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            if (line.size() > 1 && line[0] == '#' && space != std::string::npos && tags.count(line.substr(1, space - 1)))
                line.erase(0, space + 1);
            text += line + '\n';
        }
        std::string error;
        std::optional<app::Script> script = app::parseScript(text, path, error);
        if (!script) return ::testing::AssertionFailure() << error;
        route_.emplace(script->events);
        routeEntry_ = entry;
        return ::testing::AssertionSuccess();
    }
    double sinceEntry() { return h().time() - routeEntry_; }
    // One frame of the route: what is due is delivered, as the host does before a frame, then
    // the frame runs.
    void routeFrame() {
        route_->deliver(sinceEntry() + kFrame / 2, routeInput_);
        h().step();
    }
    // Plays the route up to E+t, a frame at a time.
    void playTo(double t) {
        while (sinceEntry() + kFrame / 2 < t) routeFrame();
    }
    // Plays the route until pred holds (at most up to E+t); the game time it first held, or -1.
    template <class P>
    double playUntil(P pred, double t) {
        for (; sinceEntry() + kFrame / 2 < t; routeFrame())
            if (pred()) return h().time();
        return pred() ? h().time() : -1;
    }
    bool routeFinished() const { return route_ && route_->finished(); }

    // Runs the screen's scene as the first scene and steps one frame.
    template <class T>
    T* run() {
        h().director().runWithScene(T::createScene());
        h().step();
        return runningScreen<T>();
    }

private:
    // Script input to the harness's touches and keys.
    class HarnessInput : public app::ScriptTarget {
    public:
        explicit HarnessInput(LevelTest& test) : test_(test) {}
        void touchBegan(engine::Vec2 p) override { test_.h().down(p.x, p.y); }
        void touchMoved(engine::Vec2 p) override { test_.h().move(p.x, p.y); }
        void touchEnded(engine::Vec2 p) override { test_.h().up(p.x, p.y); }
        void keyBack() override { test_.h().keyBack(); }
        void background() override {}
        void foreground() override {}

    private:
        LevelTest& test_;
    };
    std::optional<app::ScriptPlayer> route_;
    double routeEntry_ = 0;
    HarnessInput routeInput_{*this};
};

// A level screen with a bare content, under a row's name: ToolEntry counts its calls; the frame's
// protected helpers are reachable from tests.
template <const char* Name>
class TestLevel : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<TestLevel>(); }
    static TestLevel* create() { return makeZeroFilled<TestLevel>(); }
    TestLevel() : LevelScreen(Name) {}

    void ToolEntry() override { ++toolEntries; }
    void DelayTask(int code) override {
        tasks.push_back(code);
        LevelScreen::DelayTask(code);
    }
    using LevelScreen::enterTool;
    using LevelScreen::handOver;
    using LevelScreen::leaveWith;
    using LevelScreen::makeDropTarget;
    using LevelScreen::nodeTimerExpired;
    using LevelScreen::openPopup;
    using LevelScreen::sendHome;
    using LevelScreen::call;

    int toolEntries = 0;
    std::vector<int> tasks;
};

inline constexpr char kAtOnceRow[] = "Sushi_Level3_1";   // plain check, starts at once
inline constexpr char kStoryRow[] = "Sushi_Level2";      // story check, story board at creation

}  // namespace level_test
