// LevelSelect.h: the dish selection, between the title and the cooking courses.
//
// The four dishes stand on a strip that scrolls sideways, one dish per screen width:
//
//   button  tag  dish         FoodIndex  video lock  first step
//   0       1    sushi        1          none        ScreenManager::onSushi_Level1
//   1       11   okonomiyaki  2          none        ScreenManager::onOkonomiyaki_Level1
//   2       21   tempura      3          6           ScreenManager::onTempura_Level1
//   3       31   takoyaki     4          7           ScreenManager::onTakoyaki_Level1
//
// A tap on a dish whose lock is closed ("V4VC_PlayVideo%d" false) stores the lock id in
// requestVideoItemIndex and opens the video offer (RingAlertExtra kind 52, z 101), and changes
// nothing else. A tap on a free or unlocked dish stores its tag in loadingScreenTag and its
// FoodIndex, plays "particle.mp3" with a burst on the dish, switches touch off (so a second tap
// does nothing) and 1 s later opens the dish's first step. The periodic check (every frame) runs
// the pop-up hand-shake and hides the badge of every lock that has opened.
//
// The first eight visits ("isScrollTime1" 0 to 7, counted over the app's life) play a scroll
// hint: touch off, the strip scrolls to its right end in 2 s and back in 2 s, touch on 3.5 s
// after creation. Menu: Menu (slides Home and Sound out and back), Sound, Home (to the title),
// More games (the more-games list once the title has loaded it, else the developer page). Any
// key release plays "button.mp3" and returns to the title while the menu is enabled.
//
// Creation stores indexScene = 1 and WhichFood = 1, hides the network banner and asks the Java
// side to load an advert. Muted ("isSound" false) means music paused and effects volume 0, on
// entry and from the Sound button. Engine thread only.
//
// A dish opens its course's first step (the ingredients screen).
#pragma once

#include <engine/input.h>
#include <engine/menu.h>
#include <engine/node.h>
#include <engine/widgets.h>

#include <vector>

class LevelSelect : public engine::Layer {
public:
    // A new scene holding a new LevelSelect; null when the layer cannot be created.
    static engine::Scene* createScene();
    static LevelSelect* create();

    LevelSelect();
    ~LevelSelect() override;
    bool init() override;

    // Debug lines only: the dishes take their taps through the strip.
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);

    void addMenuItem();
    void SoundChecking();
    // Switches the touch listener, the menu and the dish strip together.
    void TouchStatus(bool on);
    void checkSchedule();
    // The second half of the scroll hint.
    void CallIntertial();
    // Click of every dish button; sender is the button.
    void touchbtn1(engine::Ref* sender);
    // Opens the first step of the dish in loadingScreenTag.
    void Next_Wait();

    void onMenu(engine::Ref* sender);
    void enableMenu();
    void onSound(engine::Ref* sender);
    void onHome(engine::Ref* sender);
    void onMoreGame(engine::Ref* sender);

    // For tests and tools.
    bool isTouchOn() const;
    engine::Menu* getMenu() const { return menu; }
    engine::ui::ScrollView* getDishStrip() const { return dishStrip; }
    engine::ui::Button* getDishButton(int i) const { return i >= 0 && i < 4 ? dishButtons[i] : nullptr; }
    // Badge of lock 6 (tempura) or 7 (takoyaki).
    engine::ui::Button* getLockBadge(int lockId) const;
    engine::MenuItemImage* getMenuButton() const { return menuButton; }
    engine::MenuItemImage* getSoundButton() const { return soundButton; }
    engine::MenuItemImage* getHomeButton() const { return homeButton; }
    engine::MenuItemImage* getMoreAppsButton() const { return moreAppsButton; }

private:
    engine::MenuItemImage* addItem(const char* file, float x, float y, void (LevelSelect::*callback)(engine::Ref*));
    void playEffect(const char* file);

    engine::Size visibleSize;
    engine::Vec2 origin;
    float designScaleX = 1, designScaleY = 1, designScaleMin = 1;
    bool isMenuOpen = false;

    engine::RefPtr<engine::ui::ScrollView> dishStrip;
    engine::RefPtr<engine::ui::Button> dishButtons[4];
    engine::RefPtr<engine::ui::Button> lockBadges[2];  // on the tempura and takoyaki buttons

    engine::RefPtr<engine::Menu> menu;
    engine::RefPtr<engine::MenuItemImage> menuButton;
    engine::RefPtr<engine::MenuItemImage> soundButton;
    engine::RefPtr<engine::MenuItemImage> homeButton;
    engine::RefPtr<engine::MenuItemImage> moreAppsButton;

    engine::TouchAllAtOnceListener* touchListener = nullptr;
    engine::KeyListener* keyListener = nullptr;
};
