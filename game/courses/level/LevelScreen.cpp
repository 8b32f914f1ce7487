/*
 * Runs the shared life of a level screen: init builds the scene, menu and hints from the screen's
 * row, and startStep brings in ToolEntry through the ingredient note, the story board or directly.
 * Steps are chained by actions that call back with numeric codes (DelayTask, DelaySound,
 * Next_Wait), which derived screens extend. TouchStatus is the gate for player input; pop-ups,
 * hits and releases close it, and HandIndication or checkSchedule opens it again. Pop-ups report
 * back through the global RingIndex, which checkSchedule polls. A drag goes from pickUp to either
 * takeHit or sendHome, with toolPicked telling the two ends apart. leaveWith and handOver let only
 * one scene change through.
 */
#include "courses/level/LevelScreen.h"

#include "courses/mechanics/MechanicKit.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"
#include "shell/GameState.h"
#include "shell/MyAds.h"
#include "shell/RingAlertExtra.h"
#include "shell/RingAlert_MoreGame.h"
#include "shell/ScreenManager.h"
#include "shell/SoundMenu.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/log.h>
#include <engine/particles.h>
#include <engine/random.h>
#include <engine/settings.h>

#include <algorithm>
#include <utility>

using namespace engine;

namespace {

constexpr int kStoryBoardKind = 31;
constexpr int kExitPopupKind = 51;
// The value of RingIndex that checkSchedule takes as "a pop-up has closed"; the open functions
// also write it themselves when a pop-up cannot be built.
constexpr int kPopupClosed = 20;

constexpr const char* kPraise[9] = {"awesome.mp3",   "fabuslous.mp3", "fantastic.mp3",
                                    "have_so_much_funn.mp3", "impressive.mp3", "nicework.mp3",
                                    "perfect-04.mp3", "thank_kindly.mp3", "woderful.mp3"};

}  // namespace

// row_ is null when the name has no row. init tests it first and fails; the other methods use row_
// unchecked, so nothing may be called on a screen whose init has failed.
LevelScreen::LevelScreen(const char* name)
    : visibleSize(Director::getInstance()->getVisibleSize()),
      visibleOrigin(Director::getInstance()->getVisibleOrigin()),
      activeIndex(-1),
      row_(levelRow(name)) {}

LevelScreen::~LevelScreen() = default;

// Any random number is valid, as the remainder picks the clip: 10 % 9 = 1 gives the second one.
// The divisor has to follow the length of kPraise.
const char* LevelScreen::praiseClip(uint32_t random) { return kPraise[random % 9]; }

bool LevelScreen::init() {
    if (!row_ || !Layer::init()) return false;
    const LevelRow& r = *row_;

    touchListener = touchListenerFor(this);
    if (!touchListener) return false;
    Director::getInstance()->getEventDispatcher().addListener(touchListener, this);

    if (r.banner == Banner::Shown) {
        AdmobHelper::showAd();
        AdManage = false;
    } else {
        AdmobHelper::hideAd();
        AdManage = true;
    }
    if (MyAds* strip = MyAds::create()) addChild(strip, 105, 500);
    if (r.advertLoad) AdmobHelper::loadAdmob();

    // Fills the three scales by reference. Whatever is placed through X, Y, M or at() has to come
    // after this call.
    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin);
    designScaleAverage = (designScaleX + designScaleY) / 2;
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;

    background = Sprite::create(r.background);
    if (!background) return false;
    background->setPosition(384 * X, 512 * Y);
    background->setScale(X, Y);
    addChild(background, 0);
    tableTop = Sprite::create(r.tableTop);
    if (!tableTop) return false;
    // Stretching by X and Y keeps the table in line with the background on every screen shape; the
    // other branch uses M for both height and scale, which keeps the picture's proportions.
    if (r.tableTopXY) {
        tableTop->setPosition(384 * X, 379 * Y);
        tableTop->setScale(X, Y);
    } else {
        tableTop->setPosition(384 * X, 379 * M);
        tableTop->setScale(M);
    }
    addChild(tableTop, 0);

    // Rows without hand hints leave handHints empty, which is why later code tests handHints[1]
    // before using it. The same flag decides below whether addSprites runs at all.
    if (r.handHints) {
        for (int i = 0; i < 7; ++i) {
            handHints[i] = Sprite::create("Indication_Hand.png");
            if (!handHints[i]) return false;
            if (i < 6) handHints[i]->setScale(0.7f * X, 0.7f * Y);
            else handHints[i]->setScale(X, Y);
            handHints[i]->setVisible(false);
            addChild(handHints[i], 16);
        }
    }

    // The menu comes before addSprites so that a screen's sprites can rely on the buttons, and
    // before TouchStatus(false), which also switches the menu off. A null menu here means that a
    // button or the menu itself could not be made.
    addMenuItem();
    if (!menu) return false;
    if (r.handHints) addSprites();
    SoundChecking();
    // The step starts with touch and menu off; they come back through a later TouchStatus(true),
    // from HandIndication, a closed pop-up or a reveal.
    TouchStatus(false);
    startStep();
    schedule([this](float) { checkSchedule(); }, "checkSchedule");

    keyListener = KeyListener::create();
    if (!keyListener) return false;
    keyListener->onKeyReleased = [this](KeyCode key, Event* e) { onKeyReleased(key, e); };
    Director::getInstance()->getEventDispatcher().addListener(keyListener, this);
    return true;
}

void LevelScreen::startStep() {
    switch (row_->start) {
        case StartMode::IngredientNote: break;  // addMenuItem has started the note
        case StartMode::StoryBoard: DelayTask(row_->storyTask); break;
        case StartMode::AtOnce: toolEntryNextFrame(); break;
    }
}

// ToolEntry is run by an action instead of being called directly, so init or checkSchedule
// finishes its own work before the step begins.
void LevelScreen::toolEntryNextFrame() { runAction(Sequence::create(call(&LevelScreen::ToolEntry))); }

// --- menu -------------------------------------------------------------------------------------

void LevelScreen::addMenuItem() {
    // Leaves menu null when a button is missing, which init turns into a failure. On ingredient
    // screens it also starts the note, so startStep has nothing to do there.
    const LevelRow& r = *row_;
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    auto item = [this](const char* file, float x, float y, void (LevelScreen::*cb)(Ref*)) {
        return designItem(this, file, x, y, cb, designScaleX, designScaleY, designScaleMin);
    };
    menuButton = item("BT_Menu.png", 68, 980, &LevelScreen::onMenu);
    soundButton = item("BT_Sound.png", 68, 980, &LevelScreen::onSound);
    homeButton = item("BT_Home.png", 68, 980, &LevelScreen::onHome);
    moreAppsButton = item("BT_Level_MoreApps.png", r.rightX, 980, &LevelScreen::onMoreGame);
    nextButton = item("BT_Level_Next.png", r.rightX, 880, &LevelScreen::onNextLevel);
    if (!menuButton || !soundButton || !homeButton || !moreAppsButton || !nextButton) return;
    // The drop is measured in M units down from the top row, not in Y units: with Y = 2, M = 1.5
    // and a drop of 100, Next sits at 1960 - 150 = 1810.
    if (r.nextDrop > 0) nextButton->setPosition(r.rightX * X, 980 * Y - r.nextDrop * M);
    if (r.nextTag != kTagNone) nextButton->setTag(r.nextTag);

    soundButton->setVisible(false);
    homeButton->setVisible(false);
    moreAppsButton->runAction(rocking(8, -8, r.wobbleLeg));
    nextButton->setVisible(false);
    nextButton->setEnabled(false);
    nextButton->runAction(RepeatForever::create(
        Sequence::create(ScaleTo::create(0.5f, 0.95f * M), ScaleTo::create(0.5f, 1.05f * M))));

    // menuButton is listed after the sound and home buttons, which wait at the same point, so it
    // lies over them while the menu is closed.
    menu = Menu::create({soundButton, homeButton, moreAppsButton, menuButton, nextButton});
    if (!menu) return;
    menu->setPosition(0, 0);
    addChild(menu, r.menuZ);

    if (r.start == StartMode::IngredientNote) addIngredientNote();
}

void LevelScreen::addIngredientNote() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    Layer* noteLayer = Layer::create();
    if (!noteLayer) return;
    noteLayer->setPosition(0, 0);
    noteLayer->setName("noteLayer");
    addChild(noteLayer, 50);
    noteLayer->setVisible(false);
    if (Sprite* dimmer = Sprite::create("black_screen.png")) {
        dimmer->setPosition(384 * X, 512 * Y);
        dimmer->setScale(X, Y);
        dimmer->setOpacity(200);
        noteLayer->addChild(dimmer);
    }
    TouchStatus(false);
    if (Sprite* note = Sprite::create(row_->notePicture)) {
        note->setName("ingredientNote");
        note->setPosition(384, 0);
        note->setScale(0);
        noteLayer->addChild(note);
        // Open 1 s, four pulses of 0.4 s, hold 2 s, close 1 s: 5.6 s in all, the same time the
        // layer below waits before it hides. Change both together.
        note->runAction(Sequence::create(
            call(&LevelScreen::DelaySound, row_->noteOpenSound),
            Spawn::create(ScaleTo::create(1, M), MoveTo::create(1, Vec2(384 * X, 512 * Y)), RotateBy::create(1, 360)),
            ScaleTo::create(0.4f, 0.95f * M, M), ScaleTo::create(0.4f, M, 0.95f * M),
            ScaleTo::create(0.4f, 0.95f * M, M), ScaleTo::create(0.4f, M), DelayTime::create(2),
            call(&LevelScreen::DelaySound, row_->noteCloseSound),
            Spawn::create(ScaleTo::create(1, 0), MoveTo::create(1, Vec2(384 * X, 1024 * Y)), RotateBy::create(1, 360))));
    }
    // The clock runs on the layer and not on the note, so the step goes on even when the note's
    // picture could not be made. Code 1 leads through DelayTask to ToolEntry.
    noteLayer->runAction(
        Sequence::create(Show::create(), DelayTime::create(5.6f), Hide::create(), call(&LevelScreen::DelayTask, 1)));
}

void LevelScreen::onMenu(Ref*) {
    playEffect("button.mp3");
    slideMenu({homeButton, soundButton, menuButton}, isMenuOpen, 980, designScaleX, designScaleY, designScaleMin,
              [this] { enableMenu(); });
}

void LevelScreen::enableMenu() { enableSlideMenu({homeButton, soundButton, menuButton}); }

void LevelScreen::SoundChecking() { applySoundSetting(soundButton, row_->mutesEffects); }

void LevelScreen::onSound(Ref*) {
    const float M = designScaleMin;
    soundButton->runAction(Sequence::create(ScaleTo::create(0.2f, 0.9f * M), ScaleTo::create(0.2f, M)));
    playEffect("button.mp3");
    toggleSound(soundButton, row_->soundRestartsMusic);
}

void LevelScreen::onHome(Ref*) {
    if (row_->homeStopsEffects) Audio::getInstance().stopAllEffects();
    playEffect("button.mp3");
    menu->setEnabled(false);
    leaveWith(&ScreenManager::onLevelSelect);
}

void LevelScreen::onMoreGame(Ref*) {
    const float M = designScaleMin;
    moreAppsButton->runAction(Sequence::create(ScaleTo::create(0.2f, 0.9f * M), ScaleTo::create(0.2f, M)));
    playEffect("button.mp3");
    // The list inside the game needs both a connection and loaded data. Online without the data,
    // the developer page opens instead; offline it opens just on rows with moreGamesOffline, and
    // otherwise the tap does nothing more.
    const bool online = AdmobHelper::isInternetConnected();
    if (online && isLoadMoreGames) {
        openMoreGames();
    } else if (online || row_->moreGamesOffline) {
        AdmobHelper::showMoreApps(developerPageLink);
    }
}

void LevelScreen::onNextLevel(Ref*) {
    Audio::getInstance().stopAllEffects();
    playEffect("button.mp3");
    // Switching the menu off keeps a second tap out while the button pulses. The scene change
    // waits for both legs: with nextPulse 0.2 it comes after 0.4 s.
    TouchStatus(false);
    if (row_->nextDisables) nextButton->setEnabled(false);
    const float M = designScaleMin, leg = row_->nextPulse;
    nextButton->runAction(Sequence::create(ScaleTo::create(leg, 0.95f * M), ScaleTo::create(leg, M),
                                           call(&LevelScreen::Next_Wait, row_->nextCode)));
}

void LevelScreen::Next_Wait(int code) {
    // Another way out may have been taken during the pulse. Code 0 never leaves the screen by
    // itself; a code that does not match the row goes to otherNextWait.
    if (isLeaving()) return;
    if (code != 0 && code == row_->nextCode && row_->next) {
        TouchStatus(false);
        leaveWith(row_->next);
        return;
    }
    otherNextWait(code);
}

// --- touch, pop-ups, scene changes --------------------------------------------------------------

void LevelScreen::TouchStatus(bool on) {
    // Touch off ends the step's waiting: a hand-back scheduled before now belongs to a tool that
    // has since been dropped, laid or let go, and must not switch touch on under the next one.
    // (A pop-up's close gives touch back itself.)
    if (!on) dropPendingHandBacks();
    // Both early returns leave listener, menu and own widgets as they are. A tool still sliding in
    // when a pop-up opens will call HandIndication under it; the hand-back that follows stops at
    // the pop-up test.
    if (on && isLeaving()) return;
    if (on && popupOpen) return;  // held back: the pop-up's close gives touch and menu back
    touchListener->setEnabled(on);
    if (menu) menu->setEnabled(on);
    switchOwnWidgets(on);
}

bool LevelScreen::isTouchOn() const { return touchListener && touchListener->isEnabled(); }

// True once a change was asked for here, or when the director has another scene waiting or
// running. The parent is compared as the scene itself, so the layer must be its direct child.
// Without a parent, as during init, only the flag counts.
bool LevelScreen::isLeaving() const {
    if (sceneChangeAsked) return true;
    Director* director = Director::getInstance();
    Node* scene = getParent();
    if (!scene) return false;
    if (Scene* next = director->getNextScene()) return next != scene;
    return isRunning() && director->getRunningScene() != scene;
}

void LevelScreen::checkSchedule() {
    // RingIndex is cleared so that one close is handled once, and popupOpen has to be cleared
    // before TouchStatus(true), which would otherwise hold the touch back.
    if (RingIndex != kPopupClosed) return;
    RingIndex = 0;
    popupOpen = false;
    TouchStatus(true);
    // Read before the flag is set. On Story rows the first close starts the step; later ones, such
    // as the exit pop-up's, only give touch back.
    const bool first = !isFirstPopupClosed;
    isFirstPopupClosed = true;
    if (first && row_->check == CheckVariant::Story) toolEntryNextFrame();
}

// The kind is stored before create(), so the pop-up can read it while it is being built. popupOpen
// is set only once the pop-up exists; on failure the faked close also lets a Story row go on to
// ToolEntry.
void LevelScreen::openPopup(int alertKind, int z) {
    TouchStatus(false);
    AlertIndexEx = alertKind;
    RingAlertExtra* popup = RingAlertExtra::create();
    if (!popup) {
        // As if it had opened and closed: the next check hands touch back.
        log("LevelScreen: pop-up %d could not be built", alertKind);
        AlertIndexEx = 0;
        RingIndex = kPopupClosed;
        return;
    }
    popupOpen = true;
    addChild(popup, z);
}

void LevelScreen::openMoreGames() {
    TouchStatus(false);
    AlertIndex_MoreGame = 200;
    RingAlert_MoreGame* list = RingAlert_MoreGame::create();
    if (!list) {
        log("LevelScreen: the more-games list could not be built");
        AlertIndex_MoreGame = 0;
        RingIndex = kPopupClosed;
        return;
    }
    popupOpen = true;
    addChild(list, 101, 1001);
}

void LevelScreen::openStoryBoard() {
    // With kCardByFood, foods 1 and 3 show card 5 and the rest card 4; otherwise the row names the
    // card.
    LevelNumber = row_->storyCard == kCardByFood ? (FoodIndex == 1 || FoodIndex == 3 ? 5 : 4) : row_->storyCard;
    openPopup(kStoryBoardKind, row_->storyZ);
}

void LevelScreen::onKeyReleased(KeyCode, Event*) {
    // The menu's state doubles as the lock: while touch is off, during a step's animation or under
    // a pop-up, released keys are ignored and no second pop-up can open. The key itself is not
    // looked at.
    if (!menu->isEnabled()) return;
    playEffect("button.mp3");
    openPopup(kExitPopupKind, 101);
}

void LevelScreen::leaveWith(void (*operation)()) {
    if (isLeaving() || !operation) return;
    // Set before the operation runs, so anything it triggers already sees the screen as leaving
    // and cannot start a second change.
    sceneChangeAsked = true;
    operation();
}

void LevelScreen::handOver(Scene* (*builder)()) {
    if (isLeaving() || !builder) return;
    // The retry repeats for as long as Home is held. If Home is then pressed, leaveWith sets
    // sceneChangeAsked and the next try returns at the top.
    if (homeButton && homeButton->isSelected()) {
        // The finger is on Home: the hand-over waits for it, and once Home is pressed it is dropped.
        runAction(Sequence::create(DelayTime::create(0), call(&LevelScreen::handOver, builder)));
        return;
    }
    // Unlike leaveWith, the flag is set only after the scene has been built, so a failed build
    // leaves the screen usable.
    Scene* scene = builder();
    if (!scene) {
        log("LevelScreen: the next screen could not be built; the screen stays");
        return;
    }
    sceneChangeAsked = true;
    Director::getInstance()->replaceScene(scene, Transition::moveIn(0));
}

void LevelScreen::storeTouch(const std::vector<Touch*>& touches) {
    // Only the first touch counts, and the list must not be empty, which the three callers check.
    // Both points are updated before the screen's own touch handler runs.
    const Vec2 gl = Director::getInstance()->convertToGL(touches.front()->getLocationInView());
    touchLocationInNode = convertToNodeSpace(gl);
    touchLocation = getNodeToWorldTransform().apply(gl);
}

void LevelScreen::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    storeTouch(touches);
    touchBegan();
}

void LevelScreen::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    storeTouch(touches);
    touchMoved();
}

void LevelScreen::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    storeTouch(touches);
    touchEnded();
}

void LevelScreen::touchEnded() {
    log("Move: X= %f  and  Y=%f", touchLocation.x, touchLocation.y);
    log("temploc loc: X= %f  and  Y=%f", touchLocationInNode.x, touchLocationInNode.y);
}

// --- codes, hints, celebrations -----------------------------------------------------------------

void LevelScreen::DelayTask(int code) {
    // Code 15 ends the level in every start mode and is tested first, so it cannot serve as a
    // row's storyTask. Codes unknown here are ignored, which lets derived screens pass on whatever
    // they do not handle.
    if (code == 15) {
        finishSequence();
    } else if (row_->start == StartMode::IngredientNote && code == 1) {
        toolEntryNextFrame();
    } else if (row_->start == StartMode::StoryBoard && code == row_->storyTask) {
        openStoryBoard();
    }
}

void LevelScreen::DelaySound(int code) {
    if (code == 99) {
        Audio::getInstance().stopAllEffects();
    } else if (row_->start == StartMode::IngredientNote) {
        if (code == row_->noteOpenSound) playEffect("popup_open.mp3");
        else if (code == row_->noteCloseSound) playEffect("pop_up_close.mp3");
    }
}

void LevelScreen::playEffect(const char* file, bool loop) { mechanics::playSound(file, loop); }

void LevelScreen::HandIndication() {
    // The tag lets TouchStatus(false) cancel the hand-back. Without it, a tool dropped within the
    // 0.3 s would get touch switched on in the middle of its own animation.
    Action* handBack = runAction(Sequence::create(DelayTime::create(0.3f), call(&LevelScreen::TouchStatus, true)));
    if (handBack) handBack->setTag(kHandBackTag);
}

void LevelScreen::HandIndicationAfter(float seconds) {
    // Carries the same tag, so a touch-off cancels the wait too. With the base HandIndication, a
    // wait of 1 s gives touch back after 1.3 s.
    Action* hint = runAction(Sequence::create(DelayTime::create(seconds), call(&LevelScreen::HandIndication)));
    if (hint) hint->setTag(kHandBackTag);
}

// Loops because several waits can be pending under one tag, while one stop call removes a single
// action.
void LevelScreen::dropPendingHandBacks() {
    while (getActionByTag(kHandBackTag)) stopActionByTag(kHandBackTag);
}

void LevelScreen::ArrowMove(Sprite* sprite, Vec2 point, int rotation, int type) {
    if (!sprite) return;
    sprite->setVisible(true);
    // An earlier endless swing has to stop before the sprite is placed, or it would pull the hint
    // back to its old point.
    sprite->stopAllActions();
    sprite->setPosition(point);
    sprite->setRotation(float(rotation));
    const float dx = 60 * designScaleX;
    // Type 1 swings sideways by 60 design units each way in 1.2 s, type 2 up and down by 10 points
    // in 0.6 s. With any other type the hint stands still.
    if (type == 1) {
        sprite->runAction(RepeatForever::create(Sequence::create(
            MoveTo::create(0.3f, Vec2(point.x - dx, point.y)), MoveTo::create(0.3f, point),
            MoveTo::create(0.3f, Vec2(point.x + dx, point.y)), MoveTo::create(0.3f, point))));
    } else if (type == 2) {
        sprite->runAction(RepeatForever::create(Sequence::create(MoveTo::create(0.2f, Vec2(point.x, point.y - 10)),
                                                                 MoveTo::create(0.2f, point),
                                                                 MoveTo::create(0.2f, Vec2(point.x, point.y + 10)))));
    }
}

void LevelScreen::ToolTapCommon() {
    playEffect(row_->pickSound);
    if (handHints[1]) handHints[1]->setVisible(false);
    // Marks a drag in progress; letGo acts only while this is 1. The hint stays hidden when the
    // row wants none or dropHintPoint gives no point.
    toolPicked = 1;
    if (!row_->pickHint) return;
    if (std::optional<Vec2> point = dropHintPoint()) ArrowMove(handHints[1], *point, 210, 2);
}

void LevelScreen::onFeedBackSound() { playEffect(praiseClip(random::next())); }

void LevelScreen::DelayParticle(int kind, Node* node, Vec2 point) {
    const char* file = nullptr;
    switch (kind) {
        case 0: file = row_->blueBurst ? "successBlue.plist" : nullptr; break;
        case 1: file = "success.plist"; break;
        case 2: file = "successSparkle_small.plist"; break;
        case 4: file = "ribbon_fall.plist"; break;
        default: break;
    }
    if (!file) return;
    // Kind 2 is what makes Next usable: it happens before the particles are made, so a missing
    // effect cannot leave the player without the button.
    if (kind == 2) {
        nextButton->setEnabled(true);
        nextButton->setVisible(true);
    }
    playEffect("particle.mp3");
    // The ribbons ignore the given node and point. They fall from the background's top edge in its
    // own units, so ribbonX is not multiplied by X.
    Node* parent = kind == 4 ? background : node;
    ParticleSystem* particles = parent ? ParticleSystem::create(file) : nullptr;
    if (particles) {
        particles->setPosition(kind == 4 ? Vec2(row_->ribbonX, 1024) : point);
        // A global z above 0 draws these bursts over nodes left at the default, wherever their
        // parent stands in the tree.
        if (kind == 4 || kind == 0 || (kind == 1 && row_->burstOnTop)) particles->setGlobalZOrder(1);
        parent->addChild(particles);
        if (kind == 0) particles->runAction(Sequence::create(DelayTime::create(1.5f), RemoveSelf::create()));
    }
    if (kind == 1) onFeedBackSound();
}

void LevelScreen::shortReveal(float delay, Node* runner, std::vector<FiniteTimeAction*> lead) {
    std::vector<FiniteTimeAction*> steps = std::move(lead);
    // The lead actions play first, then the wait, the ribbons, Next, and touch last. The whole
    // chain lives on the runner: if that node's actions are stopped or it is removed, Next never
    // appears.
    if (delay > 0) steps.push_back(DelayTime::create(delay));
    steps.push_back(call(&LevelScreen::DelayParticle, 4, static_cast<Node*>(background), centreOf(background)));
    steps.push_back(call(&LevelScreen::DelayParticle, 2, static_cast<Node*>(nextButton), centreOf(nextButton)));
    steps.push_back(call(&LevelScreen::TouchStatus, true));
    (runner ? runner : this)->runAction(Sequence::create(steps));
}

void LevelScreen::finishSequence() {
    nextButton->setEnabled(true);
    // Ribbons after 0.5 s, then Next, touch and a praise clip after 1.5 s. The chain runs on the
    // Next button itself, so stopping that button's actions would also cancel the ending.
    nextButton->runAction(Sequence::create(
        DelayTime::create(0.5f), call(&LevelScreen::DelayParticle, 4, static_cast<Node*>(background), Vec2(0, 0)),
        DelayTime::create(1), Show::create(),
        call(&LevelScreen::DelayParticle, 2, static_cast<Node*>(nextButton), centreOf(nextButton)),
        call(&LevelScreen::TouchStatus, true), call(&LevelScreen::onFeedBackSound)));
}

void LevelScreen::soapSound(int code) {
    // Only sets the lock; the caller has to test soundLock before calling again. Codes other than
    // 1 hold the lock for rubLock seconds without a sound.
    soundLock = 1;
    if (code == 1) playEffect(row_->rubSound);
    scheduleOnce([this](float) { changeSoundVarValue(); }, row_->rubLock, "changeSoundVarValue");
}

void LevelScreen::changeSoundVarValue() { soundLock = 0; }

// --- sprites and drags --------------------------------------------------------------------------

Vec2 LevelScreen::centreOf(const Node* node) { return mechanics::centreOf(node); }

// The place is in design units and the scale is M. The parent owns the sprite, so a caller that
// keeps it needs its own reference.
Sprite* LevelScreen::addGameSprite(const char* file, float x, float y, int z, Node* parent) {
    Sprite* sprite = Sprite::create(file);
    if (!sprite) return nullptr;
    sprite->setPosition(at(x, y));
    sprite->setScale(designScaleMin);
    (parent ? parent : this)->addChild(sprite, z);
    return sprite;
}

// The point and scale are in the parent's space; M is left out because the parent's own scale
// already applies to its children.
Sprite* LevelScreen::addChildSprite(const char* file, Node* parent, Vec2 local, float scale) {
    Sprite* sprite = parent ? Sprite::create(file) : nullptr;
    if (!sprite) return nullptr;
    sprite->setPosition(local);
    sprite->setScale(scale);
    parent->addChild(sprite);
    return sprite;
}

// At z -10 it lies behind the background at z 0, so the player does not see it, yet its bounding
// box still works in meets().
Sprite* LevelScreen::makeDropTarget(float x, float y) { return addGameSprite("web_close.png", x, y, -10); }

void LevelScreen::enterTool(Node* tool, Vec2 home, float seconds, bool arm, FiniteTimeAction* before) {
    if (!tool) return;
    // Armed before the slide ends, so a tool can be caught on its way if touch is already on.
    // Catching it stops the whole sequence, including its HandIndication.
    if (arm) tool->setTag(kArmed);
    std::vector<FiniteTimeAction*> steps;
    if (before) steps.push_back(before);
    steps.push_back(MoveTo::create(seconds, home));
    steps.push_back(call(&LevelScreen::HandIndication));
    Action* move = Sequence::create(steps);
    if (!move) return;
    move->setTag(kEntryMoveTag);
    tool->runAction(move);
}

// Has to be asked before pickUp, which stops the tagged slide. During the slide the current place
// is only a point on the way, so the entry home is returned; later the tool's own place counts,
// kept on screen: x = 800 on a 768 wide view from 0 becomes 768.
Vec2 LevelScreen::homeOnPick(const Node* tool, Vec2 entryHome) const {
    if (!tool || tool->getActionByTag(kEntryMoveTag)) return entryHome;
    const Vec2 p = tool->getPosition();
    return {std::clamp(p.x, visibleOrigin.x, visibleOrigin.x + visibleSize.width),
            std::clamp(p.y, visibleOrigin.y, visibleOrigin.y + visibleSize.height)};
}

// The tag may sit on another node (armedBy), while the box tested is always the node's own. That
// box is in its parent's space, so this suits nodes added straight to the layer.
bool LevelScreen::touchesArmed(const Node* node, int armedTag, const Node* armedBy) const {
    if (!node || (armedBy ? armedBy : node)->getTag() != armedTag) return false;
    return node->getBoundingBox().containsPoint(touchLocation);
}

bool LevelScreen::pickUp(Node* tool, int armedTag, const Node* armedBy) {
    if (!touchesArmed(tool, armedTag, armedBy)) return false;
    tool->stopActionByTag(kEntryMoveTag);  // the finger takes it from here
    ToolTapCommon();
    return true;
}

// Overlapping boxes are enough. Each box is in its own parent's space, so tool and target must
// share one.
bool LevelScreen::meets(const Node* tool, const Node* target, int tag) {
    return tool && target && tool->getTag() == tag && tool->getBoundingBox().intersectsRect(target->getBoundingBox());
}

// The new tag makes meets() fail for the old one, so a hit counts once. Clearing toolPicked makes
// the release that follows fall through letGo, and the tool is not sent home.
void LevelScreen::takeHit(Node* tool, int usedTag) {
    if (tool) tool->setTag(usedTag);
    if (handHints[1]) handHints[1]->setVisible(false);
    toolPicked = 0;
    TouchStatus(false);
}

bool LevelScreen::letGo(const char* sound) {
    // False means there is nothing to release, for example because takeHit has already ended the
    // drag.
    if (toolPicked != 1) return false;
    const bool first = sound && row_->releaseSoundFirst;
    if (first) playEffect(sound);
    toolPicked = 0;
    TouchStatus(false);
    if (handHints[1]) handHints[1]->setVisible(false);
    // The base code 99 stops all effects. The release sound normally starts after it, so this stop
    // does not cut it off.
    DelaySound(99);
    if (sound && !first) playEffect(sound);
    return true;
}

bool LevelScreen::sendHome(Node* tool, Vec2 home, FiniteTimeAction* between, const char* sound) {
    // Nothing moves when the drag has already ended in a hit. Otherwise the tool keeps its tag and
    // can be picked again: 0.5 s for the way back, then the base HandIndication's 0.3 s, plus the
    // time of `between`.
    if (!tool || !letGo(sound)) return false;
    std::vector<FiniteTimeAction*> steps{MoveTo::create(0.5f, home)};
    if (between) steps.push_back(between);
    steps.push_back(call(&LevelScreen::HandIndication));
    tool->runAction(Sequence::create(steps));
    return true;
}

bool LevelScreen::nodeTimerExpired(Node* node, float seconds) { return mechanics::nodeTimerExpired(node, seconds); }
