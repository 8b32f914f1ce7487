// The stand-in art in play: the executable along a dish's whole route, with screenshots at the
// moments where a picture in front could hide what the step is about, and the colours of the
// placeholder art at those places (world points, y up). Each check names what must show.
#include "run_fixture.h"

#include "support/harness.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::Color4B;

constexpr Color4B rgb(unsigned c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}; }

struct Shot {
    double t;
    const char* file;
};

struct Check {
    const char* what;
    const char* shot;
    std::function<double(const engine::Image&)> share;
    double least, most;  // the share must lie within
};

struct Dish {
    const char* name;
    const char* route;  // a file of tests/app/routes, or "" for the tempura route made below
    double seconds;
    std::vector<Shot> shots;
    std::vector<Check> checks;
};

double in(const engine::Image& img, int x0, int x1, int y0, int y1, std::initializer_list<Color4B> colours) {
    return app_run::shareOf(img, x0, x1, y0, y1, colours);
}

// The pancake's pictures, every stage and layer, seen anywhere in the pan's box but off the
// pan's round face (its corners): none there means the pancake stays inside the rim.
double pancakeOffThePan(const engine::Image& img) {
    const Color4B cake[] = {rgb(0xf0d9a0), rgb(0xe6c27a), rgb(0xd9a84e), rgb(0xb9772f), rgb(0xa9dfbf),
                            rgb(0x58d68d), rgb(0xec7063), rgb(0x6e2c00)};
    const double cx = 322, cy = 479, rx = 220, ry = 125;
    int hits = 0;
    for (int y = int(cy - ry); y < cy + ry; y += 2)
        for (int x = int(cx - rx); x < cx + rx; x += 2) {
            if (std::hypot((x - cx) / rx, (y - cy) / ry) <= 1.02) continue;
            Color4B p = testing_support::pixelAt(img, x, y);
            p.a = 255;
            for (const Color4B& c : cake) hits += bool(testing_support::colorNear(p, c, 12));
        }
    return hits;
}

// The brinjal tempura's route up to the coating: the shelf, the batter and the coating files,
// each moved to its screen's entry (as tempura_run_test plays them).
std::string tempuraRoute() {
    const std::string dir = TAMBERLUX_TEST_FIXTURES "/app/routes/";
    std::string out;
    auto add = [&](const char* file, double offset) {
        std::istringstream in(engine::files::readText(dir + file));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#brinjal ", 0) == 0 || line.rfind("#sliced ", 0) == 0) line = line.substr(line.find(' ') + 1);
            std::istringstream words(line);
            double t;
            std::string event, rest;
            if (line.empty() || line[0] == '#' || !(words >> t >> event) || event == "end") continue;
            std::getline(words, rest);
            char time[32];
            std::snprintf(time, sizeof time, "%.3f ", t + offset);
            out += time + event + rest + "\n";
        }
    };
    add("tempura_shelf.txt", 0);
    add("tempura_batter.txt", 57.833);
    add("tempura_coating.txt", 127.833);
    return out;
}

const Dish kDishes[] = {
    {"takoyaki", "takoyaki.txt", 215,
     {{88, "bowl.png"}, {110, "machine.png"}, {214, "toppings.png"}},
     {
         // The batter bowl after the dashi and the soy sauce: their layers and the water show
         // inside the bowl's front edge.
         {"dashi in the bowl", "bowl.png", [](auto& i) { return in(i, 234, 534, 260, 420, {rgb(0xd4ac0d)}); }, 0.01, 1},
         {"soy in the bowl", "bowl.png", [](auto& i) { return in(i, 234, 534, 260, 420, {rgb(0x6e2c00)}); }, 0.01, 1},
         {"water in the bowl", "bowl.png", [](auto& i) { return in(i, 234, 534, 260, 420, {rgb(0xaed6f1)}); }, 0.05, 1},
         // The machine while the balls cook: the switch on and the lamp lit, below the oiled plate.
         {"the switch, on", "machine.png", [](auto& i) { return in(i, 360, 390, 180, 200, {rgb(0xe74c3c)}); }, 0.8, 1},
         {"the lamp, lit", "machine.png",
          [](auto& i) { return in(i, 439, 456, 184, 201, {rgb(0xf4d03f), rgb(0xffffeb), rgb(0xf8e290)}); }, 0.6, 1},
         // The toppings screen with the parsley on: the sauce and mayonnaise marks show through.
         {"the marks under the parsley", "toppings.png",
          [](auto& i) { return in(i, 230, 560, 300, 460, {rgb(0x4a2c17), rgb(0xf0e68c)}); }, 0.04, 1},
         {"the parsley", "toppings.png", [](auto& i) { return in(i, 230, 560, 300, 460, {rgb(0x7cb342)}); }, 0.01, 1},
     }},
    {"okonomiyaki", "okonomiyaki.txt", 139,
     {{122, "lamp.png"}, {138, "pancake.png"}},
     {
         // The stove lit, the topping bowl beside the pan with the cabbage in it, inside its front.
         {"the cabbage in the topping bowl", "lamp.png",
          [](auto& i) { return in(i, 445, 525, 700, 725, {rgb(0xa9dfbf)}); }, 0.6, 1},
         {"the lamp, lit", "lamp.png",
          [](auto& i) { return in(i, 170, 187, 273, 290, {rgb(0xf4d03f), rgb(0xffffeb), rgb(0xf8e290)}); }, 0.6, 1},
         {"no pancake outside the pan's rim", "pancake.png", pancakeOffThePan, 0, 0},
     }},
    {"tempura", "", 140.5,
     {{139.5, "coating.png"}},
     {
         // The chopsticks hold a coated brinjal piece at their tips (the finger at (531, 465), the piece about (400, 360)).
         {"the piece the chopsticks carry", "coating.png",
          [](auto& i) { return in(i, 370, 430, 340, 380, {rgb(0xf5cba7)}); }, 0.5, 1},
     }},
    {"sushi", "sushi.txt", 152,
     {{150, "strips.png"}},
     {
         // The fish strips on their slots, clear of the avocado row just above them.
         {"the fish row's upper edge", "strips.png",
          [](auto& i) { return in(i, 250, 330, 167, 174, {rgb(0xf1948a)}); }, 0.8, 1},
     }},
};

class StandInArtRun : public testing::TestWithParam<Dish> {};

void PrintTo(const Dish& d, std::ostream* os) { *os << d.name; }

TEST_P(StandInArtRun, WhatTheStepIsAboutShows) {
    const Dish& dish = GetParam();
    const std::string dir = testing_support::makeTempDir((std::string("tamberlux-art-") + dish.name).c_str());
    std::string script = dir + "route.txt";
    if (*dish.route) script = TAMBERLUX_TEST_FIXTURES "/app/routes/" + std::string(dish.route);
    else std::ofstream(script) << tempuraRoute();
    std::string flags = "--skip-draws --seconds " + std::to_string(dish.seconds) + " --writable " + dir + "w --script " + script;
    for (const Shot& s : dish.shots) flags += " --screenshot " + std::to_string(s.t) + ":" + dir + s.file;
    app_run::Run run;
    ASSERT_NO_FATAL_FAILURE(app_run::play(dir, flags, run));
    for (const Check& c : dish.checks) {
        engine::RefPtr<engine::Image> image = app_run::photoAt(dir + c.shot);
        ASSERT_TRUE(image) << c.shot;
        const double share = c.share(*image);
        EXPECT_GE(share, c.least) << c.what;
        EXPECT_LE(share, c.most) << c.what;
    }
    testing_support::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Dishes, StandInArtRun, testing::ValuesIn(kDishes),
                         [](const testing::TestParamInfo<Dish>& i) { return std::string(i.param.name); });

}  // namespace
