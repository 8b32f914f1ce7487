// The tamberlux executable along the sushi course as far as it is built: a headless run whose
// script presses Play on the title, taps the sushi dish and, once the ingredients screen has shown
// its Next button, presses it, passes through the title, the dish selection and the ingredients
// screen, with the note's and the reveal's sounds, no message box and a clean exit; the press of
// Next asks for the rice step (the engine log names it).
#include "support/harness.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SushiRun, PlayThenTheSushiDishOpensTheIngredientsScreenAndItsNextAnswers) {
    const std::string dir = testing_support::makeTempDir("tamberlux-sushi");
    {
        std::ofstream script(dir + "script.txt");
        script << "13.5 tap 384 482\n"    // Play, enabled at 13 s
                  "18.5 tap 415 550\n"    // the sushi dish, after the scroll hint of the first visit
                  "28.0 tap 710 880\n";  // Next: the note ends at 5.6 s, the reveal 2 s later
    }
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + TAMBERLUX_BINARY +
                            " --headless --skip-draws --offline --log --seconds 30 --writable " + dir + "w --script " + dir +
                            "script.txt --report " + dir + "r.json 2>" + dir + "err";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir + "err");
    rapidjson::Document report;
    report.Parse(readFile(dir + "r.json").c_str());
    ASSERT_TRUE(report.IsObject());

    std::vector<std::string> scenes;
    for (const auto& s : report["scenes"].GetArray()) scenes.push_back(s["screen"].GetString());
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect", "Sushi_Level1"}));
    EXPECT_EQ(report["messages"].GetArray().Size(), 0u);
    const auto& sceneList = report["scenes"].GetArray();
    const double entered = sceneList[2]["t"].GetDouble();
    EXPECT_NEAR(entered, 19.5, 0.05);  // 1 s after the dish tap

    std::vector<std::pair<double, std::string>> sounds;
    for (const auto& s : report["sounds"].GetArray())
        if (s["t"].GetDouble() >= entered) sounds.emplace_back(s["t"].GetDouble() - entered, s["file"].GetString());
    const std::vector<std::string> expected{"popup_open.mp3", "pop_up_close.mp3", "particle.mp3", "particle.mp3",
                                            "button.mp3"};
    ASSERT_EQ(sounds.size(), expected.size());
    for (size_t i = 0; i < sounds.size(); ++i) EXPECT_EQ(sounds[i].second, expected[i]) << i;
    EXPECT_NEAR(sounds[1].first, 4.6, 0.05);
    EXPECT_NEAR(sounds[2].first, 7.6, 0.05);

    const auto& state = report["state"];
    EXPECT_EQ(state["indexScene"].GetInt(), 1);
    EXPECT_EQ(state["FoodIndex"].GetInt(), 1);
    EXPECT_FALSE(state["AdManage"].GetBool());
    EXPECT_NE(readFile(dir + "err").find("Sushi_Level2 is not in this build yet"), std::string::npos);
    testing_support::removeTree(dir);
}

}  // namespace
