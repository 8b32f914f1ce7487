// Hostile play on every course screen and both plating screens (hostile_play.h): each screen is
// opened as the dish would open it, played hostile for 20 to 60 s of game time, then finished with
// its route's moves; its own next screen must come within a bounded game time. A fixed set of
// seeds runs in every test run. With TAMBERLUX_HOSTILE_SECONDS=S each screen goes on with further
// seeds for S seconds of wall time (scripts/hostile.sh). A failure prints the seed and the whole
// input as a script; TAMBERLUX_HOSTILE_REPLAY=FILE plays such a script again on its screen
// (scripts/hostile.sh --replay FILE). TAMBERLUX_HOSTILE_DEBUG=1 prints each route event with the
// screen's counters as the moves are recorded; TAMBERLUX_HOSTILE_KEEP=DIR keeps every run's input.
#include "hostile_play.h"

#include "courses/sushi/Sushi_Level3_1.h"
#include "shell/GameState.h"
#include "shell/JavaNatives.h"
#include "shell/ScreenManager.h"

#include <engine/files.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace level_test;
using namespace hostile;
using SM = ScreenManager;

// One way into a screen: the game state the dish leaves, and the route that completes it there.
struct Variant {
    const char* label;
    int food;         // FoodIndex
    int tempuraFood;  // SelectedTempuraFood
    int whichFood;    // WhichFood (the sushi knife's two runs)
    const char* route;  // tests/app/routes/<route>
    const char* tag;    // the food's own lines in it, if any
    double entry;       // the screen's entry in the route's times
};

struct ScreenCase {
    const char* name;
    void (*open)();
    std::vector<Variant> variants;
    std::vector<std::string> otherNext = {};  // screens besides the route's that may come next
    std::vector<uint32_t> kept = {};          // further seeds every run plays: each once found a fault
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

void openSushiKnife() { engine::Director::getInstance()->replaceScene(Sushi_Level3_1::createScene()); }

// The six tempura foods on one route file that counts from the screen's entry.
std::vector<Variant> tempuraFoods(const char* route) {
    std::vector<Variant> out;
    const char* names[] = {"brinjal", "carrot", "cucumber", "fish", "mushroom", "pepper"};
    const char* tags[] = {"sliced", "sliced", "sliced", "sliced", "mushroom", "pepper"};
    for (int f = 1; f <= 6; ++f) out.push_back({names[f - 1], 3, f, 1, route, tags[f - 1], 0});
    return out;
}

// Entries: the scene changes of the whole-dish routes (the executable's report), or 0 where the
// route file counts from the screen's entry.
const ScreenCase kScreens[] = {
    {"Sushi_Level1", &SM::onSushi_Level1, {{"sushi", 1, 0, 1, "sushi.txt", nullptr, 19.5}}},
    {"Sushi_Level2", &SM::onSushi_Level2, {{"sushi", 1, 0, 1, "sushi.txt", nullptr, 28.4}}},
    {"Sushi_Level3", &SM::onSushi_Level3, {{"sushi", 1, 0, 1, "sushi.txt", nullptr, 62.8}}},
    {"Sushi_Level3_1", &openSushiKnife,
     {{"first run", 1, 0, 1, "sushi.txt", nullptr, 77.5}, {"fish run", 1, 0, 2, "sushi.txt", nullptr, 90.0}}},
    {"Sushi_Level4", &SM::onSushi_Level4, {{"sushi", 1, 0, 1, "sushi.txt", nullptr, 104.1}}},
    {"Sushi_Level5", &SM::onSushi_Level5, {{"sushi", 1, 0, 1, "sushi.txt", nullptr, 157.5}}},
    {"Tempura_Level1", &SM::onTempura_Level1, {{"tempura", 3, 0, 1, "tempura_shelf.txt", nullptr, 23.0}}},
    // 1644: the shelf scrolled, the route's plate no longer under its tap.
    {"Tempura_Level2", &SM::onTempura_Level2,
     {{"brinjal", 3, 0, 1, "tempura_shelf.txt", "brinjal", 31.4},
      {"carrot", 3, 0, 1, "tempura_shelf.txt", "carrot", 31.4},
      {"cucumber", 3, 0, 1, "tempura_shelf.txt", "cucumber", 31.4},
      {"fish", 3, 0, 1, "tempura_shelf.txt", "fish", 31.4},
      {"mushroom", 3, 0, 1, "tempura_shelf.txt", "mushroom", 31.4},
      {"pepper", 3, 0, 1, "tempura_shelf.txt", "pepper", 31.4}},
     // Any food the player picks.
     {"Tempura_Level3_1", "Tempura_Level3_2", "Tempura_Level3_3", "Tempura_Level3_4", "Tempura_Level3_5",
      "Tempura_Level3_6"},
     {1644}},
    {"Tempura_Level3_1", &SM::onTempura_Level3_1, {{"brinjal", 3, 1, 1, "tempura_shelf.txt", "brinjal", 41.617}}},
    {"Tempura_Level3_2", &SM::onTempura_Level3_2, {{"carrot", 3, 2, 1, "tempura_shelf.txt", "carrot", 46.617}}},
    {"Tempura_Level3_3", &SM::onTempura_Level3_3, {{"cucumber", 3, 3, 1, "tempura_shelf.txt", "cucumber", 42.117}}},
    {"Tempura_Level3_4", &SM::onTempura_Level3_4, {{"fish", 3, 4, 1, "tempura_shelf.txt", "fish", 47.617}}},
    {"Tempura_Level3_5", &SM::onTempura_Level3_5, {{"pepper", 3, 6, 1, "tempura_halves.txt", "pepper", 0}}},
    {"Tempura_Level3_6", &SM::onTempura_Level3_6, {{"mushroom", 3, 5, 1, "tempura_halves.txt", "mushroom", 0}}},
    {"Tempura_Level4", &SM::onTempura_Level4, tempuraFoods("tempura_batter.txt")},
    // 1052: the first piece left for last, the chopsticks resting where the route never pressed them.
    {"Tempura_Level5", &SM::onTempura_Level5, tempuraFoods("tempura_coating.txt"), {}, {1052}},
    {"Tempura_Level6", &SM::onTempura_Level6, tempuraFoods("tempura_frying.txt")},
    {"Okonomiyaki_Level1", &SM::onOkonomiyaki_Level1, {{"okonomiyaki", 2, 0, 1, "okonomiyaki.txt", nullptr, 22.0}}},
    {"Okonomiyaki_Level2", &SM::onOkonomiyaki_Level2, {{"okonomiyaki", 2, 0, 1, "okonomiyaki.txt", nullptr, 30.9}}},
    // 1184, 1229, 1446: the full spoon let go at the right edge (1229: under More games), where the
    // route never pressed it.
    {"Okonomiyaki_Level3", &SM::onOkonomiyaki_Level3, {{"okonomiyaki", 2, 0, 1, "okonomiyaki.txt", nullptr, 102.5}}, {}, {1184, 1229, 1446}},
    {"Okonomiyaki_Level4", &SM::onOkonomiyaki_Level4, {{"okonomiyaki", 2, 0, 1, "okonomiyaki.txt", nullptr, 174.7}}},
    // 1024: a pop-up closed before Next showed replays the entry (step 2), which the route never sees.
    {"Takoyaki_Level1", &SM::onTakoyaki_Level1, {{"takoyaki", 4, 0, 1, "takoyaki.txt", nullptr, 23.7}}, {}, {1024}},
    {"Takoyaki_Level2", &SM::onTakoyaki_Level2, {{"takoyaki", 4, 0, 1, "takoyaki.txt", nullptr, 32.6}}},
    {"Takoyaki_Level3", &SM::onTakoyaki_Level3, {{"takoyaki", 4, 0, 1, "takoyaki.txt", nullptr, 100.5}}},
    {"Takoyaki_Level4", &SM::onTakoyaki_Level4, {{"takoyaki", 4, 0, 1, "takoyaki.txt", nullptr, 176.9}}},
    // 1010 (both plating screens): the list scrolled away from where the route's thumbnails were.
    // 2141, 2188: no category pressed yet, the first category's thumbnails shown in the panel still
    // waiting above the top edge.
    {"Decoration", &SM::onDecoration,
     {{"sushi", 1, 0, 1, "sushi.txt", nullptr, 184.2}, {"takoyaki", 4, 0, 1, "takoyaki.txt", nullptr, 218.5}},
     {},
     {1010, 2141, 2188}},
    {"Decoration1", &SM::onDecoration1,
     [] {
         std::vector<Variant> v{{"okonomiyaki", 2, 0, 1, "okonomiyaki.txt", nullptr, 199.1}};
         for (const Variant& food : tempuraFoods("tempura_plating.txt")) v.push_back(food);
         return v;
     }(),
     {},
     {1010, 2141, 2188}},
};

// Seeds every test run plays on each screen, in two cases a screen that ctest runs side by side.
constexpr uint32_t kFixedSeeds = 6;
constexpr uint32_t kParts = 2;

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

class Hostile : public LevelTest, public ::testing::WithParamInterface<std::tuple<ScreenCase, uint32_t>> {
protected:
    struct Outcome {
        bool ok = false;
        std::string why;
        std::vector<Event> input;
        double seconds = 0;  // game time from the entry to the end
    };

    // A fresh harness and Java side, as for a test of its own.
    // The Java side runs: the routes open locks with its rewarded videos.
    void fresh() {
        if (natives_) {
            engine::jni::stopJavaSide();
            natives_.reset();
        }
        TearDown();
        harness.reset();
        scenes.clear();
        ScreenTest::SetUp();
        natives_ = std::make_unique<testing_support::NativeRecorder>();
        natives_->record("myCppFunction", JavaNatives::myCppFunction);
        ASSERT_TRUE(popup_test::launchJava());
    }
    void TearDown() override {
        if (natives_) {
            engine::jni::stopJavaSide();
            natives_.reset();
        }
        LevelTest::TearDown();
    }
    std::unique_ptr<testing_support::NativeRecorder> natives_;

    // Opens the screen from an empty scene with the variant's game state; steps to its scene
    // change. Null when it did not come.
    LevelScreen* open(const ScreenCase& c, const Variant& v) {
        h().runEmptyScene();
        h().step();
        FoodIndex = v.food;
        SelectedTempuraFood = v.tempuraFood;
        WhichFood = v.whichFood;
        const size_t before = scenes.size();
        c.open();
        for (int i = 0; i < 120 && scenes.size() == before; ++i) h().step();
        if (scenes.size() == before || scenes.back() != c.name) return nullptr;
        return runningScreen<LevelScreen>();
    }

    // The route's events from the screen's entry on, at frames from the entry.
    static std::vector<Event> routeFrom(const Variant& v, std::string& error) {
        const std::string path = std::string(TAMBERLUX_TEST_FIXTURES "/app/routes/") + v.route;
        std::istringstream in(engine::files::readText(path));
        std::string text;
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            if (v.tag && line.size() > 1 && line[0] == '#' && space != std::string::npos &&
                line.substr(1, space - 1) == v.tag)
                line.erase(0, space + 1);
            text += line + '\n';
        }
        std::optional<app::Script> script = app::parseScript(text, path, error);
        if (!script) return {};
        std::vector<app::ScriptEvent> events;
        for (app::ScriptEvent e : script->events)
            if (e.t + 1e-6 >= v.entry) {
                e.t -= v.entry;
                events.push_back(e);
            }
        return eventsOf(events);
    }

    // Plays the route on the screen and keeps its moves by step; empty next when it failed.
    Moves record(const ScreenCase& c, const Variant& v, std::string& why) {
        Moves moves;
        fresh();
        LevelScreen* s = open(c, v);
        if (!s) {
            why = "the screen did not open";
            return moves;
        }
        const std::vector<Event> route = routeFrom(v, why);
        Input in(h());
        MoveRecorder recorder(s);
        const size_t before = scenes.size();
        size_t next = 0;
        const int last = route.empty() ? 0 : route.back().frame;
        for (int f = 0; f <= last + 60 * 30; ++f) {
            std::vector<Event> now;
            for (; next < route.size() && route[next].frame == f; ++next) now.push_back(route[next]);
            recorder.frame(f, look(s), now);
            if (env("TAMBERLUX_HOSTILE_DEBUG"))
                for (const Event& e : now) {
                    const View d = look(s);
                    std::printf("route %.3f op %d (%.0f %.0f) step %d sub %d picked %d touch %d popup %d\n", f / 60.0,
                                int(e.op), e.p.x, e.p.y, d.step, d.sub, d.picked, d.touchOn, d.popup);
                }
            in.setFrame(f);
            for (const Event& e : now) in.apply(e);
            h().step();
            if (scenes.size() > before) {
                recorder.moves.next = scenes.back();
                recorder.moves.frames = f;
                return recorder.moves;
            }
        }
        why = "the route did not lead off the screen";
        return moves;
    }

    const Moves& movesOf(const ScreenCase& c, size_t variant) {
        static std::map<std::pair<std::string, size_t>, Moves> cache;
        auto key = std::make_pair(std::string(c.name), variant);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        std::string why;
        Moves m = record(c, c.variants[variant], why);
        EXPECT_FALSE(m.next.empty()) << c.name << " (" << c.variants[variant].label << "): " << why;
        return cache[key] = m;
    }

    static int hostileFrames(uint32_t seed) { return 60 * int(20 + seed % 41); }

    // One seed: hostile play, then the finisher; or, with `replay`, that input alone.
    Outcome play(const ScreenCase& c, size_t variant, const Moves& moves, uint32_t seed,
                 const std::vector<Event>* replay = nullptr) {
        Outcome out;
        fresh();
        LevelScreen* s = open(c, c.variants[variant]);
        if (!s) {
            out.why = "the screen did not open";
            return out;
        }
        Input in(h());
        HostilePlayer player(seed, moves, in, s);
        Finisher finisher(moves, in, s);
        const int hostile = hostileFrames(seed);
        // The finisher has the route's own length twice over, and a minute besides.
        const int limit = hostile + 2 * moves.frames + 60 * 60;
        const size_t before = scenes.size();
        size_t next = 0;
        for (int f = 0; f < limit; ++f) {
            in.setFrame(f);
            const View v = look(s);
            if (replay) {
                for (; next < replay->size() && (*replay)[next].frame == f; ++next) in.apply((*replay)[next]);
            } else if (f < hostile) {
                player.tick(f, v);
            } else if (!finisher.tick(f, v, out.why)) {
                out.why += " (" + describe(v) + ")";
                out.input = in.events();
                out.seconds = f / 60.0;
                return out;
            }
            h().step();
            if (scenes.size() > before) {
                out.input = in.events();
                out.seconds = f / 60.0;
                out.ok = scenes.back() == moves.next ||
                         std::find(c.otherNext.begin(), c.otherNext.end(), scenes.back()) != c.otherNext.end();
                if (!out.ok) out.why = "went to " + scenes.back() + " instead of " + moves.next;
                return out;
            }
        }
        out.input = in.events();
        out.seconds = limit / 60.0;
        out.why = "no next screen within " + std::to_string(limit / 60) + " s (" + describe(look(s)) + ")";
        return out;
    }

    // The failure as a script the executable replays, with how to reach the screen.
    static std::string report(const ScreenCase& c, size_t variant, uint32_t seed, const Outcome& o) {
        const Variant& v = c.variants[variant];
        std::ostringstream s;
        s << "# hostile " << c.name << " variant " << variant << " seed " << seed << "\n"
          << "# " << c.name << " (" << v.label << "), seed " << seed << ": "
          << (o.ok ? "reached the next screen after " + std::to_string(o.seconds) + " s" : o.why) << "\n"
          << "# Times count from the screen's entry. To reach it in the executable, play the lines of\n"
          << "# tests/app/routes/" << v.route << (v.tag ? std::string(" with its #") + v.tag + " lines" : "")
          << " before " << v.entry << " s (the screen's entry there)\n"
          << "# and add " << v.entry << " to every time below. In-process: scripts/hostile.sh --replay FILE\n"
          << scriptOf(o.input);
        return s.str();
    }

    void fail(const ScreenCase& c, size_t variant, uint32_t seed, const Outcome& o) {
        const std::string text = report(c, variant, seed, o);
        ADD_FAILURE() << text;
        if (const char* dir = env("TAMBERLUX_HOSTILE_OUT"))
            std::ofstream(std::string(dir) + "/" + c.name + "-" + std::to_string(seed) + ".txt") << text;
    }
};

TEST_P(Hostile, FinishesAfterHostilePlay) {
    const ScreenCase& c = std::get<0>(GetParam());
    const uint32_t part = std::get<1>(GetParam());
    if (const char* file = env("TAMBERLUX_HOSTILE_REPLAY")) {
        std::ifstream in(file);
        std::string first, name;
        std::getline(in, first);
        size_t variant = 0;
        uint32_t seed = 0;
        std::istringstream head(first);
        std::string hash, word, v, s;
        head >> hash >> word >> name >> v >> variant >> s >> seed;
        if (name != c.name || part != 0) GTEST_SKIP() << "replays " << name;
        std::string error;
        std::optional<app::Script> script = app::loadScript(file, error);
        ASSERT_TRUE(script) << error;
        ASSERT_LT(variant, c.variants.size());
        const Moves& moves = movesOf(c, variant);
        const std::vector<Event> input = eventsOf(script->events);
        const Outcome o = play(c, variant, moves, seed, &input);
        std::printf("replay %s: %s after %.2f s\n", c.name, o.ok ? ("reached " + moves.next).c_str() : o.why.c_str(),
                    o.seconds);
        EXPECT_TRUE(o.ok) << o.why;
        return;
    }

    uint32_t seeds = 0, failures = 0;
    auto run = [&](uint32_t seed) {
        const size_t variant = seed % c.variants.size();
        const Moves& moves = movesOf(c, variant);
        if (moves.next.empty()) return false;
        const Outcome o = play(c, variant, moves, seed);
        ++seeds;
        if (!o.ok) {
            ++failures;
            fail(c, variant, seed, o);
        } else if (const char* dir = env("TAMBERLUX_HOSTILE_KEEP")) {
            // Every run's input, to check that a replay reaches the same end.
            std::ofstream(std::string(dir) + "/" + c.name + "-" + std::to_string(seed) + ".txt")
                << report(c, variant, seed, o);
        }
        return true;
    };
    if (const char* one = env("TAMBERLUX_HOSTILE_SEED")) {
        if (part == 0) run(uint32_t(std::atol(one)));
        std::printf("hostile %s: seed %s %s\n", c.name, one, failures ? "failed" : "reached the next screen");
        return;
    }
    for (uint32_t seed = 1 + part * kFixedSeeds / kParts; seed <= (part + 1) * kFixedSeeds / kParts; ++seed)
        if (!run(seed)) return;
    if (part == kParts - 1)
        for (uint32_t seed : c.kept)
            if (!run(seed)) return;
    if (const char* budget = env("TAMBERLUX_HOSTILE_SECONDS"); budget && part == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(budget));
        uint32_t seed = env("TAMBERLUX_HOSTILE_FIRST_SEED") ? uint32_t(std::atol(env("TAMBERLUX_HOSTILE_FIRST_SEED")))
                                                             : 1000;
        while (std::chrono::steady_clock::now() < end)
            if (!run(seed++)) return;
    }
    std::printf("hostile %s: %u seeds, %u failed\n", c.name, seeds, failures);
}

INSTANTIATE_TEST_SUITE_P(Screens, Hostile, ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Range(0u, kParts)),
                         [](const ::testing::TestParamInfo<std::tuple<ScreenCase, uint32_t>>& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + std::to_string(std::get<1>(p.param));
                         });

}  // namespace
