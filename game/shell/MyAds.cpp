/*
 * Builds the banner strip once, with its pictures transparent, and then lets a timer choose what
 * shows. checkBanner changes only visibility and opacity: visibility picks which in-house banner
 * is current, opacity says whether own mode shows it at all. The opacity of ownBannerMarker
 * doubles as the mode flag that onTouchesBegan reads, so the timer and the tap handler must agree
 * on it. The rotation state is global and outlives the layer.
 */
#include "shell/MyAds.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"
#include "shell/Design.h"
#include "shell/Factory.h"
#include "shell/GameState.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/log.h>
#include <engine/services.h>

#include <cstdio>

using namespace engine;

MyAds* MyAds::create() { return makeZeroFilled<MyAds>(); }

MyAds::MyAds()
    : visibleSize(Director::getInstance()->getVisibleSize()), origin(Director::getInstance()->getVisibleOrigin()) {}

MyAds::~MyAds() = default;

bool MyAds::init() {
    if (!Layer::init()) return false;

    const bool landscape = deviceOrientation == 1;
    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin,
                    landscape ? engine::Size(1024, 768) : kDesignSize);

    backdrop = Sprite::create(landscape ? "block_landscape.png" : "block_portraint.png");
    if (!backdrop) return false;
    // Half the design width: 512 of 1024 in landscape, 384 otherwise. The backdrop, the banners
    // and the touch area all share this centre.
    const Vec2 place(landscape ? 512 * designScaleX : 384 * designScaleX, 50 * designScaleY);
    backdrop->setScale(designScaleX, designScaleY);
    backdrop->setPosition(place);
    addChild(backdrop);

    for (int i = 0; i < 3; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "banner_ad_qvx%d.png", i + 1);
        banners[i] = Sprite::create(file);
        if (!banners[i]) return false;
        banners[i]->setPosition(place);
        banners[i]->setScale(designScaleMin);
        // BannerNo may come from an earlier strip, so the new one resumes with the same banner.
        banners[i]->setVisible(BannerNo == i + 1);
        addChild(banners[i]);
    }

    touchArea = Sprite::create("banner_touch.png");
    if (!touchArea) return false;
    touchArea->setPosition(place);
    touchArea->setScale(designScaleMin);
    // Invisible, but its bounding box is what onTouchesBegan tests.
    touchArea->setOpacity(0);
    addChild(touchArea);

    ownBannerMarker = Sprite::create("BT_get_it.png");
    if (!ownBannerMarker) return false;
    ownBannerMarker->setPosition(6300, 420);
    ownBannerMarker->setScale(0);
    touchArea->addChild(ownBannerMarker);

    // Nothing shows until the first check, 0.1 s later, has picked a mode.
    backdrop->setVisible(false);
    ownBannerMarker->setOpacity(0);
    setBannerOpacity(0);

    touchListener = touchListenerFor(this);
    if (!touchListener) return false;
    Director::getInstance()->getEventDispatcher().addListener(touchListener, this);

    schedule(&MyAds::checkBanner, 0.1f);
    return true;
}

// Leaves visibility alone, so the banner chosen by showOnlyBanner is still the chosen one when own
// mode returns.
void MyAds::setBannerOpacity(uint8_t opacity) {
    for (Sprite* banner : banners) banner->setOpacity(opacity);
}

// Numbers run from 1 to 3; any other value hides all three.
void MyAds::showOnlyBanner(int number) {
    for (int i = 0; i < 3; ++i) banners[i]->setVisible(number == i + 1);
}

// The order of the tests sets the priority: AdManage beats the network banner, which beats the
// in-house ones. Both early returns skip the counter, so the rotation pauses outside own mode and
// later goes on from the same count.
void MyAds::checkBanner(float) {
    if (AdManage) {
        backdrop->setVisible(false);
        ownBannerMarker->setOpacity(0);
        setBannerOpacity(0);
        AdmobHelper::hideAd();
        return;
    }
    backdrop->setVisible(true);
    if (AdmobHelper::isInternetConnected() && !IsBannerShow) {
        AdmobHelper::showAd();
        ownBannerMarker->setOpacity(0);
        setBannerOpacity(0);
        return;
    }
    AdmobHelper::hideAd();
    setBannerOpacity(255);
    ownBannerMarker->setOpacity(255);
    BannerSec += 1;
    // Sixty checks at 0.1 s make about 6 s per banner.
    if (BannerSec >= 60) {
        BannerSec = 0;
        // WhichGame runs 1, 2, 3 and wraps through 0. From 3 it becomes 1 and gives banner 2; then
        // 2 gives banner 3, and 3 gives banner 1.
        if (WhichGame == 3) WhichGame = 0;
        WhichGame += 1;
        BannerNo = WhichGame == 1 ? 2 : WhichGame == 2 ? 3 : 1;
        showOnlyBanner(BannerNo);
    }
}

void MyAds::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    Vec2 p = convertToNodeSpace(Director::getInstance()->convertToGL(touches[0]->getLocationInView()));
    // Zero marker opacity means hidden or network mode, where the strip must not open a link of
    // its own.
    if (!touchArea->getBoundingBox().containsPoint(p) || ownBannerMarker->getOpacity() == 0) return;
    Audio::getInstance().playEffect("button.mp3", false, 1, 0, 1);
    log("Banner no is %d", BannerNo);
    switch (BannerNo) {
        case 1: log("Open Link 1"); openURL(inHouseBannerLinks[0]); break;
        case 2: log("Open Link 2"); openURL(inHouseBannerLinks[1]); break;
        case 3: log("Open Link3"); openURL(inHouseBannerLinks[2]); break;
        default: break;
    }
}

// Writes the point in the layer's space and in the backdrop's; nothing else depends on it.
void MyAds::logTouch(Touch* touch) {
    Vec2 world = Director::getInstance()->convertToGL(touch->getLocationInView());
    Vec2 p = convertToNodeSpace(world);
    Vec2 temp = backdrop->convertToNodeSpace(world);
    log("Move: X= %f  and  Y=%f", p.x, p.y);
    log("temp: X= %f  and  Y=%f", temp.x, temp.y);
}

void MyAds::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (!touches.empty()) logTouch(touches[0]);
}

void MyAds::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (!touches.empty()) logTouch(touches[0]);
}
