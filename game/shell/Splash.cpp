/*
 * Runs the title screen from its loading overlay to the change to the dish selection. init()
 * builds everything out of sight, updateLines() fills the loading bar and then starts flyIn(), and
 * PlayEnable() opens the screen to touch. A button that opens a pop-up switches touch off, stores
 * the pop-up's kind in a global and only then creates it; checkSchedule() watches RingIndex and
 * isWebPosterLoaded to learn when touch may come back. mayTakeTouchBack() guards each such return,
 * so a late hand-back cannot open the title during loading or after Play.
 */
#include "shell/Splash.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"
#include "shell/Design.h"
#include "shell/Factory.h"
#include "shell/GameState.h"
#include "shell/MyAds.h"
#include "shell/NewGameIcon.h"
#include "shell/RingAlert.h"
#include "shell/RingAlertExtra.h"
#include "shell/RingAlert_MoreGame.h"
#include "shell/ScreenManager.h"
#include "shell/SoundMenu.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/log.h>
#include <engine/particles.h>
#include <engine/settings.h>

#include <cstdio>

using namespace engine;

namespace {

// The tag by which onTouchesBegan() finds the poster when Play is pressed.
constexpr int kPosterTag = 102;
constexpr int kMoreGamesTag = 1001;
// 1000 calls at 0.01 s make about 10 s of loading. updateLines() divides by 10 to get per cent, so
// changing this number means changing that divisor too.
constexpr int kLoadingTicks = 1000;           // calls of the 0.01 s timer until the bar is full
constexpr size_t kMoreGamesReplyMinBytes = 16;  // a stored list shorter than this counts as none

}  // namespace

Scene* Splash::createScene() { return sceneWith<Splash>(); }

Splash* Splash::create() { return makeZeroFilled<Splash>(); }

Splash::Splash()
    : visibleSize(Director::getInstance()->getVisibleSize()), origin(Director::getInstance()->getVisibleOrigin()) {}

Splash::~Splash() = default;

// Builds the screen in one go. Touch is off when it returns and stays off until PlayEnable(), some
// 13 s later: about 10 s of loading and 3 s of fly-in.
bool Splash::init() {
    if (!Layer::init()) return false;

    // Must be set before any exit pop-up is made, because the pop-up picks its title variant by
    // this value.
    indexScene = 0;
    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin);

    AdmobHelper::hideAd();
    AdManage = true;
    if (MyAds* strip = MyAds::create()) addChild(strip, 105, 500);

    const float X = designScaleX, Y = designScaleY;
    background = Sprite::create("splash_bg.png");
    if (!background) return false;
    background->setPosition(384 * X, 512 * Y);
    background->setScale(X, Y);
    addChild(background, 0);
    buildTitle();
    buildDishes();

    touchListener = touchListenerFor(this);
    if (!touchListener) return false;
    Director::getInstance()->getEventDispatcher().addListener(touchListener, this);

    addMenuItem();
    // checkSchedule() and onKeyReleased() use the menu without testing it, so a title without one
    // must not come into being.
    if (!menu) return false;
    SoundChecking();
    Generatebird();
    ForMoreAlert();

    newGameFramePosition = Vec2(89 * X, 95 * Y);

    if (AdmobHelper::isInternetConnected()) {
        // Has to be true by the time the preloader's first picture arrives: onGameIconLoaded()
        // ends the picture chain when it finds it false.
        isSplash = true;
        AlertIndex = 201;
        if (RingAlert* poster = RingAlert::create()) addChild(poster, 102, kPosterTag);
    }

    requestNewGameIconWeb();
    // Nothing behind the loading overlay may react, neither the Play button nor the menu.
    TouchStatus(false);

    keyListener = KeyListener::create();
    if (!keyListener) return false;
    keyListener->onKeyReleased = [this](KeyCode key, Event* e) { onKeyReleased(key, e); };
    Director::getInstance()->getEventDispatcher().addListener(keyListener, this);

    schedule([this](float) { checkSchedule(); }, "checkSchedule");
    return true;
}

// The parts are children of the title and placed in its own unscaled points, so they move and
// scale with it.
void Splash::buildTitle() {
    const float X = designScaleX, Y = designScaleY;
    title = Sprite::create("title.png");
    if (!title) return;
    title->setPosition(384 * X, 1253 * Y);  // above the screen until the fly-in
    title->setScale(designScaleMin);
    addChild(title, 10);

    struct Piece {
        const char* file = nullptr;
        Vec2 position, anchor;
        float first = 0, second = 0;  // the rocking turns
    };
    // The anchors are the lower right corner for the first two and the lower left for the others,
    // so each piece rocks about its corner. Within a pair the turns are opposite: while one goes
    // to 3, the other goes to -3.
    const Piece pieces[4] = {
        {"title4.png", {127, 182}, {1, 0}, 3, -3},
        {"title4.png", {150, 199}, {1, 0}, -3, 3},
        {"title5.png", {496, 188}, {0, 0}, -3, 3},
        {"title5.png", {517, 171}, {0, 0}, 3, -3},
    };
    for (int i = 0; i < 4; ++i) {
        Sprite* piece = Sprite::create(pieces[i].file);
        if (!piece) continue;
        piece->setAnchorPoint(pieces[i].anchor);
        piece->setPosition(pieces[i].position);
        title->addChild(piece, 0);
        piece->runAction(rocking(pieces[i].first, pieces[i].second, 0.3f));
        titlePieces[i] = piece;
    }

    const char* partFiles[3] = {"title1.png", "title2.png", "title3.png"};
    // The first part is in place from the start. The other two begin 500 points above their
    // resting places, and flyIn() drops them.
    const Vec2 partPositions[3] = {{322, 186}, {240, 707}, {383, 706}};
    for (int i = 0; i < 3; ++i) {
        titleParts[i] = Sprite::create(partFiles[i]);
        if (!titleParts[i]) continue;
        titleParts[i]->setPosition(partPositions[i]);
        title->addChild(titleParts[i], 3);
    }
}

void Splash::buildDishes() {
    // Off screen until the fly-in.
    const Vec2 start[4] = {{1218, 287}, {-649, 313}, {1444, 357}, {1397, 188}};
    for (int i = 0; i < 4; ++i) {
        char file[32];
        // The files are numbered from 1, the array from 0: dishes[0] shows food_1.png.
        std::snprintf(file, sizeof file, "food_%d.png", i + 1);
        dishes[i] = Sprite::create(file);
        if (!dishes[i]) continue;
        dishes[i]->setPosition(start[i].x * designScaleX, start[i].y * designScaleY);
        dishes[i]->setScale(designScaleMin);
        addChild(dishes[i], 0);
    }
    playButton = Sprite::create("play_btn1.png");
    if (playButton) {
        playButton->setPosition(384 * designScaleX, 482 * designScaleY);
        // Scale 0 hides the button and leaves its bounding box empty until flyIn() grows it.
        playButton->setScale(0);
        addChild(playButton, 11);
    }
}

MenuItemImage* Splash::addItem(const char* file, float x, float y, void (Splash::*callback)(Ref*)) {
    return designItem(this, file, x, y, callback, designScaleX, designScaleY, designScaleMin);
}

// Three buttons start above the 1024 point high design and the fourth starts transparent; flyIn()
// brings them in.
void Splash::addMenuItem() {
    const float M = designScaleMin;
    soundButton = addItem("BT_Sound.png", 68, 1200, &Splash::onSound);
    moreAppsButton = addItem("BT_Level_MoreApps.png", 700, 1200, &Splash::onMoreGame);
    rateButton = addItem("BT_Rateus_splash.png", 384, 1477, &Splash::onRateUs);
    infoButton = addItem("BT_info.png", 700, 80, &Splash::onSocial);
    // All four or no menu: since init() refuses a title without a menu, flyIn() and the tap
    // handlers can use the buttons without testing them.
    if (!soundButton || !moreAppsButton || !rateButton || !infoButton) return;

    soundButton->runAction(rocking(8, -8, 0.3f));
    moreAppsButton->runAction(rocking(8, -8, 0.3f));
    rateButton->runAction(
        RepeatForever::create(Sequence::create(ScaleTo::create(0.5f, 0.96f * M), ScaleTo::create(0.2f, 0.9f * M, M))));
    infoButton->setOpacity(0);

    menu = Menu::create({soundButton, moreAppsButton, rateButton, infoButton});
    if (!menu) return;
    menu->setPosition(0, 0);
    addChild(menu, 0);
}

// Run after addMenuItem() because it sets the picture on the Sound button according to the stored
// setting.
void Splash::SoundChecking() { applySoundSetting(soundButton); }

// Builds the loading overlay at z 15, above the title, the dishes, the buttons and the new-game
// icon at 14, and starts the timer that fills its bar.
void Splash::Generatebird() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    loadingLayer = Layer::create();
    if (!loadingLayer) return;
    addChild(loadingLayer, 15);

    if (Sprite* back = Sprite::create("loading_bg.png")) {
        back->setPosition(384 * X, 512 * Y);
        back->setScale(X, Y);
        loadingLayer->addChild(back);
    }
    if (Sprite* rays = Sprite::create("loading_rays.png")) {
        rays->setPosition(384 * X, 650 * Y);
        rays->setScale(M);
        loadingLayer->addChild(rays);
        rays->runAction(RepeatForever::create(RotateBy::create(5.0f, 360)));
    }
    if (Sprite* name = Sprite::create("loading_title.png")) {
        name->setPosition(384 * X, 650 * Y);
        name->setScale(0.5f * M);
        loadingLayer->addChild(name);
        name->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(0.5f, M, 0.95f * M),
                                                               ScaleTo::create(0.5f, 0.95f * M, M),
                                                               ScaleTo::create(0.5f, M))));
    }
    if (Sprite* barBack = Sprite::create("loadingbar_back.png")) {
        barBack->setPosition(384 * X, 220 * Y);
        barBack->setScale(X, Y);
        loadingLayer->addChild(barBack);
        // A child of the bar's back picture, hence positioned in that picture's points and
        // stretched along with it.
        loadingBar = ProgressTimer::create(Sprite::create("loadingbar_inside.png"));
        if (loadingBar) {
            loadingBar->setType(ProgressTimer::Type::Bar);
            loadingBar->setMidpoint(Vec2(0, 0.5f));  // from the left edge
            loadingBar->setBarChangeRate(Vec2(1, 0));  // only the width grows
            loadingBar->setPercentage(0);
            loadingBar->setPosition(243, 23);
            barBack->addChild(loadingBar);
        }
    }
    // The timer catches up: a frame longer than 0.01 s gets one call per interval it spans.
    schedule([this](float) { updateLines(); }, "updateLines", 0.01f);
}

void Splash::updateLines() {
    // One long frame can bring several calls; those left over after the bar is full must not start
    // the fly-in again.
    if (loadingTicks >= kLoadingTicks) return;
    ++loadingTicks;
    // Tick 250 shows 25 %, tick 1000 shows 100 %.
    const float percent = float(loadingTicks) / 10.0f;  // 0.1 % a tick, exact at 100
    if (loadingBar) loadingBar->setPercentage(percent);
    if (loadingTicks < kLoadingTicks) return;

    if (loadingLayer) loadingLayer->removeFromParent();
    // Both members are cleared along with the overlay, so later code cannot reach the removed
    // nodes through them.
    loadingLayer = nullptr;
    loadingBar = nullptr;
    unschedule("updateLines");
    flyIn();
    // 3 s is when the Play button reaches full size in flyIn(): 2 s of waiting and 1 s of growing.
    // The two times belong together.
    scheduleOnce([this](float) { PlayEnable(); }, 3.0f, "PlayEnable");
}

// Starts all entrances at once; each sequence carries its own delay, so none waits for another.
// The title lands after 1.5 s, the last dish after 3.25 s and the falling title parts after 3.5 s.
void Splash::flyIn() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    auto sound = [this](int code) { return CallFunc::create(this, &Splash::DelaySound, code); };
    auto wait = [](float seconds) { return DelayTime::create(seconds); };

    if (title) title->runAction(MoveTo::create(1.5f, Vec2(384 * X, 753 * Y)));
    // Seconds before each dish sets off. The first has no wait and so gets a shorter sequence;
    // every dish sounds as it starts and then moves for 0.75 s.
    const float dishStart[4] = {0, 1, 2, 2.5f};
    const Vec2 dishEnd[4] = {{418, 287}, {151, 313}, {644, 357}, {597, 188}};
    for (int i = 0; i < 4; ++i) {
        if (!dishes[i]) continue;
        MoveTo* move = MoveTo::create(0.75f, Vec2(dishEnd[i].x * X, dishEnd[i].y * Y));
        dishes[i]->runAction(dishStart[i] > 0 ? Sequence::create(wait(dishStart[i]), sound(1), move)
                                              : Sequence::create(sound(1), move));
    }
    // Title parts 2 and 3 drop into the title while turning once.
    const Vec2 partEnd[2] = {{240, 207}, {383, 206}};
    // Index i counts the falling parts, i + 1 finds them in titleParts, whose first entry does not
    // move.
    for (int i = 0; i < 2; ++i) {
        if (!titleParts[i + 1]) continue;
        titleParts[i + 1]->runAction(Sequence::create(
            wait(1.5f), sound(3), Spawn::create(MoveTo::create(2.0f, partEnd[i]), RotateBy::create(2.0f, 360))));
    }
    soundButton->runAction(
        Sequence::create(wait(2), EaseBounceOut::create(MoveTo::create(0.5f, Vec2(68 * X, 965 * Y)))));
    moreAppsButton->runAction(
        Sequence::create(wait(2), EaseBounceOut::create(MoveTo::create(0.5f, Vec2(700 * X, 965 * Y)))));
    rateButton->runAction(Sequence::create(wait(2), MoveTo::create(1.0f, Vec2(384 * X, 977 * Y))));
    infoButton->runAction(Sequence::create(wait(2), FadeTo::create(1.0f, 255)));
    if (playButton) {
        Sprite* play = playButton;
        // An endless action has no end for a sequence to wait for, so the pulse is started by a
        // callback as the last step of the entrance.
        auto pulseForever = [play, M] {
            play->runAction(RepeatForever::create(Sequence::create(
                ScaleTo::create(0.5f, M, 0.9f * M), ScaleTo::create(0.2f, 0.9f * M, M), ScaleTo::create(0.2f, M))));
        };
        playButton->runAction(Sequence::create(wait(2), sound(4),
                                               Spawn::create(ScaleTo::create(1.0f, M), RotateBy::create(1.0f, 360)),
                                               CallFunc::create(pulseForever)));
    }
}

void Splash::PlayEnable() {
    // A poster that shows keeps touch off until it closes (the periodic check gives it back).
    TouchStatus(isWebPosterLoaded != 1);
    // Set after the entrance so that the key handler and touch hand-backs are refused until now.
    playEnabled = true;
    if (playButton) {
        ParticleSystem* sparkle = ParticleSystem::create("successBlue.plist");
        const Size s = playButton->getContentSize();
        sparkle->setPosition(s.width / 2, s.height / 2);
        playButton->addChild(sparkle, 50);
    }
}

// Lets a sequence step play a sound by number: 1 for a dish setting off, 3 for a falling title
// part, 4 for the Play button. Any other code is silent.
void Splash::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("whoo_came.mp3"); break;
        case 3: playEffect("popup_story_open.mp3"); break;
        case 4: playEffect("next_appear.mp3"); break;
        default: break;
    }
}

void Splash::playEffect(const char* file) { Audio::getInstance().playEffect(file, false, 1, 0, 1); }

// Answers a tap within 0.4 s and ends at the resting scale. A factor below 1 dips, one above 1
// swells: with a resting scale of 2, 0.9 goes to 1.8 and back to 2.
void Splash::pulse(Node* item, float factor) {
    const float M = designScaleMin;
    item->runAction(Sequence::create(ScaleTo::create(0.2f, factor * M), ScaleTo::create(0.2f, M)));
}

// Adds the invisible list that fetches the games in the background while the player is on the
// title. Offline it adds none, so no message box appears at launch.
void Splash::ForMoreAlert() {
    if (!AdmobHelper::isInternetConnected()) return;
    TouchStatus(false);
    // Stored before create(), whose init() builds nothing unless it finds 200 here.
    AlertIndex_MoreGame = 200;
    RingAlert_MoreGame* preloader = RingAlert_MoreGame::create();
    if (!preloader) return;
    addChild(preloader, 101, kMoreGamesTag);
    preloader->setPosition(50000, 6000);  // never seen
    // The scale is also a mark: RingAlert_MoreGame::onExit() treats a layer with scale 0 as the
    // preloader and leaves AlertIndex_MoreGame as it is.
    preloader->setScale(0);
}

void Splash::requestNewGameIconWeb() {
    newGameIconNode = NewGameIcon::create(newGameFramePosition, designScaleMin);
    if (newGameIconNode) addChild(newGameIconNode, 14);
}

// Listener and menu are switched together, which lets checkSchedule() ask the menu alone whether
// the title takes touches.
void Splash::TouchStatus(bool on) {
    if (touchListener) touchListener->setEnabled(on);
    if (menu) menu->setEnabled(on);
}

bool Splash::isTouchOn() const { return touchListener && touchListener->isEnabled(); }

bool Splash::mayTakeTouchBack() const {
    // Not under the loading overlay, not after the title has been left, not under an in-game
    // pop-up that is still open (its own close hands touch back).
    return playEnabled && !playPressed && AlertIndexEx == 0;
}

// Turns the globals that pop-ups leave behind into touch on or off. If the list request fails
// during loading, RingIndex 20 and isWebPosterLoaded 2 are cleared here to 0 and 3 while touch
// stays off; PlayEnable() later finds 3 and turns it on.
void Splash::checkSchedule() {
    if (RingIndex == 20) {
        // Used up even when touch may not return yet. Left standing, the 20 would be acted on
        // later, when it no longer belongs to a pop-up that just closed.
        RingIndex = 0;
        if (mayTakeTouchBack()) TouchStatus(true);
    }
    // Comes after the RingIndex step on purpose: if a hand-back arrives while a poster shows,
    // touch is switched off again in the same call.
    if (isWebPosterLoaded == 1 && menu->isEnabled()) {
        TouchStatus(false);
    } else if (isWebPosterLoaded == 2) {
        // 3 means the closing has been dealt with, so this branch runs once per stored 2.
        isWebPosterLoaded = 3;
        if (!menu->isEnabled() && mayTakeTouchBack()) TouchStatus(true);
    }
}

// Looks at the first finger only; further touches of the same event are ignored.
void Splash::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    touchLocation = Director::getInstance()->convertToGL(touches[0]->getLocationInView());

    // The button is a child of this layer, so its bounding box is in the layer's space and the
    // touch has to be converted before the test.
    if (playButton && playButton->getBoundingBox().containsPoint(convertToNodeSpace(touchLocation))) {
        // Stops the preloader's chain: a picture arriving now makes it store RingIndex 20, which
        // checkSchedule() uses up while playPressed keeps touch off.
        isSplash = false;
        playPressed = true;
        if (Node* poster = getChildByTag(kPosterTag)) poster->removeFromParentAndCleanup(true);
        TouchStatus(false);
        playEffect("button.mp3");
        ParticleSystem* burst = ParticleSystem::create("fW_Yellow.plist");
        const Size s = playButton->getContentSize();
        burst->setPosition(s.width / 2, s.height / 2);
        playButton->addChild(burst, 500);
        const float M = designScaleMin;
        playButton->runAction(Sequence::create(DelayTime::create(0.2f), ScaleTo::create(0.2f, 1.1f * M),
                                               ScaleTo::create(0.2f, M)));
        // The second leaves time for the burst and the button's 0.6 s bounce before the screen
        // changes.
        scheduleOnce([this](float) { Next_Wait(); }, 1.0f, "Next_Wait");
    }
    if (newGameIconNode) newGameIconNode->onTitleTouch(touchLocation, playEnabled);
}

void Splash::onTouchesMoved(const std::vector<Touch*>&, Event*) {}

void Splash::onTouchesEnded(const std::vector<Touch*>&, Event*) {}

void Splash::Next_Wait() {
    // 3 is the value checkSchedule() does not react to, so neither a showing nor a just closed
    // poster is carried over to the next screen.
    isWebPosterLoaded = 3;
    // The preloader goes before the title does: a picture reply of it could otherwise still
    // arrive during the fade and hand RingIndex 20 to the dish selection.
    while (Node* preloader = getChildByTag(kMoreGamesTag)) preloader->removeFromParentAndCleanup(true);
    ScreenManager::onLevelSelect();
}

// Any key opens the exit pop-up; which one it was is not looked at.
void Splash::onKeyReleased(KeyCode, Event*) {
    // A disabled menu means a pop-up is open or the title is being left, so a second key press
    // cannot stack another pop-up.
    if (!menu->isEnabled() || !playEnabled) return;
    playEffect("button.mp3");
    AdmobHelper::isAvailAd();
    TouchStatus(false);
    // Stored before create(), which chooses the pop-up by it. While it is not 0,
    // mayTakeTouchBack() refuses hand-backs from other sources, such as the preloader.
    AlertIndexEx = 51;
    if (RingAlertExtra* exitPopup = RingAlertExtra::create()) addChild(exitPopup, 101);
}

void Splash::onSound(Ref*) {
    pulse(soundButton, 0.9f);
    playEffect("button.mp3");
    // The click above is started before this call changes the effects' volume.
    toggleSound(soundButton, true);
}

// Opens the list only when it can be shown complete from memory; in the other cases the
// developer's page opens instead and the title keeps its touch.
void Splash::onMoreGame(Ref*) {
    playEffect("button.mp3");
    pulse(moreAppsButton, 0.9f);
    if (!AdmobHelper::isInternetConnected()) {
        AdmobHelper::showMoreApps(developerPageLink);
        return;
    }
    moreGameFilePath = files::getWritablePath() + "moregame.json";
    const size_t stored = files::readAll(moreGameFilePath).size();  // a missing file reads as empty
    // Both conditions are needed: with 10 of 16 pictures loaded the file is long enough, but the
    // flag is not 1 yet. Passing this test also means that create() below takes the shown path and
    // sends no request.
    if (stored < kMoreGamesReplyMinBytes || isLoadedAllImageFromServer != 1) {
        AdmobHelper::showMoreApps(developerPageLink);
        return;
    }
    isLoadMoreGames = true;
    TouchStatus(false);
    // Stored anew each time, since closing a list sets it to 0 and init() would then build
    // nothing.
    AlertIndex_MoreGame = 200;
    if (RingAlert_MoreGame* list = RingAlert_MoreGame::create()) addChild(list, 101, kMoreGamesTag);
}

// Adds no pop-up to the title, so unlike onSocial() it leaves touch on and has nothing to hand
// back.
void Splash::onRateUs(Ref*) {
    pulse(rateButton, 1.05f);
    playEffect("button.mp3");
    AdmobHelper::showMoreApps(gameStorePageLink);
}

void Splash::onSocial(Ref*) {
    pulse(infoButton, 1.05f);
    playEffect("button.mp3");
    TouchStatus(false);
    // Set before create() as for the exit pop-up; touch returns once the pop-up's close has stored
    // 0 here and 20 in RingIndex.
    AlertIndexEx = 53;
    if (RingAlertExtra* social = RingAlertExtra::create()) addChild(social, 105);
}
