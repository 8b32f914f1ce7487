// The tamberlux executable along the whole takoyaki dish, by routes/takoyaki.txt: Play on the
// title; the takoyaki dish, locked, opened by the Java side's rewarded video; the ingredients, the
// batter, the machine and the toppings screens; the plating (a locked side dish opened the same
// way), the six bites, the camera and the final screen's Share. The run talks to the real Java
// side and is not offline, so that the videos can be watched.
#include "run_fixture.h"
#include "support/harness.h"
#include "support/pixels.h"

#include <engine/image.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(TakoyakiRun, TheWholeDishFromTheTitleToTheSharedPhoto) {
    const std::string dir = testing_support::makeTempDir("tamberlux-takoyaki");
    app_run::Run run;
    const std::string flags = "--skip-draws --log --seconds 244 --writable " + dir + "w --shared-pictures " + dir +
                              "shared --script " + TAMBERLUX_TEST_FIXTURES + "/app/routes/takoyaki.txt";
    ASSERT_NO_FATAL_FAILURE(app_run::play(dir, flags, run));
    const rapidjson::Document& report = run.report;
    const std::vector<std::string>& scenes = run.scenes;
    const std::vector<double>& entered = run.entered;
    ASSERT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect", "Takoyaki_Level1", "Takoyaki_Level2",
                                                "Takoyaki_Level3", "Takoyaki_Level4", "Decoration", "LastScreen"}));
    // The script's times were laid out from these entries.
    const std::vector<double> expected{0, 14.48, 23.7, 32.6, 100.5, 176.9, 218.5, 241.22};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(entered[i], expected[i], 0.05) << scenes[i];
    EXPECT_EQ(report["messages"].GetArray().Size(), 0u);
    EXPECT_EQ(std::string(report["screen"].GetString()), "LastScreen");
    EXPECT_EQ(report["state"]["FoodIndex"].GetInt(), 4);

    // Two videos watched: the dish's lock before the course, the side dish's on the plating.
    EXPECT_TRUE(report["settings"]["V4VC_PlayVideo7"].GetBool());
    EXPECT_TRUE(report["settings"]["V4VC_PlayVideo15"].GetBool());
    std::vector<double> rewards;
    int shares = 0;
    for (const auto& c : report["java"].GetArray()) {
        const std::string method = c["method"].GetString();
        if (method == "FaceBook_Reward") rewards.push_back(c["t"].GetDouble());
        shares += method == "ShareImageJNI";
    }
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_LT(rewards[0], entered[2]);
    EXPECT_GT(rewards[1], entered[6]);
    EXPECT_EQ(shares, 1);

    // One pour for each of the two bottles on the toppings screen; six bites, then the camera.
    const auto soundsBetween = [&](double from, double to, const char* file) {
        int n = 0;
        for (const auto& s : report["sounds"].GetArray())
            n += s["t"].GetDouble() >= from && s["t"].GetDouble() < to && std::string(s["file"].GetString()) == file;
        return n;
    };
    EXPECT_EQ(soundsBetween(entered[5], entered[6], "pouring_juice.mp3"), 2);
    EXPECT_EQ(soundsBetween(entered[6], entered[7], "eat_sound_effect.mp3"), 6);
    EXPECT_EQ(soundsBetween(entered[6], entered[7], "camera.mp3"), 1);

    // The shared picture: the final screen, the photo taken when eating began in its frame, a
    // little smaller than the screen (0.94) about the dish, under the title. Placeholder art in
    // plain colours: the balls' tray "tako_decorate.png", the toppings scattered over it
    // "tako_decorate1.png" (flakes on a clear ground), the balls and their marks showing between
    // the flakes; around them the chosen plate,
    // the table and, at the foot of the picture, the wall. Points below are the picture's own.
    const std::string photo = dir + "w/RenderedImage.jpg";
    bool listed = false;
    for (const auto& f : report["files"].GetArray()) listed |= std::string(f.GetString()) == "RenderedImage.jpg";
    EXPECT_TRUE(listed);
    engine::RefPtr<engine::Image> image = app_run::photoAt(photo);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getWidth(), 768);
    ASSERT_EQ(image->getHeight(), 1024);
    const engine::Color4B tray{0xb5, 0x65, 0x1d, 255}, toppings{0x7c, 0xb3, 0x42, 255}, ball{0x4a, 0x2c, 0x17, 255},
        ballTop{0xf0, 0xe6, 0x8c, 255}, plate{0xea, 0xf2, 0xf8, 255}, wall{0xf3, 0xe0, 0xc0, 255},
        table{0xb9, 0x82, 0x5a, 255};
    EXPECT_GT(app_run::shareOf(*image, 215, 545, 230, 250, {tray}), 0.9);          // the tray below the toppings
    EXPECT_GT(app_run::shareOf(*image, 250, 505, 322, 358, {toppings}), 0.05);     // the toppings' flakes
    EXPECT_GT(app_run::shareOf(*image, 250, 505, 322, 358, {ball, ballTop}), 0.2);  // the marks between them
    EXPECT_GT(app_run::shareOf(*image, 208, 552, 228, 392, {tray, toppings, ball, ballTop}), 0.8);  // the whole dish
    EXPECT_GT(app_run::shareOf(*image, 165, 595, 184, 222, {plate}), 0.9);         // the plate below it
    EXPECT_GT(app_run::shareOf(*image, 80, 150, 124, 176, {table}), 0.9);          // the table beside the plate
    EXPECT_GT(app_run::shareOf(*image, 80, 690, 86, 116, {wall}), 0.9);            // the wall

    // Share: the Java side copied the photo.
    EXPECT_FALSE(engine::files::readText(photo).empty());
    EXPECT_EQ(engine::files::readText(dir + "shared/RenderedImage.jpg"), engine::files::readText(photo));
    testing_support::removeTree(dir);
}

}  // namespace
