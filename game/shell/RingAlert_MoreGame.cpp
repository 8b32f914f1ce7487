/*
 * Runs the more-games list from creation to hand-back. init() picks the path: build the board from
 * the globals at once, fetch what those globals need, or give up when offline. Fetching is a chain
 * of completions: list reply, file, parsing, hidden board, then one picture after another, with
 * iconCounter serving both as the number of pictures held and as the slot awaited. The shown path
 * reads what that chain stored, so it depends on the chain having reached its end.
 * AlertIndex_MoreGame is tested again in each reply handler, and RingIndex tells the screen below
 * that it may take its touch back.
 */
#include "shell/RingAlert_MoreGame.h"

#include "shell/AdmobHelper.h"
#include "shell/Design.h"
#include "shell/Factory.h"
#include "shell/GameState.h"
#include "shell/WebReply.h"
#include "shell/WebService.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/label.h>
#include <engine/log.h>
#include <engine/services.h>

#include <algorithm>

using namespace engine;

int CallCount = 16;
std::string webStrIconURL[kMoreGameSlots];
std::string webStrMoregameURL[kMoreGameSlots];
std::string webStrName[kMoreGameSlots];
Texture2D* webTexture[kMoreGameSlots] = {};

namespace {

// The value AlertIndex_MoreGame holds while a list is wanted. Storing anything else makes init()
// build nothing and makes a late reply end without effect.
constexpr int kListOpen = 200;

void playButtonSound() { Audio::getInstance().playEffect("button.mp3", false, 1, 0, 1); }

// Keeps a picture for the run in a slot, letting go of the one it replaces.
void keepPicture(int slot, Texture2D* texture) {
    // Retain comes before release: if the slot already holds this very texture, releasing first
    // could destroy it while it is still being stored.
    texture->retain();
    if (webTexture[slot]) webTexture[slot]->release();
    webTexture[slot] = texture;
}

}  // namespace

RingAlert_MoreGame* RingAlert_MoreGame::create() { return makeZeroFilled<RingAlert_MoreGame>(); }

RingAlert_MoreGame::RingAlert_MoreGame()
    : visibleSize(Director::getInstance()->getVisibleSize()), origin(Director::getInstance()->getVisibleOrigin()) {}

// The reply callbacks hold a bare pointer to this object, so no request may outlive it. onExit()
// covers a list that was on a screen, this covers one that never entered a scene.
RingAlert_MoreGame::~RingAlert_MoreGame() {
    if (request) request->cancel();
}

void RingAlert_MoreGame::onExit() {
    // A reply for a list that has left its screen is dropped.
    if (request) request->cancel();
    // Cleared so that the destructor does not cancel the same request a second time.
    request = nullptr;
    // A list the player sees that goes with its screen (a screen that handed over under it) is
    // no longer open; the title's hidden preloader (scale 0) keeps the flag, its replies being
    // guarded by its own existence.
    if (listBoard && getScale() > 0 && AlertIndex_MoreGame == kListOpen) AlertIndex_MoreGame = 0;
    Layer::onExit();
}

bool RingAlert_MoreGame::init() {
    if (!Layer::init()) return false;
    // Returning true leaves a valid but empty layer with no touch listener, which is why the
    // methods below test their members for null.
    if (AlertIndex_MoreGame != kListOpen) return true;
    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin);
    Director::getInstance()->getTextureCache().removeUnusedTextures();

    // Only created here. registerTouch() hands it to the dispatcher once a board is there: at once
    // for the shown list, after the first picture when fetching.
    touchListener = touchListenerFor(this);
    if (!touchListener) return false;

    if (isLoadedAllImageFromServer == 1) {
        buildShownList();
    } else if (AdmobHelper::isInternetConnected()) {
        startFetching();
    } else {
        // The hand-back happens during creation, so the creator's periodic check can restore touch
        // although no board ever appeared.
        RingIndex = 20;
        AlertIndex_MoreGame = 0;
        isWebPosterLoaded = 2;
        messageBox("No connection to store", "Please check your internet connection and try again");
    }
    return true;
}

// Picks the design point for the current orientation and scales it to the screen. The pair (512,
// 384) and (384, 512) is the middle of a 1024 x 768 or 768 x 1024 design; with both scales at 2,
// portrait gives (768, 1024).
Vec2 RingAlert_MoreGame::place(float landscapeX, float landscapeY, float portraitX, float portraitY) const {
    return deviceOrientation == 1 ? Vec2(landscapeX * designScaleX, landscapeY * designScaleY)
                                  : Vec2(portraitX * designScaleX, portraitY * designScaleY);
}

// The order matters: the dim sprite is added first so that it lies under the board, and the labels
// need the boxes that buildBoard() makes.
void RingAlert_MoreGame::buildShownList() {
    dimSprite = Sprite::create("black_screen.png");
    if (dimSprite) {
        dimSprite->setPosition(place(512, 384, 384, 512));
        dimSprite->setScale(designScaleX, designScaleY);
        dimSprite->setOpacity(145);
        addChild(dimSprite);
    }
    buildBoard(true);
    addNameLabels();
    growBoard();
    registerTouch();
}

// Children of the board are placed in its own unscaled points; only the board is scaled, so
// growing or shrinking it carries everything along.
void RingAlert_MoreGame::buildBoard(bool withPictures) {
    const bool landscape = deviceOrientation == 1;
    listBoard = Sprite::create(landscape ? "web_moregameAlert.png" : "web_moregameAlert1.png");
    if (!listBoard) return;
    listBoard->setPosition(place(512, 384, 384, 512));
    listBoard->setScale(0);
    addChild(listBoard);
    const Size board = listBoard->getContentSize();

    // The clamp keeps the box index inside the global arrays whatever CallCount holds.
    const int boxes = std::clamp(CallCount, 0, kMoreGameSlots);
    // Two boxes to a row of 128 points: 16 boxes give 8 rows and 1024 points, more than the 435
    // (landscape) or 920 (portrait) points the view shows, so the grid scrolls.
    const float innerHeight = 128.0f * float(boxes / 2);
    scrollView = ui::ScrollView::create();
    if (scrollView) {
        scrollView->setDirection(ui::ScrollView::Direction::Vertical);
        scrollView->setTouchEnabled(true);
        scrollView->setBounceEnabled(true);
        scrollView->setContentSize(Size(board.width, landscape ? 435 : 920));
        scrollView->setInnerContainerSize(Size(board.width, innerHeight));
        scrollView->setPosition(0, 18);
        listBoard->addChild(scrollView);
    }

    // Filled with nulls first so that an index keeps meaning the same game even when a box or
    // picture could not be made.
    gameBoxes.assign(size_t(boxes), nullptr);
    boxPictures.assign(size_t(boxes), nullptr);
    for (int i = 0; i < boxes && scrollView; ++i) {
        ui::Button* box = ui::Button::create(landscape ? "game_box.png" : "game_box1.png");
        if (!box) continue;
        box->setPressedActionEnabled(true);
        box->setZoomScale(0.01f);
        // The tag is the slot in the global arrays; onwebMoreApp() finds the link by it.
        box->setTag(i);
        box->addClickEventListener([this](Ref* sender) { onwebMoreApp(sender); });
        // Rows are counted from the top while y grows upwards. With 16 boxes the first row lies at
        // 1024 - 60 = 964 and the last, boxes 14 and 15, at 964 - 7 * 128 = 68; even indices take
        // the left column.
        box->setPosition(i % 2 == 0 ? 192 : 560, innerHeight - 60 - 128.0f * float(i / 2));
        scrollView->addChild(box);
        gameBoxes[size_t(i)] = box;

        Sprite* picture = Sprite::create("web_icon.png");
        if (!picture) continue;
        picture->setPosition(59, 59.5f);
        // Without this the box keeps the placeholder picture until onGameIconLoaded() replaces it.
        if (withPictures) fitPicture(picture, webTexture[i]);
        box->addChild(picture);
        boxPictures[size_t(i)] = picture;
    }

    topDecoration = ui::Button::create(landscape ? "web_alert_upper.png" : "web_alert_upper1.png");
    if (topDecoration) {
        topDecoration->setPressedActionEnabled(false);
        // Added after the scroll view and so drawn over it; with touch off it takes no taps
        // itself.
        topDecoration->setTouchEnabled(false);
        topDecoration->setPosition(landscape ? Vec2(415.5f, 338) : Vec2(board.width / 2, board.height / 2));
        listBoard->addChild(topDecoration);
    }

    closeButton = ui::Button::create("web_close.png");
    if (closeButton) {
        closeButton->setPressedActionEnabled(true);
        closeButton->setZoomScale(0.01f);
        closeButton->addClickEventListener([this](Ref* sender) { onwebClose(sender); });
        closeButton->setPosition(landscape ? Vec2(788, 636) : Vec2(704, 987));
        listBoard->addChild(closeButton);
    }
}

// Reads webStrName, so it must run after both buildBoard() and the storing of the names.
void RingAlert_MoreGame::addNameLabels() {
    for (size_t i = 0; i < gameBoxes.size(); ++i) {
        if (!gameBoxes[i]) continue;
        Label* name = Label::create(webStrName[i], "Arial_Rounded_MT_Bold.ttf", 18);
        if (!name) continue;
        name->setColor(Color3B{0, 0, 0});
        name->setAnchorPoint(Vec2(0, 0.5f));
        name->setPosition(120, 90);
        gameBoxes[i]->addChild(name);
    }
}

// Overshoots to 1.1 times the resting scale in 0.5 s and settles in 0.2 s. It scales the board,
// not the layer, so a preloader whose layer has scale 0 stays invisible.
void RingAlert_MoreGame::growBoard() {
    if (!listBoard) return;
    listBoard->runAction(
        Sequence::create(ScaleTo::create(0.5f, 1.1f * designScaleMin), ScaleTo::create(0.2f, designScaleMin)));
}

void RingAlert_MoreGame::registerTouch() {
    // The flag makes a repeated call harmless: the listener is added to the dispatcher once.
    if (touchRegistered || !touchListener) return;
    Director::getInstance()->getEventDispatcher().addListener(touchListener.get(), this);
    touchRegistered = true;
}

void RingAlert_MoreGame::TouchStatus(bool on) {
    if (touchListener) touchListener->setEnabled(on);
}

void RingAlert_MoreGame::startFetching() {
    connectingLayer = Layer::create();
    if (connectingLayer) {
        addChild(connectingLayer, 15);
        if (Sprite* overlay = Sprite::create("web_connecting_alert.png")) {
            overlay->setPosition(visibleSize.width / 2 + origin.x, visibleSize.height / 2 + origin.y);
            overlay->setScale(designScaleX, designScaleY);
            overlay->setOpacity(145);
            connectingLayer->addChild(overlay);
        }
        if (Sprite* spinner = Sprite::create("web_progress_loading.png")) {
            spinner->setPosition(place(512, 360, 384, 492));
            spinner->setScale(designScaleMin);
            connectingLayer->addChild(spinner);
            spinner->runAction(RepeatForever::create(RotateBy::create(1.5f, 360)));
        }
    }
    request = HttpClient::getInstance()->get(webServiceUrl(kMoreGamesPath), kWebListTag,
                                             [this](const HttpResponse& r) { onGameListLoaded(r); });
}

void RingAlert_MoreGame::removeConnectingLayer() {
    if (!connectingLayer) return;
    connectingLayer->removeFromParentAndCleanup(true);
    connectingLayer = nullptr;
}

void RingAlert_MoreGame::failList() {
    removeConnectingLayer();
    AlertIndex_MoreGame = 0;
    RingIndex = 20;
    isWebPosterLoaded = 2;
}

void RingAlert_MoreGame::onGameListLoaded(const HttpResponse& response) {
    // Cleared first because the calls below may store the first picture's request in the same
    // field; clearing afterwards would lose track of that one.
    request = nullptr;
    if (AlertIndex_MoreGame != kListOpen) return;
    if (!response.succeeded) {
        logFailedRequest(response);
        failList();
        return;
    }
    log("Http Test, dump data: ");
    writeFileFromRequest(response, "moregame.json");
}

// The reply is stored before it is parsed, so the file alone does not tell that the list was
// usable. The title therefore also asks for isLoadedAllImageFromServer before it opens the list.
void RingAlert_MoreGame::writeFileFromRequest(const HttpResponse& response, const std::string& fileName) {
    moreGameFilePath = writeReplyFile(fileName, response);
    log("Path= %s", moreGameFilePath.c_str());
    loadDataWithRapidJson(response);
}

void RingAlert_MoreGame::loadDataWithRapidJson(const HttpResponse& response) {
    if (AlertIndex_MoreGame != kListOpen) return;
    if (response.data.size() < kMinReplyBytes) {
        AlertIndex_MoreGame = 0;
        RingIndex = 20;
        removeSelf();
        return;
    }
    auto games = readMoreGames(response.data, kMoreGameSlots);
    if (!games) {
        failList();
        return;
    }

    // The board comes up at scale 0 and stays so until the first picture has arrived.
    buildBoard(false);
    // Walks all 100 slots, not just the games received: with 20 games, slots 0 to 19 are filled
    // and 20 to 99 emptied, so nothing of an earlier, longer list remains.
    for (size_t i = 0; i < size_t(kMoreGameSlots); ++i) {
        const bool inReply = i < games->size();
        webStrIconURL[i] = inReply ? (*games)[i].icon : "";
        webStrMoregameURL[i] = inReply ? (*games)[i].link : "";
        webStrName[i] = inReply ? (*games)[i].name : "";
        if (!inReply) continue;
        log("URL Value icon is%zu: %s", i, webStrIconURL[i].c_str());
        log("URL Value ituneslink is%zu: %s", i, webStrMoregameURL[i].c_str());
        log("URL Value appname is%zu: %s", i, webStrName[i].c_str());
    }
    addNameLabels();
    // Starts the picture chain at slot 0, the value iconCounter has at this point. The connecting
    // overlay stays up meanwhile.
    getProfilePictureFromServer(webStrIconURL[0]);
}

void RingAlert_MoreGame::getProfilePictureFromServer(const std::string& url) {
    log("%s", url.c_str());
    request = requestPicture(url, [this](const HttpResponse& r) { onGameIconLoaded(r); });
}

// Handles the picture for slot iconCounter. Each early return leaves the counter alone and asks
// for nothing further, which is how the chain stops.
void RingAlert_MoreGame::onGameIconLoaded(const HttpResponse& response) {
    request = nullptr;
    if (!response.succeeded) return;
    if (AlertIndex_MoreGame != kListOpen) return;
    if (!isSplash) {
        AlertIndex_MoreGame = 0;
        RingIndex = 20;
        return;
    }
    // Protects the vector index below.
    if (iconCounter >= int(boxPictures.size())) return;
    Texture2D* picture = pictureTexture(response);
    if (!picture) return;
    fitPicture(boxPictures[size_t(iconCounter)], picture);
    // The sprite goes with this layer; the retained texture in the global slot is what a list
    // built later shows.
    keepPicture(iconCounter, picture);
    iconCounter += 1;

    // The first picture is the moment the board replaces the connecting overlay; the others fill
    // in while it is already up.
    if (iconCounter == 1) {
        removeConnectingLayer();
        registerTouch();
        growBoard();
    }
    // The counter has already moved on, so it names the next slot. With CallCount 16, the 15th
    // picture requests slot 15; after the 16th the counter is 16, no request follows and the
    // completion flag is set.
    if (iconCounter <= CallCount - 1) getProfilePictureFromServer(webStrIconURL[iconCounter]);
    if (iconCounter == CallCount) isLoadedAllImageFromServer = 1;
}

void RingAlert_MoreGame::onwebMoreApp(Ref* sender) {
    auto* box = dynamic_cast<Node*>(sender);
    const int tag = box ? box->getTag() : -1;
    // A sender that is no node counts as -1 and is refused here with other tags outside the link
    // array.
    if (tag < 0 || tag >= kMoreGameSlots) return;
    playButtonSound();
    AdmobHelper::showMoreApps(webStrMoregameURL[tag]);
    log("Request to: %s", webStrMoregameURL[tag].c_str());
}

void RingAlert_MoreGame::onwebClose(Ref*) {
    playButtonSound();
    TouchStatus(false);
    // One close: a second tap while the board shrinks changes nothing.
    if (closeButton) closeButton->setEnabled(false);
    if (!listBoard) return;
    // A board at rest does not change during the first 0.3 s, then shrinks for 0.3 s, so the
    // hand-back comes about 0.6 s after the tap.
    listBoard->runAction(Sequence::create(ScaleTo::create(0.3f, designScaleMin), ScaleTo::create(0.3f, 0),
                                          CallFunc::create(this, &RingAlert_MoreGame::onwebCloseDelay)));
}

void RingAlert_MoreGame::onwebCloseDelay() {
    RingIndex = 20;
    isWebPosterLoaded = 2;
    AlertIndex_MoreGame = 0;
    removeSelf();
}

void RingAlert_MoreGame::removeSelf() {
    // Called from a completion or an action of a child: keep this object until the frame ends.
    retain();
    autorelease();
    removeFromParentAndCleanup(true);
}

void RingAlert_MoreGame::onTouchesBegan(const std::vector<Touch*>&, Event*) {}

void RingAlert_MoreGame::onTouchesMoved(const std::vector<Touch*>&, Event*) {}

void RingAlert_MoreGame::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
