// Splash.h: the title screen, the first screen after launch and where Home leads from the dish
// selection and the final screen.
//
// Timeline of every title (t from creation):
//   0 s     a loading overlay covers the screen; its bar fills by 0.1 % on each call of a 0.01 s
//           timer (which catches up), so it is full after 1000 calls, at 10 s;
//   10 s    the overlay goes and the title, the four dishes, the buttons and Play fly in;
//   13 s    PlayEnable: touch and menu on, Play may be pressed.
// Touch and menu are off until then. Play (a sprite hit by its box) leads to the dish selection
// 1 s after the press (ScreenManager::onLevelSelect); around it stand Sound, More games, Rate
// (this game's store page) and Info (the social links pop-up). A key release opens the exit pop-up
// once Play is enabled and while the menu is on.
//
// Online, creation also adds the web poster in its title mode (RingAlert, z 102, tag 102) and the
// more-games preloader (a hidden RingAlert_MoreGame at (50000, 6000), scale 0, z 101, tag 1001);
// the new-game icon (NewGameIcon, z 14) stands in the lower left corner. The periodic check runs
// the pop-up hand-shake (RingIndex 20, and isWebPosterLoaded: 1 a poster shows, 2 a poster or the
// preloader closed or gave up). A hand-back is taken (RingIndex back to 0, isWebPosterLoaded to 3)
// but gives no touch back before PlayEnable or after Play was pressed, so nothing answers under
// the loading overlay and nothing after the title has been left; for the same reason PlayEnable
// leaves touch off while a poster shows. When the title hands over it drops its preloader, so no
// late reply of it reaches the dish selection.
//
// Sound: "isSound" decides on entry whether the looped music plays (effects volume 1) or not
// (music paused, effects volume 0); the Sound button toggles and stores it, muting sets the
// effects volume to 0 too. Engine thread only.
#pragma once

#include <engine/input.h>
#include <engine/menu.h>
#include <engine/node.h>
#include <engine/progress.h>
#include <engine/sprite.h>

#include <string>
#include <vector>

class NewGameIcon;

class Splash : public engine::Layer {
public:
    // A new scene holding a new Splash; null when the layer cannot be created.
    static engine::Scene* createScene();
    // Null when the layer cannot be created.
    static Splash* create();

    Splash();
    ~Splash() override;
    bool init() override;

    // Touch began: Play, then the new-game frame. Moved and ended do nothing.
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);

    void addMenuItem();
    void SoundChecking();
    // The loading overlay and its bar.
    void Generatebird();
    // Online: the hidden more-games preloader.
    void ForMoreAlert();
    // The new-game icon (NewGameIcon.h).
    void requestNewGameIconWeb();
    // Switches the touch listener and the menu together.
    void TouchStatus(bool on);
    void checkSchedule();
    // One tick of the loading bar.
    void updateLines();
    void PlayEnable();
    // After the Play press: to the dish selection.
    void Next_Wait();
    // 1 "whoo_came.mp3", 3 "popup_story_open.mp3", 4 "next_appear.mp3"; others nothing.
    void DelaySound(int code);

    void onSound(engine::Ref* sender);
    void onMoreGame(engine::Ref* sender);
    void onRateUs(engine::Ref* sender);
    void onSocial(engine::Ref* sender);

    // For tests and tools.
    bool isTouchOn() const;
    bool isPlayEnabled() const { return playEnabled; }
    engine::Sprite* getPlayButton() const { return playButton; }
    engine::Menu* getMenu() const { return menu; }
    engine::MenuItemImage* getSoundButton() const { return soundButton; }
    engine::MenuItemImage* getMoreAppsButton() const { return moreAppsButton; }
    engine::MenuItemImage* getRateButton() const { return rateButton; }
    engine::MenuItemImage* getInfoButton() const { return infoButton; }
    // Null once the overlay has gone.
    engine::Layer* getLoadingLayer() const { return loadingLayer; }
    engine::ProgressTimer* getLoadingBar() const { return loadingBar; }
    int getLoadingTicks() const { return loadingTicks; }

private:
    void buildTitle();
    void buildDishes();
    // The fly-in, started in the update that filled the bar.
    void flyIn();
    // Whether a hand-back may switch touch on now.
    bool mayTakeTouchBack() const;
    engine::MenuItemImage* addItem(const char* file, float x, float y, void (Splash::*callback)(engine::Ref*));
    void playEffect(const char* file);
    // Scales a menu item to factor × M and back, 0.2 s each way.
    void pulse(engine::Node* item, float factor);

    engine::Size visibleSize;
    engine::Vec2 origin;
    float designScaleX = 1, designScaleY = 1, designScaleMin = 1;

    engine::RefPtr<engine::Sprite> background;
    engine::RefPtr<engine::Sprite> title;
    engine::RefPtr<engine::Sprite> titlePieces[4];
    engine::RefPtr<engine::Sprite> titleParts[3];
    engine::RefPtr<engine::Sprite> dishes[4];
    engine::RefPtr<engine::Sprite> playButton;

    engine::RefPtr<engine::Menu> menu;
    engine::RefPtr<engine::MenuItemImage> soundButton;
    engine::RefPtr<engine::MenuItemImage> moreAppsButton;
    engine::RefPtr<engine::MenuItemImage> rateButton;
    engine::RefPtr<engine::MenuItemImage> infoButton;

    engine::RefPtr<engine::Layer> loadingLayer;
    engine::RefPtr<engine::ProgressTimer> loadingBar;
    int loadingTicks = 0;

    bool playEnabled = false;
    bool playPressed = false;

    engine::TouchAllAtOnceListener* touchListener = nullptr;
    engine::KeyListener* keyListener = nullptr;
    engine::Vec2 touchLocation;

    engine::RefPtr<NewGameIcon> newGameIconNode;
    engine::Vec2 newGameFramePosition;
    std::string moreGameFilePath;
};
