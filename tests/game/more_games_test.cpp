// The more-games list against a web service on loopback: the preloader's chain of pictures (one
// request at a time, the flag only after the last), a picture that fails, a short list, Play
// during the chain, failed and refused lists, the list shown from memory, and offline.
#include "promo_fixture.h"
#include "support/pictures.h"

#include <engine/label.h>

#include <gtest/gtest.h>

namespace {

using namespace promo_test;

// Every path, link and name is made from the index alone, so a test can check slot i without a
// table, and picturesAsked() can turn a path back into its index.
std::string iconPath(int i) { return "/icon" + std::to_string(i) + ".png"; }
std::string linkOf(int i) { return "https://store.example.com/more" + std::to_string(i); }
std::string nameOf(int i) { return "Game " + std::to_string(i); }

// The text "{base}" stays in the body as a placeholder. Tests that need the bytes as the client
// receives them pass this string through web.substitute().
std::string gamesReply(int games) {
    std::string s = "{\"moregame\":[";
    for (int i = 0; i < games; ++i)
        s += std::string(i ? "," : "") + "{\"icon\":\"{base}" + iconPath(i) + "\",\"ituneslink\":\"" + linkOf(i) +
             "\",\"appname\":\"" + nameOf(i) + "\"}";
    return s + "]}";
}

// Looks at direct children only and returns the first label, or nullptr if there is none. The
// callers dereference the result unchecked, so a box without a label crashes the test instead of
// failing it.
engine::Label* labelIn(engine::Node* box) {
    for (engine::Node* child : box->getChildren())
        if (auto* label = dynamic_cast<engine::Label*>(child)) return label;
    return nullptr;
}

class MoreGamesTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // A skip inside the base SetUp() only returns from that function, so this one has to stop
        // by itself before it uses the server.
        if (IsSkipped()) return;
        serveGames(16);
    }
    void serveGames(int games) {
        web.serve("/webservice/api/moregames/6", gamesReply(games));
        // The red channel makes each picture's colour different. With 16 games it reaches 150,
        // which still fits the byte.
        for (int i = 0; i < games; ++i) web.servePicture(iconPath(i), pngBytes(64, 64, {uint8_t(10 * i), 90, 200, 255}));
    }
    // As an opener does: touch off, 200, at z 101 with tag 1001; the title's preloader is then
    // put out of sight.
    RingAlert_MoreGame* open(bool preloader) {
        host->TouchStatus(false);
        AlertIndex_MoreGame = 200;
        RingAlert_MoreGame* list = RingAlert_MoreGame::create();
        EXPECT_NE(list, nullptr);
        host->addChild(list, 101, 1001);
        if (preloader) {
            list->setPosition(50000, 6000);
            list->setScale(0);
        }
        return list;
    }
    // The pictures asked for so far, in order (their indices).
    std::vector<int> picturesAsked() {
        std::vector<int> asked;
        // rfind with position 0 is a prefix test, which leaves out the list request. For
        // "/icon12.png", substr(5) gives "12.png" and stoi stops at the dot, giving 12.
        for (const std::string& p : web.arrivals())
            if (p.rfind("/icon", 0) == 0) asked.push_back(std::stoi(p.substr(5)));
        return asked;
    }
    // The end is included: upTo(15) holds 16 indices, and upTo(k) is what a chain that stopped at
    // picture k has asked for.
    static std::vector<int> upTo(int last) {
        std::vector<int> v;
        for (int i = 0; i <= last; ++i) v.push_back(i);
        return v;
    }
};

TEST_F(MoreGamesTest, PreloaderFetchesThePicturesOneAtATime) {
    RingAlert_MoreGame* list = open(true);
    ASSERT_NE(list->getConnectingLayer(), nullptr);
    bool flagEarly = false;
    int ahead = 0;
    // The condition also takes measurements on each check. ahead keeps the largest gap between
    // pictures asked for and pictures counted, so two requests in flight together would leave it
    // at 2 even if the chain later caught up.
    ASSERT_TRUE(stepUntil(h(), [&] {
        const int asked = int(picturesAsked().size());
        ahead = std::max(ahead, asked - list->getIconCounter());
        flagEarly = flagEarly || (isLoadedAllImageFromServer != 0 && list->getIconCounter() < 16);
        return isLoadedAllImageFromServer == 1;
    }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(ahead, 1);  // the next picture is asked for only once the last has arrived
    EXPECT_FALSE(flagEarly);
    EXPECT_EQ(picturesAsked(), upTo(15));
    EXPECT_EQ(list->getIconCounter(), 16);
    EXPECT_EQ(fileText(h(), "moregame.json"), web.substitute(gamesReply(16)));
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(webStrMoregameURL[i], linkOf(i));
        EXPECT_EQ(webStrIconURL[i], web.url(iconPath(i)));
        ASSERT_NE(webTexture[i], nullptr);
        EXPECT_EQ(list->getBoxPicture(i)->getTexture(), webTexture[i]);
        EXPECT_EQ(list->getBoxPicture(i)->getContentSize(), engine::Size(100, 100));  // in the icon's place
        EXPECT_EQ(labelIn(list->getGameBox(i))->getString(), nameOf(i));
    }
    // The hidden copy came up with the first picture; the preloader stays with its screen.
    EXPECT_EQ(list->getConnectingLayer(), nullptr);
    // Longer than the 0.7 s pop-in, so the board has reached its final scale.
    h().stepSeconds(0.8);
    EXPECT_FLOAT_EQ(list->getListBoard()->getScale(), 1.0f);
    EXPECT_EQ(list->getParent(), host);
    EXPECT_EQ(AlertIndex_MoreGame, 200);
    EXPECT_EQ(host->handBacks, 0);
}

TEST_F(MoreGamesTest, AFailedPictureStopsTheChain) {
    enum class Fault { Missing, NotAPicture, TooLarge };
    const struct {
        int k;
        Fault fault;
    } cases[] = {{0, Fault::Missing}, {4, Fault::TooLarge}, {7, Fault::Missing}, {15, Fault::NotAPicture}};
    // The order of the cases matters: k must rise. Each chain ends at its own k, so the next,
    // larger k has not been asked for before and its count goes from 0 to 1. With 7 ahead of 4,
    // picture 4 would already have been counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "picture " << c.k);
        resetPromotions(web.base());
        host->removeAllChildren();
        // The cases share one server whose arrivals add up, so only the requests after this mark
        // belong to the current case.
        const size_t before = web.arrivals().size();
        // Puts back the picture that the previous case removed or replaced; without it the chain
        // would stop at the earlier fault.
        serveGames(16);
        if (c.fault == Fault::NotAPicture) web.serve(iconPath(c.k), "<html>gone</html>", 200, "text/html");
        else if (c.fault == Fault::TooLarge) web.servePicture(iconPath(c.k), testing_support::blankPng(8192, 8192));
        else web.remove(iconPath(c.k));

        RingAlert_MoreGame* list = open(true);
        ASSERT_TRUE(stepUntil(h(), [&] { return web.count(iconPath(c.k)) == 1; }));
        // Leaves time for a wrong further request to show up before the arrivals are read.
        settle(h());
        std::vector<int> asked;
        const std::vector<std::string> all = web.arrivals();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].rfind("/icon", 0) == 0) asked.push_back(std::stoi(all[i].substr(5)));
        EXPECT_EQ(asked, upTo(c.k));
        EXPECT_EQ(list->getIconCounter(), c.k);
        EXPECT_EQ(isLoadedAllImageFromServer, 0);
        // The connecting layer goes away with the first picture, so it is still there only when
        // picture 0 itself fails.
        EXPECT_EQ(list->getConnectingLayer() != nullptr, c.k == 0);
        EXPECT_EQ(AlertIndex_MoreGame, 200);
    }
}

TEST_F(MoreGamesTest, AShortListStopsAtItsEnd) {
    serveGames(10);
    webStrIconURL[12] = "https://old.example.com/icon.png";  // from an earlier reply
    RingAlert_MoreGame* list = open(true);
    ASSERT_TRUE(stepUntil(h(), [&] { return list->getIconCounter() == 10; }));
    settle(h());
    EXPECT_EQ(picturesAsked(), upTo(9));
    EXPECT_EQ(list->getIconCounter(), 10);
    // The flag stands for a full set of 16, so ten good pictures do not raise it.
    EXPECT_EQ(isLoadedAllImageFromServer, 0);
    EXPECT_EQ(webStrIconURL[12], "");
    EXPECT_EQ(labelIn(list->getGameBox(12))->getString(), "");
}

TEST_F(MoreGamesTest, PlayDuringTheChainStopsIt) {
    // Keeps picture 3 in flight while isSplash changes, so the stop is tested with a request
    // pending.
    web.delay(iconPath(3), std::chrono::milliseconds(100));
    RingAlert_MoreGame* list = open(true);
    ASSERT_TRUE(stepUntil(h(), [&] { return web.count(iconPath(3)) == 1; }));
    isSplash = false;  // Play
    ASSERT_TRUE(stepUntil(h(), [&] { return AlertIndex_MoreGame == 0; }));
    settle(h());
    EXPECT_EQ(host->handBacks, 1);
    // Pictures 0 to 2 were counted. Picture 3 was asked for, but its late arrival must neither be
    // counted nor lead to a request for picture 4.
    EXPECT_EQ(list->getIconCounter(), 3);
    EXPECT_EQ(picturesAsked(), upTo(3));
    EXPECT_EQ(isLoadedAllImageFromServer, 0);
}

TEST_F(MoreGamesTest, FailedAndRefusedLists) {
    const struct {
        const char* what;
        std::string body;
        int status;
        bool stays;  // the empty layer stays with its screen (else it removes itself)
    } cases[] = {
        {"list 500", "busy", 500, true},
        {"reply of 2 bytes", "{}", 200, false},
        {"not JSON", "moregame", 200, true},
        {"no array", "{\"games\":[]}", 200, true},
        {"a name not a string", "{\"moregame\":[{\"icon\":\"{base}/i.png\",\"ituneslink\":\"https://a.example/\","
                                "\"appname\":7}]}", 200, true},
        {"a link not a web link", "{\"moregame\":[{\"icon\":\"{base}/i.png\",\"ituneslink\":\"market:x\","
                                  "\"appname\":\"A\"}]}", 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Any value other than 2 would do here: it shows whether the layer wrote 2 or left the
        // variable alone.
        isWebPosterLoaded = 3;
        // The last case has a valid name beside its bad link, so this also checks that no name is
        // stored from an entry that is refused.
        webStrName[0] = "kept";
        web.serve("/webservice/api/moregames/6", c.body, c.status);
        const int handBacks = host->handBacks;
        const size_t requests = web.arrivals().size();
        // The reference keeps the layer alive after it removes itself, since its parent is read
        // afterwards.
        engine::RefPtr<RingAlert_MoreGame> list = open(true);
        ASSERT_TRUE(stepUntil(h(), [&] { return AlertIndex_MoreGame == 0; }));
        h().step();
        EXPECT_EQ(host->handBacks, handBacks + 1);
        EXPECT_EQ(list->getParent() == host, c.stays);
        EXPECT_EQ(isWebPosterLoaded, c.stays ? 2 : 3);
        if (c.stays) {
            EXPECT_EQ(list->getConnectingLayer(), nullptr);
        }
        EXPECT_EQ(list->getListBoard(), nullptr);  // nothing shown half
        EXPECT_EQ(webStrName[0], "kept");
        // The one extra request is the list itself.
        EXPECT_EQ(web.arrivals().size(), requests + 1);  // no picture asked for
        host->removeChild(list.get());
    }
}

TEST_F(MoreGamesTest, ShownListIsBuiltFromMemory) {
    const uint8_t grey[4] = {128, 128, 128, 255};
    for (int i = 0; i < 16; ++i) {
        webStrMoregameURL[i] = linkOf(i);
        webStrName[i] = nameOf(i);
        webTexture[i] = engine::Texture2D::create(engine::Image::createFromPixels(1, 1, grey));
        // The global array keeps pointing at the texture after this loop, so a reference is taken
        // for it.
        webTexture[i]->retain();
    }
    isLoadedAllImageFromServer = 1;
    engine::RefPtr<RingAlert_MoreGame> list = open(false);
    EXPECT_EQ(list->getConnectingLayer(), nullptr);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->getBoxPicture(i)->getTexture(), webTexture[i]);
        EXPECT_EQ(labelIn(list->getGameBox(i))->getString(), nameOf(i));
        // Two columns, eight rows, filled left to right. Box 5 is odd, so x is 560, and in row 2,
        // so y is 964 - 256 = 708.
        EXPECT_EQ(list->getGameBox(i)->getPosition(), engine::Vec2(i % 2 ? 560 : 192, 964 - 128 * (i / 2)));
    }
    // It pops in: 1.1 M at 0.5 s, M at 0.7 s.
    engine::Sprite* board = list->getListBoard();
    EXPECT_FLOAT_EQ(board->getScale(), 0);
    h().stepSeconds(0.5);
    EXPECT_NEAR(board->getScale(), 1.1f, 1e-4);
    h().stepSeconds(0.2);
    EXPECT_NEAR(board->getScale(), 1.0f, 1e-4);

    // The result is dropped so that the call after the tap can be compared with link 3 alone.
    openedStoreLinks();
    // The box's place in the world depends on the board's scale, so it is worked out only after
    // the pop-in has ended.
    const engine::Vec2 box = popup_test::worldCentre(list->getGameBox(3));
    h().tap(box.x, box.y);
    EXPECT_EQ(openedStoreLinks(), std::vector<std::string>{linkOf(3)});
    const engine::Vec2 close = popup_test::worldCentre(list->getCloseButton());
    h().tap(close.x, close.y);
    h().tap(close.x, close.y);  // a second tap while it shrinks changes nothing
    h().stepSeconds(0.7);
    EXPECT_EQ(list->getParent(), nullptr);
    EXPECT_EQ(host->handBacks, 1);
    EXPECT_EQ(AlertIndex_MoreGame, 0);
    EXPECT_EQ(isWebPosterLoaded, 2);
    EXPECT_TRUE(web.arrivals().empty());
}

TEST_F(MoreGamesTest, OfflineShowsTheMessageBoxAndHandsBack) {
    setOnline(false);
    engine::RefPtr<RingAlert_MoreGame> list = open(false);
    // Back online at once: the missing requests checked below then come from the layer's decision
    // on opening, not from a connection that is still off.
    setOnline(true);
    ASSERT_EQ(engine::messageBoxes().size(), 1u);
    EXPECT_EQ(engine::messageBoxes()[0].title, "No connection to store");
    EXPECT_EQ(engine::messageBoxes()[0].text, "Please check your internet connection and try again");
    EXPECT_EQ(AlertIndex_MoreGame, 0);
    EXPECT_EQ(isWebPosterLoaded, 2);
    EXPECT_TRUE(list->getChildren().empty());
    settle(h(), std::chrono::milliseconds(100));
    EXPECT_EQ(host->handBacks, 1);
    EXPECT_EQ(list->getParent(), host);
    EXPECT_TRUE(web.arrivals().empty());
}

}  // namespace
