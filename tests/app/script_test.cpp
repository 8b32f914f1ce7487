// The script reader's errors and the player's timing of taps and drags.
#include "script.h"
#include "support/harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// One failing input and the start of the message it must give. The parser test puts script source
// in `text`; the file test reuses the struct with a path there.
struct BadScript {
    std::string text;
    std::string expected;  // the whole message starts with this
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
        // A bad word is shown cut to 80 characters, with unprintable bytes escaped.
        {"0 " + std::string(100000, 'x') + " 1 2\n", "s.txt:1: unknown event '" + std::string(80, 'x') + "...' ("},
        {std::string("\0\x7f\n", 3), "s.txt:1: expected a time in seconds, found '\\x00\\x7f'"},
        {"0 tap 1 2" + std::string(100000, '\t') + "\x01 x", "s.txt:1: 'tap X Y': unexpected '\\x01'"},
        // One pointer: nothing presses it while it is down.
        {"0 tap 1 2\n0 tap 1 2\n0 tap 1 2\n", "s.txt:2: 'tap' while the pointer is down from the tap on line 1"},
        {"1 drag 0 0 9 9 1\n1.5 drag 1 1 2 2 1\n",
         "s.txt:2: 'drag' while the pointer is down from the drag on line 1 (until 2 s)"},
        {"0 drag 0 0 9 9 0\n0 down 1 1\n", "s.txt:2: 'down' while the pointer is down from the drag on line 1"},
        {"0 drag 0 0 9 9 1\n0.5 up 1 1\n", "s.txt:2: 'up' while the pointer is down from the drag on line 1"},
        {"0 down 1 1\n0.5 move 2 2\n# no up\n1 tap 3 3\n",
         "s.txt:4: 'tap' while the pointer is down from line 1 (no 'up' since)"},
        {"0 down 1 1\n1 drag 0 0 1 1 1\n", "s.txt:2: 'drag' while the pointer is down from line 1"},
    };
    for (const BadScript& c : cases) {
        std::string error;
        EXPECT_FALSE(app::parseScript(c.text, "s.txt", error)) << c.expected;
        // `rfind` with position 0 can match only at the very start, so this is a prefix test: 0 on
        // a match, npos otherwise. The rest of the message is left open.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "expected: " << c.expected << "\nmessage: " << error;
        // Bounds the whole message, so the inputs with 100000 characters prove that long text
        // isn't echoed back.
        EXPECT_LT(error.size(), 200u);
    }
}

// Shots and the end time are kept apart from `events`, so thirteen lines of text yield eight
// events. The input also mixes in a CRLF ending, repeated spaces, a trailing comment and equal
// times, all of which must parse.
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
    // Must be an ASSERT: the lines below dereference `s`, which is empty when parsing failed.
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
    // With two end lines, at 6 and 7, the first one counts.
    EXPECT_EQ(s->end, 6.0);
}

TEST(ScriptParser, OnlyARegularFileOfAtMost64MBIsRead) {
    const std::string dir = testing_support::makeTempDir("tamberlux-script");
    const std::string fifo = dir + "fifo", big = dir + "big.txt", limit = dir + "limit.txt";
    // A fifo with no writer blocks an ordinary open for reading, so a loader that opened it before
    // checking its type could hang here instead of returning an error.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse files: a line of zero bytes, the limit and one byte more; then a comment of exactly the limit.
    std::ofstream(big).close();
    ASSERT_EQ(truncate(big.c_str(), off_t(app::kMaxScriptBytes) + 1), 0);
    {
        // The inner scope closes the stream, which flushes the "#" to disk before the file is
        // extended and loaded. Were it still buffered, the file would begin with a zero byte and
        // not be a comment.
        std::ofstream out(limit);
        out << "#";
    }
    ASSERT_EQ(truncate(limit.c_str(), off_t(app::kMaxScriptBytes)), 0);

    const BadScript cases[] = {
        {"/nonexistent/script.txt", "/nonexistent/script.txt: cannot read the script (No such file"},
        {dir, dir + ": is a folder, not a script file"},
        {"/dev/zero", "/dev/zero: is not a regular file"},
        {fifo, fifo + ": is not a regular file"},
        {big, big + ": larger than 64 MB, the most a script may be"},
    };
    for (const BadScript& c : cases) {
        std::string error;
        EXPECT_FALSE(app::loadScript(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
    }
    std::string error;
    // The file is one unterminated comment line, "#" followed by zero bytes, so a size of exactly
    // the limit must load and give no events.
    auto script = app::loadScript(limit, error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->events.empty());
    testing_support::removeTree(dir);
}

// Writes what it gets as "frame: what x,y".
class Recorder : public app::ScriptTarget {
public:
    std::vector<std::string> log;
    // Advanced by the loop in `play`, so each log entry carries the frame in which the call
    // arrived.
    int frame = 0;
    void touchBegan(engine::Vec2 p) override { add("began", p); }
    void touchMoved(engine::Vec2 p) override { add("moved", p); }
    void touchEnded(engine::Vec2 p) override { add("ended", p); }
    void keyBack() override { log.push_back(std::to_string(frame) + ": back"); }
    void background() override { log.push_back(std::to_string(frame) + ": background"); }
    void foreground() override { log.push_back(std::to_string(frame) + ": foreground"); }

private:
    // %g drops trailing zeros, which is why the expected logs read "30,0" and "12.5,0".
    void add(const char* what, engine::Vec2 p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d: %s %g,%g", frame, what, p.x, p.y);
        log.push_back(buf);
    }
};

// Runs a script at 60 frames a second, frame n starting at n/60 s, and returns the calls received.
// `frames` must be large enough for the last lift, or the `finished` check fails.
std::vector<std::string> play(const char* text, int frames) {
    std::string error;
    auto s = app::parseScript(text, "s.txt", error);
    // ASSERT can't be used in a function that returns a value, so a failed parse is recorded and
    // an empty event list is played instead.
    EXPECT_TRUE(s) << error;
    app::ScriptPlayer player(s ? s->events : std::vector<app::ScriptEvent>{});
    Recorder r;
    for (r.frame = 0; r.frame < frames; ++r.frame) player.deliver(r.frame / 60.0, r);
    EXPECT_TRUE(player.finished());
    return r.log;
}

// 0.06 s is frame 3.6, so the key goes out in frame 4, the frame of the tap's lift; the lift comes
// first.
TEST(ScriptPlayer, TapEndsOneFrameLater) {
    // 0.05 is frame 3; a time between frames goes to the next frame that starts after it.
    EXPECT_EQ(play("0.05 tap 10 20\n0.06 key back\n", 6),
              (std::vector<std::string>{"3: began 10,20", "4: ended 10,20", "4: back"}));
}

// In the second script the drag is due at frame 0.6 and starts in frame 1. Each frame covers
// (1/60)/0.04 of its 30 units, 12.5, so it ends in frame 4. The tap, due in frame 3, waits for
// that, and the key queues behind it to keep script order.
TEST(ScriptPlayer, TouchesInTheFrameOfATapWaitForItsLift) {
    // Three taps due before frame 1: one pointer, pressed and lifted three times.
    EXPECT_EQ(play("0.001 tap 1 1\n0.002 tap 2 2\n0.003 tap 3 3\n", 6),
              (std::vector<std::string>{"1: began 1,1", "2: ended 1,1", "2: began 2,2", "3: ended 2,2",
                                        "3: began 3,3", "4: ended 3,3"}));
    // A drag delivered late ends late; the tap due before its end waits, and the key after it.
    EXPECT_EQ(play("0.01 drag 0 0 30 0 0.04\n0.05 tap 5 5\n0.05 key back\n", 7),
              (std::vector<std::string>{"1: began 0,0", "2: moved 12.5,0", "3: moved 25,0", "4: moved 30,0",
                                        "4: ended 30,0", "4: began 5,5", "4: back", "5: ended 5,5"}));
    // What follows a lift in script time is fine: a press at a drag's end, after an up, after a tap.
    EXPECT_EQ(play("0 drag 0 0 6 0 0.05\n0.05 down 1 1\n0.1 up 1 1\n0.1 tap 2 2\n0.11 move 3 3\n", 9),
              (std::vector<std::string>{"0: began 0,0", "1: moved 2,0", "2: moved 4,0", "3: moved 6,0",
                                        "3: ended 6,0", "3: began 1,1", "6: ended 1,1", "6: began 2,2",
                                        "7: ended 2,2", "7: moved 3,3"}));
}

// 0.05 s is three frames, so each moves a third of the way, 20,10. The end point is sent as a move
// before the lift. In the second script the background event goes out in frame 0 with the drag
// still down: only touches wait for the pointer, and other events are held up just when a waiting
// touch is ahead of them.
TEST(ScriptPlayer, DragMovesEveryFrameAndEndsAtItsEndPoint) {
    EXPECT_EQ(play("0 drag 0 0 60 30 0.05\n", 5),
              (std::vector<std::string>{"0: began 0,0", "1: moved 20,10", "2: moved 40,20", "3: moved 60,30",
                                        "3: ended 60,30"}));
    // A drag of no length still lifts one frame after it went down.
    EXPECT_EQ(play("0 drag 0 0 5 5 0\n0 background\n", 2),
              (std::vector<std::string>{"0: began 0,0", "0: background", "1: moved 5,5", "1: ended 5,5"}));
}

}  // namespace
