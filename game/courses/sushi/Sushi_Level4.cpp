/*
 * Moves sprites through a chain of phases kept in stepCounter. ToolEntry advances the phase and
 * slides its tools in, HandIndication arms the object that may be touched, and the touch handlers
 * act on it. When an action is done it runs either HandIndication, for another round of the same
 * phase, or ToolEntry, for the next phase; the ninth roll tap ends the chain with shortReveal.
 * subStepCounter counts the rounds within a phase, while placedCount runs on across the three
 * filling phases.
 */
#include "courses/sushi/Sushi_Level4.h"

#include <cstdio>

using namespace engine;

namespace {

enum Phase { Nori = 1, Rice = 2, Rub = 3, Cucumber = 4, Fish = 5, Avocado = 6, Roll = 7 };

constexpr Vec2 kStripHomes[3] = {{}, {366, 743}, {367, 704}};
constexpr const char* kSlotPictures[7] = {nullptr,
                                          "sushi3_plate_cucu.png",
                                          "sushi3_plate_cucu.png",
                                          "sushi3_plate_fish.png",
                                          "sushi3_plate_fish.png",
                                          "sushi3_plate_avocado.png",
                                          "sushi3_plate_avocado.png"};
constexpr Vec2 kSlots[7] = {{}, {284, 134}, {475, 134}, {289, 164}, {484, 164}, {292, 187}, {479, 187}};
// The pile's size after each spoonful, in M.
constexpr float kPileScales[4] = {0, 0.4f, 0.7f, 1};
// Where the rolled edge of the mat stands after taps 2 to 8 (y·M).
constexpr float kRollHeights[10] = {0, 0, 288, 367, 449, 367, 288, 189, 104, 0};

constexpr Vec2 kPlateHome{370, 718};
constexpr Vec2 kNoriHome{370, 734};
constexpr Vec2 kSpoonHome{439, 849};
// The rubbing hand is never hidden: it waits at this far x, rub() brings it to the finger, and
// flat() or a release sends it back.
constexpr Vec2 kHandAway{5000, 104};

}  // namespace

// addSprites returns nothing, so a failure shows only in dropTarget, which an early return leaves
// null. Since creation then fails, the later methods use their sprites without null checks.
bool Sushi_Level4::init() { return LevelScreen::init() && dropTarget; }

Vec2 Sushi_Level4::getStripHome(int i) const {
    return i == 1 || i == 2 ? at(kStripHomes[i].x, kStripHomes[i].y) : Vec2();
}

void Sushi_Level4::addSprites() {
    const float M = designScaleMin;
    bambooMat = addGameSprite("sushi4_bamboo.png", 376, 281);
    matNori = addGameSprite("sushi4_nori.png", 376, 281);
    riceLayer = addGameSprite("sushi4_rice.png", 376, 281);
    ricePile = addGameSprite("sushi_rice1.png", 381, 294);
    plate = addGameSprite("sushi3_plate.png", 1170, 718);
    plateNori = addGameSprite("sushi4_nori_plate.png", 1170, 734);
    riceBowl = addGameSprite("sushi2_bowl1.png", 1170, 718);
    if (!bambooMat || !matNori || !riceLayer || !ricePile || !plate || !plateNori || !riceBowl) return;
    // The layers on the mat are there from the start, each held back in its own way: nori()
    // switches visibility, rub() raises the opacity of the flat rice, spoonful() grows the pile's
    // scale from 0.
    matNori->setVisible(false);
    riceLayer->setOpacity(0);
    ricePile->setScale(0);
    riceBowl->setScale(0.6f * M);
    bowlRice = addChildSprite("sushi2_bowl_ani3.png", riceBowl, {188, 168});
    bowlFront = addChildSprite("sushi2_bowl3.png", riceBowl, centreOf(riceBowl));
    riceSpoon = addGameSprite("sushi4_spoon.png", 1184, 849);
    spoonRice = addChildSprite("sushi4_spoon_rice.png", riceSpoon, centreOf(riceSpoon));
    if (!bowlRice || !bowlFront || !spoonRice) return;
    spoonRice->setOpacity(0);
    for (int i = 1; i <= 2; ++i) {
        strips[i] = addGameSprite("sushi3_plate_cucu.png", -370, 734, 5);
        if (!strips[i]) return;
    }
    for (int c = 1; c <= 6; ++c) {
        stripSlots[c] = addGameSprite(kSlotPictures[c], kSlots[c].x, kSlots[c].y);
        if (!stripSlots[c]) return;
        stripSlots[c]->setVisible(false);
    }
    stripSlots[1]->setTag(kArmed);
    sushiRoll = addGameSprite("sushi_roll.png", 384, 122);
    matRoll = addGameSprite("sushi4_bamboo_roll1.png", 376, 104);
    matRollHint = addChildSprite("Indication_Hand.png", matRoll, centreOf(matRoll));
    rubbingHand = addGameSprite("sushi_hand.png", kHandAway.x, kHandAway.y);
    if (!sushiRoll || !matRoll || !matRollHint || !rubbingHand) return;
    sushiRoll->setVisible(false);
    matRoll->setOpacity(0);
    matRollHint->setOpacity(0);
    // This loop runs from creation on and sets visibility itself, 1 s on and 0.5 s off, so a call
    // to setVisible would be undone at the next turn. Opacity is therefore the switch:
    // HandIndication sets 255, rollTap sets 0.
    matRollHint->runAction(RepeatForever::create(Sequence::create(Show::create(), ScaleTo::create(0.5f, 0.9f),
                                                                  ScaleTo::create(0.5f, 1), Hide::create(),
                                                                  DelayTime::create(0.5f))));
    // Made last: creation counts as complete once the drop target stands.
    dropTarget = makeDropTarget(378, 326);
}

// --- phases -------------------------------------------------------------------------------------

void Sushi_Level4::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    const Vec2 plateHome = at(kPlateHome.x, kPlateHome.y);
    switch (stepCounter) {
        case Nori:
            plate->runAction(MoveTo::create(0.7f, plateHome));
            enterTool(plateNori, at(kNoriHome.x, kNoriHome.y), 0.7f, false);
            break;
        case Rice:
            // After leaving on the right the plate is set down on the left, at the x where the
            // strips wait, so that in phase 4 plate and strips slide in side by side.
            plate->runAction(Sequence::create(MoveTo::create(0.5f, at(1170, 718)), Place::create(at(-370, 718))));
            riceSpoon->runAction(
                Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.7f, at(kSpoonHome.x, kSpoonHome.y))));
            enterTool(riceBowl, at(370, 734), 0.7f, false, DelayTime::create(0.5f));
            break;
        case Rub:
            riceSpoon->runAction(MoveTo::create(0.5f, at(1239, 849)));
            enterTool(riceBowl, at(1170, 734), 0.5f, false);
            break;
        case Cucumber:
            for (int i = 1; i <= 2; ++i) strips[i]->runAction(MoveTo::create(0.7f, getStripHome(i)));
            enterTool(plate, plateHome, 0.7f, false);
            break;
        case Fish:
        case Avocado:
            // Out to the right, the next filling while outside (DelayTask(3)), back in.
            for (int i = 1; i <= 2; ++i) {
                // A placed strip is still hidden and starts from where it was dropped, yet both
                // strips reach the outside point after 0.5 s, just when DelayTask(3) makes them
                // visible with the new picture.
                const Vec2 home = getStripHome(i);
                strips[i]->runAction(Sequence::create(MoveTo::create(0.5f, Vec2(home.x + 900 * designScaleX, home.y)),
                                                      MoveTo::create(0.7f, home)));
            }
            enterTool(plate, plateHome, 0.7f, false,
                      Sequence::create(MoveTo::create(0.5f, at(1270, 718)), call(&LevelScreen::DelayTask, 3)));
            break;
        case Roll: enterTool(plate, at(1270, 718), 0.5f, false); break;
        default: break;
    }
}

void Sushi_Level4::HandIndication() {
    LevelScreen::HandIndication();
    switch (stepCounter) {
        case Nori:
            ArrowMove(handHints[1], at(368, 854), 210, 2);
            plateNori->setTag(kArmed);
            break;
        case Rice:
            ArrowMove(handHints[1], at(401, 871), 210, 2);
            riceSpoon->setTag(kArmed);
            break;
        case Rub:
            ArrowMove(handHints[1], at(377, 433), 180, 1);
            ricePile->setTag(kArmed);
            break;
        case Cucumber:
        case Fish:
        case Avocado:
            ArrowMove(handHints[1], at(368, 854), 210, 2);
            plate->setTag(kArmed);
            break;
        case Roll:
            matRollHint->setOpacity(255);
            matRoll->setTag(kArmed);
            break;
        default: break;
    }
}

std::optional<Vec2> Sushi_Level4::dropHintPoint() const {
    if (stepCounter >= Cucumber && stepCounter <= Avocado) return at(383, 210);
    return at(368, 504);
}

void Sushi_Level4::DelayTask(int code) {
    if (code == 2) {
        // Reached when a released strip is back home: it drops from 6, its height while held, to
        // the level it was made with.
        if (heldStrip) strips[heldStrip]->setLocalZOrder(5);
    } else if (code == 3) {
        // ToolEntry has already advanced stepCounter, so it names the filling that is coming in,
        // not the one just placed.
        const char* picture = stepCounter == Fish ? "sushi3_plate_fish.png" : "sushi3_plate_avocado.png";
        for (int i = 1; i <= 2; ++i) {
            strips[i]->setVisible(true);
            strips[i]->setTexture(picture);
        }
    } else {
        LevelScreen::DelayTask(code);
    }
}

// --- touches ------------------------------------------------------------------------------------

void Sushi_Level4::touchBegan() {
    // One chain, first match only; only the current phase's object is armed.
    if (pickUp(plateNori)) {
        // the nori is held
    } else if (touchesArmed(riceSpoon)) {
        // Opacity doubles as the spoon's state: 255 is empty, 254 is full, a difference the eye
        // does not notice. Scooping does not set toolPicked, so a second touch is needed to drag
        // the full spoon.
        if (riceSpoon->getOpacity() == 255) scoop();
        else pickUp(riceSpoon);  // full: picked up
    } else if (touchesArmed(ricePile)) {
        toolPicked = 1;  // rubbing starts
    } else if (touchesArmed(matRoll)) {
        rollTap();  // its box counts before its first tap shows it
    }
    // Both strips are tested, so the second is held when the finger lies on both. A placed strip
    // is hidden over its slot and stays there.
    for (int i = 1; i <= 2; ++i) {
        // The strips get no armed tag of their own; the plate is armed and spent on their behalf
        // and is therefore passed along.
        if (!strips[i]->isVisible() || !pickUp(strips[i], kArmed, plate)) continue;
        heldStrip = i;
        strips[i]->setLocalZOrder(6);
    }
}

void Sushi_Level4::touchMoved() {
    if (toolPicked != 1) return;
    switch (stepCounter) {
        case Nori:
            follow(plateNori);
            if (meets(plateNori, dropTarget)) nori();
            break;
        case Rice:
            follow(riceSpoon);
            if (meets(riceSpoon, dropTarget)) spoonful();
            break;
        case Rub: rub(); break;
        case Cucumber:
        case Fish:
        case Avocado:
            if (!heldStrip) break;
            follow(strips[heldStrip]);
            // Only the next slot in order is armed.
            for (int c = 1; c <= 6; ++c) {
                if (meets(stripSlots[c], strips[heldStrip])) {
                    // The loop must stop after a placement: placeStrip arms slot c + 1, and the
                    // same strip, still lying near it, could otherwise fill that slot as well.
                    placeStrip();
                    break;
                }
            }
            break;
        default: break;
    }
}

void Sushi_Level4::touchEnded() {
    LevelScreen::touchEnded();
    if (toolPicked != 1) return;
    switch (stepCounter) {
        case Nori: sendHome(plateNori, at(kNoriHome.x, kNoriHome.y)); break;
        case Rice: sendHome(riceSpoon, at(kSpoonHome.x, kSpoonHome.y)); break;  // it stays full
        case Rub:
            letGo();
            rubbingHand->setPosition(at(kHandAway.x, kHandAway.y));
            runAction(Sequence::create(call(&LevelScreen::HandIndication)));
            break;
        case Cucumber:
        case Fish:
        case Avocado:
            if (heldStrip) sendHome(strips[heldStrip], getStripHome(heldStrip), call(&LevelScreen::DelayTask, 2));
            else letGo();
            break;
        default: letGo(); break;
    }
}

// --- nori and rice ------------------------------------------------------------------------------

void Sushi_Level4::nori() {
    takeHit(plateNori);
    plateNori->setVisible(false);
    matNori->setVisible(true);
    runAction(Sequence::create(call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(matNori), centreOf(matNori)),
                               call(&LevelScreen::ToolEntry)));
}

void Sushi_Level4::scoop() {
    // Spent for the length of the dip, so that quick taps cannot take several scoops;
    // HandIndication arms the spoon again after 1 s.
    riceSpoon->setTag(kSpent);
    riceSpoon->setOpacity(254);  // full
    playEffect("button.mp3");
    handHints[1]->setVisible(false);
    const Vec2 p = riceSpoon->getPosition();
    riceSpoon->runAction(Sequence::create(MoveTo::create(0.5f, Vec2(p.x - 5 * designScaleX, p.y - 5 * designScaleMin)),
                                          MoveTo::create(0.5f, p), call(&LevelScreen::HandIndication)));
    Sprite* rice = spoonRice;
    spoonRice->runAction(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([rice] { rice->setOpacity(255); })));
    ++scoopCount;
    // The first two scoops each take 0.1 off the scale and the third empties the bowl: s, s - 0.1,
    // s - 0.2, 0. The change waits 0.5 s, until the spoon is at its lowest point.
    const float left = scoopCount > 2 ? 0 : bowlRice->getScale() - 0.1f;
    bowlRice->runAction(Sequence::create(DelayTime::create(0.5f), ScaleTo::create(0.1f, left)));
}

// Three sequences run side by side from the drop. The rice on the spoon fades and the pile grows
// between 0.5 and 3.2 s; the spoon stays tilted until 3.5 s and is home at 4 s. HandIndication
// then opens the next scoop, or after the third spoonful ToolEntry starts the rubbing.
void Sushi_Level4::spoonful() {
    takeHit(riceSpoon);
    riceSpoon->setOpacity(255);  // empty
    riceSpoon->setPosition(at(432, 394));
    spoonRice->runAction(Sequence::create(DelayTime::create(0.5f), FadeTo::create(2.7f, 0)));
    const int n = ++subStepCounter;
    ricePile->runAction(
        Sequence::create(DelayTime::create(0.5f), ScaleTo::create(2.7f, kPileScales[n < 3 ? n : 3] * designScaleMin)));
    Sprite* spoon = riceSpoon;
    std::vector<FiniteTimeAction*> steps{RotateTo::create(0.5f, -5), DelayTime::create(3),
                                         CallFunc::create([spoon] { spoon->setRotation(0); })};
    if (n >= 3)
        steps.push_back(call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(ricePile), centreOf(ricePile)));
    steps.push_back(MoveTo::create(0.5f, at(kSpoonHome.x, kSpoonHome.y)));
    steps.push_back(n < 3 ? call(&LevelScreen::HandIndication) : call(&LevelScreen::ToolEntry));
    riceSpoon->runAction(Sequence::create(steps));
}

// --- rubbing ------------------------------------------------------------------------------------

void Sushi_Level4::rub() {
    rubbingHand->setPosition(touchLocation);
    if (!touchesArmed(ricePile)) return;
    if (soundLock == 0) soapSound(1);
    if (!nodeTimerExpired(background, 0.2f)) return;
    handHints[1]->setVisible(false);
    // Both values are clamped before the cast, because uint8_t wraps: 3 - 5 would give 254 and 251
    // + 5 would give 0. From 255 in steps of 5 the pile hits exactly 0 on the 51st step, the same
    // one that brings the rice to 255, after about 10 s of rubbing.
    ricePile->setOpacity(uint8_t(ricePile->getOpacity() >= 5 ? ricePile->getOpacity() - 5 : 0));
    riceLayer->setOpacity(uint8_t(riceLayer->getOpacity() <= 250 ? riceLayer->getOpacity() + 5 : 255));
    if (ricePile->getOpacity() == 0) flat();
}

// Clearing toolPicked makes the rest of this drag and its release do nothing, which matters
// because rub() would otherwise go on moving the hand just sent away.
void Sushi_Level4::flat() {
    toolPicked = 0;
    rubbingHand->setPosition(at(kHandAway.x, kHandAway.y));
    TouchStatus(false);
    ricePile->setTag(kSpent);
    DelaySound(99);
    onFeedBackSound();
    runAction(Sequence::create(DelayTime::create(0.2f),
                               call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(ricePile), centreOf(ricePile)),
                               call(&LevelScreen::ToolEntry)));
}

// --- fillings -----------------------------------------------------------------------------------

void Sushi_Level4::placeStrip() {
    // placedCount picks the slot and subStepCounter the way on. The second fish strip is k = 4:
    // slot 4 is filled, slot 5 armed, and as subStepCounter is then 2, ToolEntry brings in the
    // avocado.
    const int k = ++placedCount;
    takeHit(plate);
    stripSlots[k]->setTag(kSpent);
    if (k <= 5) stripSlots[k + 1]->setTag(kArmed);
    strips[heldStrip]->setVisible(false);
    stripSlots[k]->setVisible(true);
    const bool first = ++subStepCounter == 1;
    runAction(Sequence::create(
        call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(stripSlots[k]), centreOf(stripSlots[k])),
        first ? call(&LevelScreen::HandIndication) : call(&LevelScreen::ToolEntry)));
}

// --- rolling ------------------------------------------------------------------------------------

void Sushi_Level4::rollTap() {
    playEffect("button.mp3");
    // Each tap selects its own mat picture, 1 to 9. The rolled edge climbs from 288 on tap 2 to
    // 449 on tap 4 and sinks to 104 on tap 8.
    const int s = ++subStepCounter;
    char picture[40];
    std::snprintf(picture, sizeof picture, "sushi4_bamboo_ani%d.png", s);
    bambooMat->setTexture(picture);
    if (s == 1) {
        matRoll->setOpacity(255);
        for (int c = 1; c <= 6; ++c) stripSlots[c]->setVisible(false);
        matNori->setVisible(false);
        riceLayer->setVisible(false);
    } else if (s <= 8) {
        matRoll->setPositionY(kRollHeights[s] * designScaleMin);
    } else {
        matRoll->setOpacity(0);
        // The finished roll replaces the mat's edge and rises from y 122 to 287 in 1 s. No
        // HandIndication follows this tap, so the mat is not armed again.
        sushiRoll->setVisible(true);
        TouchStatus(false);
        shortReveal(0.2f, sushiRoll,
                    {MoveTo::create(1, Vec2(sushiRoll->getPositionX(), 287 * designScaleMin)),
                     call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(sushiRoll), centreOf(sushiRoll))});
    }
    matRollHint->setOpacity(0);
    // Spent until the next HandIndication, 0.3 s later or 0.5 s after tap 4 with its particles, so
    // a fast double tap counts once.
    matRoll->setTag(kSpent);
    if (s == 4)
        runAction(Sequence::create(DelayTime::create(0.5f),
                                   call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(matRoll), centreOf(matRoll)),
                                   call(&LevelScreen::HandIndication)));
    else if (s < 9)
        runAction(Sequence::create(DelayTime::create(0.3f), call(&LevelScreen::HandIndication)));
}
