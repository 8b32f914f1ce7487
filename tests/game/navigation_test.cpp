// Navigation: the title, dish selection and final-screen operations and the shape every
// cooking-step and plating operation shares (indexScene, the texture purge before or after
// building, the transition and its length), and a builder that yields no scene.
#include "support/harness.h"

#include "shell/GameState.h"
#include "shell/LastScreen.h"
#include "shell/LevelSelect.h"
#include "shell/ScreenManager.h"
#include "shell/Splash.h"

#include <engine/sprite.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

constexpr int kWidth = 96, kHeight = 128;

// What the test builder saw: the number of cached textures when it ran.
std::optional<size_t> cachedAtBuild;

engine::Scene* buildTestScreen() {
    cachedAtBuild = engine::Director::getInstance()->getTextureCache().size();
    auto* scene = engine::Scene::create();
    auto* screen = engine::LayerColor::create({0, 200, 0, 255});
    screen->setName("TestScreen");
    screen->addChild(engine::Sprite::create("test_blue.png"));
    scene->addChild(screen);
    return scene;
}

engine::Scene* buildNothing() {
    cachedAtBuild = engine::Director::getInstance()->getTextureCache().size();
    return nullptr;
}

struct NavigationCase {
    const char* name;
    std::function<void()> operation;
    bool fromRunningScene;               // else: no scene runs yet
    const char* target;                  // the screen that runs at the end; null: the one before stays
    int indexScene;                      // after the operation (it is 5 before)
    std::optional<size_t> cachedAtBuild; // test builders: textures cached while building
    size_t cachedAfter;                  // textures cached right after the operation
    int framesToSettle;                  // until no change is under way
    bool fades;                          // a dark frame in between
};

void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }

std::string screenName(engine::Scene* scene) {
    if (!scene || scene->getChildren().empty()) return "";
    engine::Node* screen = scene->getChildren().front();
    if (dynamic_cast<Splash*>(screen)) return "Splash";
    if (dynamic_cast<LevelSelect*>(screen)) return "LevelSelect";
    if (dynamic_cast<LastScreen*>(screen)) return "LastScreen";
    return screen->getName();
}

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, BuildsPurgesAndChangesAsTheTargetAsks) {
    const NavigationCase& c = GetParam();
    testing_support::Harness harness(kWidth, kHeight);
    engine::Director& director = harness.director();
    engine::TextureCache& cache = director.getTextureCache();
    // The leaving screen, red, holds test_green.png; test_red.png is cached but used by nothing.
    if (c.fromRunningScene) {
        auto* scene = engine::Scene::create();
        auto* screen = engine::LayerColor::create({200, 0, 0, 255});
        screen->setName("Leaving");
        screen->addChild(engine::Sprite::create("test_green.png"));
        scene->addChild(screen);
        director.runWithScene(scene);
    }
    cache.addImage("test_red.png");
    harness.step();  // the new texture's own reference goes with the frame's pool
    const size_t cachedBefore = cache.size();
    indexScene = 5;
    cachedAtBuild.reset();

    c.operation();
    EXPECT_EQ(indexScene, c.indexScene);
    EXPECT_EQ(cachedAtBuild, c.cachedAtBuild) << "cached before: " << cachedBefore;
    EXPECT_EQ(cache.size(), c.cachedAfter);

    int frames = 0;
    bool dark = false;
    while (director.isChangingScene() && frames < 120) {
        harness.step();
        ++frames;
        const engine::Color4B p = harness.pixel(kWidth / 2, kHeight * 9 / 10);
        dark = dark || (p.r < 40 && p.g < 40 && p.b < 40);
    }
    EXPECT_EQ(frames, c.framesToSettle);
    EXPECT_EQ(dark, c.fades);
    EXPECT_EQ(screenName(director.getRunningScene()), c.target ? c.target : (c.fromRunningScene ? "Leaving" : ""));
}

const auto openLevel = [](float seconds) {
    return [seconds] { ScreenManager::openLevel(&buildTestScreen, seconds); };
};

// Cached before each operation: test_green.png (held by the leaving screen, when there is one) and
// test_red.png (held by nothing). The test screen holds test_blue.png; the title, the dish
// selection and the final screen hold the pictures below.
constexpr size_t kTitlePictures = 31;
constexpr size_t kDishSelectionPictures = 18;
constexpr size_t kFinalScreenPictures = 13;

INSTANTIATE_TEST_SUITE_P(
    Operations, Navigation,
    ::testing::Values(
        NavigationCase{"TitleAtLaunch", ScreenManager::onSplash, false, "Splash", 0, std::nullopt, kTitlePictures, 0,
                       false},
        NavigationCase{"TitleReplacesAtOnce", ScreenManager::onSplash, true, "Splash", 0, std::nullopt,
                       kTitlePictures + 1, 1, false},
        // No purge: test_red.png stays. The screens store indexScene = 1 themselves.
        NavigationCase{"DishSelectionFadesHalfSecond", ScreenManager::onLevelSelect, true, "LevelSelect", 1,
                       std::nullopt, 2 + kDishSelectionPictures, 30, true},
        NavigationCase{"FinalScreenFadesHalfSecond", ScreenManager::onLastScreen, true, "LastScreen", 1, std::nullopt,
                       2 + kFinalScreenPictures, 30, true},
        // The title's shape with a builder that shows when the purge runs: after building.
        NavigationCase{"TitleShapePurgesAfterBuilding", [] { ScreenManager::showTitle(&buildTestScreen); }, true,
                       "TestScreen", 5, 2, 2, 1, false},
        NavigationCase{"LevelFadeHalfSecond", openLevel(0.5f), true, "TestScreen", 1, 1, 2, 30, true},
        NavigationCase{"LevelFadeFifthSecond", openLevel(0.2f), true, "TestScreen", 1, 1, 2, 12, true},
        NavigationCase{"LevelWithoutFade", openLevel(0), true, "TestScreen", 1, 1, 2, 1, false},
        // A screen that could not be built: the running one stays, no change is under way.
        NavigationCase{"LevelNotBuilt", [] { ScreenManager::openLevel(&buildNothing, 0.5f); }, true, nullptr, 1, 1, 1, 0,
                       false},
        NavigationCase{"TitleNotBuilt", [] { ScreenManager::showTitle(&buildNothing); }, true, nullptr, 5, 2, 1, 0, false},
        NavigationCase{"NothingBuiltAtLaunch", [] { ScreenManager::showTitle(&buildNothing); }, false, nullptr, 5, 1, 0, 0,
                       false}),
    [](const ::testing::TestParamInfo<NavigationCase>& p) { return std::string(p.param.name); });

}  // namespace
