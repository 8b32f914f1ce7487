// The renderer's fill savings (no blending for opaque pictures, nothing drawn under a later
// opaque picture, no depth and stencil clears) change no pixel of any shell screen: every frame
// looked at is drawn twice, with the savings on and off, and the two must be byte for byte the
// same. The title online with its poster, new-game icon, more-games list and exit pop-up; the
// fade to the dish selection and each in-game pop-up over it; the final screen with its photo
// and the poster from the cache.
#include "screen_fixture.h"

#include "shell/RingAlertExtra.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/renderer.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace screen_test;

class FillSavingsTest : public ScreenTest {
protected:
    void TearDown() override {
        if (harness) h().director().getRenderer().setFillOptimizations(true);
        ScreenTest::TearDown();
    }

    // The frame as it stands, drawn with the savings on and then off.
    void compare(const std::string& what) {
        engine::Director& d = h().director();
        engine::Renderer& r = d.getRenderer();
        auto draw = [&](bool savings) {
            r.setFillOptimizations(savings);
            r.clear({0, 0, 0, 1});
            d.drawScene();
            r.flush();
            return h().frame();
        };
        const engine::RendererStats before = r.stats();
        const std::vector<uint8_t> saved = draw(true);
        unblended += r.stats().unblendedQuads - before.unblendedQuads;
        hidden += r.stats().hiddenQuads - before.hiddenQuads;
        const std::vector<uint8_t> plain = draw(false);
        r.setFillOptimizations(true);
        ++frames;
        ASSERT_EQ(saved.size(), plain.size());
        if (saved == plain) return;
        size_t differ = 0, first = saved.size();
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved[i] != plain[i]) {
                ++differ;
                if (first == saved.size()) first = i;
            }
        EXPECT_EQ(differ, 0u) << what << " at " << h().time() << " s: " << differ << " bytes differ, the first at pixel "
                              << first / 4 % 768 << ", " << 1023 - first / 4 / 768 << " (from the lower left)";
    }
    // Steps `seconds`, comparing every `every` frames.
    void run(const std::string& what, double seconds, int every = 15) {
        const int n = int(seconds * 60 + 0.5);
        for (int i = 1; i <= n; ++i) {
            h().step();
            if (i % every == 0) compare(what);
        }
    }
    void servePromotions() {
        web.serve("/webservice/api/banner/6",
                  R"({"banner1":[{"bannerlandscape":"{base}/poster.png","bannerportrait":"{base}/poster.png",)"
                  R"("ituneslink":"https://store.example.com/poster"}]})");
        std::string games = R"({"moregame":[)";
        for (int i = 0; i < 16; ++i)
            games += std::string(i ? "," : "") + R"({"icon":"{base}/icon.png","ituneslink":"https://store.example.com/g)" +
                     std::to_string(i) + R"(","appname":"Game )" + std::to_string(i) + "\"}";
        web.serve("/webservice/api/moregames/6", games + "]}");
        web.serve("/webservice/api/singlegame/6",
                  R"({"singlegame":[{"icon":"{base}/new.png","ituneslink":"https://store.example.com/new"}]})");
        // A poster with a see-through border, opaque icons.
        web.servePicture("/poster.png", pngBytes(700, 940, {200, 60, 40, 230}));
        web.servePicture("/icon.png", pngBytes(100, 100, {40, 160, 90, 255}));
        web.servePicture("/new.png", pngBytes(110, 110, {230, 60, 140, 255}));
        gameConfig.webService = web.base();
        setOnline(true);
        engine::Settings::getInstance().setInt("getPosterTurnIndex", 1);
    }

    unsigned frames = 0, unblended = 0, hidden = 0;
};

TEST_F(FillSavingsTest, EveryShellScreenIsTheSameWithAndWithout) {
    servePromotions();
    ScreenManager::onSplash();
    Splash* title = runningScreen<Splash>();
    ASSERT_NE(title, nullptr);
    compare("title, first frame");
    run("title", 14.0, 40);  // loading, the fly-in, the poster dropping in, the new-game icon
    ASSERT_TRUE(stepUntil(h(), [] { return isLoadedAllImageFromServer == 1; }));
    compare("title with its poster");

    // Pop-ups over the title, opened as its buttons open them: the more-games list (every
    // picture is in memory now), then the exit pop-up over it.
    AlertIndex_MoreGame = 200;
    RingAlert_MoreGame* list = RingAlert_MoreGame::create();
    ASSERT_NE(list, nullptr);
    title->addChild(list, 101, 1001);
    run("title, more-games list", 1.5, 30);
    AlertIndexEx = 51;
    RingAlertExtra* exit = RingAlertExtra::create();
    ASSERT_NE(exit, nullptr);
    title->addChild(exit, 101);
    run("title, exit pop-up", 1.5, 30);

    // The fade to the dish selection, then each in-game pop-up over it.
    ScreenManager::onLevelSelect();
    run("title to the dish selection", 1.5, 10);
    LevelSelect* selection = runningScreen<LevelSelect>();
    ASSERT_NE(selection, nullptr);
    for (int kind : {31, 51, 52, 53}) {
        AlertIndexEx = kind;
        FoodIndex = 1;
        LevelNumber = 1;
        RingAlertExtra* popup = RingAlertExtra::create();
        ASSERT_NE(popup, nullptr);
        selection->addChild(popup, 101);
        run("dish selection, pop-up " + std::to_string(kind), 1.0, 20);
        popup->removeFromParent();
    }
    AlertIndexEx = 0;

    // The final screen: the photo in its frame, then the poster of turn 1 from the cache.
    RingIndex = 0;
    engine::Settings& settings = engine::Settings::getInstance();
    settings.setInt("lastPosterWas", 1);
    settings.setBool("isWebPosterLoadedInCache1", true);
    ASSERT_TRUE(engine::files::writeAll(h().writablePath("webPoster1.png"), pngBytes(700, 940, {90, 40, 200, 255})));
    std::vector<uint8_t> photo(768u * 1024u * 4u, 255);
    for (size_t i = 0; i < photo.size(); i += 4) photo[i] = uint8_t(i / 4 % 768 / 3);
    engine::RefPtr<engine::Image> image = engine::Image::createFromPixels(768, 1024, photo.data());
    ASSERT_TRUE(engine::files::writeAll(h().writablePath("RenderedImage.jpg"), image->encodeJPEG()));
    ScreenManager::onLastScreen();
    run("final screen", 3.0, 15);
    ASSERT_NE(runningScreen<LastScreen>(), nullptr);
    EXPECT_EQ(AlertIndex, 202);  // the cached poster is up

    // The savings were at work, not merely switched on.
    EXPECT_GT(frames, 50u);
    EXPECT_GT(unblended, 0u);
    EXPECT_GT(hidden, 0u);
}

}  // namespace
