// MyAds.h: the banner strip at the bottom of every screen.
//
// Every screen creates one right after storing AdManage (and calling AdmobHelper::showAd or
// hideAd) and adds it at z-order 105 with tag 500. Every 0.1 s the strip picks its mode afresh:
//   hidden  (AdManage true): nothing shows; the Java side is asked to hide its banner;
//   network (online and IsBannerShow false): the backdrop shows under the advert network's
//           banner, which the Java side is asked to show;
//   own     (offline, or IsBannerShow true): the maker's three in-house banners take turns, one
//           every 60 checks spent in own mode (1, 2, 3, 1, ...); a tap on the strip's touch
//           area opens the store page of the game on the banner shown.
// The rotation lives in BannerNo, BannerSec and WhichGame, so it runs on from screen to screen.
// The strip never switches its own touch off: it answers taps while a pop-up is open.
// Engine thread only.
#pragma once

#include <engine/input.h>
#include <engine/node.h>
#include <engine/sprite.h>

#include <vector>

class MyAds : public engine::Layer {
public:
    // Null when the layer cannot be built.
    static MyAds* create();

    MyAds();
    ~MyAds() override;
    bool init() override;

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

private:
    // The periodic check, every 0.1 s: picks the mode and runs the rotation.
    void checkBanner(float dt);
    void setBannerOpacity(uint8_t opacity);
    void showOnlyBanner(int number);
    void logTouch(engine::Touch* touch);

    engine::Size visibleSize;
    engine::Vec2 origin;
    float designScaleX = 1, designScaleY = 1, designScaleMin = 1;

    engine::RefPtr<engine::Sprite> backdrop;
    engine::RefPtr<engine::Sprite> banners[3];
    engine::RefPtr<engine::Sprite> touchArea;
    // Opacity 255 while the strip is in own mode, 0 otherwise; never shows (scale 0).
    engine::RefPtr<engine::Sprite> ownBannerMarker;
    engine::TouchAllAtOnceListener* touchListener = nullptr;
};
