// The script reader's errors and the player's timing of taps and drags.
#include "script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BadScript {
    const char* text;
    const char* expected;  // the whole message starts with this
};

TEST(ScriptParser, MalformedLinesNameTheirLine) {
    const BadScript cases[] = {
        {"0 jump 1 2\n", "s.txt:1: unknown event 'jump'"},
        {"# comment\n\n0.5 tap 10\n", "s.txt:3: 'tap X Y': missing numbers"},
        {"1 down 10 abc\n", "s.txt:1: 'down X Y': bad number 'abc'"},
        {"1 move 10 20 30\n", "s.txt:1: 'move X Y': unexpected '30'"},
        {"0 drag 0 0 10 10\n", "s.txt:1: 'drag X1 Y1 X2 Y2 D': missing numbers"},
        {"0 drag 0 0 10 10 -1\n", "s.txt:1: 'drag X1 Y1 X2 Y2 D': negative duration -1"},
        {"tap 1 2\n", "s.txt:1: expected a time in seconds, found 'tap'"},
        {"-1 tap 1 2\n", "s.txt:1: the time must be 0 or more"},
        {"1e2 end\n", "s.txt:1: expected a time in seconds, found '1e2'"},
        {"2\n", "s.txt:1: missing event after the time"},
        {"0 key menu\n", "s.txt:1: 'key' takes one word: back"},
        {"0 shot\n", "s.txt:1: 'shot' takes one file name"},
        {"0 end now\n", "s.txt:1: 'end' takes nothing after it"},
        {"0 tap 1 2\n3 up 1 2\n2.5 down 1 2\n", "s.txt:3: time 2.5 is before the previous event's time"},
        {"0 tap 1 2 # fine\n1 up nan 2\n", "s.txt:2: 'up X Y': bad number 'nan'"},
    };
    for (const BadScript& c : cases) {
        std::string error;
        EXPECT_FALSE(app::parseScript(c.text, "s.txt", error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "script: " << c.text << "message: " << error;
    }
}

TEST(ScriptParser, ReadsEveryEvent) {
    const char* text =
        "# a whole run\n"
        "\n"
        "0 tap 100 200\r\n"
        "0.5   down 1.5 -2   # trailing comment\n"
        "0.5 move 3 4\n"
        "1 up 5 6\n"
        "1 drag 10 20 30 40 0.25\n"
        "2 key back\n"
        "3 background\n"
        "4 foreground\n"
        "4.5 shot out/a.png\n"
        "6 end\n"
        "7 end\n";
    std::string error;
    auto s = app::parseScript(text, "s.txt", error);
    ASSERT_TRUE(s) << error;
    using K = app::ScriptEvent::Kind;
    std::vector<K> kinds;
    for (const auto& e : s->events) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Tap, K::Down, K::Move, K::Up, K::Drag, K::KeyBack, K::Background, K::Foreground}));
    EXPECT_EQ(s->events[1].from, engine::Vec2(1.5f, -2));
    EXPECT_EQ(s->events[1].line, 4);
    EXPECT_EQ(s->events[4].to, engine::Vec2(30, 40));
    EXPECT_DOUBLE_EQ(s->events[4].duration, 0.25);
    ASSERT_EQ(s->shots.size(), 1u);
    EXPECT_EQ(s->shots[0].file, "out/a.png");
    EXPECT_DOUBLE_EQ(s->shots[0].t, 4.5);
    EXPECT_EQ(s->end, 6.0);
}

TEST(ScriptParser, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(app::loadScript("/nonexistent/script.txt", error));
    EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
}

// Writes what it gets as "frame: what x,y".
class Recorder : public app::ScriptTarget {
public:
    std::vector<std::string> log;
    int frame = 0;
    void touchBegan(engine::Vec2 p) override { add("began", p); }
    void touchMoved(engine::Vec2 p) override { add("moved", p); }
    void touchEnded(engine::Vec2 p) override { add("ended", p); }
    void keyBack() override { log.push_back(std::to_string(frame) + ": back"); }
    void background() override { log.push_back(std::to_string(frame) + ": background"); }
    void foreground() override { log.push_back(std::to_string(frame) + ": foreground"); }

private:
    void add(const char* what, engine::Vec2 p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d: %s %g,%g", frame, what, p.x, p.y);
        log.push_back(buf);
    }
};

std::vector<std::string> play(const char* text, int frames) {
    std::string error;
    auto s = app::parseScript(text, "s.txt", error);
    EXPECT_TRUE(s) << error;
    app::ScriptPlayer player(s ? s->events : std::vector<app::ScriptEvent>{});
    Recorder r;
    for (r.frame = 0; r.frame < frames; ++r.frame) player.deliver(r.frame / 60.0, r);
    EXPECT_TRUE(player.finished());
    return r.log;
}

TEST(ScriptPlayer, TapEndsOneFrameLater) {
    // 0.05 is frame 3; a time between frames goes to the next frame that starts after it.
    EXPECT_EQ(play("0.05 tap 10 20\n0.06 key back\n", 6),
              (std::vector<std::string>{"3: began 10,20", "4: ended 10,20", "4: back"}));
}

TEST(ScriptPlayer, DragMovesEveryFrameAndEndsAtItsEndPoint) {
    EXPECT_EQ(play("0 drag 0 0 60 30 0.05\n", 5),
              (std::vector<std::string>{"0: began 0,0", "1: moved 20,10", "2: moved 40,20", "3: moved 60,30",
                                        "3: ended 60,30"}));
    // A drag of no length still lifts one frame after it went down.
    EXPECT_EQ(play("0 drag 0 0 5 5 0\n0 background\n", 2),
              (std::vector<std::string>{"0: began 0,0", "0: background", "1: moved 5,5", "1: ended 5,5"}));
}

}  // namespace
