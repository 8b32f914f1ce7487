/*
 * Shows a promoted game on the title by way of two chained web requests, first the game list and
 * then its picture. Each reply handler starts the next step, and the member request holds
 * whichever request is running so that it can be cancelled. The result goes into globals that
 * outlive the node, so a later title shows the picture without asking again. Any failure ends the
 * chain and leaves the frame hidden.
 */
#include "shell/NewGameIcon.h"

#include "shell/AdmobHelper.h"
#include "shell/GameState.h"
#include "shell/WebReply.h"
#include "shell/WebService.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/log.h>

using namespace engine;

// Set only after webNewGameTexture holds a picture. Once it is true new nodes send no request, so
// the stored link and picture stay a pair.
bool isNewGameTextureLoaded = false;
Texture2D* webNewGameTexture = nullptr;
std::string webIconLink_Stable;
std::string webStrIconURL1;

bool NewGameIcon::init(Vec2 position, float scaleMin) {
    if (!Node::init()) return false;
    framePosition = position;
    designScaleMin = scaleMin;
    requestNewGameIconWeb();
    return newGameFrame != nullptr;
}

NewGameIcon::~NewGameIcon() {
    // The reply handlers capture this node's pointer, so no request may outlive it. This covers a
    // node destroyed with a request still held; onExit has otherwise cleared it.
    if (request) request->cancel();
}

void NewGameIcon::onExit() {
    // A reply for a title that has gone is dropped.
    if (request) request->cancel();
    request = nullptr;
    Node::onExit();
}

void NewGameIcon::requestNewGameIconWeb() {
    const float M = designScaleMin;
    newGameFrame = Sprite::create("web_New_Game_Frame.png");
    if (!newGameFrame) return;
    newGameFrame->setScale(M);
    newGameFrame->setPosition(framePosition);
    addChild(newGameFrame);
    newGameFrame->runAction(
        RepeatForever::create(Sequence::create(ScaleTo::create(0.25f, 0.95f * M), ScaleTo::create(0.25f, M))));

    const Size frame = newGameFrame->getContentSize();
    newGameIcon = Sprite::create("web_new_game_icon.png");
    if (newGameIcon) {
        newGameIcon->setPosition(frame.width / 2, frame.height / 2 + 13);
        newGameIcon->setScale(1.08f);
        // Negative z-orders put both children behind the frame, with the picture at -1 over the
        // rays at -2.
        newGameFrame->addChild(newGameIcon, -1);
    }
    if (Sprite* rays = Sprite::create("web_rays.png")) {
        rays->setPosition(frame.width / 2, frame.height / 2);
        newGameFrame->addChild(rays, -2);
        // A full turn per cycle, so the repeat shows no jump.
        rays->runAction(RepeatForever::create(RotateBy::create(4.0f, 360)));
    }
    newGameFrame->setVisible(false);

    if (isNewGameTextureLoaded) {
        newGameFrame->setVisible(true);
        fitPicture(newGameIcon, webNewGameTexture);
    } else if (AdmobHelper::isInternetConnected()) {
        request = HttpClient::getInstance()->get(webServiceUrl(kSingleGamePath), "",
                                                 [this](const HttpResponse& r) { onNewGameListLoaded(r); });
    }
}

void NewGameIcon::onNewGameListLoaded(const HttpResponse& response) {
    // Cleared before the reply is handled, because the steps below store the picture request in
    // the same member; clearing it afterwards would lose that one.
    request = nullptr;
    if (!response.succeeded) {
        logFailedRequest(response);
        return;
    }
    writeFileFromRequest(response, "singlegame.json");
}

void NewGameIcon::writeFileFromRequest(const HttpResponse& response, const std::string& fileName) {
    // The file is only a kept copy: parsing works on the reply in memory.
    singleGameFilePath = writeReplyFile(fileName, response);
    loadDataWithRapidJson(response);
}

void NewGameIcon::loadDataWithRapidJson(const HttpResponse& response) {
    if (response.data.size() < kMinReplyBytes) return;
    auto games = readSingleGame(response.data);
    if (!games) return;
    // Each pass overwrites both globals, so the last game wins: of three games, the third is
    // promoted.
    for (size_t i = 0; i < games->size(); ++i) {
        webStrIconURL1 = (*games)[i].icon;
        webIconLink_Stable = (*games)[i].link;
        log("URL Value icon is%zu: %s", i, webStrIconURL1.c_str());
    }
    getProfilePictureFromServer(webStrIconURL1);
}

void NewGameIcon::getProfilePictureFromServer(const std::string& url) {
    log("%s", url.c_str());
    request = requestPicture(url, [this](const HttpResponse& r) { onNewGameIconLoaded(r); });
}

void NewGameIcon::onNewGameIconLoaded(const HttpResponse& response) {
    request = nullptr;
    if (!response.succeeded) return;
    Texture2D* picture = pictureTexture(response);
    // A picture that arrives when the title is no longer the current screen is not stored, so the
    // flag stays false.
    if (!picture || !isSplash) return;
    newGameFrame->setVisible(true);
    fitPicture(newGameIcon, picture);
    // Retained before the old one is released, so the picture survives even if both are the same
    // object.
    picture->retain();
    if (webNewGameTexture) webNewGameTexture->release();
    webNewGameTexture = picture;
    isNewGameTextureLoaded = true;
}

bool NewGameIcon::onTitleTouch(Vec2 world, bool playEnabled) {
    if (!isNewGameTextureLoaded || !playEnabled || !newGameFrame || !newGameFrame->isVisible()) return false;
    // The frame is a direct child, so its box is in this node's space and the world point must be
    // converted first.
    if (!newGameFrame->getBoundingBox().containsPoint(convertToNodeSpace(world))) return false;
    Audio::getInstance().playEffect("button.mp3", false, 1, 0, 1);
    AdmobHelper::showMoreApps(webIconLink_Stable);
    return true;
}
