/*
 * Runs the plating screen from dressing the dish to leaving for the last screen. The category
 * buttons slide in after the first pop-up closes, and a press brings the item panel with that
 * category's thumbnails. The first choice in each of the four categories counts towards the
 * finish. Next then draws the dish layers, takes the photo and turns into the camera button, whose
 * tag tells onNextLevel and touchBegan which stage the screen is in. Bites erase the full layer,
 * and the camera appears after the sixth. Delayed steps go through DelayTask and DelayParticle by
 * number.
 */
#include "decoration/Plating.h"

#include "decoration/Eating.h"
#include "shell/GameState.h"
#include "shell/ScreenManager.h"

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/log.h>
#include <engine/particles.h>
#include <engine/random.h>
#include <engine/settings.h>

#include <cstdio>

using namespace engine;
using decoration::Category;
using decoration::Item;

namespace {

constexpr int kVideoOffer = 52;
constexpr int kVideoOfferZ = 101;
constexpr int kListZ = 10;
// The Next button's tag is the stage of the screen: a press at 1 starts eating, 2 means eating
// with the camera to come, 3 means the camera was pressed.
constexpr int kNextTag = 1, kCameraTag = 2, kLeavingTag = 3;
// Where the ribbons of the finish start, in the background's own space.
constexpr Vec2 kRibbonStart{368, 1024};

}  // namespace

Plating::Plating(const char* name, const decoration::PlatingVariant& variant) : LevelScreen(name), variant_(&variant) {}

// --- creation ----------------------------------------------------------------------------------

void Plating::addSprites() {
    // Next starts eating here, and then is the camera.
    if (nextButton) nextButton->setCallback([this](Ref* sender) { onNextLevel(sender); });
    addDecorationWidgets();
    // The panel and the category buttons share the menu's z but belong under it: the menu
    // arrives again, after them, so that the sliding panel never covers Menu or More games.
    if (menu) menu->setLocalZOrder(menu->getLocalZOrder());
    // Has to follow addDecorationWidgets, which sets tableOffsetY; addDish places the plates and
    // the bowl with it.
    addDish();
    TouchStatus(false);
}

void Plating::addDecorationWidgets() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    // Lifts the plates and the bowl on screens stretched in height: 0 when designScaleY is the
    // smaller scale, and with Y 1.2 and M 1.0 it is 0.2 * 379, about 76.
    tableOffsetY = (designScaleY - designScaleMin) * 379;

    itemPanel = Sprite::create("grid.png");
    if (!itemPanel) return;
    itemPanel->setPosition(400 * X, 1550 * Y);
    itemPanel->setScale(M);
    // Tag 0 means the panel still waits at the top; btnAction sets 1 when it sends it down.
    itemPanel->setTag(0);
    addChild(itemPanel, 15);

    for (const Category& c : decoration::categories()) {
        const int i = c.tag - 1;
        ui::Button* button = ui::Button::create(c.button);
        if (!button) continue;
        button->setTag(c.tag);
        // The buttons stand at 120, 300, 480 and 660 across and wait below the screen edge;
        // checkSchedule brings them up to 110.
        button->setPosition((120 + 180 * float(i)) * X, -110 * Y);
        button->setScale(M);
        button->addClickEventListener([this](Ref* sender) { btnAction(sender); });
        addChild(button, 15);
        categoryButtons[i] = button;
    }

    const Size panel = itemPanel->getContentSize();
    itemList = ui::ScrollView::create();
    if (!itemList) return;
    itemList->setDirection(ui::ScrollView::Direction::Horizontal);
    itemList->setPosition(35, 25);
    itemList->setTouchEnabled(true);
    itemList->setBounceEnabled(true);
    itemList->setContentSize({panel.width - 70, panel.height - 20});
    itemList->setInnerContainerSize({1870, panel.height});
    itemPanel->addChild(itemList, 10);

    // Only the plates are built up front; btnAction builds the other categories at their first
    // press.
    buildCategory(1);

    biteMask = decoration::makeBiteMask(0.85f * M);
    if (biteMask) addChild(biteMask, decoration::kMaskZ);
    emptyDishLayer = decoration::makeDishLayer(visibleSize, true);
    if (emptyDishLayer) addChild(emptyDishLayer, 10);
    fullDishLayer = decoration::makeDishLayer(visibleSize);
    if (fullDishLayer) addChild(fullDishLayer, 10);
}

// Gives views of the member arrays, not copies, so buildCategory fills the screen's own slots
// through them. An unknown category gives an empty span, over which loops do nothing.
std::span<RefPtr<ui::Button>> Plating::thumbsOf(int category) {
    switch (category) {
        case 1: return plateThumbs;
        case 2: return sideDishThumbs;
        case 3: return sauceThumbs;
        case 4: return stickThumbs;
        default: return {};
    }
}

std::span<const RefPtr<ui::Button>> Plating::thumbsOf(int category) const { return const_cast<Plating*>(this)->thumbsOf(category); }

void Plating::buildCategory(int category) {
    const Category* c = decoration::categoryByTag(category);
    if (!c || !itemList) return;
    // In the order of the category tags, since category - 1 is the index; categoryByTag has
    // already turned away anything outside 1 to 4.
    static constexpr void (Plating::*kChoices[])(Ref*) = {&Plating::PlateChange, &Plating::FoodChange,
                                                          &Plating::SouceChange, &Plating::ChopStickChange};
    const auto choice = kChoices[category - 1];
    std::span<RefPtr<ui::Button>> thumbs = thumbsOf(category);  // the category's own array
    Settings& settings = Settings::getInstance();
    size_t i = 0;
    for (const Item* item : decoration::itemsOf(category)) {
        if (i >= thumbs.size()) break;
        ui::Button* thumb = ui::Button::create(item->thumbnail);
        // The slot is used up even when the button could not be made, so an item stays in slot
        // number - 1: tag 203 is in slot 2 of the side dishes, where getThumbnail looks.
        thumbs[i++] = thumb;
        if (!thumb) continue;
        thumb->setTag(item->tag);
        thumb->setPosition(item->position);
        thumb->addClickEventListener([this, choice](Ref* sender) { (this->*choice)(sender); });
        itemList->addChild(thumb, kListZ);
    }
    // The badges after all thumbnails, each on its own.
    for (ui::Button* thumb : thumbs) {
        const Item* item = thumb ? decoration::itemByTag(thumb->getTag()) : nullptr;
        if (!item || !item->lockId) continue;
        ui::Button* badge = ui::Button::create("video_btn.png");
        if (!badge) continue;
        // The badge is a button but takes no touch, so that a tap on it is left to the thumbnail.
        badge->setTouchEnabled(false);
        badge->setPosition(c->badge);
        // A lock opened before its category was built shows no badge.
        badge->setVisible(!settings.getBool(videoLockKey(item->lockId)));
        thumb->addChild(badge, kListZ);
        lockBadges[item->lockId] = badge;
    }
    // categoryBuilt is indexed by the tag itself, as lockBadges is by the lock id, while
    // categoryButtons uses tag - 1.
    categoryBuilt[category] = true;
}

void Plating::addDish() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    const decoration::PlatingVariant& v = *variant_;

    plate = Sprite::create("sushi6_plate6.png");
    if (!plate) return;
    plate->setPosition(380 * X, tableOffsetY + 300 * M);
    plate->setScale(v.plateScale * M);
    addChild(plate, 0);

    // The side dish falls back to the main plate when the variant has no side plate or its picture
    // cannot be made.
    Node* sideParent = plate;
    if (v.sidePlate) {
        sidePlate = Sprite::create("tempura_plate.png");
        if (sidePlate) {
            sidePlate->setPosition(-670 * X, tableOffsetY + 480 * M);
            sidePlate->setScale(M);
            // 0 while the side plate waits off screen; FoodChange sets 1 when it starts to slide
            // in.
            sidePlate->setTag(0);
            addChild(sidePlate, 0);
            sideParent = sidePlate;
        }
    }
    sideItem = Sprite::create("tako_item1.png");
    if (sideItem) {
        sideItem->setPosition(v.sideItemPosition);
        sideItem->setScale(v.sideItemScale);
        sideItem->setVisible(!v.sideItemHidden);
        sideParent->addChild(sideItem, 3);
    }

    addFood();

    sauceBowl = Sprite::create("sushi6_bowl1.png");
    if (sauceBowl) {
        // The hidden bowl waits to the right; SouceChange shows it and slides it to 631.
        sauceBowl->setPosition(1531 * X, tableOffsetY + 456 * M);
        sauceBowl->setScale(v.bowlScale * M);
        sauceBowl->setVisible(false);
        addChild(sauceBowl, 0);
        const Vec2 centre = centreOf(sauceBowl);
        sauce = Sprite::create("sushi6_sauce1.png");
        if (sauce) {
            sauce->setPosition(centre);
            sauceBowl->addChild(sauce);
        }
        bowlFront = Sprite::create("sushi6_bowl2.png");
        if (bowlFront) {
            bowlFront->setPosition(centre);
            sauceBowl->addChild(bowlFront);
        }
    }

    for (int i = 0; i < 2; ++i) {
        Sprite* stick = Sprite::create("sushi_stick1.png");
        chopsticks[i] = stick;
        if (!stick) continue;
        stick->setScale(M);
        stick->setAnchorPoint({0, 0});
        stick->setPosition(-208 * X, (i == 0 ? 318 : 305) * Y);
        // Only the first stick starts hidden: ChopStickChange takes its visibility as the sign
        // that the pair has not come in yet.
        stick->setVisible(i != 0);
        addChild(stick, 11);
    }
}

// Places the food in the plate's own space, so that it follows the plate's position and scale.
// Needs plate, which addDish has checked.
void Plating::addFood() {
    auto add = [this](const char* file, Vec2 at, float scale) -> Sprite* {
        Sprite* s = Sprite::create(file);
        if (!s) return nullptr;
        s->setPosition(at);
        s->setScale(scale);
        plate->addChild(s, 3);
        return s;
    };
    switch (FoodIndex) {
        case 1: food = add("sushi6_plate_sushi.png", {235, 138}, 1); break;
        case 4: {
            food = add("tako_decorate.png", {235, 138}, 1);
            if (!food) break;
            static constexpr Vec2 kBalls[] = {{50, 119}, {139, 117}, {224, 122}, {317, 116},
                                              {90, 65},  {180, 54},  {269, 66}};
            // All seven balls get the first picture, then all seven the second, which therefore
            // lies on top: 14 sprites.
            for (const char* file : {"tako_soya.png", "tako_soya1.png"}) {
                for (size_t i = 0; i < std::size(kBalls); ++i) {
                    Sprite* s = Sprite::create(file);
                    if (!s) continue;
                    s->setPosition(kBalls[i]);
                    s->setFlippedX(i % 2 == 1);  // the second, fourth and sixth
                    food->addChild(s);
                }
            }
            if (Sprite* top = Sprite::create("tako_decorate1.png")) {
                top->setPosition(centreOf(food));
                food->addChild(top);
            }
            break;
        }
        case 2: {
            food = add("oko4_oko1.png", {235, 153}, 1.2f);
            if (!food) break;
            for (const char* file : {"oko4_oko2.png", "oko4_oko3.png"}) {
                if (Sprite* s = Sprite::create(file)) {
                    s->setPosition(centreOf(food));
                    food->addChild(s, 3);
                }
            }
            break;
        }
        case 3: {
            char file[32];
            std::snprintf(file, sizeof file, "tempura_%d.png", SelectedTempuraFood);
            food = add(file, {233, 177}, 1.2f);
            break;
        }
        default: log("Plating: no dish for FoodIndex %d", FoodIndex); break;
    }
}

// --- the frame ---------------------------------------------------------------------------------

void Plating::switchOwnWidgets(bool on) {
    for (ui::Button* button : categoryButtons)
        if (button) button->setTouchEnabled(on);
    if (itemList) {
        itemList->setTouchEnabled(on);
        itemList->setEnabled(on);
    }
}

void Plating::checkSchedule() {
    // Tested before LevelScreen::checkSchedule, so that the answer rests on RingIndex as it was
    // before the hand-shake. The flag lets the buttons slide in once only.
    const bool firstClose = RingIndex == 20 && !isFirstPopupClosed;
    LevelScreen::checkSchedule();  // the hand-shake: touch and menu back on
    if (firstClose) {
        isFirstPopupClosed = true;
        const float X = designScaleX, Y = designScaleY;
        for (int i = 0; i < decoration::kCategoryCount; ++i)
            if (categoryButtons[i])
                categoryButtons[i]->runAction(MoveTo::create(1.0f, Vec2((120 + 180 * float(i)) * X, 110 * Y)));
        runAction(Sequence::create(DelayTime::create(1.0f), call(&Plating::TouchStatus, true)));
    }
    Settings& settings = Settings::getInstance();
    // An opened lock is known by its stored key, so its badge goes at the next run after the key
    // is set. Only badges still visible are looked up.
    for (int id = decoration::kFirstLockId; id <= decoration::kLastLockId; ++id) {
        ui::Button* badge = lockBadges[id];
        if (!badge || !badge->isVisible()) continue;  // not built yet, or already open
        if (settings.getBool(videoLockKey(id))) badge->setVisible(false);
    }
}

void Plating::DelayTask(int code) {
    switch (code) {
        case 2:
            if (sidePlate) sidePlate->setLocalZOrder(1);
            break;
        case 5:
            // biteCount is read now, 0.3 s after the bite that asked: if a second bite came in
            // between, the voice is the one for 2. Past 3 there is none.
            if (const char* voice = decoration::biteVoice(biteCount)) playEffect(voice);
            break;
        default: LevelScreen::DelayTask(code); break;  // 1 the story board, 15 the finish
    }
}

void Plating::DelayParticle(int kind, Node* node, Vec2 point) {
    if (kind != 1 && kind != 2 && kind != 4) return;
    playEffect("particle.mp3");
    if (kind == 1) {
        ParticleSystem* sparkle = ParticleSystem::create("successSparkle_small.plist");
        sparkle->setPosition(point);
        sparkle->setGlobalZOrder(1);
        if (node) node->addChild(sparkle);
    } else if (kind == 2) {
        char file[16];
        std::snprintf(file, sizeof file, "fW_%u.plist", unsigned(random::next() % 5));
        ParticleSystem* firework = ParticleSystem::create(file);
        firework->setPosition(point);
        if (node) node->addChild(firework);
    } else if (background) {
        ParticleSystem* ribbons = ParticleSystem::create("ribbon_fall.plist");
        ribbons->setPosition(kRibbonStart);
        ribbons->setGlobalZOrder(1);
        background->addChild(ribbons);
    }
}

// --- dressing ----------------------------------------------------------------------------------

ui::Button* Plating::getCategoryButton(int category) const {
    return category >= 1 && category <= decoration::kCategoryCount ? categoryButtons[category - 1] : nullptr;
}

ui::Button* Plating::getThumbnail(int tag) const {
    const Item* item = decoration::itemByTag(tag);
    if (!item) return nullptr;
    return thumbsOf(item->category)[size_t(item->number - 1)];
}

ui::Button* Plating::getLockBadge(int lockId) const {
    return lockId >= decoration::kFirstLockId && lockId <= decoration::kLastLockId ? lockBadges[lockId] : nullptr;
}

bool Plating::isCategoryBuilt(int category) const {
    return category >= 1 && category <= decoration::kCategoryCount && categoryBuilt[category];
}

void Plating::btnAction(Ref* sender) {
    playEffect("button.mp3");
    const Category* c = decoration::categoryByTag(static_cast<Node*>(sender)->getTag());
    if (!c || !itemPanel || !itemList) return;
    // The first press sends the panel down and keeps touch off for the second it takes, so that
    // nothing is tapped while it moves. Later presses only change its contents.
    if (itemPanel->getTag() == 0) {
        itemPanel->setTag(1);
        TouchStatus(false);
        itemPanel->runAction(Sequence::create(MoveTo::create(1.0f, Vec2(415 * designScaleX, 700 * designScaleY)),
                                              call(&Plating::TouchStatus, true)));
    }
    if (!categoryBuilt[c->tag]) buildCategory(c->tag);
    // The categories share one list, so all thumbnails are hidden and switched off before those of
    // the pressed category come back. Categories not built yet have null slots.
    for (int other = 1; other <= decoration::kCategoryCount; ++other) {
        for (ui::Button* thumb : thumbsOf(other)) {
            if (!thumb) continue;
            thumb->setVisible(false);
            thumb->setEnabled(false);
        }
    }
    itemList->setInnerContainerSize({c->innerWidth, itemPanel->getContentSize().height});
    for (ui::Button* thumb : thumbsOf(c->tag)) {
        if (!thumb) continue;
        thumb->setPosition(decoration::itemByTag(thumb->getTag())->position);
        thumb->setVisible(true);
        thumb->setEnabled(true);
    }
}

// True when the picture may be applied. For a locked item it stores the lock id, opens the video
// offer and returns false, so nothing changes and nothing is counted; the item needs another tap
// once its key is set.
bool Plating::chooseItem(Ref* sender, int category) {
    playEffect("button.mp3");
    const int tag = static_cast<Node*>(sender)->getTag();
    const Item* item = decoration::itemByTag(tag);
    if (!item || item->category != category) return false;
    if (item->lockId && !Settings::getInstance().getBool(videoLockKey(item->lockId))) {
        log("Tag=%d", tag);
        requestVideoItemIndex = item->lockId;
        openPopup(kVideoOffer, kVideoOfferZ);
        return false;
    }
    return true;
}

// Counts a category once, however often its item is changed: plate, plate, sauce, chopsticks gives
// 3, and the first side dish makes 4 and ends the dressing. DoneAction sets the count back to 0
// while categoryChosen keeps its marks, so later choices do not start the finish again.
void Plating::countChoice(int category) {
    if (categoryChosen[category] == 0) {
        categoryChosen[category] = 1;
        ++choiceCount;
    }
    if (choiceCount == decoration::kCategoryCount) DoneAction();
}

// The runner only carries the action; the sparkle is added to the other node, at its centre. The
// delay lets a caller wait for a slide to end.
void Plating::sparkleAndPraise(Node* runner, Node* on, float delay) {
    if (!runner || !on) return;
    FiniteTimeAction* both =
        Spawn::create(call(&Plating::DelayParticle, 1, on, centreOf(on)), call(&LevelScreen::onFeedBackSound));
    runner->runAction(delay > 0 ? static_cast<Action*>(Sequence::create(DelayTime::create(delay), both))
                                : static_cast<Action*>(both));
}

void Plating::PlateChange(Ref* sender) {
    if (!chooseItem(sender, 1)) return;
    const Item* item = decoration::itemByTag(static_cast<Node*>(sender)->getTag());
    if (plate) {
        plate->setTexture(item->picture);
        sparkleAndPraise(plate, food);
    }
    // Outside the test above, so that a missing plate sprite does not hold up the finish.
    countChoice(1);
}

void Plating::FoodChange(Ref* sender) {
    if (!chooseItem(sender, 2)) return;
    const Item* item = decoration::itemByTag(static_cast<Node*>(sender)->getTag());
    if (sideItem) {
        if (sidePlate && sidePlate->getTag() == 0) {
            sideItem->setVisible(true);
            sideItem->setTexture(item->picture);
            // Set as the slide starts, so that a choice made during the half second only changes
            // the picture. The sparkle and then DelayTask 2, which raises the side plate, come
            // after the move.
            sidePlate->setTag(1);
            sidePlate->runAction(Sequence::create(
                MoveTo::create(0.5f, Vec2(378 * designScaleX, tableOffsetY + 480 * designScaleMin)),
                Spawn::create(call(&Plating::DelayParticle, 1, static_cast<Node*>(sideItem), centreOf(sideItem)),
                              call(&LevelScreen::onFeedBackSound)),
                call(&Plating::DelayTask, 2)));
        } else {
            if (!variant_->sidePlate) sideItem->setVisible(true);
            sideItem->setTexture(item->picture);
            sparkleAndPraise(plate, sideItem);
        }
    }
    countChoice(2);
}

void Plating::SouceChange(Ref* sender) {
    if (!chooseItem(sender, 3)) return;
    const Item* item = decoration::itemByTag(static_cast<Node*>(sender)->getTag());
    if (sauce && sauceBowl) {
        sauce->setTexture(item->picture);
        // The bowl's visibility tells the first choice from later ones. The first time, the
        // sparkle waits 1 s, the length of the slide.
        if (!sauceBowl->isVisible()) {
            sauceBowl->runAction(Sequence::create(
                Show::create(), MoveTo::create(1.0f, Vec2(631 * designScaleX, tableOffsetY + 456 * designScaleMin))));
            sparkleAndPraise(this, sauce, 1.0f);
        } else {
            sparkleAndPraise(this, sauce);
        }
    }
    countChoice(3);
}

void Plating::ChopStickChange(Ref* sender) {
    if (!chooseItem(sender, 4)) return;
    const Item* item = decoration::itemByTag(static_cast<Node*>(sender)->getTag());
    Sprite* first = chopsticks[0];
    Sprite* second = chopsticks[1];
    if (first && second) {
        first->setTexture(item->picture);
        second->setTexture(item->picture);
        const float X = designScaleX, Y = designScaleY;
        // At the first choice both sticks slide in for 0.7 s and then turn against each other for
        // 3 s; the sparkle comes at 0.75 s, just after they arrive.
        if (!first->isVisible()) {
            first->runAction(Sequence::create(Show::create(), MoveTo::create(0.7f, Vec2(10 * X, 318 * Y)),
                                              RotateTo::create(1, 10), RotateTo::create(1, -10),
                                              RotateTo::create(1, 0)));
            second->runAction(Sequence::create(MoveTo::create(0.7f, Vec2(28 * X, 305 * Y)), RotateTo::create(1, -10),
                                               RotateTo::create(1, 10), RotateTo::create(1, 0)));
            sparkleAndPraise(this, first, 0.75f);
        } else {
            sparkleAndPraise(this, first);
        }
        // Zero only when the pair is already in and at rest: the entrance above has just given the
        // stick an action. The sparkle runs on the screen, so it does not count here.
        if (first->getNumberOfRunningActions() == 0) wiggleChopsticks();
    }
    countChoice(4);
}

// The sticks turn in opposite directions and end straight after 3 s. Callers first check that a
// stick has no running action, since two sets of RotateTo on one stick would work against each
// other.
void Plating::wiggleChopsticks() {
    Sprite* first = chopsticks[0];
    Sprite* second = chopsticks[1];
    if (!first || !second) return;
    first->runAction(Sequence::create(RotateTo::create(1, 10), RotateTo::create(1, -10), RotateTo::create(1, 0)));
    second->runAction(Sequence::create(RotateTo::create(1, -10), RotateTo::create(1, 10), RotateTo::create(1, 0)));
}

void Plating::DoneAction() {
    choiceCount = 0;
    TouchStatus(false);
    runAction(Sequence::create(DelayTime::create(1.5f), call(&Plating::DelayTask, 15)));
}

// --- eating ------------------------------------------------------------------------------------

void Plating::onNextLevel(Ref*) {
    if (!nextButton) return;
    switch (nextButton->getTag()) {
        case kNextTag: startEating(); break;
        case kCameraTag: pressCamera(); break;
        default: break;  // leaving: pressed once already
    }
}

void Plating::startEating() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    for (Sprite* stick : chopsticks) {
        if (!stick) continue;
        // Stopping a wiggle halfway would leave the stick tilted, so its angle is put back by
        // hand.
        stick->stopAllActions();
        stick->setRotation(0);
    }
    // Comes before the click, which it would otherwise cut off.
    Audio::getInstance().stopAllEffects();
    playEffect("button.mp3");
    for (int i = 0; i < decoration::kCategoryCount; ++i) {
        if (!categoryButtons[i]) continue;
        categoryButtons[i]->runAction(MoveTo::create(1.0f, Vec2((120 + 180 * float(i)) * X, -110 * Y)));
        categoryButtons[i]->setVisible(false);
    }
    if (itemPanel)
        itemPanel->runAction(Sequence::create(DelayTime::create(1.0f), MoveTo::create(1.0f, Vec2(415 * X, 1200 * Y))));

    // From here onNextLevel takes a press as the camera, and touchBegan takes touches on the dish
    // as bites. The button stays hidden and disabled until takeBite brings it back.
    nextButton->setTag(kCameraTag);
    nextButton->setEnabled(false);
    nextButton->setVisible(false);
    nextButton->setNormalImage("BT_Camera.png");
    nextButton->setSelectedImage("BT_Camera.png");

    const Vec2 platePos = plate ? plate->getPosition() : Vec2(380 * X, 300 * M);
    eatingHint = Sprite::create("tap_to_eat.png");
    if (eatingHint) {
        eatingHint->setPosition(platePos.x, 1200 * Y);
        eatingHint->setScale(0.9f * M);
        eatingHint->setGlobalZOrder(1);
        addChild(eatingHint, 12);
        if (Sprite* glow = Sprite::create("tap_to_eat1.png")) {
            glow->setPosition(centreOf(eatingHint));
            eatingHint->addChild(glow, -1);
            glow->runAction(RepeatForever::create(RotateBy::create(1.0f, 360)));
        }
    }
    TouchStatus(false);
    if (eatingHint) {
        // Touch comes back after 1.5 + 1 + 3 * 0.75 = 4.75 s; the branch without the hint waits
        // the same time.
        eatingHint->runAction(Sequence::create(
            DelayTime::create(1.5f), MoveTo::create(1.0f, platePos),
            MoveTo::create(0.75f, Vec2(platePos.x, platePos.y - 30 * M)),
            MoveTo::create(0.75f, Vec2(platePos.x, platePos.y + 30 * M)), MoveTo::create(0.75f, platePos),
            Hide::create(), call(&Plating::TouchStatus, true)));
    } else {
        runAction(Sequence::create(DelayTime::create(4.75f), call(&Plating::TouchStatus, true)));
    }
    // Filling the layers hides the food, so the photo taken next shows the dish through the full
    // layer. Both run before the first bite, so the photo shows the dish whole.
    GeneratingRenderTexture();
    GeneratingRenderTexture2();
}

void Plating::GeneratingRenderTexture() {
    decoration::fillDishLayers(fullDishLayer, emptyDishLayer, {background, tableTop, plate, sidePlate, sauceBowl},
                               {sideItem, food, sauce});
    const Vec2 centre(visibleSize.width / 2, visibleSize.height / 2);
    if (emptyDishLayer) {
        emptyDishLayer->setPosition(centre);
        emptyDishLayer->setLocalZOrder(10);
    }
    if (fullDishLayer) {
        fullDishLayer->setPosition(centre);
        // One above the empty layer, so that erased spots uncover it.
        fullDishLayer->setLocalZOrder(11);
    }
}

void Plating::GeneratingRenderTexture2() {
    // Hidden only for the render, which is done when takePhoto returns; just the saving goes on
    // later, so both can come back at once.
    if (menu) menu->setVisible(false);
    if (itemPanel) itemPanel->setVisible(false);
    photoState = Photo::Pending;
    // The callback's own reference keeps the screen alive until the answer comes, even when the
    // player has left by then.
    RefPtr<Plating> self(this);
    decoration::takePhoto(getParent() ? getParent() : this, visibleSize, [self](bool ok) {
        self->photoState = ok ? Photo::Saved : Photo::Failed;
        if (!ok) log("Plating: the photo could not be written; the final screen shows none");
    });
    if (menu) menu->setVisible(true);
    if (itemPanel) itemPanel->setVisible(true);
}

void Plating::drawTextureRendering() { decoration::stampBite(fullDishLayer, biteMask, biteMask->getPosition()); }

// The plates are children of the screen, so their boxes take the touch as it is. The boxes of the
// side dish and the sauce are in their parent's space, so the touch is converted first. Both
// sprites still count here although fillDishLayers has hidden them.
bool Plating::isBite() const {
    if (plate && plate->getBoundingBox().containsPoint(touchLocation)) return true;
    if (variant_->sidePlate) {
        if (sidePlate && sidePlate->getBoundingBox().containsPoint(touchLocation)) return true;
    } else if (plate && sideItem && sideItem->getBoundingBox().containsPoint(plate->convertToNodeSpace(touchLocation))) {
        return true;
    }
    return sauceBowl && sauce && sauce->getBoundingBox().containsPoint(sauceBowl->convertToNodeSpace(touchLocation));
}

void Plating::takeBite() {
    // A DelayTime on the background serves as the voice timer: while it runs, a bite asks for no
    // voice. Bites at 0, 0.4 and 1.2 s give the voice for 1 at 0.3 s, none, and the voice for 3 at
    // 1.5 s.
    if (background && background->getNumberOfRunningActions() == 0) {
        background->runAction(DelayTime::create(decoration::kVoiceWindow));
        runAction(Sequence::create(DelayTime::create(decoration::kVoiceDelay), call(&Plating::DelayTask, 5)));
    }
    ++biteCount;
    log("Count=%d", biteCount);
    playEffect("eat_sound_effect.mp3");
    ParticleSystem* crumbs = ParticleSystem::create("biting.plist");
    crumbs->setPosition(touchLocation);
    addChild(crumbs, 14);
    if (biteMask) {
        biteMask->setPosition(touchLocation);
        drawTextureRendering();
    }
    // The sixth bite is the first past 5. cameraShown is set at once because the button becomes
    // visible only 0.5 s later, and a seventh bite in between would start the sequence again.
    if (biteCount > decoration::kBitesBeforeCamera && nextButton && !nextButton->isVisible() && !cameraShown) {
        cameraShown = true;
        nextButton->setEnabled(true);
        // The firework and the praise play on when the camera is pressed before they come.
        nextButton->runAction(Sequence::create(DelayTime::create(0.5f), Show::create(),
                                               cue(&Plating::DelayParticle, 2, static_cast<Node*>(nextButton),
                                                   centreOf(nextButton)),
                                               DelayTime::create(1.0f), cue(&LevelScreen::onFeedBackSound)));
    }
}

void Plating::touchBegan() {
    log("began: X= %f  and  Y=%f", touchLocation.x, touchLocation.y);
    if (plate) {
        const Vec2 inPlate = plate->convertToNodeSpace(touchLocation);
        log("nodePlate: X= %f  and  Y=%f", inPlate.x, inPlate.y);
    }
    // A bite is tested before the chopsticks, so where a plate and a stick overlap the touch eats.
    if (nextButton && nextButton->getTag() == kCameraTag && isBite()) {
        takeBite();
        return;
    }
    for (Sprite* stick : chopsticks) {
        if (stick && stick->getNumberOfRunningActions() == 0 && stick->getBoundingBox().containsPoint(touchLocation)) {
            wiggleChopsticks();
            return;
        }
    }
}

// Only logs: one touch is one bite at most, and dragging eats nothing more.
void Plating::touchMoved() {
    log("Move: X= %f  and  Y=%f", touchLocation.x, touchLocation.y);
    if (plate) {
        const Vec2 inPlate = plate->convertToNodeSpace(touchLocation);
        log("node_Plate: X= %f  and  Y=%f", inPlate.x, inPlate.y);
    }
}

// Takes no picture, since startEating already did. The new tag makes further presses do nothing,
// and the button shrinks and grows for 0.4 s before Next_Wait is called.
void Plating::pressCamera() {
    Audio::getInstance().stopAllEffects();
    playEffect("camera.mp3");
    nextButton->setTag(kLeavingTag);
    TouchStatus(false);
    const float M = designScaleMin;
    nextButton->runAction(
        Sequence::create(ScaleTo::create(0.2f, 0.95f * M), ScaleTo::create(0.2f, M), call(&Plating::Next_Wait, 1)));
}

void Plating::otherNextWait(int code) {
    if (code != 1) return;
    scheduleOnce([this](float) { WaitToSaveFile(); }, 0.001f, "WaitToSaveFile");
}

// Leaves without looking at photoState; the photo's callback can still finish through its own
// reference to the screen.
void Plating::WaitToSaveFile() { leaveWith(&ScreenManager::onLastScreen); }
