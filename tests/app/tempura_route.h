// A tempura food's whole route, put together from the route files: the shelf file with the food's
// lines (absolute times up to the cutting screen's Next), then each later screen's lines, whose
// times count from that screen's entry, moved to the entry of the run. The tempura run test plays
// it; tempura_route (tests/app/tools) writes it as a script file for other players.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace tempura_route {

struct Food {
    const char* name;
    int index;               // SelectedTempuraFood
    const char* cutScreen;   // its cutting screen
    double cutEntry;         // its entry
    double batterEntry;      // Tempura_Level4's entry, as the cutting screen's Next leads there
    int shelfLock;           // its video lock on the shelf, 0 when free
    uint8_t colour[3];       // "tempura_<index>.png" in the placeholder art
};

inline const Food kFoods[] = {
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

inline bool hasHalves(const Food& food) { return food.index >= 5; }
inline double coatingEntry(const Food& food) { return food.batterEntry + kBatterToCoating; }
inline double fryingEntry(const Food& food) { return coatingEntry(food) + kCoatingToFrying; }
inline double platingEntry(const Food& food) { return fryingEntry(food) + kFryingToPlating; }
inline double endTime(const Food& food) { return platingEntry(food) + kPlatingToEnd; }

// Appends the script lines of the route file `dir`/`file` to `out`, each time moved by `offset`.
// A comment of the form "#<tag> line" is a line when the tag is one of `tags`; other comments,
// blank lines and "end" lines are left out (the run's own end comes last). False when the file
// can't be read or is empty.
inline bool appendRoute(const std::string& dir, const std::string& file, const std::set<std::string>& tags,
                        double offset, std::string& out) {
    std::ifstream in(dir + file);
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        any = true;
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
    return any;
}

// The food's whole script, from the title to the final screen's Share and the run's end; empty
// when a route file is missing. `dir` ends with '/'.
inline std::string compose(const std::string& dir, const Food& food) {
    std::set<std::string> tags{food.name};
    if (!hasHalves(food)) tags.insert("sliced");
    std::string script;
    bool ok = appendRoute(dir, "tempura_shelf.txt", tags, 0, script);
    if (hasHalves(food)) ok = ok && appendRoute(dir, "tempura_halves.txt", tags, food.cutEntry, script);
    ok = ok && appendRoute(dir, "tempura_batter.txt", tags, food.batterEntry, script);
    ok = ok && appendRoute(dir, "tempura_coating.txt", tags, coatingEntry(food), script);
    ok = ok && appendRoute(dir, "tempura_frying.txt", tags, fryingEntry(food), script);
    ok = ok && appendRoute(dir, "tempura_plating.txt", tags, platingEntry(food), script);
    if (!ok) return {};
    char last[32];
    std::snprintf(last, sizeof last, "%.3f end\n", endTime(food));
    return script + last;
}

}  // namespace tempura_route
