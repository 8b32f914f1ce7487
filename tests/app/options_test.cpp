// The command line: every flag read, and the errors for bad ones.
#include "options.h"

#include <gtest/gtest.h>

namespace {

// Gives each flag a value different from its default, so a flag that is parsed but not stored
// shows up.
TEST(Options, ReadsEveryFlag) {
    std::string error;
    auto o = app::parseOptions({"--headless", "--size", "320x480", "--seconds", "2.5", "--script", "s.txt",
                                "--writable", "w", "--assets", "a", "--seed", "4294967295", "--offline",
                                "--web-service", "http://127.0.0.1:8080/api", "--report", "r.json",
                                "--screenshot", "1:one.png", "--screenshot", "0.5:dir/two.png", "--log", "--skip-draws"},
                               error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->width, 320);
    EXPECT_EQ(o->height, 480);
    EXPECT_EQ(o->seconds, 2.5);
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_EQ(o->writable, "w");
    EXPECT_EQ(o->assets, "a");
    // The largest seed accepted, 2^32 - 1; one more is refused in BadFlagsAreNamed.
    EXPECT_EQ(o->seed, 4294967295u);
    EXPECT_TRUE(o->offline);
    EXPECT_EQ(o->webService, "http://127.0.0.1:8080/api");
    EXPECT_EQ(o->report, "r.json");
    ASSERT_EQ(o->screenshots.size(), 2u);
    // Screenshots keep the order of the command line, not of time: 0.5 was given second and stays
    // second. Exact comparison works because 0.5 has an exact binary form.
    EXPECT_EQ(o->screenshots[1].t, 0.5);
    EXPECT_EQ(o->screenshots[1].file, "dir/two.png");
    EXPECT_TRUE(o->log);
    EXPECT_TRUE(o->skipDraws);
    EXPECT_FALSE(o->help);
}

// Width and seconds test false when their flags are absent. No accepted flag can look the same,
// since a side of 0 and a length of 0 s are both refused.
TEST(Options, DefaultsLeaveModeAndSizeToTheHost) {
    std::string error;
    auto o = app::parseOptions({}, error);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->headless);
    EXPECT_FALSE(o->width);
    EXPECT_FALSE(o->seconds);
    EXPECT_EQ(o->seed, 1u);
    EXPECT_FALSE(o->offline);
    EXPECT_TRUE(o->webService.empty());
}

TEST(Options, BadFlagsAreNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Several cases sit just past a limit: 8193 is one over the largest side, and 4294967296 is
    // 2^32, one over the largest seed. "0x1024" is read as 0 by 1024, not as a hexadecimal number,
    // so it fails on range and not on form. In the last case the backslash is doubled, so a typed
    // one can't be confused with an escaped byte.
    const Case cases[] = {
        {{"--fullscreen"}, "unknown option --fullscreen"},
        {{"game.txt"}, "unexpected argument 'game.txt'"},
        {{"--size"}, "--size needs WxH"},
        {{"--size", "768"}, "--size '768': expected WxH"},
        {{"--size", "0x1024"}, "--size '0x1024': each side must be from 1 to 8192"},
        {{"--size", "16384x16384"}, "--size '16384x16384': each side must be from 1 to 8192"},
        {{"--size", "768x8193"}, "--size '768x8193': each side must be from 1 to 8192"},
        {{"--size", "12ax5"}, "--size '12ax5': expected WxH"},
        {{"--seconds", "soon"}, "--seconds 'soon': not a number"},
        {{"--seconds", "0"}, "--seconds '0': must be more than 0"},
        {{"--seed", "-1"}, "--seed '-1': expected a whole number"},
        {{"--seed", "4294967296"}, "--seed '4294967296': expected a whole number"},
        {{"--web-service", "example.com"}, "--web-service 'example.com': expected a URL"},
        {{"--screenshot", "shot.png"}, "--screenshot 'shot.png': expected T:FILE"},
        {{"--screenshot", "x:shot.png"}, "--screenshot 'x:shot.png': the time must be"},
        {{"--screenshot", "-1:shot.png"}, "--screenshot '-1:shot.png': the time must be"},
        {{"--screenshot", "2:"}, "--screenshot '2:': no file name"},
        {{"--headless", "--report"}, "--report needs a file"},
        // What was given is shown cut to 80 characters, with unprintable bytes escaped.
        {{"--seed", std::string(5000, '9')}, "--seed '" + std::string(80, '9') + "...': expected"},
        {{"--log\x1b[2J\n"}, "unknown option --log\\x1b[2J\\x0a"},
        {{"--size", "\xc3\xa9x\\"}, "--size '\\xc3\\xa9x\\\\': expected WxH"},
    };
    for (const Case& c : cases) {
        // Declared afresh for each case, so a message left by the previous one can't satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(app::parseOptions(c.args, error)) << c.expected;
        // Searching backwards from position 0 can match only at the start, so the expected text is
        // a prefix and the rest of the message may change freely.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
    }
}

}  // namespace
