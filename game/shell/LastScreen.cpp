/*
 * Shows the finished dish's picture and runs the buttons around it. init puts the picture, frame
 * and menu in place and starts two timers; from then on the work is done in timer and button
 * callbacks. CallIntertial switches touch off before it opens a pop-up, and checkSchedule switches
 * it on again when the shared RingIndex reports that pop-up closed. Sharing is a chain: onFacebook
 * calls GenerateImage, whose save callback calls enableShare only if the write succeeded.
 */
#include "shell/LastScreen.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"
#include "shell/Design.h"
#include "shell/Factory.h"
#include "shell/GameState.h"
#include "shell/MyAds.h"
#include "shell/RingAlert.h"
#include "shell/RingAlert_MoreGame.h"
#include "shell/ScreenManager.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/image.h>
#include <engine/log.h>
#include <engine/render_texture.h>
#include <engine/texture.h>

using namespace engine;

namespace {

// Read by loadPhoto and overwritten by GenerateImage, so after a share the file holds the rendered
// screen. The picture on show is unaffected, as it is decoded from bytes already read.
constexpr const char* kPhotoFile = "RenderedImage.jpg";

}  // namespace

Scene* LastScreen::createScene() { return sceneWith<LastScreen>(); }

LastScreen* LastScreen::create() { return makeZeroFilled<LastScreen>(); }

LastScreen::LastScreen()
    : visibleSize(Director::getInstance()->getVisibleSize()), origin(Director::getInstance()->getVisibleOrigin()) {}

// The decode callback holds its own share of this flag, so it can still read it after the layer is
// gone and then leaves the layer alone.
LastScreen::~LastScreen() { *alive = false; }

Texture2D* LastScreen::loadPhoto() {
    std::vector<uint8_t> bytes = files::readAll(files::getWritablePath() + kPhotoFile);
    // Noted before the bytes are moved into the texture, so the log can still tell an absent or
    // empty file from one that is not a picture.
    const bool missing = bytes.empty();
    int width = 0, height = 0;
    Texture2D* photo = nullptr;
    if (readPictureSize(bytes.data(), bytes.size(), width, height))
        photo = Texture2D::createDecoding(std::move(bytes), width, height, [this, screen = alive] {
            if (*screen) dropPhoto();
        });
    if (!photo) log("LastScreen: no photo: \"%s\" is %s", kPhotoFile, missing ? "missing" : "not a picture");
    return photo;
}

void LastScreen::dropPhoto() {
    log("LastScreen: no photo: \"%s\" is %s", kPhotoFile, "not a picture");
    photoLoaded = false;
    // The sprite is null if the decode fails before init has made it.
    if (photoSprite) photoSprite->setOpacity(0);
}

bool LastScreen::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin);
    const float X = designScaleX, Y = designScaleY;

    AdmobHelper::hideAd();
    AdManage = true;
    if (MyAds* strip = MyAds::create()) addChild(strip, 105, 500);

    background = Sprite::create("splash_bg.png");
    if (!background) return false;
    background->setPosition(384 * X, 512 * Y);
    background->setScale(X, Y);
    addChild(background);

    touchListener = touchListenerFor(this);
    if (!touchListener) return false;
    Director::getInstance()->getEventDispatcher().addListener(touchListener, this);

    Texture2D* photo = loadPhoto();

    photoFrame = Sprite::create("whiteFrame.png");
    if (!photoFrame) return false;
    photoFrame->setPosition(384 * X, 512 * Y);
    // Starts at nothing so that the action below can grow it into view.
    photoFrame->setScale(0);
    addChild(photoFrame);

    // Under the frame's own picture, at the frame picture's size.
    photoSprite = Sprite::create("whiteFrame.png");
    if (!photoSprite) return false;
    // Plain design units, without X and Y: the parent frame's scale already applies them. With X =
    // 1.5 the frame stands at x = 576 and ends at scale 1.425, which its children inherit.
    photoSprite->setPosition(384, 512);
    photoFrame->addChild(photoSprite, -1);
    if (photo) {
        // Read while the sprite still carries the frame picture, since this is the size the photo
        // is stretched to.
        const Size frameSize = photoSprite->getContentSize();
        photoSprite->setTexture(photo);  // the whole photo ...
        photoSprite->setContentSize(frameSize);  // ... stretched to the frame picture
        photoLoaded = true;
    } else {
        photoSprite->setOpacity(0);  // the frame without a photo; the title over it stays
    }

    // Both actions run together and end upright after 0.5 s, leaving 0.3 s before the timer below
    // opens the poster.
    photoFrame->runAction(Spawn::create(RotateBy::create(0.5f, 360), ScaleTo::create(0.5f, 0.95f * X, 0.95f * Y)));

    // Optional, unlike the background and frame: without its picture the screen still opens. As a
    // child of the photo sprite it spins and grows with it.
    if (Sprite* name = Sprite::create("loading_title.png")) {
        name->setPosition(384, 800);
        name->setScale(0.75f);
        photoSprite->addChild(name);
    }

    addMenuItem();
    // addMenuItem returns nothing, so a null menu is its sign of failure. TouchStatus and the
    // callbacks use menu untested and rely on this check.
    if (!menu) return false;

    scheduleOnce([this](float) { CallIntertial(); }, 0.8f, "CallIntertial");
    schedule([this](float) { checkSchedule(); }, "checkSchedule", 0.5f);
    return true;
}

MenuItemImage* LastScreen::addItem(const char* file, float x, float y, void (LastScreen::*callback)(Ref*)) {
    return designItem(this, file, x, y, callback, designScaleX, designScaleY, designScaleMin);
}

// The buttons stand 120 units apart, from 204 to 564, which centres the row on 384. If one cannot
// be made, no menu is built and init fails.
void LastScreen::addMenuItem() {
    moreAppsButton = addItem("BT_Level_MoreApps.png", 204, 60, &LastScreen::onMoreGame);
    homeButton = addItem("BT_Home.png", 324, 60, &LastScreen::onHome);
    shareButton = addItem("BT_Share.png", 444, 60, &LastScreen::onFacebook);
    rateButton = addItem("BT_Rate.png", 564, 60, &LastScreen::onSaveToGallery);
    if (!moreAppsButton || !homeButton || !shareButton || !rateButton) return;
    menu = Menu::create({homeButton, moreAppsButton, rateButton, shareButton});
    if (!menu) return;
    menu->setPosition(0, 0);
    addChild(menu, 15);
}

void LastScreen::playEffect(const char* file) { Audio::getInstance().playEffect(file, false, 1, 0, 1); }

// Both steps aim at absolute scales, so repeated taps cannot make the button drift in size: with M
// = 1.5 it goes to 1.35 and back to 1.5.
void LastScreen::pulse(Node* item) {
    const float M = designScaleMin;
    item->runAction(Sequence::create(ScaleTo::create(0.2f, 0.9f * M), ScaleTo::create(0.2f, M)));
}

void LastScreen::TouchStatus(bool on) {
    touchListener->setEnabled(on);
    menu->setEnabled(on);
}

// Reports the listener alone; onHome disables just the menu, so this can be true while the buttons
// are dead.
bool LastScreen::isTouchOn() const { return touchListener && touchListener->isEnabled(); }

void LastScreen::CallIntertial() {
    TouchStatus(false);
    // Must be stored before create(), which takes the poster's mode from it.
    AlertIndex = 202;
    if (RingAlert* poster = RingAlert::create()) addChild(poster, 102, 102);
}

void LastScreen::checkSchedule() {
    if (RingIndex != 20) return;
    // Consumes the signal. Left at 20, it would switch touch back on at every later check, even
    // under a newly opened pop-up.
    RingIndex = 0;
    TouchStatus(true);
    menu->setEnabled(true);
}

void LastScreen::onMoreGame(Ref*) {
    playEffect("button.mp3");
    pulse(moreAppsButton);
    // The list needs both a connection and its pictures in memory; otherwise the page opens and
    // touch stays on.
    if (!AdmobHelper::isInternetConnected() || !isLoadMoreGames) {
        AdmobHelper::showMoreApps(developerPageLink);
        return;
    }
    TouchStatus(false);
    AlertIndex_MoreGame = 200;
    if (RingAlert_MoreGame* list = RingAlert_MoreGame::create()) addChild(list, 101, 1001);
}

void LastScreen::onHome(Ref*) {
    playEffect("button.mp3");
    pulse(homeButton);
    // Keeps a second tap from asking for the title again while the change is under way.
    menu->setEnabled(false);
    ScreenManager::onSplash();
}

void LastScreen::onSaveToGallery(Ref*) {
    playEffect("button.mp3");
    // The pulse is the button's only action: taps during it are ignored.
    if (rateButton->getNumberOfRunningActions() != 0) return;
    const float M = designScaleMin;
    // The store page opens as the last step of the sequence, 0.2 + 0.2 = 0.4 s after the tap; the
    // 0 is the code passed to DelayTask.
    rateButton->runAction(Sequence::create(ScaleTo::create(0.2f, 0.9f * M), ScaleTo::create(0.2f, M),
                                           CallFunc::create(this, &LastScreen::DelayTask, 0)));
}

void LastScreen::DelayTask(int code) {
    if (code == 0) AdmobHelper::showMoreApps(gameStorePageLink);
}

void LastScreen::onFacebook(Ref*) {
    playEffect("button.mp3");
    pulse(shareButton);
    // Without a photo the render shows the empty frame and the title, and that is what is shared.
    if (!photoLoaded) log("LastScreen: no photo; the screen is shared as it shows");
    GenerateImage();
}

void LastScreen::GenerateImage() {
    menu->setVisible(false);
    RenderTexture* render = RenderTexture::create(int(visibleSize.width), int(visibleSize.height));
    if (render) {
        // Starts from the parent scene when there is one, so the layer's siblings are drawn too.
        Node* scene = getParent() ? getParent() : this;
        render->begin();
        render->visitNode(scene);
        render->end();
    }
    // Restored before the null test, so the buttons come back even when no render texture could be
    // made.
    menu->setVisible(true);
    if (!render) {
        log("LastScreen: no render texture for the photo; nothing is shared");
        return;
    }
    // The file is written at the end of this frame, in one step; the Java side hears of it only
    // once it is there.
    RefPtr<LastScreen> self(this);
    // The captured self keeps the layer in memory until the save reports back, so this callback
    // needs no alive test like the one in loadPhoto.
    render->saveToFile(kPhotoFile, RenderTexture::Format::JPEG, [self](bool ok, const std::string&) {
        if (ok) self->enableShare();
        else log("LastScreen: the photo could not be written; nothing is shared");
    });
}

void LastScreen::enableShare() {
    TouchStatus(true);
    AdmobHelper::ShareImageJNI();
}

void LastScreen::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Vec2 p = Director::getInstance()->convertToGL(touches[0]->getLocationInView());
    log("End: X= %f  and  Y=%f", p.x, p.y);
}

void LastScreen::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Vec2 p = Director::getInstance()->convertToGL(touches[0]->getLocationInView());
    log("Move: X= %f  and  Y=%f", p.x, p.y);
}

void LastScreen::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
