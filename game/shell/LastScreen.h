// LastScreen.h: the final screen of a dish.
//
// It shows the photo of the decorated dish, "RenderedImage.jpg" in the writable folder (written
// by the plating screen when eating began), spinning into a white frame with the game's title
// over it; the photo is stretched to the frame picture's size. A photo that is missing or cannot
// be decoded is logged once and the frame shows without one.
//
// 0.8 s after creation the web poster opens in its final-screen mode (RingAlert, AlertIndex 202,
// z 102, tag 102) with touch off; it shows the cached poster last closed on the title, or closes
// at once, and the check every 0.5 s gives touch back (RingIndex 20).
//
// Buttons: More games (the more-games list once the title has loaded it, else the developer
// page), Home (to the title), Share, Rate (this game's store page, 0.4 s after the tap; taps
// during that pulse are ignored). Share renders the running scene without the menu into
// "RenderedImage.jpg" (JPEG) and, once the file has been written (it replaces the old one in one
// step), asks the Java side to share it (AdmobHelper::ShareImageJNI). Without a photo, or when
// the save fails, nothing is shared.
//
// No banner, no Sound button: music and effects volume stay as they are. Key releases do
// nothing. Engine thread only.
#pragma once

#include <memory>

#include <engine/input.h>
#include <engine/menu.h>
#include <engine/node.h>
#include <engine/sprite.h>

#include <vector>

class LastScreen : public engine::Layer {
public:
    // A new scene holding a new LastScreen; null when the layer cannot be created.
    static engine::Scene* createScene();
    static LastScreen* create();

    LastScreen();
    ~LastScreen() override;
    bool init() override;

    // Debug lines only: the buttons are served by the menu.
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

    void addMenuItem();
    // Opens the web poster (0.8 s after creation).
    void CallIntertial();
    // Every 0.5 s: the pop-up hand-shake.
    void checkSchedule();
    // Switches the touch listener and the menu together.
    void TouchStatus(bool on);
    void onMoreGame(engine::Ref* sender);
    void onHome(engine::Ref* sender);
    // Share.
    void onFacebook(engine::Ref* sender);
    // Rate.
    void onSaveToGallery(engine::Ref* sender);
    // 0: this game's store page.
    void DelayTask(int code);
    // Renders the screen without the menu into "RenderedImage.jpg"; once written, enableShare.
    void GenerateImage();
    // Touch back on; the Java side shares "RenderedImage.jpg".
    void enableShare();

    // For tests and tools.
    bool isTouchOn() const;
    bool hasPhoto() const { return photoLoaded; }
    engine::Menu* getMenu() const { return menu; }
    engine::Sprite* getPhotoFrame() const { return photoFrame; }
    engine::Sprite* getPhotoSprite() const { return photoSprite; }
    engine::MenuItemImage* getMoreAppsButton() const { return moreAppsButton; }
    engine::MenuItemImage* getHomeButton() const { return homeButton; }
    engine::MenuItemImage* getShareButton() const { return shareButton; }
    engine::MenuItemImage* getRateButton() const { return rateButton; }

private:
    engine::MenuItemImage* addItem(const char* file, float x, float y, void (LastScreen::*callback)(engine::Ref*));
    // 0.9 M and back, 0.2 s each way.
    void pulse(engine::Node* item);
    void playEffect(const char* file);
    // The photo as a texture, or null (logged) when it is missing or not a picture. Its header
    // is read at once and its pixels decoded in the background: a body that turns out not to
    // decode takes the photo away again (dropPhoto) before it is first drawn.
    engine::Texture2D* loadPhoto();
    void dropPhoto();

    engine::Size visibleSize;
    engine::Vec2 origin;
    float designScaleX = 1, designScaleY = 1, designScaleMin = 1;
    bool photoLoaded = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // false once the screen has gone

    engine::RefPtr<engine::Sprite> background;
    engine::RefPtr<engine::Sprite> photoFrame;
    engine::RefPtr<engine::Sprite> photoSprite;
    engine::RefPtr<engine::Menu> menu;
    engine::RefPtr<engine::MenuItemImage> moreAppsButton;
    engine::RefPtr<engine::MenuItemImage> homeButton;
    engine::RefPtr<engine::MenuItemImage> shareButton;
    engine::RefPtr<engine::MenuItemImage> rateButton;
    engine::TouchAllAtOnceListener* touchListener = nullptr;
};
