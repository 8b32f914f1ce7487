#include "support/harness.h"

#include <engine/files.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace files = engine::files;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::makeTempDir("files-test");
        files::setWritablePath(dir_);
    }
    void TearDown() override {
        files::setAssetPaths({});
        testing_support::removeTree(dir_);
    }
    std::string dir_;
};

TEST_F(FilesTest, WritablePathIsCreatedAndEndsWithASlash) {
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
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(files::writeAll(path, big));
    EXPECT_EQ(files::readAll(path), big);
    ASSERT_TRUE(files::writeAll(path, std::string_view("{}")));
    EXPECT_EQ(files::readText(path), "{}");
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
    EXPECT_EQ(files::listWritable(), std::vector<std::string>{"plain"});
}

// A write that fails half way (the file size limit is hit) leaves the old file whole.
TEST_F(FilesTest, WriteAtomicFailingMidWayKeepsTheOldFile) {
    const std::string path = dir_ + "RenderedImage.jpg";
    const std::string old(3000, 'o');
    ASSERT_TRUE(files::writeAtomic(path, std::string_view(old)));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string bigger(100000, 'n');
        _exit(files::writeAtomic(path, std::string_view(bigger)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(files::readText(path), old);
    EXPECT_EQ(files::listWritable(), std::vector<std::string>{"RenderedImage.jpg"});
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
    files::addAssetPath(second + "/");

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
    ASSERT_TRUE(files::writeAll(dir_ + "moregame.json", std::string_view("{}")));
    ASSERT_TRUE(files::writeAll(dir_ + "bannerFile.json", std::string_view("{}")));
    ASSERT_TRUE(files::writeAll(dir_ + "webPoster2.png", std::string_view("p")));
    ASSERT_EQ(mkdir((dir_ + "sub").c_str(), 0755), 0);
    EXPECT_EQ(files::listWritable(),
              (std::vector<std::string>{"bannerFile.json", "moregame.json", "webPoster2.png"}));
    EXPECT_TRUE(files::removeFile(dir_ + "moregame.json"));
    EXPECT_FALSE(files::removeFile(dir_ + "moregame.json"));
    EXPECT_EQ(files::listWritable(), (std::vector<std::string>{"bannerFile.json", "webPoster2.png"}));
}

}  // namespace
