// The tamberlux executable with the game's shell: a first run on an empty writable folder stores
// the first-run settings and closes every video lock, a later run keeps what the player changed,
// and the report shows the shared state at its start values and the game's calls into Java.
#include "support/harness.h"

#include "shell/BuildConfig.h"

#include <engine/files.h>
#include <engine/settings.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class ShellRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testing_support::makeTempDir("tamberlux-shell"); }
    void TearDown() override { testing_support::removeTree(dir_); }

    // One headless run of 2 s on the writable folder; its report.
    rapidjson::Document run() {
        const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + TAMBERLUX_BINARY +
                                " --headless --skip-draws --seconds 2 --writable " + dir_ + "w --report " + dir_ + "r.json 2>" +
                                dir_ + "err";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(dir_ + "err");
        rapidjson::Document report;
        report.Parse(read(dir_ + "r.json").c_str());
        EXPECT_FALSE(report.HasParseError());
        return report;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int closedLocks(const rapidjson::Value& settings) {
        int closed = 0;
        for (int id = 1; id <= 500; ++id) {
            const std::string key = "V4VC_PlayVideo" + std::to_string(id);
            closed += settings.HasMember(key.c_str()) && settings[key.c_str()].IsBool() && !settings[key.c_str()].GetBool();
        }
        return closed;
    }

    std::string dir_;
};

TEST_F(ShellRun, FirstRunStoresTheStartSettingsAndALaterRunKeepsThePlayersOwn) {
    rapidjson::Document first = run();
    ASSERT_TRUE(first.IsObject());
    const rapidjson::Value& settings = first["settings"];
    EXPECT_TRUE(settings["isFirstTime"].GetBool());
    EXPECT_TRUE(settings["isSound"].GetBool());
    EXPECT_EQ(settings["getPosterTurnIndex"].GetInt(), 1);
    EXPECT_EQ(closedLocks(settings), 500);
    EXPECT_STREQ(first["screen"].GetString(), "Splash");

    // The shared state: the start values, but for what launch and the title set (the title shows
    // no banner; its poster and preloader, with no web service, have given up and handed back).
    struct Expected {
        const char* name;
        int value;  // bools as 0 or 1
    };
    for (const Expected& e : std::initializer_list<Expected>{
             {"RingIndex", 0}, {"AlertIndexEx", 0}, {"AlertIndex_MoreGame", 0}, {"AlertIndex", 0},
             {"indexScene", 0}, {"deviceOrientation", 2}, {"FoodIndex", 4}, {"LevelNumber", 0},
             {"SelectedTempuraFood", 1}, {"WhichFood", 1}, {"requestVideoItemIndex", 1}, {"AdManage", 1},
             {"IsBannerShow", 0}, {"isAvail", 0}, {"isLoadMoreGames", 0}, {"isSplash", 1},
             {"isWebPosterLoaded", 3}, {"loadingScreenTag", 0}, {"BannerNo", 1}, {"BannerSec", 0},
             {"WhichGame", 0}, {"isLoadedAllImageFromServer", 0}}) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(first["state"].HasMember(e.name));
        const rapidjson::Value& v = first["state"][e.name];
        EXPECT_EQ(v.IsBool() ? int(v.GetBool()) : v.GetInt(), e.value);
    }

    // The Java side asked the game to start; the game handed it the advert key in the second frame
    // (the first is drawn without waiting for the JVM, whose start-up answers come with the second).
    const rapidjson::Value& java = first["java"];
    const rapidjson::Value* loadApp = nullptr;
    for (const rapidjson::Value& call : java.GetArray())
        if (!loadApp && std::string(call["method"].GetString()) == "loadApp") loadApp = &call;
    ASSERT_NE(loadApp, nullptr) << read(dir_ + "err");
    EXPECT_NEAR((*loadApp)["t"].GetDouble(), 1.0 / 60, 1e-5);
    ASSERT_EQ((*loadApp)["args"].Size(), 3u);
    EXPECT_STREQ((*loadApp)["args"][0].GetString(), advertApplicationKey);

    // The player mutes, a poster turn passes and a video lock opens; then the game starts again.
    engine::files::setWritablePath(dir_ + "w");
    engine::Settings& store = engine::Settings::getInstance();
    store.reload();
    store.setBool("isSound", false);
    store.setInt("getPosterTurnIndex", 3);
    store.setBool("V4VC_PlayVideo6", true);
    ASSERT_TRUE(store.flush());

    rapidjson::Document second = run();
    ASSERT_TRUE(second.IsObject());
    EXPECT_TRUE(second["settings"]["isFirstTime"].GetBool());
    EXPECT_FALSE(second["settings"]["isSound"].GetBool());
    EXPECT_EQ(second["settings"]["getPosterTurnIndex"].GetInt(), 3);
    EXPECT_EQ(closedLocks(second["settings"]), 500);
    store.reload();
}

}  // namespace
