/*
 * Shows six foods on a sideways shelf and opens the cutting screen of the one tapped. A plate's
 * tag ties the parts together: it gives the lock to test, and one more than it is the food number
 * that cuttingScreenOf turns into a screen. A free pick goes from touchbtn1 through a delayed
 * Next_Wait to otherNextWait, while a locked one opens the video offer instead. checkSchedule does
 * the work that follows a closed pop-up, namely the scroll hint and hiding the badges of unlocked
 * plates.
 */
#include "courses/tempura/Tempura_Level2.h"

#include "shell/GameState.h"
#include "shell/ScreenManager.h"

#include <engine/log.h>
#include <engine/settings.h>

using namespace engine;

namespace {

// The order here fixes the plate tags, and with them the locks and the food numbers; moving an
// entry means changing lockOfPlate and cuttingScreenOf too.
constexpr const char* kFoodPictures[Tempura_Level2::kPlates] = {
    "tem1_brinjal.png", "tem1_carrot.png", "tem1_cucumber.png", "tem1_fish.png", "tem1_mashroom.png", "tem1_pepper.png",
};
constexpr int kLastHint = 14;      // "isScrollTime11" counts up to here still play the scroll hint
constexpr int kVideoOffer = 52;
constexpr int kVideoOfferZ = 101;
constexpr int kLeave = 1;          // the Next_Wait code of a pick

}  // namespace

// Odd plates are locked: 1, 3 and 5 give locks 1, 2 and 3, as in (3 + 1) / 2 = 2.
int Tempura_Level2::lockOfPlate(int plate) { return plate == 1 || plate == 3 || plate == 5 ? (plate + 1) / 2 : 0; }

void (*Tempura_Level2::cuttingScreenOf(int food))() {
    switch (food) {
        case 1: return &ScreenManager::onTempura_Level3_1;
        case 2: return &ScreenManager::onTempura_Level3_2;
        case 3: return &ScreenManager::onTempura_Level3_3;
        case 4: return &ScreenManager::onTempura_Level3_4;
        case 5: return &ScreenManager::onTempura_Level3_6;  // the mushroom is halved on the sixth
        case 6: return &ScreenManager::onTempura_Level3_5;  // and the pepper on the fifth
        default: return nullptr;
    }
}

bool Tempura_Level2::init() {
    if (!LevelScreen::init() || !addShelf()) return false;
    switchOwnWidgets(isTouchOn());  // the story board is open: the shelf waits with the rest
    return true;
}

bool Tempura_Level2::addShelf() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    foodShelf = ui::ScrollView::create();
    if (!foodShelf) return false;
    foodShelf->setContentSize(Size(800 * X, 220 * Y));
    foodShelf->setPosition(0, 605 * M);
    foodShelf->setDirection(ui::ScrollView::Direction::Horizontal);
    foodShelf->setTouchEnabled(true);
    foodShelf->setBounceEnabled(true);
    foodShelf->setInnerContainerSize(Size(2040 * X, 221 * Y));
    addChild(foodShelf, 0);

    for (int i = 0; i < kPlates; ++i) {
        foodPictures[i] = kFoodPictures[i];
        ui::Button* plate = ui::Button::create("tem1_plate.png");
        if (!plate) return false;
        plate->setScale(0.9f * M);
        plate->addClickEventListener([this](Ref* sender) { touchbtn1(sender); });
        // Plates stand 320 units apart, so the last is centred at 220 + 320 * 5 = 1820, inside the
        // inner width of 2040.
        plate->setPosition((220 + 320 * float(i)) * X, 110 * M);
        plate->setPressedActionEnabled(true);
        plate->setZoomScale(0.01f);
        plate->setTag(i);
        foodShelf->addChild(plate, 10);
        shelfPlates[i] = plate;
        // A food picture that cannot be made leaves its slot null and the plate still works,
        // whereas a missing plate fails the whole screen.
        if (Sprite* food = Sprite::create(foodPictures[i])) {
            food->setPosition(centreOf(plate));
            food->setTag(i + 1);
            plate->addChild(food, 10);
            shelfFoods[i] = food;
        }
    }
    for (int k = 0; k < 3; ++k) {
        ui::Button* badge = ui::Button::create("video_btn.png");
        if (!badge) continue;
        badge->setTouchEnabled(false);  // a tap on it reaches the plate
        // The reverse of lockOfPlate: k of 0, 1 and 2 gives plates 1, 3 and 5, and the badge in
        // slot k belongs to lock k + 1.
        ui::Button* plate = shelfPlates[2 * k + 1];
        badge->setPosition(centreOf(plate));
        plate->addChild(badge, 11);
        lockBadges[k] = badge;
    }

    choppingBoard = addGameSprite("sushi3_chopping_board.png", 374, 321);
    return choppingBoard != nullptr;
}

ui::Button* Tempura_Level2::getLockBadge(int lockId) const {
    return lockId >= 1 && lockId <= 3 ? lockBadges[lockId - 1] : nullptr;
}

void Tempura_Level2::switchOwnWidgets(bool on) {
    // The shelf is null until addShelf has run, which is after the base class's init; a call
    // before that does nothing.
    if (!foodShelf) return;
    foodShelf->setEnabled(on);
    foodShelf->setTouchEnabled(on);
}

void Tempura_Level2::checkSchedule() {
    // Read before the base call, which handles the closed pop-up and may change RingIndex.
    const bool closed = RingIndex == 20;
    LevelScreen::checkSchedule();  // the hand-shake: touch, menu and shelf back on
    Settings& settings = Settings::getInstance();
    if (closed && settings.getInt("isScrollTime11") <= kLastHint) {
        // Has to follow the base call, which has just switched touch on; otherwise the player
        // could drag the shelf during the hint.
        TouchStatus(false);
        foodShelf->scrollToRight(2, false);
        // The 2 s wait equals the scroll to the right, so the way back starts as the shelf
        // arrives.
        scheduleOnce([this](float) { CallIntertial(); }, 2, "CallIntertial");
    }
    for (int id = 1; id <= 3; ++id) {
        ui::Button* badge = lockBadges[id - 1];
        if (badge && badge->isVisible() && settings.getBool(videoLockKey(id))) badge->setVisible(false);
    }
}

void Tempura_Level2::CallIntertial() {
    Settings& settings = Settings::getInstance();
    // Counted only once the shelf turns back. A stored 14 still plays the hint and becomes 15,
    // after which it no longer plays.
    settings.setInt("isScrollTime11", settings.getInt("isScrollTime11") + 1);
    foodShelf->scrollToLeft(2, false);
    runAction(Sequence::create(DelayTime::create(1.5f), call(&LevelScreen::TouchStatus, true)));
}

void Tempura_Level2::touchbtn1(Ref* sender) {
    auto* plate = static_cast<ui::Button*>(sender);
    tappedPlateTag = plate->getTag();
    const int lock = lockOfPlate(tappedPlateTag);
    // Lock 0 means a free plate and skips the settings lookup.
    if (lock && !Settings::getInstance().getBool(videoLockKey(lock))) {
        log("Tag=%d", tappedPlateTag);
        requestVideoItemIndex = lock;
        openPopup(kVideoOffer, kVideoOfferZ);
        return;
    }
    SelectedTempuraFood = tappedPlateTag + 1;
    playEffect("particle.mp3");
    pickBurst = ParticleSystem::create("success.plist");
    if (pickBurst) {
        pickBurst->setPosition(centreOf(plate));
        plate->addChild(pickBurst);
        pickBurst->setGlobalZOrder(1);  // over everything else
    }
    // Touch stays off through the 1 s wait, so a second tap cannot change the food or schedule
    // another exit.
    TouchStatus(false);
    runAction(Sequence::create(DelayTime::create(1), call(&LevelScreen::Next_Wait, kLeave)));
}

void Tempura_Level2::otherNextWait(int code) {
    if (code != kLeave) return;
    TouchStatus(false);
    leaveWith(cuttingScreenOf(SelectedTempuraFood));
}

// The touch handlers pick nothing: choices arrive through the plates' click listeners, and the
// scroll view moves itself.
void Tempura_Level2::touchBegan() { log("began: X= %f  and  Y=%f", touchLocation.x, touchLocation.y); }

void Tempura_Level2::touchMoved() { log("Move: X= %f  and  Y=%f", touchLocation.x, touchLocation.y); }

void Tempura_Level2::touchEnded() { ++touchEndCount; }
