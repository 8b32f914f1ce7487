// The tamberlux executable along the whole tempura course, once for each of the six foods: from
// the title through Play, the locked tempura dish (opened by the rewarded video), the food shelf
// (carrot, fish and pepper behind their own video locks), the food's cutting screen, the batter,
// the coating, the frying, the plating with its bites and camera, to the final screen's Share.
// Each run's script is put together from the route files: the shelf file with the food's lines
// (absolute times up to the cutting screen's Next), then each later screen's lines, whose times
// count from that screen's entry, moved to the entry of the run. The report must show the scenes
// in order at those entries, and the shared photo the food's own fried picture on the plate.
#include "run_fixture.h"
#include "support/harness.h"

#include <engine/image.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRoutes = TAMBERLUX_TEST_FIXTURES "/app/routes/";

// Appends the script lines of a route file to `out`, each time moved by `offset`. A comment of
// the form "#<tag> line" is a line when the tag is one of `tags`; other comments, blank lines
// and "end" lines are left out (the run's own end comes last).
void appendRoute(const std::string& file, const std::set<std::string>& tags, double offset, std::string& out) {
    std::istringstream in(engine::files::readText(kRoutes + file));
    ASSERT_FALSE(in.str().empty()) << file;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') {
            const size_t space = line.find(' ');
            if (space == std::string::npos || !tags.count(line.substr(1, space - 1))) continue;
            line = line.substr(space + 1);
        }
        std::istringstream words(line);
        double t;
        std::string event;
        if (!(words >> t >> event) || event == "end") continue;
        std::string rest;
        std::getline(words, rest);
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", t + offset);
        out += std::string(time) + " " + event + rest + "\n";
    }
}

struct Food {
    const char* name;
    int index;               // SelectedTempuraFood
    const char* cutScreen;   // its cutting screen
    double cutEntry;         // its entry
    double batterEntry;      // Tempura_Level4's entry, as the cutting screen's Next leads there
    int shelfLock;           // its video lock on the shelf, 0 when free
    uint8_t colour[3];       // "tempura_<index>.png" in the placeholder art
};

void PrintTo(const Food& f, std::ostream* os) { *os << f.name; }

const Food kFoods[] = {
    {"brinjal", 1, "Tempura_Level3_1", 41.617, 57.833, 0, {0xf4, 0xc4, 0x30}},
    {"carrot", 2, "Tempura_Level3_2", 46.617, 62.833, 1, {0xe8, 0x74, 0x3b}},
    {"cucumber", 3, "Tempura_Level3_3", 42.117, 58.333, 0, {0x9c, 0xcc, 0x65}},
    {"fish", 4, "Tempura_Level3_4", 47.617, 61.233, 2, {0x5d, 0xad, 0xe2}},
    {"mushroom", 5, "Tempura_Level3_6", 42.8, 57.0, 0, {0xc3, 0x9b, 0xd3}},
    {"pepper", 6, "Tempura_Level3_5", 48.9, 63.1, 3, {0xe7, 0x4c, 0x3c}},
};

// From each screen's entry to the next one's, the same for every food.
constexpr double kHalvesToBatter = 14.2, kBatterToCoating = 70.0, kCoatingToFrying = 13.9, kFryingToPlating = 31.6,
                 kPlatingToLast = 22.717, kPlatingToEnd = 25.3;

class TempuraRun : public testing::TestWithParam<Food> {};

TEST_P(TempuraRun, FromTheTitleThroughTheFoodsCourseToTheSharedPhoto) {
    const Food& food = GetParam();
    const bool halves = food.index >= 5;
    std::set<std::string> tags{food.name};
    if (!halves) tags.insert("sliced");
    const double coating = food.batterEntry + kBatterToCoating, frying = coating + kCoatingToFrying,
                 plating = frying + kFryingToPlating;
    if (halves) {
        EXPECT_NEAR(food.cutEntry + kHalvesToBatter, food.batterEntry, 0.02);
    }

    std::string script;
    appendRoute("tempura_shelf.txt", tags, 0, script);
    if (halves) appendRoute("tempura_halves.txt", tags, food.cutEntry, script);
    appendRoute("tempura_batter.txt", tags, food.batterEntry, script);
    appendRoute("tempura_coating.txt", tags, coating, script);
    appendRoute("tempura_frying.txt", tags, frying, script);
    appendRoute("tempura_plating.txt", tags, plating, script);
    const double end = plating + kPlatingToEnd;
    char last[32];
    std::snprintf(last, sizeof last, "%.3f end\n", end);
    script += last;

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
                                       coating, frying, plating, plating + kPlatingToLast};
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
    for (const Food& other : kFoods) {
        if (other.index == food.index) EXPECT_GT(share(other.colour), 0.6) << other.name;
        else EXPECT_LT(share(other.colour), 0.05) << other.name;
    }

    // Share: the Java side copied the photo.
    EXPECT_FALSE(engine::files::readText(photo).empty());
    EXPECT_EQ(engine::files::readText(dir + "shared/RenderedImage.jpg"), engine::files::readText(photo));
    testing_support::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(SixFoods, TempuraRun, testing::ValuesIn(kFoods),
                         [](const testing::TestParamInfo<Food>& p) { return std::string(p.param.name); });

}  // namespace
