// What the tests of the title, the dish selection and the final screen share: a 768x1024
// harness (all design scales 1, so design points are world points), the game's Java side in a
// real JVM (connectivity and the record of every call into Java), the shell's globals as at
// launch with no web service (every request fails at once), the screens opened through
// ScreenManager, and the scene changes as they happen.
#pragma once

#include "promo_fixture.h"

#include "courses/level/LevelScreen.h"
#include "shell/LastScreen.h"
#include "shell/LevelSelect.h"
#include "shell/ScreenManager.h"
#include "shell/Splash.h"

#include <engine/director.h>
#include <engine/jni.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace screen_test {

using namespace promo_test;

// The screen layer of the running scene, when it is a T.
template <class T>
T* runningScreen() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().front());
}

inline std::string screenNameOf(engine::Scene* scene) {
    engine::Node* screen = scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
    if (dynamic_cast<Splash*>(screen)) return "Splash";
    if (dynamic_cast<LevelSelect*>(screen)) return "LevelSelect";
    if (dynamic_cast<LastScreen*>(screen)) return "LastScreen";
    if (auto* level = dynamic_cast<LevelScreen*>(screen)) return level->row().screen;
    return "other";
}

// How often t occurs in v.
template <class T>
int countOf(const std::vector<T>& v, const T& t) {
    return int(std::count(v.begin(), v.end(), t));
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<testing_support::Harness>(768, 1024);
        harness->skipDraws();  // pixel reads draw what they need
        if (!useJavaSide()) GTEST_SKIP() << "another JVM runs in this process; ctest runs this test alone";
        resetPromotions("");
        setOnline(false);
        engine::Settings& settings = engine::Settings::getInstance();
        settings.setBool("isSound", true);
        settings.setInt("isScrollTime1", 8);  // no scroll hint unless a test asks for one
        h().director().onSceneChanged = [this](engine::Scene* s) { scenes.push_back(screenNameOf(s)); };
    }
    void TearDown() override {
        if (!harness) return;
        h().director().onSceneChanged = nullptr;
        h().step();
        forgetPromotionPictures();
        gameConfig = {};
    }
    testing_support::Harness& h() { return *harness; }

    void tapAt(engine::Vec2 p) { h().tap(p.x, p.y); }
    void tapOn(engine::Node* node) { tapAt(popup_test::worldCentre(node)); }

    // The methods called on the Java side since the last call (their arguments in `args`).
    std::vector<std::string> javaMethods() {
        std::vector<std::string> methods;
        args.clear();
        for (engine::jni::RecordedCall& c : engine::jni::drainJavaCalls()) {
            methods.push_back(c.method);
            args.push_back(c.args);
        }
        return methods;
    }
    std::vector<std::string> linksOpened() {
        std::vector<std::string> links;
        const std::vector<std::string> methods = javaMethods();
        for (size_t i = 0; i < methods.size(); ++i)
            if (methods[i] == "showMoreApps" && !args[i].empty()) links.push_back(args[i][0]);
        return links;
    }
    // Effects played since `from` (an index into the recording).
    std::vector<std::string> soundsSince(size_t from) {
        const std::vector<std::string> all = h().soundFiles();
        return {all.begin() + long(std::min(from, all.size())), all.end()};
    }

    std::unique_ptr<testing_support::Harness> harness;
    PromoServer web;  // serves nothing until a test says what
    std::vector<std::string> scenes;
    std::vector<std::vector<std::string>> args;
};

}  // namespace screen_test
