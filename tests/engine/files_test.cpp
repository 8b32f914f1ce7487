/*
 * Exercises the file functions against real directories, pipes, links and size limits. Each test
 * gets a fresh temporary folder as the writable path, works below it and has it removed
 * afterwards. Calls that might block are first tried in a forked child, whose effects on the file
 * system stay visible to the parent while its memory changes do not. Many tests end by comparing
 * listWritable() with the exact expected names, which also exposes a leftover temporary file.
 */
#include "support/harness.h"

#include <engine/files.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace files = engine::files;

namespace {

// Runs work in a child process that is killed after a few seconds: true when work returned true
// in time (a call that blocks forever fails here instead of hanging the suite).
bool returnsInTime(const std::function<bool()>& work) {
    pid_t child = fork();
    if (child == 0) {
        // The default action of SIGALRM ends the child, so the waitpid() below returns after about
        // five seconds even if work blocks.
        alarm(5);
        // _exit() leaves out the exit handlers and stream flushing that the child inherited from
        // the test process. Code 0 stands for true.
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    // A child killed by the alarm did not exit by itself, so WIFEXITED is false and the result is
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FilesTest : public ::testing::Test {
protected:
    // The tests append names straight to dir_, so it has to end with a slash.
    void SetUp() override {
        dir_ = testing_support::makeTempDir("files-test");
        files::setWritablePath(dir_);
    }
    void TearDown() override {
        // The search path belongs to the process and not to the fixture, so one test's folders
        // would otherwise be searched by the next.
        files::setAssetPaths({});
        testing_support::removeTree(dir_);
    }
    std::string dir_;
};

TEST_F(FilesTest, WritablePathIsCreatedAndEndsWithASlash) {
    // Two missing levels and no final slash: setWritablePath() has to create both and add the
    // slash.
    std::string nested = dir_ + "a/b";
    files::setWritablePath(nested);
    EXPECT_EQ(files::getWritablePath(), nested + "/");
    struct stat st {};
    ASSERT_EQ(stat(nested.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(FilesTest, MissingFileReadsAsEmpty) {
    EXPECT_TRUE(files::readAll(dir_ + "nothing.bin").empty());
    EXPECT_EQ(files::readText(dir_ + "nothing.txt"), "");
    EXPECT_TRUE(files::readAll(dir_).empty());  // a folder is not a file
    EXPECT_FALSE(files::exists(dir_ + "nothing.bin"));
    EXPECT_FALSE(files::exists(dir_));
}

TEST_F(FilesTest, WriteAllCreatesAndTruncates) {
    const std::string path = dir_ + "bannerFile.json";
    std::vector<uint8_t> big(100000);
    // Cut to a byte, the values run 0, 7, 14 up to 252 and then go on with 3, so bytes that are
    // changed or out of place show in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(files::writeAll(path, big));
    EXPECT_EQ(files::readAll(path), big);
    // Far shorter than the 100000 bytes before it; without truncation the old tail would follow
    // the braces.
    ASSERT_TRUE(files::writeAll(path, std::string_view("{}")));
    EXPECT_EQ(files::readText(path), "{}");
    // Writing nothing still leaves a file. A missing file reads as empty too, so exists() is
    // checked as well.
    ASSERT_TRUE(files::writeAll(path, std::string_view()));
    EXPECT_TRUE(files::exists(path));
    EXPECT_TRUE(files::readAll(path).empty());
}

TEST_F(FilesTest, WriteAtomicReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = dir_ + "settings.json";
    ASSERT_TRUE(files::writeAtomic(path, std::string_view("old")));
    ASSERT_TRUE(files::writeAtomic(path, std::string_view("new and longer")));
    EXPECT_EQ(files::readText(path), "new and longer");
    EXPECT_EQ(files::listWritable(), std::vector<std::string>{"settings.json"});
}

// Root ignores permissions, so failures are forced through the shape of the tree instead.
TEST_F(FilesTest, FailedWritesReturnFalseAndKeepWhatWasThere) {
    // A path below this file cannot be opened because its parent is no folder, and the folder made
    // next can be neither opened for writing nor replaced by a file.
    ASSERT_TRUE(files::writeAll(dir_ + "plain", std::string_view("i am a file")));
    ASSERT_EQ(mkdir((dir_ + "folder").c_str(), 0755), 0);

    EXPECT_FALSE(files::writeAll(dir_ + "plain/child", std::string_view("x")));
    EXPECT_FALSE(files::writeAtomic(dir_ + "plain/child", std::string_view("x")));
    EXPECT_FALSE(files::writeAll(dir_ + "folder", std::string_view("x")));
    EXPECT_FALSE(files::writeAtomic(dir_ + "folder", std::string_view("x")));

    struct stat st {};
    ASSERT_EQ(stat((dir_ + "folder").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(files::readText(dir_ + "plain"), "i am a file");
    // Folders are not listed, so only the plain file shows; a temporary left by the failed atomic
    // writes would appear here.
    EXPECT_EQ(files::listWritable(), std::vector<std::string>{"plain"});
}

// A write that fails half way (the file size limit is hit) leaves the old file whole.
TEST_F(FilesTest, WriteAtomicFailingMidWayKeepsTheOldFile) {
    const std::string path = dir_ + "RenderedImage.jpg";
    // 3000 bytes fit under the 4096 byte limit set in the child, while the 100000 of the
    // replacement do not.
    const std::string old(3000, 'o');
    ASSERT_TRUE(files::writeAtomic(path, std::string_view(old)));

    // The limit is set in a child because it holds for a whole process, and a lowered hard limit
    // cannot be raised again without privilege.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, a write beyond the limit returns an error; by default the
        // signal would kill the child before writeAtomic() could clean up.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string bigger(100000, 'n');
        // The codes are turned round here: 0 means that writeAtomic() failed, as it must.
        _exit(files::writeAtomic(path, std::string_view(bigger)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(files::readText(path), old);
    // The partly written temporary has to be gone as well, not just the old content kept.
    EXPECT_EQ(files::listWritable(), std::vector<std::string>{"RenderedImage.jpg"});
}

// A pipe under a file's name is neither waited for nor read or written through, whether or not
// something holds its other end: reads give nothing, writes in place fail, and an atomic write
// puts a regular file in its place.
TEST_F(FilesTest, PipesAreTakenAsMissingAndNeverWaitedFor) {
    for (bool otherEndOpen : {false, true}) {
        SCOPED_TRACE(otherEndOpen ? "other end open" : "nobody at the other end");
        const std::string fifo = dir_ + "moregame.json";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        int reader = -1, writer = -1;
        if (otherEndOpen) {
            // The reading end is opened first: a non-blocking open for writing fails on a pipe
            // that has no reader.
            reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            ASSERT_GE(writer, 0);
            // Puts two bytes in the pipe, so an empty result below means that it was not read, not
            // that it had nothing to give.
            ASSERT_EQ(write(writer, "{}", 2), 2);
        }
        EXPECT_FALSE(files::exists(fifo));
        // An ASSERT, because the same read is repeated further down in this process, where
        // blocking would hang the suite.
        ASSERT_TRUE(returnsInTime([&] { return files::readAll(fifo).empty(); })) << "read";
        EXPECT_TRUE(returnsInTime([&] { return files::readText(fifo).empty(); })) << "read text";
        EXPECT_TRUE(returnsInTime([&] {
            const int fd = files::openForReading(fifo);
            return fd < 0;
        })) << "open";
        EXPECT_TRUE(returnsInTime([&] { return !files::writeAll(fifo, std::string_view("{}")); })) << "write";
        // Once more in this process, now that it is known to return: one line says why.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(files::readAll(fifo).empty());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        // The child does the replacing, and the parent then finds a regular file under the name.
        EXPECT_TRUE(returnsInTime([&] { return files::writeAtomic(fifo, std::string_view("{\"a\":1}")); }))
            << "atomic write";
        EXPECT_TRUE(files::exists(fifo));
        EXPECT_EQ(files::readText(fifo), "{\"a\":1}");
        if (reader >= 0) close(reader);
        if (writer >= 0) close(writer);
        // Frees the name for the second round, as mkfifo() fails on one that exists.
        ASSERT_TRUE(files::removeFile(fifo));
    }
    // A leftover pipe under the temporary's name is not waited for either.
    const std::string path = dir_ + "settings.json";
    // The temporary is named after the target with ".tmp" added, so this pipe lies exactly where
    // writeAtomic() writes first.
    ASSERT_EQ(mkfifo((path + ".tmp").c_str(), 0644), 0);
    EXPECT_TRUE(returnsInTime([&] { return files::writeAtomic(path, std::string_view("{}")); }));
    ASSERT_TRUE(files::writeAtomic(path, std::string_view("{}")));
    EXPECT_EQ(files::readText(path), "{}");
    EXPECT_EQ(files::listWritable(), std::vector<std::string>{"settings.json"});
}

// An atomic write replaces a link under the name (or under the temporary's name) with a file of
// its own; the file the link pointed to stays as it was. A link is still read through.
TEST_F(FilesTest, AtomicWritesReplaceLinksInsteadOfWritingThroughThem) {
    const std::string target = dir_ + "elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    const std::string precious = target + "/precious.txt";
    ASSERT_TRUE(files::writeAll(precious, std::string_view("keep me")));

    const std::string name = dir_ + "bannerFile.json";
    // The first round puts the link under the final name, the second under the temporary's. Only
    // in the first is there something to read under the final name beforehand.
    for (const std::string& link : {name, name + ".tmp"}) {
        SCOPED_TRACE(link);
        ASSERT_EQ(symlink(precious.c_str(), link.c_str()), 0);
        if (link == name) {
            EXPECT_EQ(files::readText(name), "keep me");
        }
        ASSERT_TRUE(files::writeAtomic(name, std::string_view("{\"banner1\":[]}")));
        EXPECT_EQ(files::readText(precious), "keep me");
        struct stat st {};
        // lstat() describes the link itself; stat() would follow it and report a regular file even
        // if the link were still there.
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(files::readText(name), "{\"banner1\":[]}");
        // Failure means that nothing has this name, not even a link with a missing target.
        EXPECT_NE(lstat((name + ".tmp").c_str(), &st), 0);
        ASSERT_TRUE(files::removeFile(name));
    }
}

TEST_F(FilesTest, AssetNamesResolveThroughTheSearchPath) {
    const std::string first = dir_ + "assets1", second = dir_ + "assets2";
    ASSERT_EQ(mkdir(first.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(second.c_str(), 0755), 0);
    ASSERT_TRUE(files::writeAll(first + "/both.png", std::string_view("1")));
    ASSERT_TRUE(files::writeAll(second + "/both.png", std::string_view("2")));
    ASSERT_TRUE(files::writeAll(second + "/button.mp3", std::string_view("2")));
    ASSERT_TRUE(files::writeAll(dir_ + "webPoster1.png", std::string_view("w")));
    files::setAssetPaths({first});
    // Given with a final slash, unlike the first folder; the expected paths have a single slash
    // either way.
    files::addAssetPath(second + "/");

    // The cases follow the order of search: the first folder wins for both.png, the second
    // supplies button.mp3, then comes the writable folder. A name found nowhere resolves into the
    // first folder, and an absolute path is returned unchanged.
    struct Case { const char* name; std::string expected; };
    const Case cases[] = {
        {"both.png", first + "/both.png"},
        {"button.mp3", second + "/button.mp3"},
        {"webPoster1.png", dir_ + "webPoster1.png"},
        {"missing.png", first + "/missing.png"},
        {"/abs/olute.png", "/abs/olute.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(files::fullPathForAsset(c.name), c.expected) << c.name;
}

TEST_F(FilesTest, ListWritableNamesRegularFilesSorted) {
    // Written out of alphabetical order, so the sorted result cannot come from the order of
    // creation.
    ASSERT_TRUE(files::writeAll(dir_ + "moregame.json", std::string_view("{}")));
    ASSERT_TRUE(files::writeAll(dir_ + "bannerFile.json", std::string_view("{}")));
    ASSERT_TRUE(files::writeAll(dir_ + "webPoster2.png", std::string_view("p")));
    ASSERT_EQ(mkdir((dir_ + "sub").c_str(), 0755), 0);
    EXPECT_EQ(files::listWritable(),
              (std::vector<std::string>{"bannerFile.json", "moregame.json", "webPoster2.png"}));
    EXPECT_TRUE(files::removeFile(dir_ + "moregame.json"));
    // The second removal finds nothing and says so by returning false.
    EXPECT_FALSE(files::removeFile(dir_ + "moregame.json"));
    EXPECT_EQ(files::listWritable(), (std::vector<std::string>{"bannerFile.json", "webPoster2.png"}));
}

}  // namespace
