/*
 * Checks a shared key-value store that is kept in memory and written to one file in the writable
 * folder. Setters change memory, a flush or the end of a frame writes the file, and reload drops
 * the memory so that the next read comes from disk. Most checks lean on that order: set, flush,
 * reload, read. The last two tests put damaged text in the file, then kill a writing process, to
 * see what a reader finds afterwards.
 */
#include "support/harness.h"

#include <engine/files.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>

using engine::Settings;
namespace files = engine::files;

namespace {

// A fresh writable folder and a store that reads from it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::makeTempDir("settings-test");
        // The store finds its file through the writable path, so the path is set before the
        // reload. The reload also clears what an earlier test left in the shared instance.
        files::setWritablePath(dir_);
        store().reload();
    }
    void TearDown() override {
        store().reload();
        testing_support::removeTree(dir_);
    }
    static Settings& store() { return Settings::getInstance(); }
    std::string file() const { return dir_ + Settings::kFileName; }

    std::string dir_;
};

// The search resumes one character past each match, so overlapping matches count: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(SettingsTest, ValuesAndTypesSurviveAReload) {
    // The nul is appended as a char because a literal would be cut off there. \xff cannot occur in
    // valid UTF-8, while \xc3\xa9 is one valid two-byte character.
    const std::string odd = std::string("quote \" backslash \\ newline \n nul ") + '\0' +
                            " bad \xff utf-8 \xc3\xa9";
    Settings& s = store();
    EXPECT_FALSE(s.getBool("isFirstTime"));
    EXPECT_EQ(s.getInt("getPosterTurnIndex"), 0);
    EXPECT_EQ(s.getString("webPosterGameLink1"), "");
    EXPECT_EQ(s.getInt("missing", 7), 7);

    s.setBool("on", true);
    s.setBool("off", false);
    s.setInt("min", INT_MIN);
    s.setInt("max", INT_MAX);
    s.setInt("zero", 0);
    s.setString("empty", "");
    s.setString("odd", odd);
    s.setInt("retyped", 5);
    s.setString("retyped", "now a string");
    ASSERT_TRUE(s.flush());

    s.reload();
    EXPECT_TRUE(s.getBool("on"));
    EXPECT_FALSE(s.getBool("off", true));
    EXPECT_EQ(s.getInt("min"), INT_MIN);
    EXPECT_EQ(s.getInt("max"), INT_MAX);
    EXPECT_EQ(s.getInt("zero", 3), 0);
    EXPECT_EQ(s.getString("empty", "x"), "");
    EXPECT_EQ(s.getString("odd"), odd);
    EXPECT_EQ(s.getString("retyped"), "now a string");

    // A getter of another type than the stored one answers its default.
    EXPECT_EQ(s.getInt("on", -1), -1);
    EXPECT_FALSE(s.getBool("max"));
    EXPECT_EQ(s.getString("zero", "d"), "d");
    EXPECT_EQ(s.getInt("retyped", 9), 9);

    auto entries = s.entries();
    // Nine sets leave eight entries, because the second "retyped" replaced the int instead of
    // adding to it.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].first, "empty");  // sorted by key
    for (const auto& [key, value] : entries) {
        // The value's index tells its stored type: 0 for bool, 1 for int, 2 for string.
        const size_t expected = key == "on" || key == "off"                   ? 0
                                : key == "min" || key == "max" || key == "zero" ? 1
                                                                                : 2;
        EXPECT_EQ(value.index(), expected) << key;
    }
}

TEST_F(SettingsTest, UnflushedChangesStayInMemoryAndAreDroppedByReload) {
    Settings& s = store();
    s.setInt("a", 1);
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_TRUE(s.isDirty());
    EXPECT_FALSE(files::exists(file()));
    s.reload();
    EXPECT_EQ(s.getInt("a"), 0);
}

TEST_F(SettingsTest, EachWritableFolderHasItsOwnStore) {
    Settings& s = store();
    s.setString("where", "first");
    ASSERT_TRUE(s.flush());

    std::string other = testing_support::makeTempDir("settings-other");
    files::setWritablePath(other);
    s.reload();
    EXPECT_EQ(s.getString("where"), "");
    EXPECT_EQ(s.filePath(), other + Settings::kFileName);

    files::setWritablePath(dir_);
    s.reload();
    EXPECT_EQ(s.getString("where"), "first");
    testing_support::removeTree(other);
}

// The launch stores 500 keys in one frame; the frame end writes the file once.
TEST(SettingsBatching, ManyKeysInOneFrameCostOneWrite) {
    testing_support::Harness h(768, 1024, false);
    Settings& s = Settings::getInstance();
    h.step();
    const uint64_t before = s.writeCount();

    s.setInt("getPosterTurnIndex", 1);
    s.setBool("isSound", true);
    char key[32];
    for (int id = 1; id <= 500; ++id) {
        std::snprintf(key, sizeof key, "V4VC_PlayVideo%d", id);
        s.setBool(key, false);
    }
    EXPECT_FALSE(files::exists(h.writablePath(Settings::kFileName)));
    h.step();
    EXPECT_EQ(s.writeCount(), before + 1);
    h.step(3);
    EXPECT_EQ(s.writeCount(), before + 1);

    // The same values again change nothing and write nothing.
    for (int id = 1; id <= 500; ++id) {
        std::snprintf(key, sizeof key, "V4VC_PlayVideo%d", id);
        s.setBool(key, false);
    }
    h.step();
    EXPECT_EQ(s.writeCount(), before + 1);

    s.setBool("V4VC_PlayVideo7", true);
    h.step();
    EXPECT_EQ(s.writeCount(), before + 2);

    s.reload();
    EXPECT_EQ(s.entries().size(), 502u);
    EXPECT_TRUE(s.getBool("V4VC_PlayVideo7"));
    EXPECT_FALSE(s.getBool("V4VC_PlayVideo500", true));
}

// A damaged file, however deep, is never read recursively: the store starts empty and the file
// stays until the next change replaces it.
TEST_F(SettingsTest, DamagedFileIsLoggedOnceReadAsEmptyAndKeptUntilTheNextChange) {
    // Each text must be refused as a whole, even where a valid "isSound" comes before the bad
    // part. 4294967296 is 2^32, which would wrap to 0 in a 32-bit int; getInt would answer 0
    // either way, so it is the check for no entries that catches it.
    const std::string cases[] = {
        "",
        "{",
        "{\"isSound\": true",
        "not json",
        "[true, 1]",
        "\"isSound\"",
        "{\"isSound\": true} {}",
        "{\"isSound\": true, \"f\": 1.5}",
        "{\"isSound\": null}",
        "{\"big\": 4294967296}",
        "{\"nested\": {\"a\": 1}}",
        std::string("\x89PNG\r\n\x1a\n\0\0\0", 11),
        // Deep files: a recursive reader runs out of stack on them (the first in sanitizer
        // builds, the others in any build).
        std::string(10000, '['),
        std::string(1000000, '['),
        std::string(1000000, '[') + std::string(1000000, ']'),
        "{\"isSound\": " + std::string(1000000, '{'),
    };
    Settings& s = store();
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)) + ", " + std::to_string(text.size()) + " bytes");
        ASSERT_TRUE(files::writeAll(file(), text));
        s.reload();
        // The capture starts after the reload and still expects the message, so the file is read
        // by the first getter, not by reload itself. The later reads must not log again.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(s.getBool("isSound"));
        EXPECT_EQ(s.getInt("big"), 0);
        EXPECT_TRUE(s.entries().empty());
        // Reading a damaged file must not mark the store dirty, or this call would overwrite the
        // text compared below.
        s.flushIfDirty();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(err, "damaged"), 1) << err;
        EXPECT_EQ(files::readText(file()), text);
    }

    s.setBool("isSound", true);
    ASSERT_TRUE(s.flush());
    s.reload();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(s.getBool("isSound"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.entries().size(), 1u);
}

// Repeats the number until the text reaches at least 64 KiB, so the payload can be rebuilt from
// the counter alone. For 7 that is "7," 32768 times, 65536 bytes; for 10 it is "10," 21846 times,
// 65538 bytes.
std::string payloadFor(int n) {
    std::string one = std::to_string(n) + ",";
    std::string out;
    while (out.size() < 64 * 1024) out += one;
    return out;
}

// A child writes the store over and over and is killed at random moments: the file on disk is
// always a whole one, the old or the new, never a mix and never damaged.
TEST_F(SettingsTest, KillDuringAWriteLeavesTheOldFileOrTheNew) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int lastSeen = 0;
    for (int round = 0; round < 40; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            // The parent reads a single byte, so the pipe would fill up in time and block the
            // child. With O_NONBLOCK the write fails instead and the loop goes on.
            fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
            Settings& s = Settings::getInstance();
            // The fork copied the parent's store, so the child reloads to count on from the file.
            s.reload();
            int n = s.getInt("counter");
            for (;;) {
                ++n;
                s.setInt("counter", n);
                s.setString("payload", payloadFor(n));
                s.setBool("even", n % 2 == 0);
                if (s.flush() && write(pipeFds[1], "w", 1) < 0) {
                    // the parent stopped listening; keep writing
                }
            }
        }
        // With the parent's copy of the write end closed, the read below returns 0 if the child
        // dies early; left open, it would wait forever.
        close(pipeFds[1]);
        char done = 0;
        const bool wrote = read(pipeFds[0], &done, 1) == 1;  // one whole write is on disk
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped, nothing writes the file during the checks. The read end stays
        // open until then, since closing it earlier could end the child by SIGPIPE instead.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(pipeFds[0]);
        ASSERT_TRUE(wrote) << "the child wrote nothing in round " << round;
        ASSERT_TRUE(WIFSIGNALED(status));

        ASSERT_TRUE(files::exists(file())) << "round " << round;
        Settings& s = store();
        s.reload();
        testing::internal::CaptureStderr();
        const int counter = s.getInt("counter");
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(err, "") << "round " << round;
        // The child starts at the stored counter plus one and reports only after a successful
        // flush, so each round must find a higher value.
        ASSERT_GT(counter, lastSeen) << "round " << round;  // the child wrote at least once
        // Payload and parity both derive from the counter, so either one failing to match it would
        // reveal a mix of two writes.
        ASSERT_EQ(s.getString("payload"), payloadFor(counter)) << "round " << round;
        ASSERT_EQ(s.getBool("even"), counter % 2 == 0) << "round " << round;
        lastSeen = counter;
    }
    // At most the one temporary of an interrupted write is left next to the file.
    for (const std::string& name : files::listWritable()) {
        EXPECT_TRUE(name == Settings::kFileName || name == std::string(Settings::kFileName) + ".tmp") << name;
    }
}

}  // namespace
