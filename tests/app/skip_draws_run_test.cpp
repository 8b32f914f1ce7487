// --skip-draws on the tamberlux executable: a scripted route run with every frame drawn and with
// only the screenshot frames drawn gives the same report, every field of it, and the same
// screenshots, byte for byte. Two routes: the title loading, Play, the dish selection, a dish
// tapped with its burst, the menu, the back key to the title; and the takoyaki dish up to its
// machine, whose oil is a render texture, sent to the background and back with shots in the
// background, in the frame the game comes back and after it.
#include "support/harness.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SkipDrawsRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testing_support::makeTempDir("tamberlux-skip"); }
    void TearDown() override { testing_support::removeTree(dir_); }

    // The route in its own folder name (writable folder, report, screenshots); flags added.
    void run(const std::string& name, const std::string& flags) {
        const std::string base = dir_ + name + "-";
        std::ofstream(base + "script.txt") << "3 shot " << base << "title.png\n"
                                           << "14 tap 384 482\n"
                                           << "15.5 shot " << base << "dishes.png\n"
                                           << "18.5 tap 270 422\n"
                                           << "19 shot " << base << "burst.png\n"
                                           << "21 tap 67 961\n"
                                           << "22 key back\n"
                                           << "23 end\n";
        runScript(base, "--offline --seconds 30 " + flags);
    }
    // The takoyaki route up to its machine, the oil brushed, then a background and foreground pair.
    void runMachine(const std::string& name, const std::string& flags) {
        const std::string base = dir_ + name + "-";
        std::ifstream route(std::string(TAMBERLUX_TEST_FIXTURES) + "/app/routes/takoyaki.txt");
        std::ofstream script(base + "script.txt");
        for (std::string line; std::getline(route, line);)
            if (line.empty() || line[0] == '#' || std::stod(line) < 110) script << line << "\n";
        script << "109.5 shot " << base << "oiled.png\n"
               << "110 background\n"
               << "110.3 shot " << base << "away.png\n"
               << "110.5 foreground\n"
               << "110.5 shot " << base << "back.png\n"
               << "111 shot " << base << "after.png\n"
               << "111.2 end\n";
        script.close();
        runScript(base, "--seconds 112 " + flags);
    }
    void runScript(const std::string& base, const std::string& flags) {
        const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + TAMBERLUX_BINARY + " --headless --writable " +
                                base + "w --script " + base + "script.txt --report " + base + "r.json " + flags + " 2>" +
                                base + "err";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(base + "err");
    }
    void expectSameShots(std::initializer_list<const char*> shots) {
        for (const char* shot : shots) {
            const std::string a = readFile(dir_ + "all-" + shot), b = readFile(dir_ + "skip-" + shot);
            EXPECT_FALSE(a.empty()) << shot;
            EXPECT_TRUE(a == b) << shot << " differs";
        }
    }

    std::string dir_;
};

TEST_F(SkipDrawsRun, TheRouteGivesTheSameReportAndScreenshotsAsWithEveryFrameDrawn) {
    run("all", "");
    run("skip", "--skip-draws");

    const std::string all = readFile(dir_ + "all-r.json"), skip = readFile(dir_ + "skip-r.json");
    rapidjson::Document report;
    report.Parse(all.c_str());
    ASSERT_TRUE(report.IsObject()) << all;
    // The route went where it should: to the dish selection and back, a dish tapped.
    ASSERT_EQ(report["scenes"].Size(), 3u);
    EXPECT_STREQ(report["scenes"][1]["screen"].GetString(), "LevelSelect");
    bool burst = false;
    for (const rapidjson::Value& s : report["sounds"].GetArray()) burst |= std::string(s["file"].GetString()) == "particle.mp3";
    EXPECT_TRUE(burst);
    EXPECT_GT(report["java"].Size(), 0u);

    // The report holds no wall-clock time: all of it must match.
    EXPECT_EQ(skip, all);
    expectSameShots({"title.png", "dishes.png", "burst.png"});
}

TEST_F(SkipDrawsRun, TheMachineSentToTheBackgroundAndBackGivesTheSamePictures) {
    runMachine("all", "");
    runMachine("skip", "--skip-draws");
    const std::string all = readFile(dir_ + "all-r.json"), skip = readFile(dir_ + "skip-r.json");
    rapidjson::Document report;
    report.Parse(all.c_str());
    ASSERT_TRUE(report.IsObject()) << all;
    EXPECT_STREQ(report["screen"].GetString(), "Takoyaki_Level3");
    EXPECT_EQ(skip, all);
    expectSameShots({"oiled.png", "away.png", "back.png", "after.png"});
}

}  // namespace
