// The web poster against a web service on loopback: the turn table (stored link, cache flag,
// the turn after closing), the cache at the screen's scale, replies for a poster that has gone,
// failed and refused replies, and the final screen's poster from the cache.
#include "promo_fixture.h"
#include "support/pictures.h"

#include <engine/render_texture.h>
#include <engine/settings.h>

#include <gtest/gtest.h>

namespace {

using namespace promo_test;
using engine::Settings;

// The two colours differ clearly in red, 40 against 200, so one red byte read from a cache file
// tells whether the downloaded or the previously cached picture is in it.
constexpr engine::Color4B kDownloaded{40, 160, 90, 255};
constexpr engine::Color4B kCached{200, 60, 30, 255};

std::string linkOf(int turn) { return "https://store.example.com/game" + std::to_string(turn); }
std::string posterPath(int turn) { return "/poster" + std::to_string(turn) + ".png"; }
// This key and the next are the settings entries in which the poster keeps its state per turn. The
// tests write them before opening a poster and read them back afterwards, so they must match the
// game's spelling exactly.
std::string cacheFlag(int turn) { return "isWebPosterLoadedInCache" + std::to_string(turn); }
std::string linkKey(int turn) { return "webPosterGameLink" + std::to_string(turn); }
std::string cacheFile(int turn) { return "webPoster" + std::to_string(turn) + ".png"; }

// Five turns, each with its own poster and link.
std::string bannerReply() {
    // The text {base} stands for the web service's own address and is filled in when the reply is
    // served, so the tests need not know it here. The comma goes before each turn but the first,
    // which keeps the JSON valid.
    std::string s = "{";
    for (int t = 1; t <= 5; ++t) {
        s += std::string(t > 1 ? "," : "") + "\"banner" + std::to_string(t) +
             "\":[{\"bannerlandscape\":\"{base}/wide" + std::to_string(t) + ".png\",\"bannerportrait\":\"{base}" +
             posterPath(t) + "\",\"ituneslink\":\"" + linkOf(t) + "\"}]";
    }
    return s + "}";
}

// An unreadable or absent picture gives an empty size, so a comparison fails with a message
// instead of dereferencing null.
engine::Size pictureSize(const std::string& path) {
    engine::RefPtr<engine::Image> image = engine::Image::createFromFile(path);
    return image ? engine::Size(float(image->getWidth()), float(image->getHeight())) : engine::Size();
}

class WebPosterTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // A skip in the base SetUp returns from that function only, so this one has to leave by
        // itself.
        if (IsSkipped()) return;
        web.serve("/webservice/api/banner/6", bannerReply());
        // Only the portrait pictures get a reply here. The wide ones are just links in the list.
        for (int t = 1; t <= 5; ++t) web.servePicture(posterPath(t), pngBytes(700, 940, kDownloaded));
    }
    // As a screen opens it: touch off, the mode, at z 102 with tag 102.
    RingAlert* open(int mode) {
        host->TouchStatus(false);
        // The mode is set before the poster exists and is added. A poster that gives up at once
        // puts AlertIndex back to 0, and setting it afterwards would overwrite that.
        AlertIndex = mode;
        RingAlert* poster = RingAlert::create();
        EXPECT_NE(poster, nullptr);
        // The caller gets a plain pointer that owns nothing. Tests that look at a poster after it
        // has left the host hold it in a RefPtr.
        host->addChild(poster, 102, 102);
        return poster;
    }
    // The sprite can exist while still hidden, as when its picture is on the way or has failed, so
    // both its presence and its visibility count.
    bool showing(RingAlert* poster) {
        return poster->getPosterSprite() && poster->getPosterSprite()->isVisible();
    }
    // Waits for the picture, lets it come to rest and its cache file be written.
    void waitShown(RingAlert* poster) {
        // ASSERT_TRUE needs a void function, and on failure it leaves this helper only; the
        // calling test carries on with its next line.
        ASSERT_TRUE(stepUntil(h(), [&] { return showing(poster); }));
        h().stepSeconds(0.9);
        // Without this wait a test could look for the cache file before it is complete.
        engine::RenderTexture::waitForSaves();
    }
    void tapOn(engine::Node* node) {
        // The tap goes in at a screen position, not to the node directly, so which node takes it
        // is part of what is tested.
        const engine::Vec2 p = popup_test::worldCentre(node);
        h().tap(p.x, p.y);
    }
    // The poster's box on the screen.
    engine::Size shownSize(RingAlert* poster) { return poster->getPosterSprite()->getBoundingBox().size; }

    Settings& settings = Settings::getInstance();
};

// The rule behind the rows: the cached picture is used only if the stored link equals the one in
// the reply and the cache flag is set. Turn 2 has the flag but another link, turn 4 the link but
// no flag, and both download.
TEST_F(WebPosterTest, TurnTable) {
    struct Case {
        int turn;
        const char* storedLink;  // null: the reply's own
        bool cached;
        bool downloads;
        // Closing moves the turn on by one within 1 to 5: 3 gives 4, and 5 gives 1.
        int nextTurn;
    };
    const Case cases[] = {
        {1, "", false, true, 2},                              // first launch: nothing stored
        {3, nullptr, true, false, 4},                         // same link, cached: no download
        {5, nullptr, true, false, 1},                         // the turn wraps
        {2, "https://store.example.com/old", true, true, 3},  // another game: fetched again
        {4, nullptr, false, true, 5},                         // same link, never closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn);
        settings.setInt("getPosterTurnIndex", c.turn);
        // Null and an empty string differ here: null stores the link that the reply will bring,
        // while "" in the first row stores an empty link, as on a first launch.
        settings.setString(linkKey(c.turn), c.storedLink ? c.storedLink : linkOf(c.turn));
        settings.setBool(cacheFlag(c.turn), c.cached);
        // The file gets the other colour than the served picture, so a poster that downloads
        // although it should not, or the reverse, shows up in the pixel check below.
        if (c.cached) engine::files::writeAll(h().writablePath(cacheFile(c.turn)), pngBytes(700, 940, kCached));
        // The server and the host live through all rows, so the counts are compared with their
        // values from before the row.
        const int downloadsBefore = web.count(posterPath(c.turn));
        const int handBacks = host->handBacks;

        // The poster takes itself off the host when closed; this reference keeps it alive so that
        // its parent can still be asked for.
        engine::RefPtr<RingAlert> poster = open(201);
        waitShown(poster.get());
        // The value is 1 while a downloaded or cached web poster shows and 2 once it has been
        // closed.
        EXPECT_EQ(isWebPosterLoaded, 1);
        EXPECT_EQ(web.count(posterPath(c.turn)) - downloadsBefore, c.downloads ? 1 : 0);
        EXPECT_EQ(settings.getString(linkKey(c.turn)), linkOf(c.turn));
        // A download leaves the flag clear until the poster is closed, also where it was set.
        EXPECT_EQ(settings.getBool(cacheFlag(c.turn)), !c.downloads);
        // The cache holds what is shown.
        engine::RefPtr<engine::Image> saved = engine::Image::createFromFile(h().writablePath(cacheFile(c.turn)));
        ASSERT_TRUE(saved);
        // This is the red byte of the middle pixel: row 470, column 350, in a picture 700 wide
        // with 4 bytes per pixel, so (329000 + 350) * 4 = 1317400. The size and pixel format are
        // part of the sum, so a different test picture needs a new index.
        EXPECT_EQ(saved->getData()[(470 * 700 + 350) * 4], c.downloads ? kDownloaded.r : kCached.r);
        EXPECT_EQ(host->handBacks, handBacks);  // touch stays off while it shows

        tapOn(poster->getCloseButton());
        h().stepSeconds(1.1);  // 1 s out, then the host's check
        EXPECT_EQ(poster->getParent(), nullptr);
        EXPECT_EQ(host->handBacks, handBacks + 1);
        EXPECT_EQ(AlertIndex, 0);
        EXPECT_EQ(isWebPosterLoaded, 2);
        // Closing sets the flag in both kinds of row. After a download this is what lets the same
        // turn use its cache file next time.
        EXPECT_TRUE(settings.getBool(cacheFlag(c.turn)));
        // The final screen takes its poster from this turn, not from the one that comes next.
        EXPECT_EQ(settings.getInt("lastPosterWas"), c.turn);
        EXPECT_EQ(settings.getInt("getPosterTurnIndex"), c.nextTurn);
        // Back to the value that holds before any poster has shown, so each row starts alike.
        isWebPosterLoaded = 3;
    }
}

TEST_F(WebPosterTest, TapOpensTheStoredLinkUnlessAnInGamePopupIsOpen) {
    settings.setInt("getPosterTurnIndex", 2);
    RingAlert* poster = open(201);
    waitShown(poster);
    // The call returns the links opened so far and forgets them, so each later check sees only
    // what was opened since the one before.
    openedStoreLinks();
    // Any tap on the picture must be ignored while this is not 0; once it is 0 again, the same tap
    // opens the link.
    AlertIndexEx = 53;
    tapOn(poster->getPosterSprite());
    EXPECT_TRUE(openedStoreLinks().empty());
    AlertIndexEx = 0;
    tapOn(poster->getPosterSprite());
    EXPECT_EQ(openedStoreLinks(), std::vector<std::string>{linkOf(2)});
    EXPECT_EQ(h().soundFiles().back(), "button.mp3");
    // The button must keep this tap to itself. If it also reached the picture, the link would open
    // a second time.
    tapOn(poster->getCloseButton());  // taken by the button
    EXPECT_TRUE(openedStoreLinks().empty());
}

class SmallScreenPosterTest : public WebPosterTest {
protected:
    // The constructor runs before SetUp, so the size is in place when the fixture is set up. It is
    // a member of a base class and therefore cannot go into the initialiser list.
    SmallScreenPosterTest() { screen = {384, 512}; }  // designScaleMin 0.5
};

// A cached poster comes out at the size it was cached at, on the title and the final screen.
TEST_F(SmallScreenPosterTest, CachedPosterKeepsItsSize) {
    settings.setInt("getPosterTurnIndex", 1);
    engine::RefPtr<RingAlert> poster = open(201);
    waitShown(poster.get());
    // The served 700 x 940 picture at scale 0.5 gives 350 x 470.
    EXPECT_EQ(shownSize(poster.get()), engine::Size(350, 470));
    // The file is written already scaled. Scaling it once more when it is loaded would give 175 x
    // 235, which the later size checks would catch.
    EXPECT_EQ(pictureSize(h().writablePath(cacheFile(1))), engine::Size(350, 470));
    tapOn(poster->getCloseButton());
    h().stepSeconds(1.0);

    // Closing has moved the turn on to 2, so it is set back to make the poster meet its own cache
    // file.
    settings.setInt("getPosterTurnIndex", 1);
    poster = open(201);
    waitShown(poster.get());
    EXPECT_EQ(web.count(posterPath(1)), 1);  // from the cache
    EXPECT_EQ(shownSize(poster.get()), engine::Size(350, 470));
    tapOn(poster->getCloseButton());
    h().stepSeconds(1.0);

    // No turn is set for mode 202: closing turn 1 has left it in lastPosterWas, and that selects
    // the file.
    poster = open(202);
    h().stepSeconds(0.9);
    ASSERT_TRUE(showing(poster.get()));
    EXPECT_EQ(shownSize(poster.get()), engine::Size(350, 470));
}

TEST_F(WebPosterTest, RepliesForAPosterThatHasGoneAreDropped) {
    settings.setInt("getPosterTurnIndex", 1);
    // The list: the poster goes while its request is at the server.
    web.delay("/webservice/api/banner/6", std::chrono::milliseconds(150));
    engine::RefPtr<RingAlert> first = open(201);
    // The poster may go only once the server has the request; removed earlier, there might be no
    // reply to drop.
    ASSERT_TRUE(stepUntil(h(), [&] { return web.count("/webservice/api/banner/6") == 1; }));
    host->removeChild(first.get());
    // 400 ms is well beyond the 150 ms delay, so the late reply has had time to arrive before its
    // effects are ruled out.
    settle(h(), std::chrono::milliseconds(400));
    EXPECT_FALSE(engine::files::exists(h().writablePath("bannerFile.json")));
    // A poster that was removed does not clean up as one that gives up does: the mode stays, and
    // touch is not handed back.
    EXPECT_EQ(AlertIndex, 201);
    EXPECT_EQ(host->handBacks, 0);

    // The picture: the poster goes (Play) while its picture is on the way.
    web.delay("/webservice/api/banner/6", std::chrono::milliseconds(0));
    // Now only the picture is late, so the list has been read and the poster is waiting for its
    // second request.
    web.delay(posterPath(1), std::chrono::milliseconds(150));
    engine::RefPtr<RingAlert> second = open(201);
    ASSERT_TRUE(stepUntil(h(), [&] { return web.count(posterPath(1)) == 1; }));
    host->removeChild(second.get());
    settle(h(), std::chrono::milliseconds(400));
    EXPECT_EQ(isWebPosterLoaded, 3);
    EXPECT_FALSE(second->getPosterSprite()->isVisible());
    EXPECT_FALSE(engine::files::exists(h().writablePath(cacheFile(1))));
    EXPECT_FALSE(settings.getBool(cacheFlag(1)));
    // Only closing a shown poster moves the turn on, so this one comes up again next time.
    EXPECT_EQ(settings.getInt("getPosterTurnIndex"), 1);
}

// A failure before the list is usable makes the poster leave the host, clear the mode and hand
// touch back once. A failure of the picture leaves it on the host, hidden, with the mode still
// set.
TEST_F(WebPosterTest, FailedRequestsAndShortReplies) {
    struct Case {
        const char* what;
        // Each row's change runs after the working replies and settings are restored, so one row's
        // damage does not reach the next.
        std::function<void()> arrange;
        bool givesUp;  // else stays hidden and inert
    };
    // Two rows overwrite the configured address, so the working one is kept here to restore it.
    const std::string base = web.base();
    const Case cases[] = {
        {"list 500", [&] { web.serve("/webservice/api/banner/6", "oops", 500); }, true},
        {"reply of 2 bytes", [&] { web.serve("/webservice/api/banner/6", "{}"); }, true},
        {"no web service", [&] { gameConfig.webService = ""; }, true},
        {"plain http elsewhere", [&] { gameConfig.webService = "http://example.com"; }, true},
        {"picture 404", [&] { web.remove(posterPath(1)); }, false},
        {"picture not a picture", [&] { web.serve(posterPath(1), "not a png", 200, "image/png"); }, false},
        {"picture of 8192 x 8192", [&] { web.servePicture(posterPath(1), testing_support::blankPng(8192, 8192)); }, false},
        {"picture damaged", [&] { web.servePicture(posterPath(1), testing_support::truncatedPng(pngBytes(700, 940, kDownloaded))); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web.serve("/webservice/api/banner/6", bannerReply());
        web.servePicture(posterPath(1), pngBytes(700, 940, kDownloaded));
        gameConfig.webService = base;
        settings.setInt("getPosterTurnIndex", 1);
        // With no stored link the poster has to ask for the picture, whatever the cache flag says.
        settings.setString(linkKey(1), "");
        c.arrange();
        const int handBacks = host->handBacks;

        const int pictures = web.count(posterPath(1));
        engine::RefPtr<RingAlert> poster = open(201);
        if (c.givesUp) {
            ASSERT_TRUE(stepUntil(h(), [&] { return poster->getParent() == nullptr; }));
            // The host notices that the poster has gone, and hands touch back, one step later.
            h().step();
            EXPECT_EQ(AlertIndex, 0);
            EXPECT_EQ(host->handBacks, handBacks + 1);
        } else {
            ASSERT_TRUE(stepUntil(h(), [&] { return web.count(posterPath(1)) > pictures; }));
            settle(h(), std::chrono::milliseconds(200));
            EXPECT_EQ(poster->getParent(), host);
            EXPECT_FALSE(poster->getPosterSprite()->isVisible());
            EXPECT_EQ(AlertIndex, 201);
            EXPECT_EQ(host->handBacks, handBacks);
            // A poster whose picture failed does not leave by itself, so the test removes it
            // before the next row opens another.
            host->removeChild(poster.get());
        }
        EXPECT_EQ(isWebPosterLoaded, 3);
        EXPECT_EQ(settings.getInt("getPosterTurnIndex"), 1);
        EXPECT_FALSE(engine::files::exists(h().writablePath(cacheFile(1))));
    }
    // The short reply is kept as it came.
    web.serve("/webservice/api/banner/6", "{}");
    // This poster gives up, so its pointer is not kept; only the file it leaves matters.
    open(201);
    settle(h());
    EXPECT_EQ(fileText(h(), "bannerFile.json"), "{}");
}

// Refused replies give up as a failed request does, store nothing and fetch nothing; the reply
// file still holds the bytes received.
TEST_F(WebPosterTest, RefusedReplies) {
    const std::string ok = R"("bannerlandscape":"{base}/w.png","bannerportrait":"{base}/poster1.png")";
    const std::string link = R"("ituneslink":"https://store.example.com/game1")";
    std::string deep = "1";
    // Twenty arrays around a 1. Inside the root object, its list and the element, that makes 23
    // levels.
    for (int i = 0; i < 20; ++i) deep = "[" + deep + "]";
    // The content is otherwise acceptable, so the 300 KiB of padding is the only reason to refuse
    // it.
    const std::string big = "{\"banner1\":[{" + ok + "," + link + "}],\"pad\":\"" + std::string(300 * 1024, 'x') + "\"}";
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"not JSON", "<html>busy</html>"},
        {"trailing bytes", "{\"banner1\":[]} x"},
        {"not UTF-8", "{\"banner1\":[{" + ok + ",\"ituneslink\":\"https://a.example/\xff\"}]}"},
        {"root array", "[{\"banner1\":[]}]"},
        {"member missing", "{\"banner2\":[{" + ok + "," + link + "}]}"},
        {"member not an array", "{\"banner1\":{" + ok + "," + link + "}}"},
        {"element not an object", "{\"banner1\":[\"x\"]}"},
        {"link a number", "{\"banner1\":[{" + ok + ",\"ituneslink\":5}]}"},
        {"portrait picture missing", "{\"banner1\":[{\"bannerlandscape\":\"{base}/w.png\"," + link + "}]}"},
        {"too deep", "{\"banner1\":[{" + ok + "," + link + ",\"more\":" + deep + "}]}"},
        {"too large", big},
        {"link not a web link", "{\"banner1\":[{" + ok + ",\"ituneslink\":\"javascript:alert(1)\"}]}"},
        {"picture a file", "{\"banner1\":[{\"bannerlandscape\":\"x\",\"bannerportrait\":\"file:///etc/passwd\"," +
                               link + "}]}"},
        {"second element bad", "{\"banner1\":[{" + ok + "," + link + "},{" + ok + ",\"ituneslink\":\"\"}]}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        web.serve("/webservice/api/banner/6", c.body);
        settings.setInt("getPosterTurnIndex", 1);
        // A marker that a refused reply must leave alone; an accepted one would replace it with
        // its own link.
        settings.setString(linkKey(1), "stored");
        const int handBacks = host->handBacks;
        engine::RefPtr<RingAlert> poster = open(201);
        ASSERT_TRUE(stepUntil(h(), [&] { return poster->getParent() == nullptr; }));
        h().step();
        EXPECT_EQ(AlertIndex, 0);
        EXPECT_EQ(host->handBacks, handBacks + 1);
        // The comparison uses the body with {base} filled in, since those are the bytes that were
        // sent.
        EXPECT_EQ(fileText(h(), "bannerFile.json"), web.substitute(c.body));
        EXPECT_EQ(settings.getString(linkKey(1)), "stored");
        EXPECT_TRUE(webPosterGameLink.empty());
    }
    // Checked once after the loop, so it covers all rows together.
    EXPECT_EQ(web.count(posterPath(1)), 0);
}

TEST_F(WebPosterTest, FinalScreenShowsOnlyTheCachedPosterOfTheLastClosedTurn) {
    struct Case {
        const char* what;
        int last;
        bool flag;
        const char* file;  // "png", "junk" or null
        bool shows;
    };
    const Case cases[] = {
        {"nothing closed yet", 0, false, nullptr, false},
        {"flag clear", 2, false, "png", false},
        {"file missing", 2, true, nullptr, false},
        {"file damaged", 2, true, "junk", false},
        {"turn out of range", 7, true, "png", false},
        {"cached", 3, true, "png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.setInt("lastPosterWas", c.last);
        // The current turn differs from the last closed one, so a poster that used the wrong
        // setting would look for turn 4's file.
        settings.setInt("getPosterTurnIndex", 4);
        settings.setBool(cacheFlag(c.last), c.flag);
        const std::string file = h().writablePath(cacheFile(c.last));
        // An earlier row may have left a file for the same turn: "flag clear" writes turn 2's, and
        // "file missing" must not find it.
        engine::files::removeFile(file);
        if (c.file) engine::files::writeAll(file, std::string(c.file) == "png" ? pngBytes(700, 940, kCached) : "junk");
        const int handBacks = host->handBacks;
        const int requests = int(web.arrivals().size());

        engine::RefPtr<RingAlert> poster = open(202);
        if (!c.shows) {
            // Checked before any step: mode 202 decides while it is being opened, since it waits
            // for no reply. Touch comes back only with the next step.
            EXPECT_EQ(RingIndex, 20);  // at once
            EXPECT_EQ(AlertIndex, 0);
            EXPECT_TRUE(poster->getChildren().empty());
            h().step();
            EXPECT_EQ(host->handBacks, handBacks + 1);
            host->removeChild(poster.get());
            continue;
        }
        h().stepSeconds(0.9);
        ASSERT_TRUE(showing(poster.get()));
        EXPECT_EQ(shownSize(poster.get()), engine::Size(700, 940));
        openedStoreLinks();
        tapOn(poster->getPosterSprite());  // no link here
        EXPECT_TRUE(openedStoreLinks().empty());
        tapOn(poster->getCloseButton());
        h().stepSeconds(0.7);
        EXPECT_EQ(poster->getParent(), nullptr);
        EXPECT_EQ(host->handBacks, handBacks + 1);
        EXPECT_EQ(AlertIndex, 0);
        // Unlike mode 201, showing and closing the final screen's poster changes neither this
        // value nor the turn.
        EXPECT_EQ(isWebPosterLoaded, 3);
        EXPECT_EQ(settings.getInt("getPosterTurnIndex"), 4);
        // The total of all requests is unchanged, so neither the list nor a picture was asked for.
        EXPECT_EQ(int(web.arrivals().size()), requests);
    }
}

}  // namespace
