// The tamberlux executable along the whole okonomiyaki dish: routes/okonomiyaki.txt presses Play,
// drags the dish strip to the okonomiyaki, plays its four screens (ingredients, batter, the stove,
// toppings), dresses the plate with free items, takes the six bites and the photo, and presses
// Share on the final screen. The photo shows the plated okonomiyaki.
#include "run_fixture.h"
#include "support/harness.h"

#include <engine/files.h>
#include <engine/image.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(OkonomiyakiRun, TheWholeDishFromTheTitleToTheSharedPhoto) {
    const std::string dir = testing_support::makeTempDir("tamberlux-okonomiyaki");
    app_run::Run run;
    const std::string flags = "--skip-draws --offline --log --seconds 222.1 --writable " + dir + "w --shared-pictures " +
                              dir + "shared --script " + TAMBERLUX_TEST_FIXTURES + "/app/routes/okonomiyaki.txt";
    ASSERT_NO_FATAL_FAILURE(app_run::play(dir, flags, run));
    const rapidjson::Document& report = run.report;
    const std::vector<std::string>& scenes = run.scenes;
    const std::vector<double>& entered = run.entered;
    ASSERT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect", "Okonomiyaki_Level1", "Okonomiyaki_Level2",
                                                "Okonomiyaki_Level3", "Okonomiyaki_Level4", "Decoration1",
                                                "LastScreen"}));
    // The script's times were laid out from these entries.
    const std::vector<double> expected{0, 14.48, 22.0, 30.9, 102.5, 174.7, 199.1, 219.52};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(entered[i], expected[i], 0.05) << scenes[i];
    EXPECT_EQ(report["messages"].GetArray().Size(), 0u);
    EXPECT_EQ(std::string(report["screen"].GetString()), "LastScreen");
    EXPECT_EQ(report["state"]["FoodIndex"].GetInt(), 2);

    // The stove: the frying sound once (started at 120, stopped by the knob), the flip's jump.
    std::vector<std::string> stove;
    for (const auto& s : report["sounds"].GetArray())
        if (s["t"].GetDouble() >= entered[4] && s["t"].GetDouble() < entered[5]) stove.push_back(s["file"].GetString());
    EXPECT_EQ(std::count(stove.begin(), stove.end(), "fry_donut.mp3"), 1);
    EXPECT_EQ(std::count(stove.begin(), stove.end(), "item_jump.mp3"), 1);
    EXPECT_EQ(std::count(stove.begin(), stove.end(), "beep.mp3"), 8);  // knob, four taps, two taps, knob

    std::vector<std::string> java;
    for (const auto& c : report["java"].GetArray())
        if (c["t"].GetDouble() >= entered[6]) java.push_back(c["method"].GetString());
    EXPECT_EQ(std::count(java.begin(), java.end(), "ShareImageJNI"), 1);
    std::vector<std::string> plating;
    for (const auto& s : report["sounds"].GetArray())
        if (s["t"].GetDouble() >= entered[6] && s["t"].GetDouble() < entered[7]) plating.push_back(s["file"].GetString());
    EXPECT_EQ(std::count(plating.begin(), plating.end(), "eat_sound_effect.mp3"), 6);
    EXPECT_EQ(std::count(plating.begin(), plating.end(), "camera.mp3"), 1);

    // The photo: the screen's size, the okonomiyaki (its three layers' colours) on the plate, and
    // none of them on the table beside it.
    engine::RefPtr<engine::Image> image = app_run::dishPhoto(dir, report);  // Share copied it
    ASSERT_TRUE(image);
    const auto okonomiyaki = [&](int x0, int x1, int y0, int y1) {
        return app_run::shareOf(*image, x0, x1, y0, y1,
                                {{0xc6, 0x86, 0x42, 255}, {0x8d, 0x4f, 0x2a, 255}, {0xf3, 0xe5, 0xab, 255}});
    };
    EXPECT_GT(okonomiyaki(250, 510, 250, 380), 0.8);  // the dish
    EXPECT_LT(okonomiyaki(20, 170, 150, 300), 0.05);  // the table left of the plate

    testing_support::removeTree(dir);
}

}  // namespace
