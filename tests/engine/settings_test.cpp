/*
 * Runs the settings store against real files: it stores values, reloads them from disk and
 * compares, then damages, blocks or interrupts the file and looks at what survives. The store is
 * one object for the whole process, so the fixture gives each of its tests a new folder and calls
 * reload() to drop what the test before left in memory. Setters change memory only; flush(),
 * flushIfDirty() or, under the harness, a frame step brings the changes to disk. Two tests fork:
 * one to lose root rights, one to be killed while writing, and the parent then judges by a pipe
 * and by the file.
 */
#include "support/harness.h"

#include <engine/files.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    // The folder has to be set before the reload, or the store would be reset while the path still
    // names the folder of an earlier test.
    void SetUp() override {
        dir_ = testing_support::makeTempDir("settings-test");
        files::setWritablePath(dir_);
        store().reload();
    }
    // The reload drops changes a test left unflushed, so they can't reach a later test's folder
    // through the shared store.
    void TearDown() override {
        store().reload();
        testing_support::removeTree(dir_);
    }
    static Settings& store() { return Settings::getInstance(); }
    // Joined without a separator, so dir_ has to end in one.
    std::string file() const { return dir_ + Settings::kFileName; }

    std::string dir_;
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(SettingsTest, ValuesAndTypesSurviveAReload) {
    // The NUL is added as a single char because a string built from a literal ends at its first
    // NUL. The tail holds a byte that is not valid UTF-8 (ff) and a valid two-byte sequence (c3
    // a9); both must come back byte for byte.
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
    // The same key is set with two types: the later call must replace the value and its type, not
    // add a second entry.
    s.setInt("retyped", 5);
    s.setString("retyped", "now a string");
    ASSERT_TRUE(s.flush());

    s.reload();
    EXPECT_TRUE(s.getBool("on"));
    // The default passed here is the opposite of the stored value, so a lost key can't pass for a
    // stored false. The zero and the empty string below are checked in the same way.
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
    // Nine set calls on eight different keys: "retyped" counts once, and asking for "missing"
    // above added nothing.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].first, "empty");  // sorted by key
    for (const auto& [key, value] : entries) {
        // The index is the position of the type in the stored variant: 0 for bool, 1 for int, 2
        // for string.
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

    // The store stays the same object; the folder and the reload decide what it answers. Going
    // back to the first folder below shows that its file was not touched by the visit here.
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
    // This step lets anything still pending be written before the count is taken, so the one write
    // expected below belongs to the keys set here.
    h.step();
    // Compared as a difference, since the store is shared by the process and may have written in
    // earlier tests.
    const uint64_t before = s.writeCount();

    s.setInt("getPosterTurnIndex", 1);
    s.setBool("isSound", true);
    char key[32];
    for (int id = 1; id <= 500; ++id) {
        std::snprintf(key, sizeof key, "V4VC_PlayVideo%d", id);
        s.setBool(key, false);
    }
    // 502 values are set by now and still no file exists, as no frame has ended since.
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

    // The one value that differs from the stored one: false becomes true, which costs exactly one
    // more write.
    s.setBool("V4VC_PlayVideo7", true);
    h.step();
    EXPECT_EQ(s.writeCount(), before + 2);

    s.reload();
    // 500 numbered keys and the two set before them.
    EXPECT_EQ(s.entries().size(), 502u);
    EXPECT_TRUE(s.getBool("V4VC_PlayVideo7"));
    EXPECT_FALSE(s.getBool("V4VC_PlayVideo500", true));
}

// Widens each character to two bytes, one of them zero: "A" becomes 41 00 in little-endian order
// and 00 41 in big-endian. That is right for ASCII input only.
std::string utf16(const std::string& ascii, bool little, bool mark) {
    std::string out;
    if (mark) out += little ? "\xff\xfe" : "\xfe\xff";
    for (char c : ascii) {
        out += little ? c : '\0';
        out += little ? '\0' : c;
    }
    return out;
}

// A file that does not read whole gives every member that read well, the others their
// defaults; the first write keeps the file as it was beside it and says so once.
TEST_F(SettingsTest, DamagedFileKeepsEveryGoodKeyAndIsKeptAsideBeforeTheFirstWrite) {
    // The layout the store writes, with the bad member (if any) in the middle.
    auto layout = [](const std::string& middle) {
        // The middle part has to bring its own trailing comma and newline, because the "name"
        // member follows it directly. An empty middle gives the undamaged file.
        return "{\n \"isSound\": true,\n \"level\": 125,\n" + middle + " \"name\": \"Ami\"\n}\n";
    };
    const std::string good = layout("");
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> kept;  // of isSound, level, name
    };
    const std::vector<std::string> all = {"isSound", "level", "name"};
    // Each case names the members that must survive. 2147483648 is one more than INT_MAX, so it is
    // no int; the nested object repeats "level" and "isSound" with other values, which must not
    // replace the outer ones. Cutting inside 125 leaves 12 at the end of the text, and the level
    // must then be missing, not 12. Texts with a NUL in a literal are built with an explicit
    // length, since the literal would otherwise end there.
    const Case cases[] = {
        {"a float", layout(" \"bad\": 1.5,\n"), all},
        {"null", layout(" \"bad\": null,\n"), all},
        {"beyond 32 bits", layout(" \"bad\": 4294967296,\n \"bad2\": 2147483648,\n"), all},
        {"an array", layout(" \"bad\": [1, 2],\n"), all},
        {"an object of several lines", layout(" \"bad\": {\n  \"level\": 1,\n  \"isSound\": false\n },\n"), all},
        {"a byte-order mark", "\xef\xbb\xbf" + good, all},
        {"junk after the object", good + "garbage", all},
        {"zeros after the object", good + std::string(64, '\0'), all},
        {"UTF-16 with its mark", utf16(good, true, true), all},
        {"UTF-16, big end, no mark", utf16(good, false, false), all},
        {"a NUL in a member", layout(std::string(" \"bad\": \0,\n", 11)), all},
        {"a NUL for a byte of a number", "{\n \"isSound\": true,\n \"level\": 12" + std::string(1, '\0') +
                                             ",\n \"name\": \"Ami\"\n}\n",
         {"isSound", "name"}},
        {"a cut-off string", good.substr(0, good.find("Ami") + 2), {"isSound", "level"}},
        {"a number cut short", good.substr(0, good.find("125") + 2), {"isSound"}},
        {"the closing brace missing", good.substr(0, good.find('}')), all},
        {"one line, cut after a member", "{\"isSound\": true, \"name\": \"Ami\", \"lev", {"isSound", "name"}},
        {"empty", "", {}},
        {"not an object", "[true, 125]", {}},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), {}},
        // Deep files: a recursive reader runs out of stack on them.
        {"deep arrays", std::string(1000000, '['), {}},
        {"deep in a member", "{\"isSound\": true, \"x\": " + std::string(1000000, '{'), {"isSound"}},
    };
    Settings& s = store();
    const std::string damaged = file() + Settings::kDamagedSuffix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(files::writeAll(file(), c.text));
        s.reload();
        auto has = [&](const char* key) { return std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end(); };
        EXPECT_EQ(s.getBool("isSound"), has("isSound"));
        // The default of -1 tells a missing level from a wrongly read one, such as the 12 of the
        // cut number.
        EXPECT_EQ(s.getInt("level", -1), has("level") ? 125 : -1);
        EXPECT_EQ(s.getString("name", "-"), has("name") ? "Ami" : "-");
        // Bad members must leave no entry at all, not even one with a default value.
        EXPECT_EQ(s.entries().size(), c.kept.size());
        EXPECT_EQ(s.getInt("bad", -1), -1);
        EXPECT_EQ(s.getInt("bad2", -1), -1);
        s.flushIfDirty();
        EXPECT_EQ(files::readText(file()), c.text) << "read alone, the file stays as it is";

        testing::internal::CaptureStderr();
        // Two different values force two writes, so the checks below can tell a message given once
        // from one given at each write.
        s.setBool("new", true);
        s.flushIfDirty();
        s.setBool("new", false);
        s.flushIfDirty();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(err, "tamberlux: the settings file"), 1) << err;
        EXPECT_EQ(countOf(err, damaged), 1) << err;
        // Still the damaged bytes after the second write, so that write did not copy the repaired
        // file over them. From the second case on, the copy of the case before lies here and must
        // have been replaced.
        EXPECT_EQ(files::readText(damaged), c.text);

        s.reload();
        EXPECT_EQ(s.entries().size(), c.kept.size() + 1);
        EXPECT_FALSE(s.getBool("new", true));
        EXPECT_EQ(s.getString("name", "-"), has("name") ? "Ami" : "-");
    }

    // A file that reads whole is written over with no copy and no word.
    ASSERT_TRUE(files::removeFile(damaged));
    ASSERT_TRUE(files::writeAll(file(), good));
    s.reload();
    testing::internal::CaptureStderr();
    s.setInt("level", 3);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // This only proves something because the last case's copy was removed before the good file was
    // written.
    EXPECT_FALSE(files::exists(damaged));
    s.reload();
    EXPECT_EQ(s.entries().size(), 3u);
    EXPECT_EQ(s.getInt("level"), 3);
}

// Checks, in this process, that the store reads nothing from a file it can't read, writes nothing
// over it and says why. Returns what went wrong, "" when all held.
std::string checkUnreadable(const std::string& path, const char* why) {
    // Faults are gathered as text and not as test expectations, because one caller runs this in a
    // forked child, whose failed expectations would not reach the parent.
    Settings& s = Settings::getInstance();
    s.reload();
    testing::internal::CaptureStderr();
    const bool sound = s.getBool("isSound");
    const size_t count = s.entries().size();
    // A real change, so the flush has something to write and must refuse; the value still has to
    // be readable from memory afterwards.
    s.setBool("isSound", true);
    const bool saved = s.flush();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string fault;
    if (sound || count) fault += "settings were read; ";
    if (saved) fault += "the flush reported a save; ";
    if (!s.getBool("isSound")) fault += "the change is not kept in memory; ";
    // Once for the reading and the refused flush together.
    if (countOf(err, "tamberlux: the settings file") != 1) fault += "stderr does not say it once; ";
    if (err.find(why) == std::string::npos || err.find(path) == std::string::npos) fault += "the log does not say why; ";
    if (err.find("damaged") != std::string::npos) fault += "called damaged; ";
    if (!fault.empty()) fault += "stderr: " + err;
    return fault;
}

TEST_F(SettingsTest, FileThatCantBeReadIsLeftAloneAndNothingIsWrittenOverIt) {
    const std::string saved = "{\n \"isSound\": false,\n \"level\": 9\n}\n";

    // A folder in its place.
    ASSERT_EQ(mkdir(file().c_str(), 0755), 0);
    // A file inside makes any removal or replacement of the folder show.
    ASSERT_TRUE(files::writeAll(file() + "/keep", "x"));
    EXPECT_EQ(checkUnreadable(file(), "it is a folder"), "");
    EXPECT_EQ(files::readText(file() + "/keep"), "x");
    testing_support::removeTree(file());

    // A file that opens but whose reads fail (as for root too).
    ASSERT_EQ(symlink("/proc/self/mem", file().c_str()), 0);
    EXPECT_EQ(checkUnreadable(file(), "Input/output error"), "");
    char target[64] = {};
    // A save that renames a new file into place would leave a regular file here, on which readlink
    // fails. It adds no terminator itself, hence the zeroed buffer and the size less one.
    EXPECT_GT(readlink(file().c_str(), target, sizeof target - 1), 0) << "the link was replaced";
    EXPECT_STREQ(target, "/proc/self/mem");
    ASSERT_EQ(unlink(file().c_str()), 0);

    // No permission to read it: as root, checked by a child that gave up root.
    ASSERT_TRUE(files::writeAll(file(), saved));
    ASSERT_EQ(chmod(file().c_str(), 0), 0);
    // Lets the child into the folder after it has changed user, so the refusal comes from the
    // file's own mode and not from the folder.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        std::string fault;
        // The group goes first: once the user is no longer root, setgid would be refused. Without
        // root there is nothing to give up and the check runs as it is.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) fault = "can't give up root";
        if (fault.empty()) fault = checkUnreadable(file(), "Permission denied");
        if (write(pipeFds[1], fault.data(), fault.size()) < 0) _exit(2);
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // program.
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or the read loop below would never see
    // the end of the data.
    close(pipeFds[1]);
    std::string fault;
    char buffer[512];
    // Read to the end before waiting for the child, which could otherwise block on a full pipe
    // while the parent waits for it.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) fault.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(files::readText(file()), saved);
    // Neither a temporary file nor a copy set aside may appear.
    for (const std::string& name : files::listWritable()) EXPECT_EQ(name, Settings::kFileName);
}

// A folder at the temporary's name takes nothing from the saves and is not removed.
TEST_F(SettingsTest, FolderAtTheTemporarysNameDoesNotStopSaves) {
    const std::string temp = file() + ".tmp";
    ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
    ASSERT_TRUE(files::writeAll(temp + "/keep", "x"));
    Settings& s = store();
    // Two rounds, so that saving is checked both without a settings file and over an existing one.
    for (int level = 1; level <= 2; ++level) {
        testing::internal::CaptureStderr();
        s.setInt("level", level);
        EXPECT_TRUE(s.flush());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(temp + " is in the way"), std::string::npos) << err;
        s.reload();
        EXPECT_EQ(s.getInt("level"), level);
    }
    EXPECT_EQ(files::readText(temp + "/keep"), "x");
    // The folder is still there, as the line above shows; the listing names the settings file
    // alone.
    EXPECT_EQ(files::listWritable(), std::vector<std::string>{Settings::kFileName});
}

// Repeats the number until the text has at least 64 KiB: 7 gives "7," 32768 times, 65536 bytes.
// The size gives the kill more time to land inside a write, and the content can be worked out
// again from the counter alone.
std::string payloadFor(int n) {
    std::string one = std::to_string(n) + ",";
    std::string out;
    while (out.size() < 64 * 1024) out += one;
    return out;
}

// A child writes the store over and over and is killed at random moments: the file on disk is
// always a whole one, the old or the new, never a mix and never damaged.
TEST_F(SettingsTest, KillDuringAWriteLeavesTheOldFileOrTheNew) {
    // The fixed seed repeats the same delays in each run, though where in a write the kill lands
    // still varies.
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
            // The parent reads a single byte while the child sends one for each save. Without this
            // flag a full pipe would block the child, and the kill would no longer hit it while
            // writing.
            fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
            Settings& s = Settings::getInstance();
            // The fork copied the parent's store; the reload makes the child go on from the
            // counter on disk, or from 0 when there is no file yet.
            s.reload();
            int n = s.getInt("counter");
            for (;;) {
                ++n;
                s.setInt("counter", n);
                s.setString("payload", payloadFor(n));
                s.setBool("even", n % 2 == 0);
                // The byte is sent only after a flush that succeeded, so its arrival proves a
                // whole file on disk.
                if (s.flush() && write(pipeFds[1], "w", 1) < 0) {
                    // the parent stopped listening; keep writing
                }
            }
        }
        // With the write end closed here, a child that dies early makes the read below return 0
        // instead of waiting for ever.
        close(pipeFds[1]);
        char done = 0;
        const bool wrote = read(pipeFds[0], &done, 1) == 1;  // one whole write is on disk
        usleep(static_cast<useconds_t>(delayUs(rng)));
        // SIGKILL can't be caught, so the child gets no chance to finish or tidy up its write.
        kill(child, SIGKILL);
        int status = 0;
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
        // A file cut short or mixed would be reported as damaged on stderr; silence means it read
        // whole.
        ASSERT_EQ(err, "") << "round " << round;
        // The child starts from the last counter and saves at least once before the kill: after 5,
        // the file must hold 6 or more.
        ASSERT_GT(counter, lastSeen) << "round " << round;  // the child wrote at least once
        // The three keys were set before the same flush, so the counter tells what the other two
        // must be; values from two different saves would not agree.
        ASSERT_EQ(s.getString("payload"), payloadFor(counter)) << "round " << round;
        ASSERT_EQ(s.getBool("even"), counter % 2 == 0) << "round " << round;
        lastSeen = counter;
    }
    // At most the one temporary of an interrupted write is left next to the file.
    for (const std::string& name : files::listWritable()) {
        // The name of a copy set aside is not allowed here, so no round may have taken the file
        // for damaged.
        EXPECT_TRUE(name == Settings::kFileName || name == std::string(Settings::kFileName) + ".tmp") << name;
    }
}

}  // namespace
