/*
 * Builds the dish selection and turns a tap on a dish into either a video offer or a delayed move
 * to that dish's first step. init creates everything the handlers use and gives up when a required
 * part is missing, so they need no null checks for the menu, the strip or the touch listener.
 * TouchStatus is the shared gate: the scroll hint, the pop-ups and an opening dish shut it, and
 * checkSchedule reopens it when RingIndex reads 20. Choices travel in globals: touchbtn1 stores
 * loadingScreenTag and Next_Wait reads it a second later.
 */
#include "shell/LevelSelect.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"
#include "shell/Design.h"
#include "shell/Factory.h"
#include "shell/GameState.h"
#include "shell/MyAds.h"
#include "shell/RingAlertExtra.h"
#include "shell/RingAlert_MoreGame.h"
#include "shell/ScreenManager.h"
#include "shell/SoundMenu.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/log.h>
#include <engine/particles.h>
#include <engine/settings.h>
#include <engine/sprite.h>

#include <cstdio>

using namespace engine;

namespace {

constexpr int kScrollHints = 8;  // visits that play the scroll hint
constexpr int kLockIds[2] = {6, 7};  // tempura, takoyaki

}  // namespace

Scene* LevelSelect::createScene() { return sceneWith<LevelSelect>(); }

LevelSelect* LevelSelect::create() { return makeZeroFilled<LevelSelect>(); }

LevelSelect::LevelSelect()
    : visibleSize(Director::getInstance()->getVisibleSize()), origin(Director::getInstance()->getVisibleOrigin()) {}

LevelSelect::~LevelSelect() = default;

bool LevelSelect::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    WhichFood = 1;

    touchListener = touchListenerFor(this);
    if (!touchListener) return false;
    Director::getInstance()->getEventDispatcher().addListener(touchListener, this);

    AdmobHelper::hideAd();
    // Stored before the strip is created, because the strip's periodic check reads it; while it is
    // true, each check keeps the network banner hidden.
    AdManage = true;
    if (MyAds* strip = MyAds::create()) addChild(strip, 105, 500);
    AdmobHelper::loadAdmob();

    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin);
    const float X = designScaleX, Y = designScaleY;

    Sprite* background = Sprite::create("selection_bg2.png");
    if (!background) return false;
    background->setPosition(384 * X, 512 * Y);
    background->setScale(X, Y);
    addChild(background);

    dishStrip = ui::ScrollView::create();
    if (!dishStrip) return false;
    dishStrip->setContentSize(Size(768 * X, 800 * Y));
    dishStrip->setPosition(0, 0);
    dishStrip->setDirection(ui::ScrollView::Direction::Horizontal);
    dishStrip->setTouchEnabled(true);
    dishStrip->setBounceEnabled(true);
    dishStrip->setInnerContainerSize(Size(3072 * X, 1024 * Y));
    addChild(dishStrip);

    // Added after the strip at the same z-order, so it is drawn over the scrolling dishes. Unlike
    // the background, it may be missing without failing the screen.
    if (Sprite* foreground = Sprite::create("selection_bg1.png")) {
        foreground->setPosition(384 * X, 512 * Y);
        foreground->setScale(X, Y);
        addChild(foreground);
    }

    for (int i = 0; i < 4; ++i) {
        char file[40];
        std::snprintf(file, sizeof file, "selection_food_%d.png", i + 1);
        ui::Button* dish = ui::Button::create(file);
        if (!dish) return false;
        dish->setScale(X, Y);
        dish->addClickEventListener([this](Ref* sender) { touchbtn1(sender); });
        // One dish per 768-unit page: the x positions are 415, 1183, 1951 and 2719 in design
        // units, inside the strip's 3072 (4 x 768).
        dish->setPosition((768.0f * float(i) + 415) * X, 550 * Y);
        dish->setPressedActionEnabled(true);
        dish->setZoomScale(0.01f);  // the button barely reacts when pressed
        // Gives 1, 11, 21 and 31, the values that touchbtn1 and Next_Wait compare against; change
        // all three places together.
        dish->setTag(10 * i + 1);
        dishStrip->addChild(dish, 10);
        dishButtons[i] = dish;
    }
    for (int i = 0; i < 2; ++i) {
        ui::Button* badge = ui::Button::create("video_btn.png");
        // A missing picture costs only the badge. The lock still holds, since touchbtn1 reads the
        // setting and not the badge.
        if (!badge) continue;
        badge->setTouchEnabled(false);  // taps on it go to the dish
        badge->setScale(2);
        // Badge i belongs to dish i + 2 and to kLockIds[i], so the two arrays must keep the same
        // order.
        const Size dish = dishButtons[i + 2]->getContentSize();
        badge->setPosition(dish.width / 2 - 30, dish.height / 2);
        dishButtons[i + 2]->addChild(badge, 10);
        lockBadges[i] = badge;
    }

    addMenuItem();
    if (!menu) return false;
    SoundChecking();

    schedule([this](float) { checkSchedule(); }, "checkSchedule");

    // Must come after addMenuItem, because TouchStatus uses the menu as well as the strip and the
    // listener.
    if (Settings::getInstance().getInt("isScrollTime1") < kScrollHints) {
        TouchStatus(false);
        dishStrip->scrollToRight(2.0f, true);
        scheduleOnce([this](float) { CallIntertial(); }, 2.0f, "CallIntertial");
    }

    keyListener = KeyListener::create();
    if (!keyListener) return false;
    keyListener->onKeyReleased = [this](KeyCode key, Event* e) { onKeyReleased(key, e); };
    Director::getInstance()->getEventDispatcher().addListener(keyListener, this);
    return true;
}

MenuItemImage* LevelSelect::addItem(const char* file, float x, float y, void (LevelSelect::*callback)(Ref*)) {
    return designItem(this, file, x, y, callback, designScaleX, designScaleY, designScaleMin);
}

// Leaves menu null when a button or the menu itself cannot be made; init takes that as failure.
void LevelSelect::addMenuItem() {
    menuButton = addItem("BT_Menu.png", 68, 960, &LevelSelect::onMenu);
    soundButton = addItem("BT_Sound.png", 68, 960, &LevelSelect::onSound);
    homeButton = addItem("BT_Home.png", 68, 960, &LevelSelect::onHome);
    moreAppsButton = addItem("BT_Level_MoreApps.png", 700, 960, &LevelSelect::onMoreGame);
    if (!menuButton || !soundButton || !homeButton || !moreAppsButton) return;

    moreAppsButton->runAction(rocking(8, -8, 0.3f));
    homeButton->setVisible(false);  // under the Menu button until it slides out
    soundButton->setVisible(false);

    // Menu last, so it is drawn over Sound and Home.
    menu = Menu::create({soundButton, homeButton, moreAppsButton, menuButton});
    if (!menu) return;
    menu->setPosition(0, 0);
    addChild(menu, 16);
}

void LevelSelect::playEffect(const char* file) { Audio::getInstance().playEffect(file, false, 1, 0, 1); }

void LevelSelect::SoundChecking() { applySoundSetting(soundButton); }

// Needs all three objects to exist. Pop-ups and the hint rely on it to block taps on the dishes
// and the menu in one call.
void LevelSelect::TouchStatus(bool on) {
    touchListener->setEnabled(on);
    menu->setEnabled(on);
    dishStrip->setEnabled(on);
    dishStrip->setTouchEnabled(on);
}

// Reads the touch listener only, so it still returns true after onHome or a key release has
// disabled just the menu.
bool LevelSelect::isTouchOn() const { return touchListener && touchListener->isEnabled(); }

ui::Button* LevelSelect::getLockBadge(int lockId) const {
    for (int i = 0; i < 2; ++i)
        if (kLockIds[i] == lockId) return lockBadges[i];
    return nullptr;
}

void LevelSelect::checkSchedule() {
    // 20 is the signal to give touch back after a pop-up. It is reset to 0 at once, so one signal
    // reopens the screen once and cannot undo a later TouchStatus(false).
    if (RingIndex == 20) {
        RingIndex = 0;
        TouchStatus(true);
        menu->setEnabled(true);
    }
    Settings& settings = Settings::getInstance();
    // The setting is read only for badges still showing, so an opened lock costs no further
    // lookups. This is also how a badge goes away after its video, without the screen being
    // rebuilt.
    for (int i = 0; i < 2; ++i)
        if (lockBadges[i] && lockBadges[i]->isVisible() && settings.getBool(videoLockKey(kLockIds[i])))
            lockBadges[i]->setVisible(false);
}

// The visit is counted here, when the first half has run, not in init. With 7 stored, the hint
// plays once more and stores 8, and init then skips it.
void LevelSelect::CallIntertial() {
    Settings& settings = Settings::getInstance();
    settings.setInt("isScrollTime1", settings.getInt("isScrollTime1") + 1);
    dishStrip->scrollToLeft(2.0f, true);
    scheduleOnce([this](float) { TouchStatus(true); }, 1.5f, "CallIntertialTouch");
}

void LevelSelect::touchbtn1(Ref* sender) {
    auto* dish = static_cast<ui::Button*>(sender);
    const int tag = dish->getTag();
    if (tag == 21 || tag == 31) {
        // Same pairing as kLockIds: tag 21 is lock 6 and tag 31 is lock 7.
        const int lock = tag == 21 ? 6 : 7;
        if (!Settings::getInstance().getBool(videoLockKey(lock))) {
            log("Tag=%d", tag);
            // The lock id and the alert kind are stored before the pop-up is created, so both are
            // in place when its creation runs. loadingScreenTag and FoodIndex stay as they were.
            requestVideoItemIndex = lock;
            TouchStatus(false);
            AlertIndexEx = 52;
            if (RingAlertExtra* offer = RingAlertExtra::create()) addChild(offer, 101);
            return;
        }
    }
    loadingScreenTag = tag;
    FoodIndex = tag == 1 ? 1 : tag == 11 ? 2 : tag == 21 ? 3 : 4;
    playEffect("particle.mp3");
    ParticleSystem* burst = ParticleSystem::create("success.plist");
    const Size s = dish->getContentSize();
    // The burst is a child of the dish, so the position is in the dish's own space: half its
    // content size is its centre, wherever the strip has scrolled.
    burst->setPosition(s.width / 2, s.height / 2);
    burst->setGlobalZOrder(1);
    dish->addChild(burst);
    TouchStatus(false);
    // The second's wait leaves the burst time to be seen before the screen changes.
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create(this, &LevelSelect::Next_Wait)));
}

void LevelSelect::Next_Wait() {
    // checkSchedule keeps running during the wait and may have switched touch on again; this shuts
    // it before the screen changes.
    TouchStatus(false);
    switch (loadingScreenTag) {
        case 1: ScreenManager::onSushi_Level1(); break;
        case 11: ScreenManager::onOkonomiyaki_Level1(); break;
        case 21: ScreenManager::onTempura_Level1(); break;
        case 31: ScreenManager::onTakoyaki_Level1(); break;
        default: break;
    }
}

void LevelSelect::onMenu(Ref*) {
    playEffect("button.mp3");
    // 960 is the height at which addMenuItem placed the three buttons, so keep the two in step.
    // enableMenu is handed over as the callback for the same three buttons.
    slideMenu({homeButton, soundButton, menuButton}, isMenuOpen, 960, designScaleX, designScaleY, designScaleMin,
              [this] { enableMenu(); });
}

void LevelSelect::enableMenu() { enableSlideMenu({homeButton, soundButton, menuButton}); }

void LevelSelect::onSound(Ref*) {
    const float M = designScaleMin;
    // Both scales are absolute, so the button ends at its normal size M even when tapped again
    // during the animation.
    soundButton->runAction(Sequence::create(ScaleTo::create(0.2f, 0.9f * M), ScaleTo::create(0.2f, M)));
    // The click is requested before the setting flips, so it is played under the old one.
    playEffect("button.mp3");
    toggleSound(soundButton, true);
}

void LevelSelect::onHome(Ref*) {
    playEffect("button.mp3");
    // Stops a second tap from asking for the title again; onKeyReleased tests the same flag, so a
    // key release is held off too.
    menu->setEnabled(false);
    ScreenManager::onSplash();
}

void LevelSelect::onMoreGame(Ref*) {
    playEffect("button.mp3");
    const float M = designScaleMin;
    moreAppsButton->runAction(Sequence::create(ScaleTo::create(0.2f, 0.9f * M), ScaleTo::create(0.2f, M)));
    if (!AdmobHelper::isInternetConnected() || !isLoadMoreGames) {
        AdmobHelper::showMoreApps(developerPageLink);
        return;
    }
    TouchStatus(false);
    AlertIndex_MoreGame = 200;
    if (RingAlert_MoreGame* list = RingAlert_MoreGame::create()) addChild(list, 101, 1001);
}

// The key is not examined. While the menu is disabled, as during the hint, a pop-up or an opening
// dish, a release makes the click sound and nothing else.
void LevelSelect::onKeyReleased(KeyCode, Event*) {
    playEffect("button.mp3");
    if (!menu->isEnabled()) return;
    menu->setEnabled(false);
    ScreenManager::onSplash();
}

void LevelSelect::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Vec2 p = Director::getInstance()->convertToGL(touches[0]->getLocationInView());
    log("began: X= %f  and  Y=%f", p.x, p.y);
}

void LevelSelect::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Vec2 p = Director::getInstance()->convertToGL(touches[0]->getLocationInView());
    log("Move: X= %f  and  Y=%f", p.x, p.y);
}

void LevelSelect::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
