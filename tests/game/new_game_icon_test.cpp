// The title's new-game icon against a web service on loopback: asked for once per run and then
// shown at once (also offline), the last game of the reply, the tap, a picture after Play,
// replies for a title that has gone, and the replies and pictures that leave it hidden.
#include "promo_fixture.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

namespace {

using namespace promo_test;

// Exercises the title's new-game icon as a chain of two requests: the list at this path, then the
// picture named by the list's last entry. A test adds an icon to the host node, steps frames until
// the server has seen a request or the texture flag is set, and then checks the frame's
// visibility. The results live in globals, isNewGameTextureLoaded, webNewGameTexture and
// webIconLink_Stable, so they outlast the icon that fetched them and decide whether the next one
// asks again.
constexpr const char* kList = "/webservice/api/singlegame/6";

// The first entry is a decoy: its picture must never be requested. {base} stands for the server's
// own address and is filled in by the server, so the saved file is compared with the substituted
// text.
std::string singleReply(const std::string& lastLink) {
    return R"({"singlegame":[{"icon":"{base}/first.png","ituneslink":"https://store.example.com/first"},)"
           R"({"icon":"{base}/newgame.png","ituneslink":")" + lastLink + R"("}]})";
}

class NewGameIconTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this body has to stop by
        // itself.
        if (IsSkipped()) return;
        web.serve(kList, singleReply("https://store.example.com/newgame"));
        web.servePicture("/newgame.png", pngBytes(90, 90, {250, 20, 120, 255}));
    }
    // As the title does in its creation.
    NewGameIcon* addIcon() {
        NewGameIcon* icon = NewGameIcon::create(engine::Vec2(89, 95), 1.0f);
        EXPECT_NE(icon, nullptr);
        host->addChild(icon, 14);
        return icon;
    }
    void tapFrame(NewGameIcon* icon, bool playEnabled) {
        const engine::Vec2 p = popup_test::worldCentre(icon->getFrame());
        icon->onTitleTouch(p, playEnabled);
    }
};

TEST_F(NewGameIconTest, LoadedOncePerRunAndShownAtOnceAfter) {
    NewGameIcon* first = addIcon();
    EXPECT_FALSE(first->getFrame()->isVisible());
    ASSERT_TRUE(stepUntil(h(), [] { return isNewGameTextureLoaded; }));
    EXPECT_TRUE(first->getFrame()->isVisible());
    EXPECT_EQ(first->getIcon()->getTexture(), webNewGameTexture);
    // The served picture is 90 x 90, so a size of 110 x 110 shows that it was fitted to the icon's
    // place.
    EXPECT_EQ(first->getIcon()->getContentSize(), engine::Size(110, 110));  // in the icon's place
    EXPECT_EQ(webIconLink_Stable, "https://store.example.com/newgame");  // the last game
    EXPECT_EQ(web.count("/first.png"), 0);
    EXPECT_EQ(fileText(h(), "singlegame.json"), web.substitute(singleReply("https://store.example.com/newgame")));

    // Reading the opened links also clears them, so this call empties the list before the taps are
    // counted.
    openedStoreLinks();
    tapFrame(first, false);  // before PlayEnable
    EXPECT_TRUE(openedStoreLinks().empty());
    EXPECT_TRUE(first->onTitleTouch(engine::Vec2(89, 95), true));
    EXPECT_FALSE(first->onTitleTouch(engine::Vec2(400, 500), true));
    EXPECT_EQ(openedStoreLinks(), std::vector<std::string>{"https://store.example.com/newgame"});
    EXPECT_EQ(h().soundFiles().back(), "button.mp3");

    // The next title, offline: the kept picture at once, nothing asked.
    host->removeChild(first);
    // Offline only while the icon is created. The network is back before the wait below, so a late
    // request would still reach the server and raise the count.
    setOnline(false);
    const size_t requests = web.arrivals().size();
    NewGameIcon* second = addIcon();
    setOnline(true);
    EXPECT_TRUE(second->getFrame()->isVisible());
    EXPECT_EQ(second->getIcon()->getTexture(), webNewGameTexture);
    settle(h(), std::chrono::milliseconds(100));
    EXPECT_EQ(web.arrivals().size(), requests);
    openedStoreLinks();
    tapFrame(second, true);
    EXPECT_EQ(openedStoreLinks(), std::vector<std::string>{"https://store.example.com/newgame"});
}

TEST_F(NewGameIconTest, APictureAfterPlayIsDiscardedAndTheNextTitleAsksAgain) {
    web.delay("/newgame.png", std::chrono::milliseconds(100));
    NewGameIcon* icon = addIcon();
    // Wait until the picture request has arrived, so that isSplash changes between the request and
    // its delayed reply.
    ASSERT_TRUE(stepUntil(h(), [&] { return web.count("/newgame.png") == 1; }));
    isSplash = false;  // Play
    settle(h());
    EXPECT_FALSE(isNewGameTextureLoaded);
    EXPECT_EQ(webNewGameTexture, nullptr);
    EXPECT_FALSE(icon->getFrame()->isVisible());

    host->removeChild(icon);
    isSplash = true;
    NewGameIcon* next = addIcon();
    ASSERT_TRUE(stepUntil(h(), [] { return isNewGameTextureLoaded; }));
    EXPECT_TRUE(next->getFrame()->isVisible());
    EXPECT_EQ(web.count(kList), 2);
}

TEST_F(NewGameIconTest, RepliesForATitleThatHasGoneAreDropped) {
    web.delay(kList, std::chrono::milliseconds(100));
    // The reference keeps the icon alive after removeChild, so the late reply finds an icon that
    // is off the scene but not destroyed.
    engine::RefPtr<NewGameIcon> icon = addIcon();
    ASSERT_TRUE(stepUntil(h(), [&] { return web.count(kList) == 1; }));
    host->removeChild(icon.get());
    settle(h());
    EXPECT_FALSE(engine::files::exists(h().writablePath("singlegame.json")));
    EXPECT_TRUE(webIconLink_Stable.empty());
    EXPECT_EQ(web.count("/newgame.png"), 0);
}

TEST_F(NewGameIconTest, RepliesAndPicturesThatLeaveItHidden) {
    const struct {
        const char* what;
        std::string list;
        int status;
        // "png" is a marker for a valid 90 x 90 picture; other text is served as the raw bytes.
        std::string picture;  // empty: none served
    } cases[] = {
        {"list 500", "busy", 500, "png"},
        {"reply of 2 bytes", "[]", 200, "png"},
        {"not JSON", "singlegame", 200, "png"},
        {"icon not a web URL", R"({"singlegame":[{"icon":"ftp://x/newgame.png","ituneslink":"https://a.example/"}]})", 200,
         "png"},
        {"link missing", R"({"singlegame":[{"icon":"{base}/newgame.png"}]})", 200, "png"},
        {"empty array", R"({"singlegame":[]})", 200, "png"},
        {"picture 404", singleReply("https://a.example/"), 200, ""},
        {"picture not a picture", singleReply("https://a.example/"), 200, "GIF89a"},
        {"picture of 8192 x 8192", singleReply("https://a.example/"), 200, testing_support::blankPng(8192, 8192)},
    };
    // The rows share one run. This works because no row may set isNewGameTextureLoaded; once set,
    // the next icon would ask for nothing and its wait would fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        web.serve(kList, c.list, c.status);
        // Without the removal, the picture served in SetUp or by an earlier row would still
        // answer.
        if (c.picture.empty()) web.remove("/newgame.png");
        else web.servePicture("/newgame.png", c.picture == "png" ? pngBytes(90, 90, {1, 2, 3, 255}) : c.picture);
        // The count runs on across rows, so each wait is for one more than this; a plain "above 0"
        // would already hold in the second row.
        const int lists = web.count(kList);
        NewGameIcon* icon = addIcon();
        ASSERT_TRUE(stepUntil(h(), [&] { return web.count(kList) > lists; }));
        settle(h());
        EXPECT_FALSE(isNewGameTextureLoaded);
        EXPECT_FALSE(icon->getFrame()->isVisible());
        host->removeChild(icon);
    }
}

}  // namespace
