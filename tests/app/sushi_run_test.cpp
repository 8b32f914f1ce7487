// The tamberlux executable along the sushi course: a headless run whose script presses Play on
// the title, taps the sushi dish, presses the ingredients screen's Next once it shows, then plays
// the rice screen (salt, vinegar, stirring) and presses its Next, passes through the title, the
// dish selection, the ingredients and the rice screens, with the note's, the reveal's and the
// rice chain's sounds, no message box and a clean exit. The run ends during the last Next's
// pulse. The whole dish: the route in routes/sushi.txt plays every sushi screen, the plating (a
// locked side dish opened by the Java side's rewarded video), the six bites, the camera and the
// final screen's Share.
#include "run_fixture.h"
#include "support/harness.h"

#include "courses/level/LevelScreen.h"

#include <engine/image.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(SushiRun, PlayTheSushiDishTheIngredientsAndTheRiceUpToTheRiceScreensNext) {
    const std::string dir = testing_support::makeTempDir("tamberlux-sushi");
    {
        std::ofstream script(dir + "script.txt");
        script << "13.5 tap 384 482\n"    // Play, enabled at 13 s
                  "18.5 tap 415 550\n"    // the sushi dish, after the scroll hint of the first visit
                  "28.0 tap 710 880\n"   // Next: the note ends at 5.6 s, the reveal 2 s later
                  // The rice screen from 28.4 s: its story board closes 5 s in.
                  "34.9 drag 388 711 388 480 0.3\n"  // the shaker over the bowl
                  "40.4 drag 380 738 380 500 0.3\n"  // the bottle, 4 s after the salt
                  "51.4 drag 380 400 450 400 9.3\n"  // the spoon, stirred for the four stages
                  "62.4 tap 710 880\n";             // Next
    }
    app_run::Run run;
    const std::string flags =
        "--skip-draws --offline --log --seconds 62.75 --writable " + dir + "w --script " + dir + "script.txt";
    ASSERT_NO_FATAL_FAILURE(app_run::play(dir, flags, run));
    const rapidjson::Document& report = run.report;
    const std::vector<std::string>& scenes = run.scenes;
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect", "Sushi_Level1", "Sushi_Level2"}));
    EXPECT_EQ(report["messages"].GetArray().Size(), 0u);
    const auto& sceneList = report["scenes"].GetArray();
    const double entered = sceneList[2]["t"].GetDouble();
    EXPECT_NEAR(entered, 19.5, 0.05);  // 1 s after the dish tap

    const double rice = sceneList[3]["t"].GetDouble();
    EXPECT_NEAR(rice, 28.4, 0.05);  // Next's 0.4 s pulse

    std::vector<std::pair<double, std::string>> sounds;
    for (const auto& s : report["sounds"].GetArray())
        if (s["t"].GetDouble() >= entered && s["t"].GetDouble() < rice)
            sounds.emplace_back(s["t"].GetDouble() - entered, s["file"].GetString());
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
    // The rice screen: the salt 1.6 s after the shaker's hit, five drops, ten stirring sounds a
    // second apart, the spoon's burst, the reveal, and the press of Next.
    std::vector<std::string> riceSounds;
    double salt = -1, lastStir = -1;
    for (const auto& s : report["sounds"].GetArray()) {
        const double t = s["t"].GetDouble() - rice;
        const std::string file = s["file"].GetString();
        if (t < 0) continue;
        riceSounds.push_back(file);
        if (file == "add_powder.mp3") salt = t;
        if (file == "yogurt.mp3") lastStir = t;
    }
    EXPECT_NEAR(salt, 8.38, 0.05);
    EXPECT_NEAR(lastStir, 32.02, 0.05);
    EXPECT_EQ(std::count(riceSounds.begin(), riceSounds.end(), "Water_drop.mp3"), 5);
    EXPECT_EQ(std::count(riceSounds.begin(), riceSounds.end(), "yogurt.mp3"), 10);
    EXPECT_EQ(std::count(riceSounds.begin(), riceSounds.end(), "particle.mp3"), 5);
    ASSERT_FALSE(riceSounds.empty());
    EXPECT_EQ(riceSounds.back(), "button.mp3");
    testing_support::removeTree(dir);
}

TEST(SushiRun, TheWholeDishFromTheTitleToTheSharedPhoto) {
    const std::string dir = testing_support::makeTempDir("tamberlux-dish");
    app_run::Run run;
    ASSERT_NO_FATAL_FAILURE(app_run::play(dir,
                                          std::string("--skip-draws --log --seconds 212 --writable ") + dir +
                                              "w --shared-pictures " + dir + "shared --script " +
                                              TAMBERLUX_TEST_FIXTURES + "/app/routes/sushi.txt",
                                          run));
    const rapidjson::Document& report = run.report;
    const std::vector<std::string>& scenes = run.scenes;
    const std::vector<double>& entered = run.entered;
    ASSERT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect", "Sushi_Level1", "Sushi_Level2",
                                                "Sushi_Level3", "Sushi_Level3_1", "Sushi_Level3_1", "Sushi_Level4",
                                                "Sushi_Level5", "Decoration", "LastScreen"}));
    // The script's times were laid out from these entries.
    const std::vector<double> expected{0, 14.48, 19.5, 28.4, 62.8, 77.5, 90.0, 104.1, 157.5, 184.2, 206.92};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(entered[i], expected[i], 0.05) << scenes[i];
    EXPECT_EQ(report["messages"].GetArray().Size(), 0u);
    EXPECT_EQ(std::string(report["screen"].GetString()), "LastScreen");

    // The video's reward opened the side dish's lock.
    EXPECT_TRUE(report["settings"]["V4VC_PlayVideo15"].GetBool());
    std::vector<std::string> java;
    for (const auto& c : report["java"].GetArray())
        if (c["t"].GetDouble() >= entered[9]) java.push_back(c["method"].GetString());
    EXPECT_EQ(std::count(java.begin(), java.end(), "FaceBook_Reward"), 1);
    EXPECT_EQ(std::count(java.begin(), java.end(), "ShareImageJNI"), 1);
    EXPECT_EQ(report["state"]["requestVideoItemIndex"].GetInt(), 15);
    // Six bites, then the camera.
    std::vector<std::string> plating;
    for (const auto& s : report["sounds"].GetArray())
        if (s["t"].GetDouble() >= entered[9] && s["t"].GetDouble() < entered[10]) plating.push_back(s["file"].GetString());
    EXPECT_EQ(std::count(plating.begin(), plating.end(), "eat_sound_effect.mp3"), 6);
    EXPECT_EQ(std::count(plating.begin(), plating.end(), "camera.mp3"), 1);
    // The camera was pressed 0.33 s after it showed: the praise of its reveal plays on while the
    // screen fades out to the final screen.
    std::vector<std::string> fade;
    for (const auto& s : report["sounds"].GetArray())
        if (s["t"].GetDouble() >= entered[10] && s["t"].GetDouble() < entered[10] + 0.5) fade.push_back(s["file"].GetString());
    ASSERT_EQ(fade.size(), 1u);
    bool praise = false;
    for (uint32_t r = 0; r < 9; ++r) praise = praise || fade[0] == LevelScreen::praiseClip(r);
    EXPECT_TRUE(praise) << fade[0];

    // The photo: written, decodable, the screen's size, and the dish on the table. The empty table
    // is the plating's background and table top, two plain colours; where the dish lies the photo
    // is mostly neither, beside it mostly one of them.
    const std::string photo = dir + "w/RenderedImage.jpg";
    bool listed = false;
    for (const auto& f : report["files"].GetArray()) listed |= std::string(f.GetString()) == "RenderedImage.jpg";
    EXPECT_TRUE(listed);
    engine::RefPtr<engine::Image> image = app_run::photoAt(photo);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getWidth(), 768);
    ASSERT_EQ(image->getHeight(), 1024);
    const auto offTable = [&](int x0, int x1, int y0, int y1) {
        return 1 - app_run::shareOf(*image, x0, x1, y0, y1, {{0xf3, 0xe0, 0xc0, 255}, {0xb9, 0x82, 0x5a, 255}});
    };
    EXPECT_GT(offTable(300, 460, 250, 350), 0.5);   // the dish, where the bites went
    EXPECT_LT(offTable(110, 210, 700, 900), 0.1);   // the wall, clear of what hangs on it
    EXPECT_LT(offTable(110, 540, 530, 640), 0.1);   // the table behind the plate

    // Share: the Java side copied the photo.
    EXPECT_EQ(engine::files::readText(dir + "shared/RenderedImage.jpg"), engine::files::readText(photo));
    EXPECT_FALSE(engine::files::readText(photo).empty());
    testing_support::removeTree(dir);
}

}  // namespace
