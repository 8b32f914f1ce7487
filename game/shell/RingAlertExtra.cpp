/*
 * Runs the in-game pop-ups, with init() choosing one of four builders from AlertIndexEx and laying
 * a board over a dimmed screen. Buttons are plain sprites on that board, so a tap is converted to
 * the board's space in onTouchesBegan() and compared with each button's box by the handler of that
 * kind. AlertIndexEx doubles as the lock: once it no longer matches the stored kind, taps are
 * ignored. Timed steps run as action sequences whose callbacks carry a small code into
 * closeRingAlertDelay(), and pop-ups that close do so through someDelayToSet().
 */
#include "shell/RingAlertExtra.h"

#include "shell/AdmobHelper.h"
#include "shell/BuildConfig.h"
#include "shell/Design.h"
#include "shell/Factory.h"
#include "shell/GameState.h"
#include "shell/ScreenManager.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/log.h>
#include <engine/services.h>

#include <cstdio>

using namespace engine;

namespace {

constexpr int kStoryBoard = 31;
constexpr int kExitPopup = 51;
constexpr int kVideoOffer = 52;
constexpr int kSocialLinks = 53;

// A button whose image failed to load is null and simply never hit. The box is in the space of the
// button's parent, so p must already be in the board's space.
bool hits(const Sprite* button, Vec2 p) { return button && button->getBoundingBox().containsPoint(p); }

}  // namespace

RingAlertExtra* RingAlertExtra::create() { return makeZeroFilled<RingAlertExtra>(); }

RingAlertExtra::RingAlertExtra()
    : visibleSize(Director::getInstance()->getVisibleSize()), origin(Director::getInstance()->getVisibleOrigin()) {}

RingAlertExtra::~RingAlertExtra() = default;

bool RingAlertExtra::init() {
    if (!Layer::init()) return false;

    // Copied once, so that later changes to AlertIndexEx show up as a mismatch in onTouchesBegan()
    // instead of turning this pop-up into another kind.
    kind = AlertIndexEx;
    if (kind != kStoryBoard && kind != kExitPopup && kind != kVideoOffer && kind != kSocialLinks) {
        log("RingAlertExtra: no pop-up of kind %d", kind);
        return false;
    }

    touchListener = touchListenerFor(this);
    if (!touchListener) return false;
    Director::getInstance()->getEventDispatcher().addListener(touchListener, this);

    setDesignScales(visibleSize, designScaleX, designScaleY, designScaleMin);

    dimLayer = Sprite::create("black_screen.png");
    if (!dimLayer) return false;
    dimLayer->setPosition(384 * designScaleX, 512 * designScaleY);
    dimLayer->setScale(designScaleX, designScaleY);
    dimLayer->setOpacity(180);
    addChild(dimLayer);

    switch (kind) {
        case kStoryBoard: buildStoryBoard(); break;
        case kExitPopup: buildExitPopup(); break;
        case kVideoOffer: buildVideoOffer(); break;
        case kSocialLinks: buildSocialLinks(); break;
    }
    // Tested before addMenuItem(), because addButton() attaches its sprites to the board without
    // checking it.
    if (!board) return false;
    addMenuItem();
    return true;
}

void RingAlertExtra::buildStoryBoard() {
    board = Sprite::create("story_board.png");
    if (!board) return;
    const float X = designScaleX, Y = designScaleY;
    board->setPosition(384 * X, 1000 * Y);
    board->setScale(designScaleMin);
    addChild(board);

    // A FoodIndex other than 1, 2 or 3 takes the Takoyaki cards. FoodIndex 2 with LevelNumber 4
    // gives "Story_Okonomiyaki_4.png".
    const char* family = FoodIndex == 1   ? "Story_Sushi_%d.png"
                         : FoodIndex == 2 ? "Story_Okonomiyaki_%d.png"
                         : FoodIndex == 3 ? "Story_Tempura_%d.png"
                                          : "Story_Takoyaki_%d.png";
    char card[64];
    std::snprintf(card, sizeof card, family, LevelNumber);
    // A card without an image leaves the board blank, but the sequence below still runs and closes
    // the pop-up.
    if (Sprite* story = Sprite::create(card)) {
        Size s = board->getContentSize();
        story->setPosition(s.width / 2, s.height / 2);
        board->addChild(story);
    }

    // The whole life of this pop-up is in this one sequence: 1.0 s down, three moves of 0.5 s
    // between 502 and 512, a 2.0 s rest and 0.5 s up, 5.0 s in all. The sound plays at the start
    // and again at 4.5 s, as the board leaves. The last step is the only thing that closes this
    // kind, so a new step must go before it.
    board->runAction(Sequence::create(CallFunc::create(this, &RingAlertExtra::DelaySound, 1),
                                      MoveTo::create(1.0f, Vec2(384 * X, 502 * Y)),
                                      MoveTo::create(0.5f, Vec2(384 * X, 512 * Y)),
                                      MoveTo::create(0.5f, Vec2(384 * X, 502 * Y)),
                                      MoveTo::create(0.5f, Vec2(384 * X, 512 * Y)),
                                      DelayTime::create(2.0f),
                                      CallFunc::create(this, &RingAlertExtra::DelaySound, 1),
                                      MoveTo::create(0.5f, Vec2(384 * X, 1000 * Y)),
                                      CallFunc::create(this, &RingAlertExtra::closeRingAlertDelay, 1)));
}

void RingAlertExtra::buildExitPopup() {
    log("ex-init1");
    // Decided once, because addMenuItem() and touchExitPopup() must agree on it: firstButton is NO
    // in one variant and the close button in the other.
    titleVariant = indexScene == 0;
    board = Sprite::create(titleVariant ? "Alert_Exit2.png" : "Alert_Exit.png");
    if (!board) return;
    board->setPosition(384 * designScaleX, 512 * designScaleY);
    board->setScale(designScaleMin);
    addChild(board);
    log("ex-init2");
    popBoard();
}

void RingAlertExtra::buildVideoOffer() {
    board = Sprite::create("Alert_video_ad.png");
    if (!board) return;
    board->setPosition(384 * designScaleX, 512 * designScaleY);
    board->setScale(designScaleMin);
    addChild(board);
    log("ex-init2");
    popBoard();
}

void RingAlertExtra::buildSocialLinks() {
    playSound("popup_open.mp3");
    board = Sprite::create("social_media_alert.png");
    if (!board) return;
    board->setPosition(384 * designScaleX, 512 * designScaleY);
    // Starts at nothing and grows in the sequence below; the buttons are children of the board and
    // grow with it.
    board->setScale(0);
    addChild(board);

    // The order matters: touchSocialLinks() turns index i into code 8 + i, so 0 to 3 must match
    // cases 8 to 11 of closeRingAlertDelay().
    linkButtons[0] = addButton("BT_facebook.png", 166, 230);
    linkButtons[1] = addButton("BT_twitter.png", 281, 230);
    linkButtons[2] = addButton("BT_youtube.png", 396, 230);
    linkButtons[3] = addButton("privacy.png", 281, 85);

    if (linkButtons[3]) {
        if (Sprite* glow = Sprite::create("privacy1.png")) {
            Size s = linkButtons[3]->getContentSize();
            glow->setPosition(s.width / 2, s.height / 2);
            glow->setVisible(false);
            linkButtons[3]->addChild(glow);
            // Blinks with 0.2 s off and 0.2 s on, without end. It runs on the glow and not on the
            // board, because touchSocialLinks() refuses taps for as long as the board has a
            // running action.
            glow->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.2f), Show::create(),
                                                                   DelayTime::create(0.2f), Hide::create())));
        }
    }

    closeButton = addButton("web_close.png", 525, 440);

    const float M = designScaleMin;
    // The opening takes 1.3 s including the first wait. Width and height are scaled separately,
    // which gives the slight wobble before the board settles at M.
    board->runAction(Sequence::create(DelayTime::create(0.2f), ScaleTo::create(0.5f, M, 0.95f * M),
                                      ScaleTo::create(0.3f, 0.95f * M, M), ScaleTo::create(0.3f, M)));
}

// Unlike the opening of the social links, this does not hold back taps: the handlers of these two
// kinds do not look at running actions.
void RingAlertExtra::popBoard() {
    const float M = designScaleMin;
    board->runAction(
        Sequence::create(ScaleTo::create(0.2f, 1.1f * M), ScaleTo::create(0.2f, M), DelayTime::create(0.5f)));
}

// Needs the board to exist. Positions are in the board's unscaled space, and a missing image gives
// null, which hits() accepts.
Sprite* RingAlertExtra::addButton(const char* file, float x, float y) {
    Sprite* button = Sprite::create(file);
    if (!button) return nullptr;
    button->setPosition(x, y);
    board->addChild(button);
    return button;
}

// Fills the button fields that the touch handlers test, so the meaning of first, second and third
// must change in both places together. The story board and the social links get nothing here.
void RingAlertExtra::addMenuItem() {
    if (kind == kExitPopup && titleVariant) {
        firstButton = addButton("BT_NO.png", 376, 150);
        secondButton = addButton("BT_YES.png", 186, 150);
    } else if (kind == kExitPopup) {
        firstButton = addButton("BT_Exit_Close.png", 515, 420);
        secondButton = addButton("BT_Exit_No_now.png", 186, 150);
        thirdButton = addButton("BT_Exit_Rateus.png", 376, 150);
    } else if (kind == kVideoOffer) {
        firstButton = addButton("BT_NO.png", 376, 150);
        secondButton = addButton("BT_YES.png", 186, 150);
    }
}

void RingAlertExtra::TouchStatus(bool on) {
    if (touchListener) touchListener->setEnabled(on);
}

void RingAlertExtra::DelaySound(int code) {
    if (code == 1) playSound("popup_open.mp3");
}

// Takes a number so that action sequences can choose the step: 1 closes, 8 to 11 open one link
// each, and any other code does nothing.
void RingAlertExtra::closeRingAlertDelay(int code) {
    switch (code) {
        case 1: someDelayToSet(); break;
        case 8: openURL(socialNetworkLink); break;
        case 9: openURL(microblogLink); break;
        case 10: openURL(videoChannelLink); break;
        case 11: openURL(privacyPolicyLink); break;
        default: break;
    }
}

void RingAlertExtra::someDelayToSet() {
    // RingIndex is stored only here, so after a handled tap it follows AlertIndexEx by the 0.25 s
    // of closeAfterDelay().
    RingIndex = 20;
    AlertIndexEx = 0;
    // Called from actions of the board or a button as well: keep this object until the frame
    // ends so nothing on the way back out of the callback meets a deleted pop-up.
    retain();
    autorelease();
    removeFromParent();
}

// Runs on the layer itself, so the close does not depend on any action of the board or its
// buttons.
void RingAlertExtra::closeAfterDelay() {
    runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create(this, &RingAlertExtra::someDelayToSet)));
}

void RingAlertExtra::playSound(const char* file) { Audio::getInstance().playEffect(file, false, 1, 0, 1); }

void RingAlertExtra::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty() || !board) return;
    // A pop-up answers only to its own kind, and only while AlertIndexEx still holds it.
    if (AlertIndexEx != kind) return;
    Vec2 world = Director::getInstance()->convertToGL(touches[0]->getLocationInView());
    // Going through the board's own space keeps the button boxes valid whatever the board's
    // position or scale is at that moment.
    Vec2 p = board->convertToNodeSpace(world);
    switch (kind) {
        case kExitPopup: touchExitPopup(p); break;
        case kVideoOffer: touchVideoOffer(p); break;
        case kSocialLinks: touchSocialLinks(p); break;
        default: break;  // the story board takes no touch
    }
}

void RingAlertExtra::touchExitPopup(Vec2 p) {
    if (titleVariant) {
        if (hits(firstButton, p)) {  // NO
            playSound("button.mp3");
            closeAfterDelay();
            // Stored at once, not after the delay, so a second tap within the 0.25 s finds no
            // matching kind.
            AlertIndexEx = 0;
        } else if (hits(secondButton, p)) {  // YES
            AlertIndexEx = 0;
            // Must come before the button sound, which it would otherwise cut off as well.
            Audio::getInstance().stopAllEffects();
            playSound("button.mp3");
            // Neither branch schedules a close: the pop-up stays on screen, but with AlertIndexEx
            // at 0 it takes no more taps.
            if (isAvail) {
                // The Java side shows its advert and ends the app after it.
                isAvail = false;
                AdmobHelper::setValueForCheckScreen("closeApp");
                AdmobHelper::loadAdmob();
            } else {
                endGame();
            }
        }
        return;
    }
    if (hits(firstButton, p)) {  // close
        playSound("button.mp3");
        closeAfterDelay();
        AlertIndexEx = 0;
    } else if (hits(secondButton, p)) {  // leave to the title
        AlertIndexEx = 0;
        Audio::getInstance().stopAllEffects();
        playSound("button.mp3");
        // Takes the whole pop-up out of sight at once, while the layer itself stays for another
        // 0.25 s to do its hand-back.
        setPosition(50000, 50000);
        closeAfterDelay();
        ScreenManager::onSplash();
    } else if (hits(thirdButton, p)) {  // rate: the pop-up stays open
        // AlertIndexEx is left alone here, so the other buttons still answer after the player
        // returns.
        playSound("button.mp3");
        AdmobHelper::showMoreApps(gameStorePageLink);
    }
}

void RingAlertExtra::touchVideoOffer(Vec2 p) {
    if (hits(firstButton, p)) {  // NO
        playSound("button.mp3");
        closeAfterDelay();
        AlertIndexEx = 0;
    } else if (hits(secondButton, p)) {  // YES: the lock opens when the Java side grants the reward
        Audio::getInstance().stopAllEffects();
        playSound("button.mp3");
        closeAfterDelay();
        AlertIndexEx = 0;
        // Called last, when the close is already scheduled and AlertIndexEx is 0, so the pop-up
        // goes away whether or not a reward is granted.
        AdmobHelper::FaceBook_Reward();
    }
}

void RingAlertExtra::touchSocialLinks(Vec2 p) {
    // Nothing answers while the board grows in or shrinks away.
    if (board->getNumberOfRunningActions() != 0) return;
    const float M = designScaleMin;
    if (hits(closeButton, p)) {
        playSound("button.mp3");
        // Not switched on again on this path. AlertIndexEx keeps its value until the sequence
        // ends, so it does not lock out taps here as it does in the other kinds.
        TouchStatus(false);
        // Closes 1.9 s after the tap. The board is already hidden when the fade runs, so that step
        // only adds its 0.5 s before the hand-back.
        board->runAction(Sequence::create(DelayTime::create(0.4f), ScaleTo::create(0.5f, 0.95f * M, M),
                                          ScaleTo::create(0.5f, M, 0.95f * M), Hide::create(),
                                          FadeTo::create(0.5f, 0),
                                          CallFunc::create(this, &RingAlertExtra::closeRingAlertDelay, 1)));
        closeButton->runAction(Sequence::create(ScaleTo::create(0.2f, 0.92f), ScaleTo::create(0.2f, 1.0f)));
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (!hits(linkButtons[i], p)) continue;
        playSound("button.mp3");
        // Needed because the sequence below runs on the button: the board has no running action,
        // so the test at the top would let further taps through.
        TouchStatus(false);
        // The link opens 0.5 s after the tap, once the button has sprung back, and touch returns
        // 0.25 s later with the pop-up still open. For i = 2 the code is 10, the video channel.
        linkButtons[i]->runAction(Sequence::create(
            ScaleTo::create(0.2f, 0.9f), ScaleTo::create(0.2f, 1.0f), DelayTime::create(0.1f),
            CallFunc::create(this, &RingAlertExtra::closeRingAlertDelay, 8 + i), DelayTime::create(0.25f),
            CallFunc::create(this, &RingAlertExtra::TouchStatus, true)));
        return;
    }
}

void RingAlertExtra::onTouchesMoved(const std::vector<Touch*>&, Event*) {}

void RingAlertExtra::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
