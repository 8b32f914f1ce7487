/*
 * Shows the web poster in two ways, from one layer whose behaviour is fixed in init() by
 * AlertIndex. On the title the work is a chain of callbacks: the list reply is filed, parsed for
 * the current turn, and then either the cached picture is shown or a picture request is sent. On
 * the final screen there is no network step, and the cached picture of the last closed poster is
 * shown straight from init(). Both ways meet in showPicture() followed by runShowSequence(), and
 * both close through onwebClose(). The turn, the links and the cache flags live in Settings, so
 * they carry over from one poster to the next.
 */
#include "shell/RingAlert.h"

#include "shell/AdmobHelper.h"
#include "shell/Design.h"
#include "shell/Factory.h"
#include "shell/GameState.h"
#include "shell/WebReply.h"
#include "shell/WebService.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/image.h>
#include <engine/log.h>
#include <engine/render_texture.h>
#include <engine/settings.h>
#include <engine/texture.h>

#include <cstdio>

using namespace engine;

std::string webPosterURL;
std::string webPosterGameLink;

namespace {

constexpr int kTitleMode = 201;
constexpr int kFinalScreenMode = 202;
constexpr int kTurns = 5;

// The 64 bytes hold the longest pattern used here, 24 letters plus at most 11 characters of
// number, with room to spare; snprintf would cut a longer name short rather than overrun.
std::string key(const char* pattern, int turn) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, turn);
    return name;
}

std::string cacheFlagKey(int turn) { return key("isWebPosterLoadedInCache%d", turn); }
std::string linkKey(int turn) { return key("webPosterGameLink%d", turn); }
std::string cacheFileName(int turn) { return key("webPoster%d.png", turn); }

// The stored poster turn, 1 to 5; anything else is logged and counts as 1.
int currentTurn() {
    const int t = Settings::getInstance().getInt("getPosterTurnIndex");
    if (t >= 1 && t <= kTurns) return t;
    log("web poster: stored turn %d is not 1 to %d; turn 1", t, kTurns);
    return 1;
}

void playButtonSound() { Audio::getInstance().playEffect("button.mp3", false, 1, 0, 1); }

}  // namespace

RingAlert* RingAlert::create() { return makeZeroFilled<RingAlert>(); }

RingAlert::RingAlert()
    : visibleSize(Director::getInstance()->getVisibleSize()), origin(Director::getInstance()->getVisibleOrigin()) {}

// The reply callbacks capture this, and init() can start a request before the layer has entered a
// scene, so onExit() alone would not cover a poster that is destroyed without ever being shown.
RingAlert::~RingAlert() {
    if (request) request->cancel();
}

void RingAlert::onExit() {
    // A reply for a poster that has left its screen is dropped.
    if (request) request->cancel();
    // Cleared so that the destructor does not cancel the same request a second time.
    request = nullptr;
    Layer::onExit();
}

bool RingAlert::init() {
    if (!Layer::init()) return false;
    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin);
    Director::getInstance()->getTextureCache().removeUnusedTextures();

    touchListener = touchListenerFor(this);
    if (!touchListener) return false;

    // Kept as a copy because AlertIndex goes on changing: the hand-back sets it to 0, while the
    // touch and close handlers still need to know how this poster was built. The reply handlers
    // compare AlertIndex itself to notice that the title has moved on.
    mode = AlertIndex;
    if (mode == kTitleMode) {
        if (!AdmobHelper::isInternetConnected()) return true;
        buildPoster();
        registerTouch();
        request = HttpClient::getInstance()->get(webServiceUrl(kBannerListPath), kWebListTag,
                                                 [this](const HttpResponse& r) { onBannerListLoaded(r); });
    } else if (mode == kFinalScreenMode) {
        Settings& settings = Settings::getInstance();
        const int last = settings.getInt("lastPosterWas");
        // The range test comes first, so a stored value such as 0 or 6 never gets as far as
        // forming a settings key.
        const bool cached = last >= 1 && last <= kTurns && settings.getBool(cacheFlagKey(last));
        Texture2D* picture = cached ? cachedPicture(last) : nullptr;
        // With nothing to show, the state is handed back at once and the layer stays behind empty:
        // no sprite is built and no touch is registered.
        if (!picture) {
            RingIndex = 20;
            AlertIndex = 0;
            return true;
        }
        turn = last;
        buildPoster();
        registerTouch();
        // The picture goes on while the poster still waits below the screen, so the first frame of
        // the drop already has it.
        showPicture(picture, true);
        runShowSequence(false);
    }
    return true;
}

// Turns design coordinates into screen coordinates, with one pair for each orientation. With
// scales of 0.5 and 0.5, place(512, 384, 384, 512) gives (256, 192) in landscape and (192, 256)
// otherwise.
Vec2 RingAlert::place(float landscapeX, float landscapeY, float portraitX, float portraitY) const {
    return deviceOrientation == 1 ? Vec2(landscapeX * designScaleX, landscapeY * designScaleY)
                                  : Vec2(portraitX * designScaleX, portraitY * designScaleY);
}

void RingAlert::buildPoster() {
    const bool landscape = deviceOrientation == 1;
    posterSprite = Sprite::create(landscape ? "web_poster1.png" : "web_posterPortrait.png");
    if (!posterSprite) return;
    // Far below the screen in both orientations; runShowSequence() moves it in from here and
    // onwebClose() sends it back to the same point.
    posterSprite->setPosition(place(512, -1500, 384, -1500));
    posterSprite->setScale(designScaleMin);
    addChild(posterSprite);
    posterSprite->setVisible(false);

    posterCloseButton = ui::Button::create("web_close.png");
    if (!posterCloseButton) return;
    posterCloseButton->setPressedActionEnabled(true);
    posterCloseButton->setZoomScale(0.01f);
    posterCloseButton->addClickEventListener([this](Ref* sender) { onwebClose(sender); });
    // These are points in the poster's own space, so no design scale is applied: the button is a
    // child and takes the poster's scale with it.
    posterCloseButton->setPosition(landscape ? Vec2(885, 655) : Vec2(655, 885));
    posterSprite->addChild(posterCloseButton);
}

void RingAlert::registerTouch() {
    Director::getInstance()->getEventDispatcher().addListener(touchListener.get(), this);
}

void RingAlert::TouchStatus(bool on) {
    if (touchListener) touchListener->setEnabled(on);
}

Texture2D* RingAlert::cachedPicture(int t) const {
    const std::string path = files::getWritablePath() + cacheFileName(t);
    Image* image = Image::createFromFile(path);
    Texture2D* texture = image ? Texture2D::create(image) : nullptr;
    if (!texture) log("web poster: the cached picture %s cannot be read", path.c_str());
    return texture;
}

void RingAlert::showPicture(Texture2D* texture, bool cached) {
    if (!posterSprite) return;
    posterSprite->setTexture(texture);
    if (cached) {
        // The file holds the poster as it was drawn, already at the screen's scale: under the
        // poster's own scale it comes out at the size it was cached at.
        const Size s = texture->getContentSize();
        // Dividing here cancels the poster's own scale. With designScaleMin 0.5, a file 300 wide
        // gets a content size of 600, which is drawn 300 wide again.
        posterSprite->setContentSize(Size(s.width / designScaleMin, s.height / designScaleMin));
    }
    posterSprite->setVisible(true);
}

void RingAlert::runShowSequence(bool thenCache) {
    if (!posterSprite) return;
    if (Sprite* dim = Sprite::create("black_screen.png")) {
        dim->setScale(designScaleX, designScaleY);
        dim->setPosition(place(512, 384, 384, 512));
        dim->setOpacity(0);
        // A z-order of -1 keeps the dimming behind the poster, although it is added later.
        addChild(dim, -1);
        dim->runAction(FadeTo::create(1.0f, 145));
    }
    // The poster overshoots its resting point by 30 design units, dips 30 below it and then
    // settles, 0.8 s in all.
    std::vector<FiniteTimeAction*> steps = {MoveTo::create(0.4f, place(512, 414, 384, 552)),
                                            MoveTo::create(0.2f, place(512, 354, 384, 472)),
                                            MoveTo::create(0.2f, place(512, 384, 384, 512))};
    // Last in the sequence, so the render and the file write do not make the movement stutter.
    if (thenCache) steps.push_back(CallFunc::create(this, &RingAlert::generatePosterImage));
    posterSprite->runAction(Sequence::create(steps));
}

void RingAlert::onBannerListLoaded(const HttpResponse& response) {
    // Cleared before anything else, because the parsing below may store the picture request in
    // this same field; clearing it afterwards would lose the handle needed to cancel that one.
    request = nullptr;
    if (AlertIndex != kTitleMode) return;
    if (!response.succeeded) {
        logFailedRequest(response);
        giveUp();
        return;
    }
    writeFileFromRequest(response, "bannerFile.json");
}

void RingAlert::writeFileFromRequest(const HttpResponse& response, const std::string& fileName) {
    bannerFilePath = writeReplyFile(fileName, response);
    log("Path= %s", bannerFilePath.c_str());
    // Parsing works on the reply in memory, not on the file just written.
    loadDataWithRapidJson(response);
}

void RingAlert::loadDataWithRapidJson(const HttpResponse& response) {
    if (AlertIndex != kTitleMode) return;
    // The turn is read when the list arrives and then kept, so the cache file, the flag and the
    // link all refer to the same turn until the poster closes.
    turn = currentTurn();
    if (response.data.size() < kMinReplyBytes) {
        giveUp();
        return;
    }
    auto slots = readPosterList(response.data, turn, deviceOrientation == 1);
    if (!slots) {
        giveUp();
        return;
    }
    // Each pass overwrites both globals, so the last slot in the list is the one used.
    for (const PosterSlot& slot : *slots) {
        webPosterURL = slot.picture;
        webPosterGameLink = slot.link;
    }

    Settings& settings = Settings::getInstance();
    // Read before the new link replaces it; the other way round, the comparison below would never
    // see a change.
    const std::string stored = settings.getString(linkKey(turn));
    settings.setString(linkKey(turn), webPosterGameLink);
    if (stored != webPosterGameLink) {
        // Another game for this turn: its old picture must not stand for it.
        settings.setBool(cacheFlagKey(turn), false);
        getProfilePictureFromServer(webPosterURL);
        return;
    }
    if (settings.getBool(cacheFlagKey(turn))) {
        if (Texture2D* picture = cachedPicture(turn)) {
            isWebPosterLoaded = 1;
            showPicture(picture, true);
            runShowSequence(false);
            return;
        }
        // The flag promised a picture that could not be read. It is cleared and the code falls
        // through to the download.
        settings.setBool(cacheFlagKey(turn), false);
    }
    getProfilePictureFromServer(webPosterURL);
}

void RingAlert::getProfilePictureFromServer(const std::string& url) {
    log("%s", url.c_str());
    // The handle is kept so that leaving the scene can cancel the download before its callback
    // reaches a deleted poster.
    request = requestPicture(url, [this](const HttpResponse& r) { onPosterPictureLoaded(r); });
}

void RingAlert::onPosterPictureLoaded(const HttpResponse& response) {
    request = nullptr;
    if (!response.succeeded) return;
    if (AlertIndex != kTitleMode) return;
    Texture2D* picture = pictureTexture(response);
    if (!picture) return;
    isWebPosterLoaded = 1;
    showPicture(picture, false);
    runShowSequence(true);
}

// Draws a copy made from the texture alone, so the close button, a child of the poster, does not
// end up in the cached picture. The target has the poster's size on screen: a content size of 800
// x 600 at scale 0.5 gives 400 x 300, with the copy placed at (200, 150). The cache flag is not
// set here but when the poster is closed.
void RingAlert::generatePosterImage() {
    if (!posterSprite || !posterSprite->getTexture()) return;
    const Size size = posterSprite->getContentSize();
    const float M = designScaleMin;
    Sprite* copy = Sprite::createWithTexture(posterSprite->getTexture());
    RenderTexture* target = RenderTexture::create(int(size.width * M), int(size.height * M));
    if (!copy || !target) {
        log("web poster: cannot cache a poster of %.0f x %.0f", size.width * M, size.height * M);
        return;
    }
    copy->setContentSize(size);
    copy->setPosition(size.width * M / 2, size.height * M / 2);
    copy->setScale(M);
    addChild(copy);
    target->beginWithClear(0, 0, 0, 0);
    target->visitNode(copy);
    target->end();
    target->saveToFile(cacheFileName(turn), RenderTexture::Format::PNG);
    // The copy was added to the layer only for this drawing; hidden, it does not show over the
    // real poster.
    copy->setVisible(false);
}

void RingAlert::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty() || mode != kTitleMode || !posterSprite) return;
    // The bounding box is expressed in the space of the poster's parent, which is this layer, so
    // the touch is converted to the layer's space and not to the poster's.
    const Vec2 p = convertToNodeSpace(touches[0]->getLocation());
    if (!posterSprite->isVisible() || AlertIndexEx != 0 || !posterSprite->getBoundingBox().containsPoint(p)) return;
    playButtonSound();
    // Taken from Settings under this poster's own turn, so the tap does not depend on what the
    // global last held.
    webPosterGameLink = Settings::getInstance().getString(linkKey(turn));
    if (!isWebUrl(webPosterGameLink)) {
        log("web poster: stored link \"%s\" is not a web link", webPosterGameLink.c_str());
        return;
    }
    AdmobHelper::showMoreApps(webPosterGameLink);
    log("Request to: %s", webPosterGameLink.c_str());
}

void RingAlert::onTouchesMoved(const std::vector<Touch*>&, Event*) {}

void RingAlert::onTouchesEnded(const std::vector<Touch*>&, Event*) {}

void RingAlert::onwebClose(Ref*) {
    playButtonSound();
    // Without this, a tap on the picture during the one-second exit would still open the store
    // link.
    TouchStatus(false);
    // One close: a second tap while the poster leaves changes nothing.
    posterCloseButton->setEnabled(false);
    if (mode == kTitleMode) {
        Settings& settings = Settings::getInstance();
        settings.setBool(cacheFlagKey(turn), true);
        settings.setInt("lastPosterWas", turn);
        // Turn 4 gives 5, and turn 5 gives 6, which wraps to 1.
        settings.setInt("getPosterTurnIndex", turn + 1 >= kTurns + 1 ? 1 : turn + 1);
        posterSprite->runAction(Sequence::create(MoveTo::create(0.3f, place(512, 414, 384, 552)),
                                                 MoveTo::create(0.3f, place(512, 354, 384, 472)),
                                                 MoveTo::create(0.4f, place(512, -1500, 384, -1500)),
                                                 CallFunc::create(this, &RingAlert::onwebCloseDelay)));
    } else {
        // The first step scales to the size the poster already has, so it acts as a 0.3 s pause
        // before the shrink to nothing.
        posterSprite->runAction(Sequence::create(ScaleTo::create(0.3f, designScaleMin), ScaleTo::create(0.3f, 0),
                                                 CallFunc::create(this, &RingAlert::onwebCloseDelay)));
    }
}

void RingAlert::onwebCloseDelay() {
    RingIndex = 20;
    // Must come before AlertIndex is set to 0, since the test reads it: a final-screen poster
    // leaves isWebPosterLoaded as it was.
    if (AlertIndex != kFinalScreenMode) isWebPosterLoaded = 2;
    AlertIndex = 0;
    removeSelf();
}

void RingAlert::giveUp() {
    AlertIndex = 0;
    RingIndex = 20;
    removeSelf();
}

void RingAlert::removeSelf() {
    // Called from a completion or an action of a child: keep this object until the frame ends.
    retain();
    autorelease();
    removeFromParentAndCleanup(true);
}
