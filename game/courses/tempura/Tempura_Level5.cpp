/*
 * Builds the coating screen and runs its drag loop. addSprites places the sprites for the chosen
 * food and ToolEntry brings the chopsticks in; from then on touchMoved moves a hidden tip probe
 * with the finger and hands over to grip, dip or lay, as isHolding and isCoated decide. A piece's
 * tag says whether the tips may take it: kArmed bars it, and after a grip kSpent marks the one on
 * the sticks. Opacity 254 marks a piece already laid, so that lay can free the others again.
 * subStepCounter counts the laid pieces, and the fourth one ends the work.
 */
#include "courses/tempura/Tempura_Level5.h"

#include "courses/mechanics/MechanicKit.h"
#include "shell/GameState.h"

#include <engine/log.h>

#include <cstdio>

using namespace engine;

namespace {

constexpr int kFoods = 6;

// Foods 1 to 4 (brinjal, carrot, cucumber, fish) share their places; the mushroom and the pepper
// have their own.
constexpr std::array<Vec2, 4> kUsualRaw{{{210, 729}, {278, 703}, {220, 676}, {149, 699}}};
constexpr std::array<Vec2, 4> kUsualCoated{{{542, 724}, {612, 698}, {548, 670}, {478, 700}}};
const CoatingFood kUsual{0.9f, kUsualRaw, kUsualCoated, false, false};
const CoatingFood kMushroom{0.8f,
                            {{{210, 740}, {220, 685}, {278, 703}, {149, 699}}},
                            {{{542, 735}, {548, 680}, {612, 698}, {478, 700}}},
                            true, false};
const CoatingFood kPepper{0.8f,
                          {{{127, 721}, {197, 758}, {197, 688}, {269, 712}}},
                          {{{465, 731}, {540, 757}, {529, 692}, {603, 717}}},
                          false, true};
// Indexed by food - 1, so the order must follow the food numbers: row 4 is food 5, the mushroom,
// and row 5 is food 6, the pepper.
const CoatingFood* const kFoodRows[kFoods] = {&kUsual, &kUsual, &kUsual, &kUsual, &kMushroom, &kPepper};

// The chopsticks' places and the hints beside them.
constexpr Vec2 kEnterFrom{1360, 740};
constexpr Vec2 kFirstRest{560, 740};  // until the first piece is laid
constexpr Vec2 kLaterRest{560, 510};
constexpr Vec2 kFirstRestHint{520, 780};
constexpr Vec2 kLaterRestHint{520, 550};
// With both scales at 1, a finger at (560, 740) puts the tips at (410, 655).
constexpr Vec2 kTipsOffset{-150, -85};  // × (designScaleX, designScaleMin) from the finger
// × designScaleMin: while a piece is held, a finger at or below this y draws the sticks over the
// batter's surface, above it under.
constexpr float kOverBowlBelow = 465;
constexpr Vec2 kRightPlateIn{542, 690};
constexpr Vec2 kLeftPlateOut{-212, 690};
constexpr float kGrip = -10;            // the chopsticks' rotation; the front stick's is the opposite

bool validFood(int food) { return food >= 1 && food <= kFoods; }

}  // namespace

// Piece numbers start at 1 and the array at 0, so starting at 1 keeps currentPiece - 1 a valid
// index before the first grip.
Tempura_Level5::Tempura_Level5() : LevelScreen("Tempura_Level5"), currentPiece(1) {}

const CoatingFood& Tempura_Level5::foodRow(int food) { return *kFoodRows[validFood(food) ? food - 1 : 0]; }

// Food 6, piece 2, stage 2 gives "tem4_Food6_1_2.png", piece 3 gives "tem4_Food6_2.png". The food
// number goes into the name unchecked, although foodRow falls back to food 1, so addSprites
// settles food_ before it asks for a picture.
std::string Tempura_Level5::piecePicture(int food, int piece, int stage) {
    char name[40];
    if (foodRow(food).otherHalfEvenPieces && piece % 2 == 0)
        std::snprintf(name, sizeof name, "tem4_Food%d_1_%d.png", food, stage);
    else
        std::snprintf(name, sizeof name, "tem4_Food%d_%d.png", food, stage);
    return name;
}

// addSprites cannot report failure itself: it returns early when a sprite is missing, which leaves
// frontStick null and makes init fail here.
bool Tempura_Level5::init() { return LevelScreen::init() && frontStick != nullptr; }

void Tempura_Level5::pictureOf(Sprite* sprite, int piece, int stage) {
    sprite->setTexture(piecePicture(food_, piece, stage));
}

void Tempura_Level5::addSprites() {
    food_ = SelectedTempuraFood;
    if (!validFood(food_)) {
        log("Tempura_Level5: food %d is none of the six; the brinjal is shown", food_);
        food_ = 1;
    }
    const CoatingFood& row = foodRow(food_);
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;

    dipZone = addGameSprite("detectDiff.png", 381, 380, 11);
    tipProbe = addGameSprite("detectSpr_img.png", 502, 394, 11);
    if (!dipZone || !tipProbe) return;
    for (Sprite* s : {dipZone, tipProbe}) {
        s->setScale(X, Y);
        s->setOpacity(0);
    }
    bowlBack = addGameSprite("tem3_bowl1.png", 384, 333, 1);
    bowlFront = addGameSprite("tem3_bowl2.png", 384, 333, 5);
    batter = addChildSprite("tem3_bowl_ani4.png", bowlBack, {196, 205});
    // Starts behind the bowl, which is at 1; touchMoved and touchEnded raise it to 5 or 6.
    bowlOverlay = addGameSprite("tem3_bowl_ani5.png", 381, 389, 0);
    leftPlate = addGameSprite("sushi3_plate.png", 212, 690, 0);
    if (!bowlFront || !batter || !bowlOverlay || !leftPlate) return;

    for (int n = 1; n <= 4; ++n) {
        const Vec2 p = row.rawPoints[size_t(n - 1)];
        Sprite* piece = addGameSprite(piecePicture(food_, n, 1).c_str(), p.x, p.y, n);
        if (!piece) return;
        piece->setScale(row.pieceScale * M);
        piece->setFlippedX(row.mirrorsEvenPieces && n % 2 == 0);
        pieces[size_t(n - 1)] = piece;
    }

    rightPlate = addGameSprite("sushi3_plate.png", 1342, 690, 0);
    chopsticks = addGameSprite("tem_chopstick.png", kEnterFrom.x, kEnterFrom.y, 6);
    if (!rightPlate || !chopsticks) return;
    // Tag 0 means the plate still waits off screen; the first dip sets it to 1, so the slide is
    // started once.
    rightPlate->setTag(0);
    heldPiece = addChildSprite(piecePicture(food_, 1, 2).c_str(), chopsticks, {5, 7});
    if (!heldPiece) return;
    heldPiece->setVisible(false);
    // Made last: creation counts as complete once the front stick stands.
    frontStick = addChildSprite("tem_chopstick.png", chopsticks, {163, 67});
    // In front of the held piece, which then sits between the two sticks.
    if (frontStick) frontStick->setLocalZOrder(1);
}

// --- steps and hints ----------------------------------------------------------------------------

void Tempura_Level5::ToolEntry() {
    // The drag code and the hints act while stepCounter is 1, which makes this increment their
    // starting signal.
    ++stepCounter;
    subStepCounter = 0;
    enterTool(chopsticks, at(kFirstRest.x, kFirstRest.y), 0.7f, true);
}

Vec2 Tempura_Level5::carryHint() const {
    // Empty sticks point to their first rest, a raw piece to the batter and a coated one to the
    // right plate.
    if (!isHolding) return kFirstRestHint;
    return isCoated ? Vec2(545, 800) : Vec2(384, 550);
}

void Tempura_Level5::HandIndication() {
    LevelScreen::HandIndication();
    if (stepCounter != 1) return;
    const Vec2 p = carryHint();
    ArrowMove(handHints[1], at(p.x, p.y), 210, 2);
}

void Tempura_Level5::backToLaterRest() {
    // Touch comes back last, 0.9 s after the start, so after a lay the sticks cannot be taken
    // while they are still travelling.
    chopsticks->runAction(Sequence::create(MoveTo::create(0.7f, at(kLaterRest.x, kLaterRest.y)),
                                           DelayTime::create(0.2f), call(&Tempura_Level5::restHint),
                                           call(&LevelScreen::TouchStatus, true)));
}

void Tempura_Level5::restHint() { ArrowMove(handHints[1], at(kLaterRestHint.x, kLaterRestHint.y), 210, 2); }

void Tempura_Level5::DelaySound(int code) {
    if (code == 2) playEffect("yogurt.mp3");
    else LevelScreen::DelaySound(code);
}

// --- touches ------------------------------------------------------------------------------------

void Tempura_Level5::touchBegan() {
    if (toolPicked != 0 || !pickUp(chopsticks)) return;
    // The next target: the left plate, the batter or the right plate.
    const Vec2 p = isHolding ? carryHint() : Vec2(205, 800);
    ArrowMove(handHints[1], at(p.x, p.y), 210, 2);
}

void Tempura_Level5::touchMoved() {
    // lay sets toolPicked to 0, so the rest of the same drag does nothing after a piece is laid.
    if (toolPicked != 1 || stepCounter != 1) return;
    follow(chopsticks);
    tipProbe->setPosition(touchLocation + Vec2(kTipsOffset.x * designScaleX, kTipsOffset.y * designScaleMin));
    if (isHolding) {
        // With the scale at 1, a finger at y 465 has its tips at 380, the height of dipZone. At
        // 465 the sticks get 6 and the overlay 5; at 466 the two swap.
        const bool low = touchLocation.y <= kOverBowlBelow * designScaleMin;
        bowlOverlay->setLocalZOrder(low ? 5 : 6);
        chopsticks->setLocalZOrder(low ? 6 : 5);
    }
    // One move does one step at most: dip returns true when it coats the piece, and laying waits
    // for a later move.
    if (!isHolding) grip();
    else if (!dip()) lay();
}

void Tempura_Level5::grip() {
    // Where the probe touches several free pieces at once, the lowest number wins.
    for (int n = 1; n <= 4; ++n) {
        Sprite* piece = pieces[size_t(n - 1)];
        if (piece->getTag() == kArmed || !mechanics::boxesMeet(piece, tipProbe)) continue;
        onFeedBackSound();
        currentPiece = n;
        handHints[1]->setVisible(false);
        piece->setVisible(false);
        chopsticks->setRotation(kGrip);
        // The front stick is a child of the pair and inherits its -10 degrees; its own +10 cancels
        // that, so it stays level while the back stick and the held piece tilt.
        frontStick->setRotation(-kGrip);
        pictureOf(heldPiece, n, 1);
        heldPiece->setVisible(true);
        isHolding = true;
        HandIndicationAfter(0.2f);
        // The order matters: all four are barred first, then the gripped one gets kSpent back,
        // which dip and lay require.
        for (Sprite* p : pieces) p->setTag(kArmed);
        piece->setTag(kSpent);
        return;
    }
}

bool Tempura_Level5::dip() {
    // A coated piece cannot be dipped again; the false result lets touchMoved go on to lay.
    if (isCoated || pieces[size_t(currentPiece - 1)]->getTag() != kSpent || !mechanics::boxesMeet(tipProbe, dipZone))
        return false;
    handHints[1]->setVisible(false);
    isCoated = true;
    DelaySound(2);
    pictureOf(heldPiece, currentPiece, 2);
    HandIndicationAfter(0.3f);
    if (rightPlate->getTag() == 0) {
        rightPlate->setTag(1);
        rightPlate->runAction(MoveTo::create(0.25f, at(kRightPlateIn.x, kRightPlateIn.y)));
    }
    return true;
}

void Tempura_Level5::lay() {
    Sprite* piece = pieces[size_t(currentPiece - 1)];
    if (!isCoated || piece->getTag() != kSpent || !mechanics::boxesMeet(tipProbe, rightPlate)) return;
    // Ends the drag while the finger may still be down. Touch stays off until backToLaterRest
    // restores it; the branch for the fourth piece does not.
    toolPicked = 0;
    handHints[1]->setVisible(false);
    TouchStatus(false);
    ++subStepCounter;

    const Vec2 p = foodRow(food_).coatedPoints[size_t(currentPiece - 1)];
    piece->setTag(kArmed);
    pictureOf(piece, currentPiece, 2);
    piece->setPosition(at(p.x, p.y));
    // Looks the same as 255 to the eye but marks the piece as laid for the loop at the end of this
    // method.
    piece->setOpacity(254);
    heldPiece->setVisible(false);
    chopsticks->setRotation(0);
    frontStick->setRotation(0);
    piece->setVisible(true);
    DelayParticle(1, piece, centreOf(piece));

    // Pieces 1 to 3 clear both flags for the next round. After the fourth the flags stay set, as
    // nothing is left to grip.
    if (subStepCounter <= 3) {
        isHolding = false;
        isCoated = false;
        backToLaterRest();
    } else {
        DelayTask(15);
        leftPlate->runAction(
            Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.5f, at(kLeftPlateOut.x, kLeftPlateOut.y))));
        // Measured from where the finger left the sticks, so they go out level, 800 design units
        // to the right.
        const Vec2 c = chopsticks->getPosition();
        chopsticks->runAction(MoveTo::create(0.5f, Vec2(c.x + 800 * designScaleX, c.y)));
    }
    // grip barred the whole plate, so the raw pieces are freed here. If piece 2 is laid first, the
    // opacities are 255, 254, 255, 255: pieces 1, 3 and 4 get kSpent and piece 2 stays kArmed.
    for (Sprite* other : pieces)
        if (other->getOpacity() == 255) other->setTag(kSpent);
}

void Tempura_Level5::touchEnded() {
    activeIndex = -1;
    ++touchEndCount;
    if (!letGo()) return;
    if (stepCounter == 1) {
        // The first rest serves just until a piece is held or laid; a held piece travels back with
        // the sticks and keeps its coating.
        if (subStepCounter > 0 || isHolding) {
            backToLaterRest();
        } else {
            chopsticks->runAction(Sequence::create(MoveTo::create(0.2f, at(kFirstRest.x, kFirstRest.y)),
                                                   call(&LevelScreen::TouchStatus, true)));
            ArrowMove(handHints[1], at(kFirstRestHint.x, kFirstRestHint.y), 210, 2);
        }
    }
    // A release above the bowl can leave the sticks under the overlay, so the resting order is put
    // back here.
    bowlOverlay->setLocalZOrder(5);
    chopsticks->setLocalZOrder(6);
    chopsticks->setRotation(isHolding ? kGrip : 0);
    frontStick->setRotation(isHolding ? -kGrip : 0);
}
