// What the tests that play a whole route through the tamberlux executable share: the run itself
// (headless, SDL's offscreen driver, its report parsed and its scene changes listed), the photo it
// left, and the share of a rectangle of that photo in a set of colours.
#pragma once

#include "support/pixels.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/base.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace app_run {

struct Run {
    rapidjson::Document report;
    std::vector<std::string> scenes;  // every scene change's screen, the first scene included
    std::vector<double> entered;      // and its game time
};

// Runs `tamberlux --headless FLAGS --report DIR/r.json` with stderr in DIR/err (shown when the run
// fails). Call it under ASSERT_NO_FATAL_FAILURE.
inline void play(const std::string& dir, const std::string& flags, Run& run) {
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + TAMBERLUX_BINARY + " --headless " + flags +
                            " --report " + dir + "r.json 2>" + dir + "err";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << engine::files::readText(dir + "err");
    run.report.Parse(engine::files::readText(dir + "r.json").c_str());
    ASSERT_TRUE(run.report.IsObject());
    for (const auto& s : run.report["scenes"].GetArray()) {
        run.scenes.push_back(s["screen"].GetString());
        run.entered.push_back(s["t"].GetDouble());
    }
}

// The photo a run saved, decoded; null when it is missing or broken.
inline engine::RefPtr<engine::Image> photoAt(const std::string& path) {
    engine::RefPtr<engine::Image> image(engine::Image::createFromFile(path));
    engine::drainAutoreleasePool();  // no director runs here: the pool's hold on the picture goes now
    return image;
}

// The photo of a whole-dish run, checked as every such run leaves it: DIR/w/RenderedImage.jpg,
// listed among the report's files, not empty, copied whole to DIR/shared/ by Share, decoded at
// the screen's size (768x1024). Null (the failure recorded) when it is missing, broken or of
// another size.
inline engine::RefPtr<engine::Image> dishPhoto(const std::string& dir, const rapidjson::Value& report) {
    const std::string photo = dir + "w/RenderedImage.jpg";
    bool listed = false;
    for (const auto& f : report["files"].GetArray()) listed |= std::string(f.GetString()) == "RenderedImage.jpg";
    EXPECT_TRUE(listed);
    const std::string bytes = engine::files::readText(photo);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(engine::files::readText(dir + "shared/RenderedImage.jpg"), bytes);
    engine::RefPtr<engine::Image> image = photoAt(photo);
    EXPECT_TRUE(image) << photo;
    if (!image) return image;
    EXPECT_EQ(image->getWidth(), 768);
    EXPECT_EQ(image->getHeight(), 1024);
    if (image->getWidth() != 768 || image->getHeight() != 1024) return {};
    return image;
}

// The share of the pixels of a world rectangle (every fourth pixel each way) that match one of
// `colours` within 24 a channel.
inline double shareOf(const engine::Image& image, int x0, int x1, int y0, int y1,
                      std::initializer_list<engine::Color4B> colours) {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; y += 4) {
        for (int x = x0; x < x1; x += 4) {
            engine::Color4B p = testing_support::pixelAt(image, x, y);
            p.a = 255;  // the photo is colour only
            ++all;
            hits += std::any_of(colours.begin(), colours.end(),
                                [&](engine::Color4B c) { return bool(testing_support::colorNear(p, c, 24)); });
        }
    }
    return double(hits) / all;
}

}  // namespace app_run
