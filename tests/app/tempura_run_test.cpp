// The tamberlux executable along the whole tempura course, once for each of the six foods: from
// the title through Play, the locked tempura dish (opened by the rewarded video), the food shelf
// (carrot, fish and pepper behind their own video locks), the food's cutting screen, the batter,
// the coating, the frying, the plating with its bites and camera, to the final screen's Share.
// Each run's script is put together from the route files (tempura_route.h). The report must show the scenes
// in order at those entries, and the shared photo the food's own fried picture on the plate.
#include "run_fixture.h"
#include "tempura_route.h"
#include "support/harness.h"

#include <engine/image.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tempura_route {
// Found by argument lookup: the test's name shows the food.
inline void PrintTo(const Food& f, std::ostream* os) { *os << f.name; }
}  // namespace tempura_route

namespace {

using tempura_route::Food;

const std::string kRoutes = TAMBERLUX_TEST_FIXTURES "/app/routes/";

class TempuraRun : public testing::TestWithParam<Food> {};

TEST_P(TempuraRun, FromTheTitleThroughTheFoodsCourseToTheSharedPhoto) {
    const Food& food = GetParam();
    const double plating = tempura_route::platingEntry(food), end = tempura_route::endTime(food);
    const double coating = tempura_route::coatingEntry(food), frying = tempura_route::fryingEntry(food);
    if (tempura_route::hasHalves(food)) {
        EXPECT_NEAR(food.cutEntry + tempura_route::kHalvesToBatter, food.batterEntry, 0.02);
    }
    const std::string script = tempura_route::compose(kRoutes, food);
    ASSERT_FALSE(script.empty());

    const std::string dir = testing_support::makeTempDir((std::string("tamberlux-tempura-") + food.name).c_str());
    std::ofstream(dir + "script.txt") << script;
    app_run::Run run;
    const std::string flags = "--skip-draws --log --seconds " + std::to_string(int(end) + 2) + " --writable " + dir +
                              "w --shared-pictures " + dir + "shared --script " + dir + "script.txt";
    ASSERT_NO_FATAL_FAILURE(app_run::play(dir, flags, run));
    const rapidjson::Document& report = run.report;
    const std::vector<std::string>& scenes = run.scenes;
    const std::vector<double>& entered = run.entered;
    ASSERT_EQ(scenes, (std::vector<std::string>{"Splash", "LevelSelect", "Tempura_Level1", "Tempura_Level2",
                                                food.cutScreen, "Tempura_Level4", "Tempura_Level5", "Tempura_Level6",
                                                "Decoration1", "LastScreen"}));
    // The script's times were laid out from these entries.
    const std::vector<double> expected{0,      14.483, 23.0,    31.4,  food.cutEntry, food.batterEntry,
                                       coating, frying, plating, plating + tempura_route::kPlatingToLast};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(entered[i], expected[i], 0.02) << scenes[i];
    EXPECT_EQ(report["messages"].GetArray().Size(), 0u);
    EXPECT_EQ(std::string(report["screen"].GetString()), "LastScreen");
    EXPECT_EQ(report["state"]["FoodIndex"].GetInt(), 3);
    EXPECT_EQ(report["state"]["SelectedTempuraFood"].GetInt(), food.index);

    // The videos' rewards: the tempura dish, the food's own lock, the plating's side dish.
    const auto& settings = report["settings"];
    EXPECT_TRUE(settings["V4VC_PlayVideo6"].GetBool());
    EXPECT_TRUE(settings["V4VC_PlayVideo15"].GetBool());
    for (int lock = 1; lock <= 3; ++lock)
        EXPECT_EQ(settings[("V4VC_PlayVideo" + std::to_string(lock)).c_str()].GetBool(), lock == food.shelfLock) << lock;
    int rewards = 0, shares = 0;
    for (const auto& c : report["java"].GetArray()) {
        rewards += std::string(c["method"].GetString()) == "FaceBook_Reward";
        shares += std::string(c["method"].GetString()) == "ShareImageJNI";
    }
    EXPECT_EQ(rewards, food.shelfLock ? 3 : 2);
    EXPECT_EQ(shares, 1);

    // The photo: the screen's size, and where the food lies on the plate mostly the food's own
    // colour, hardly any other food's.
    const std::string photo = dir + "w/RenderedImage.jpg";
    engine::RefPtr<engine::Image> image = app_run::photoAt(photo);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getWidth(), 768);
    ASSERT_EQ(image->getHeight(), 1024);
    const auto share = [&](const uint8_t* c) {
        return app_run::shareOf(*image, 300, 460, 280, 380, {{c[0], c[1], c[2], 255}});
    };
    for (const Food& other : tempura_route::kFoods) {
        if (other.index == food.index) EXPECT_GT(share(other.colour), 0.6) << other.name;
        else EXPECT_LT(share(other.colour), 0.05) << other.name;
    }

    // Share: the Java side copied the photo.
    EXPECT_FALSE(engine::files::readText(photo).empty());
    EXPECT_EQ(engine::files::readText(dir + "shared/RenderedImage.jpg"), engine::files::readText(photo));
    testing_support::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(SixFoods, TempuraRun, testing::ValuesIn(tempura_route::kFoods),
                         [](const testing::TestParamInfo<Food>& p) { return std::string(p.param.name); });

}  // namespace
