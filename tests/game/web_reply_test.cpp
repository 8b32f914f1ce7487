// The readers of the web service's replies (what they accept and refuse beyond the poster's own
// table), the web service's base URL, and the sample replies of the local promotions service.
#include "shell/GameConfig.h"
#include "shell/WebReply.h"
#include "shell/WebService.h"

#include "support/harness.h"

#include <engine/files.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The readers take the raw bytes of a reply, without a terminating zero.
std::vector<char> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(WebReply, MoreGamesAndSingleGameReaders) {
    const std::string game = R"({"icon":"https://cdn.example.com/1.png","ituneslink":"https://store.example.com/1","appname":"One"})";
    std::string many = R"({"moregame":[)";
    for (int i = 0; i < 120; ++i) many += (i ? "," : "") + game;
    many += "]}";
    // The row with games after the 100th cuts the closing "]}" off the long list and appends a 7
    // as element 121. An element that is not an object would refuse the list if it were read, so
    // acceptance proves that reading stops at the limit.
    const struct {
        const char* what;
        std::string body;
        int games;  // -1: refused
    } moreGames[] = {
        {"two games", R"({"moregame":[)" + game + "," + game + R"(],"other":5})", 2},
        {"empty list", R"({"moregame":[]})", 0},
        {"120 games: the first 100 read", many, 100},
        {"games after the 100th are not read", many.substr(0, many.size() - 2) + R"(,7]})", 100},
        {"no list", R"({"moregames":[]})", -1},
        {"list of strings", R"({"moregame":["a"]})", -1},
        {"appname missing", R"({"moregame":[{"icon":"https://a.example/i.png","ituneslink":"https://a.example/"}]})", -1},
        {"icon relative", R"({"moregame":[{"icon":"/i.png","ituneslink":"https://a.example/","appname":"A"}]})", -1},
        {"NUL in a link",
         R"({"moregame":[{"icon":"https://a.example/i.png","ituneslink":"https://a.example/\u0000x","appname":"A"}]})",
         -1},
    };
    for (const auto& c : moreGames) {
        SCOPED_TRACE(c.what);
        auto games = readMoreGames(bytes(c.body), 100);
        // An empty list is accepted and gives 0, which is not the same as a refused reply, counted
        // as -1.
        EXPECT_EQ(games ? int(games->size()) : -1, c.games);
    }
    auto two = readMoreGames(bytes(R"({"moregame":[)" + game + "]}"), 100);
    ASSERT_TRUE(two);
    // Checks which member lands in which field: ituneslink becomes link, and appname becomes name.
    EXPECT_EQ((*two)[0].icon, "https://cdn.example.com/1.png");
    EXPECT_EQ((*two)[0].link, "https://store.example.com/1");
    EXPECT_EQ((*two)[0].name, "One");

    const struct {
        const char* what;
        std::string body;
        int games;
    } singleGame[] = {
        {"one", R"({"singlegame":[{"icon":"http://cdn.example.com/n.png","ituneslink":"https://store.example.com/n"}]})", 1},
        {"icon a number", R"({"singlegame":[{"icon":1,"ituneslink":"https://store.example.com/n"}]})", -1},
        {"root a string", R"("singlegame")", -1},
    };
    for (const auto& c : singleGame) {
        SCOPED_TRACE(c.what);
        // This reader takes no limit, and its entries need no appname.
        auto games = readSingleGame(bytes(c.body));
        EXPECT_EQ(games ? int(games->size()) : -1, c.games);
    }
}

// Accepted are https on any host and plain http on this machine only; everything else gives an
// empty URL. A slash at the end of the base does not lead to a double one, and a path such as /v2
// is kept.
TEST(WebService, BaseUrl) {
    const struct {
        const char* base;
        const char* url;  // of the banner list
    } cases[] = {
        {"https://promo.example.com", "https://promo.example.com/webservice/api/banner/6"},
        {"https://promo.example.com/v2/", "https://promo.example.com/v2/webservice/api/banner/6"},
        {"http://127.0.0.1:8765", "http://127.0.0.1:8765/webservice/api/banner/6"},
        {"http://localhost:9/", "http://localhost:9/webservice/api/banner/6"},
        {"http://[::1]:80", "http://[::1]:80/webservice/api/banner/6"},
        {"", ""},
        {"http://promo.example.com", ""},           // plain http off this machine
        {"http://127.0.0.1@promo.example.com", ""},  // a user part posing as the host
        {"http://127.0.0.1.example.com", ""},
        {"ftp://127.0.0.1", ""},
        {"promo.example.com", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        gameConfig.webService = c.base;
        EXPECT_EQ(webServiceUrl(kBannerListPath), c.url);
    }
    // The configuration is global and this test has no fixture to restore it, so it is reset for
    // the tests that follow.
    gameConfig = {};
}

// The local promotions service's sample replies are accepted, and every picture they name is in
// its folder.
TEST(WebReply, SampleRepliesOfTheLocalService) {
    // The macro has to be a string literal, since it is joined to the path at compile time.
    const std::string folder = TAMBERLUX_TEST_FIXTURES "/../tools/promo/";
    auto read = [&](const char* name) {
        std::string text = engine::files::readText(folder + name);
        // The search resumes where the replacement begins. That ends, because the inserted address
        // does not contain {base} itself.
        for (size_t at = text.find("{base}"); at != std::string::npos; at = text.find("{base}", at))
            text.replace(at, 6, "http://127.0.0.1:8765");
        return bytes(text);
    };
    auto pictureIsThere = [&](const std::string& url) {
        const std::string prefix = "http://127.0.0.1:8765/pictures/";
        // rfind with position 0 can match only at the very start, so this is a prefix test. It
        // comes first, so the substr after it never starts beyond the end.
        return url.rfind(prefix, 0) == 0 && engine::files::exists(folder + "pictures/" + url.substr(prefix.size()));
    };
    for (int turn = 1; turn <= 5; ++turn) {
        // Both orientations are read for each turn, because they take different pictures from the
        // same reply.
        for (bool landscape : {false, true}) {
            auto slots = readPosterList(read("banner.json"), turn, landscape);
            // The first half guards the second: a refused reply has no list whose size could be
            // asked for.
            ASSERT_TRUE(slots && slots->size() == 1) << turn;
            EXPECT_TRUE(pictureIsThere((*slots)[0].picture)) << (*slots)[0].picture;
        }
    }
    auto games = readMoreGames(read("moregames.json"), 100);
    ASSERT_TRUE(games);
    EXPECT_EQ(games->size(), 16u);
    for (const MoreGameEntry& g : *games) EXPECT_TRUE(pictureIsThere(g.icon)) << g.icon;
    auto single = readSingleGame(read("singlegame.json"));
    ASSERT_TRUE(single && single->size() == 1);
    EXPECT_TRUE(pictureIsThere((*single)[0].icon));
}

// A reply file is written as a new file over its name: a link left there (to a file the game must
// not touch) is replaced, and a pipe there neither blocks the game nor takes the reply.
TEST(WebReply, ReplyFileReplacesWhatHadItsName) {
    const std::string dir = testing_support::makeTempDir("reply-file");
    engine::files::setWritablePath(dir);
    // The names are appended directly, so the folder's path has to end with a slash.
    const std::string outside = dir + "outside.txt";
    ASSERT_TRUE(engine::files::writeAll(outside, std::string_view("not the game's")));
    engine::HttpResponse response;
    response.succeeded = true;
    response.responseCode = 200;
    response.data = bytes(R"({"moregame":[]})");
    // Set by the pipe row and read after the loop, so the reading end stays open while the reply
    // is written.
    int reader = -1;

    const struct {
        const char* what;
        std::function<int(const std::string&)> make;
    } cases[] = {
        {"link", [&](const std::string& path) { return symlink(outside.c_str(), path.c_str()); }},
        // with a reader at its other end, so that a write into it would not block but be lost
        {"pipe", [&](const std::string& path) {
             if (mkfifo(path.c_str(), 0644) != 0) return -1;
             // Without O_NONBLOCK, opening a pipe for reading waits until someone opens it for
             // writing, which would hang the test here.
             reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
             return reader < 0 ? -1 : 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make(dir + "moregame.json"), 0);
        EXPECT_EQ(writeReplyFile("moregame.json", response), dir + "moregame.json");
        struct stat st {};
        // lstat looks at the entry itself. stat would follow a link that was left in place and
        // report the regular file behind it.
        ASSERT_EQ(lstat((dir + "moregame.json").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(engine::files::readText(dir + "moregame.json"), R"({"moregame":[]})");
        // Writing through the link would have changed this file.
        EXPECT_EQ(engine::files::readText(outside), "not the game's");
        // The name must be free again, as symlink and mkfifo both fail if it exists.
        ASSERT_TRUE(engine::files::removeFile(dir + "moregame.json"));
    }
    char got[64];
    // With no writer on the pipe, read gives 0, or -1 on an error; a positive count would mean
    // that bytes of the reply arrived there.
    EXPECT_LE(read(reader, got, sizeof got), 0) << "the reply went into the pipe";
    close(reader);
    // Nothing else may remain, so a temporary file left over from the replacement would fail here
    // too.
    EXPECT_EQ(engine::files::listWritable(), std::vector<std::string>{"outside.txt"});
    testing_support::removeTree(dir);
}

}  // namespace
