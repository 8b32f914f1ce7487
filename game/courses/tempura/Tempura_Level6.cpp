/*
 * Runs the frying screen: four coated pieces are carried into the fryer, the lamp button is
 * pressed to fry them and pressed again to stop, and a second pair of chopsticks carries them to
 * the egg plate. stepCounter selects the pair and the hints that are active, while taskNumber
 * guards what a new touch may start. A piece's opacity records where it lies (kOnPlate, kInFryer,
 * kOnEggPlate) and its tag whether it may be gripped, so the same grip and layDown serve both
 * carrying phases. Delayed sequences link the phases and turn touch back on when their movement is
 * over.
 */
#include "courses/tempura/Tempura_Level6.h"

#include "courses/mechanics/MechanicKit.h"
#include "shell/GameState.h"

#include <engine/log.h>

#include <cstdio>

using namespace engine;

namespace {

// Values of stepCounter. ToolEntry counts up to 1 and 3; the step to 2 is set directly by
// dropIntoFryer, with no tool coming in.
enum Phase { LoadingPhase = 1, FryingPhase = 2, ServingPhase = 3 };

// The slot belongs to the piece number, not to the order of loading: piece 3 ends at (465, 314)
// even when it goes in first.
constexpr Vec2 kFryerSlots[4] = {{314, 367}, {406, 427}, {465, 314}, {358, 270}};

// Per food: the pieces' points on the coated plate and on the egg plate (design units).
struct FoodPoints {
    // The same numbers as rawPoints in Tempura_Level5.cpp, kept as a separate table; a change to
    // one does not reach the other.
    Vec2 plate[4];
    Vec2 serve[4];
};
constexpr FoodPoints kFoods14{{{210, 729}, {278, 703}, {220, 676}, {149, 699}},
                              {{237, 730}, {307, 698}, {243, 675}, {173, 700}}};
constexpr FoodPoints kMushroom{{{210, 740}, {220, 685}, {278, 703}, {149, 699}},
                               {{237, 735}, {243, 680}, {307, 698}, {173, 700}}};
constexpr FoodPoints kPepper{{{127, 721}, {197, 758}, {197, 688}, {269, 712}},
                             {{160, 731}, {235, 757}, {224, 692}, {298, 717}}};

constexpr int kMushroomFood = 5, kPepperFood = 6;

// Any food other than 5 and 6 uses the shared row.
const FoodPoints& pointsOf(int food) {
    if (food == kMushroomFood) return kMushroom;
    if (food == kPepperFood) return kPepper;
    return kFoods14;
}

// Clamps instead of failing: 0 gives index 0, 3 gives index 2 and 7 gives index 3, so the point
// lookups stay inside their arrays.
int pieceIndex(int n) { return n < 1 ? 0 : n > 4 ? 3 : n - 1; }

// Where the chopsticks rest while they wait for the finger, and where they go off screen.
constexpr Vec2 kChopsticksRest{560, 740};
constexpr Vec2 kChopsticksParked{1400, 740};
constexpr Vec2 kChopsticksGone{1360, 740};
// The chopstick tips, from the finger (x·X, y·M).
constexpr Vec2 kTips{-150, -85};

// Hand hint 1.
constexpr Vec2 kHintBesideChopsticks{520, 780};
constexpr Vec2 kHintOverFryer{384, 550};
constexpr Vec2 kHintOverCoatedPlate{205, 800};
constexpr Vec2 kHintOverEggPlate{235, 800};
constexpr Vec2 kHintAtLamp{280, 250};

// The oil's wave: 2 s over a 20 x 7 grid, 7 waves, amplitude 7.
FiniteTimeAction* oilWave() { return Waves::create(2, Size(20, 7), 7, 7, true, true); }

}  // namespace

std::string Tempura_Level6::piecePicture(int food, int n, Stage stage) {
    char file[40];
    // Pieces 2 and 4 of the pepper have pictures of their own: piece 2 at stage 4 is
    // "tem4_Food6_1_4.png", piece 1 is "tem4_Food6_4.png".
    if (food == kPepperFood && (n == 2 || n == 4))
        std::snprintf(file, sizeof file, "tem4_Food%d_1_%d.png", food, int(stage));
    else
        std::snprintf(file, sizeof file, "tem4_Food%d_%d.png", food, int(stage));
    return file;
}

Vec2 Tempura_Level6::platePoint(int food, int n) { return pointsOf(food).plate[pieceIndex(n)]; }
Vec2 Tempura_Level6::fryerSlotPoint(int n) { return kFryerSlots[pieceIndex(n)]; }
Vec2 Tempura_Level6::servePoint(int food, int n) { return pointsOf(food).serve[pieceIndex(n)]; }

// built is set on the last line of addSprites, so an early return there for a missing sprite makes
// init fail.
bool Tempura_Level6::init() { return LevelScreen::init() && built; }

// --- creation -----------------------------------------------------------------------------------

bool Tempura_Level6::makeChopsticks(int z, Stage held, RefPtr<Sprite>& pair, RefPtr<Sprite>& heldPiece, RefPtr<Sprite>& front) {
    // Both pairs start parked off screen. The held piece and the front stick are children of the
    // pair and move and tilt with it; the front stick's order of 1 puts it before the held piece.
    pair = addGameSprite("tem_chopstick.png", kChopsticksParked.x, kChopsticksParked.y, z);
    heldPiece = addChildSprite(piecePicture(food, 1, held).c_str(), pair, {5, 7});
    front = addChildSprite("tem_chopstick.png", pair, {163, 67});
    if (!pair || !heldPiece || !front) return false;
    heldPiece->setVisible(false);
    front->setLocalZOrder(1);
    return true;
}

void Tempura_Level6::addSprites() {
    food = SelectedTempuraFood;
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;

    fryerDropZone = addGameSprite("tem4_fryer.png", 384, 333, 11);
    serveZone = addGameSprite("detectDiff.png", 235, 690, 11);
    dragProbe = addGameSprite("detectSpr_img.png", 502, 394, 11);
    fryer = addGameSprite("tem4_fryer.png", 384, 333, 1);
    if (!fryerDropZone || !serveZone || !dragProbe || !fryer) return;
    // The zone is the fryer's own picture at half size, so a piece drops when the tips are well
    // inside the fryer and not at its rim.
    fryerDropZone->setScale(0.5f * M);
    fryerDropZone->setOpacity(0);
    // Sits at (235, 690), the point where ToolEntry brings the egg plate to rest; the two
    // positions have to agree.
    serveZone->setScale(X, Y);
    serveZone->setVisible(false);
    dragProbe->setScale(X, Y);
    dragProbe->setOpacity(0);

    lamp = addChildSprite("tem4_fryer_off.png", fryer, {142, 76});
    knob = addChildSprite("tem4_fryer_btn.png", fryer, {105, 75});
    timerFrame = addChildSprite("tem4_fryer1.png", fryer, {343, 75});
    // Made only when the frame exists, so the test of timerBar below covers timerFrame as well.
    Sprite* bar = timerFrame ? Sprite::create("tem4_fryer2.png") : nullptr;
    timerBar = bar ? ProgressTimer::create(bar) : nullptr;
    if (!lamp || !knob || !timerBar) return;
    lamp->setTag(LampUnused);
    timerBar->setType(ProgressTimer::Type::Bar);
    // The bar changes in width alone, and the midpoint's x of 0 makes it grow from the left edge.
    timerBar->setBarChangeRate({1, 0});
    timerBar->setMidpoint({0, 1});
    timerBar->setPercentage(0);
    timerBar->setPosition(95, 14);
    timerFrame->addChild(timerBar);

    // The oil is the grid's only child: the waves move it and what it carries, over the pieces.
    oilGrid = NodeGrid::create();
    if (!oilGrid) return;
    addChild(oilGrid, 5);
    oil = addGameSprite("tem4_fryer_oil.png", 384, 333, 0, oilGrid);
    coatedPlate = addGameSprite("sushi3_plate.png", 212, 690);
    if (!oil || !coatedPlate) return;

    const float pieceScale = (food == kMushroomFood || food == kPepperFood ? 0.8f : 0.9f) * M;
    for (int n = 1; n <= 4; ++n) {
        const Vec2 p = platePoint(food, n);
        // The piece number is also the draw order, so where pieces overlap the higher number lies
        // on top.
        Sprite* piece = addGameSprite(piecePicture(food, n, Coated).c_str(), p.x, p.y, n);
        if (!piece) return;
        piece->setScale(pieceScale);
        piece->setFlippedX(food == kMushroomFood && n % 2 == 0);
        pieces[size_t(n - 1)] = piece;
    }

    // Waits beyond the left edge until the serving phase.
    eggPlate = addGameSprite("tem_egg_plate.png", -258, 690);
    if (!eggPlate) return;
    eggPlate->setScale(1.2f * M);
    if (!makeChopsticks(6, Coated, loadingChopsticks, loadingHeldPiece, loadingFrontStick)) return;
    if (!makeChopsticks(5, Fried, servingChopsticks, servingHeldPiece, servingFrontStick)) return;
    built = true;
}

// --- steps --------------------------------------------------------------------------------------

void Tempura_Level6::ToolEntry() {
    // Called for loading (0 to 1) and again by switchOff (2 to 3).
    ++stepCounter;
    subStepCounter = 0;
    const Vec2 rest = at(kChopsticksRest.x, kChopsticksRest.y);
    if (stepCounter == LoadingPhase) {
        enterTool(loadingChopsticks, rest, 0.7f, true);
    } else if (stepCounter == ServingPhase) {
        enterTool(servingChopsticks, rest, 0.7f, true);
        eggPlate->runAction(MoveTo::create(0.5f, at(235, 690)));
        // Loading leaves most pieces tagged kArmed, which grip refuses. Without this reset those
        // pieces could not be taken out of the fryer.
        for (Sprite* piece : pieces) piece->setTag(kSpent);
    }
}

void Tempura_Level6::pointHint(float x, float y) { ArrowMove(handHints[1], at(x, y), 210, 2); }

void Tempura_Level6::HandIndication() {
    LevelScreen::HandIndication();
    // The frying phase has no branch here: its hint at the lamp is pointed by the sequences in
    // dropIntoFryer and switchOn.
    if (stepCounter == LoadingPhase) {
        const Vec2 p = isHolding ? kHintOverFryer : kHintBesideChopsticks;
        pointHint(p.x, p.y);
    } else if (stepCounter == ServingPhase) {
        const Vec2 p = isHoldingFried ? kHintOverEggPlate : kHintBesideChopsticks;
        pointHint(p.x, p.y);
    }
}

void Tempura_Level6::gripHint() {
    // Only while the finger still carries the piece: once it is dropped, served or let go, the
    // chopsticks' own way back brings the hint and touch.
    if (toolPicked == 1 && (stepCounter == LoadingPhase ? isHolding : isHoldingFried)) HandIndication();
}

void Tempura_Level6::showStage(Stage stage) {
    // Changes the pieces in the fryer; the picture on the chopsticks is set separately by grip.
    for (int n = 1; n <= 4; ++n) pieces[size_t(n - 1)]->setTexture(piecePicture(food, n, stage));
}

void Tempura_Level6::DelayTask(int code) {
    // Codes 2 to 5 are posted by switchOn and switchOff as timed changes of picture; other codes
    // go to the base class.
    switch (code) {
        case 2: showStage(HalfFried); break;
        case 3: showStage(Fried); break;
        case 4: lamp->setTexture("tem4_fryer_on.png"); break;
        case 5: lamp->setTexture("tem4_fryer_off.png"); break;
        default: LevelScreen::DelayTask(code); break;
    }
}

void Tempura_Level6::DelaySound(int code) {
    if (code == 4) playEffect("fry_ok.mp3");
    else LevelScreen::DelaySound(code);
}

void Tempura_Level6::DelayParticle(int kind, Node* node, Vec2 point) {
    if (kind != 5) {
        LevelScreen::DelayParticle(kind, node, point);
        return;
    }
    // The sound comes before the null test, so it is heard even when there is no node to carry the
    // splash.
    playEffect("gel.mp3");
    if (!node) return;
    ParticleSystem* splash = ParticleSystem::create("biting_1.plist");
    splash->setPosition(point);
    splash->setGlobalZOrder(1);
    node->addChild(splash);
}

// --- touches ------------------------------------------------------------------------------------

void Tempura_Level6::touchBegan() {
    // The lamp is a child of the fryer and its box is in the fryer's space, so the touch is
    // converted before the test.
    const Vec2 inFryer = fryer->convertToNodeSpace(touchLocation);
    if (taskNumber == Loading && toolPicked == 0 && pickUp(loadingChopsticks)) {
        const Vec2 p = isHolding ? kHintOverFryer : kHintOverCoatedPlate;
        pointHint(p.x, p.y);
    } else if (lamp->getBoundingBox().containsPoint(inFryer)) {
        // The lamp's tag goes from LampUnused to LampOn to LampOff and never back, so it is
        // switched on once and off once.
        if (lamp->getTag() == LampUnused && isFryerFull && taskNumber == Full) switchOn();
        else if (lamp->getTag() == LampOn && taskNumber == Frying) switchOff();
    }
    if (taskNumber == SwitchedOff && toolPicked == 0 && pickUp(servingChopsticks)) {
        const Vec2 p = isHoldingFried ? kHintOverEggPlate : kHintOverFryer;
        pointHint(p.x, p.y);
    }
}

void Tempura_Level6::carry(Sprite* pair) {
    follow(pair);
    // With both scales at 1, the finger has to be at (534, 418) to bring the tips to the fryer's
    // centre at (384, 333).
    dragProbe->setPosition(touchLocation + Vec2(kTips.x * designScaleX, kTips.y * designScaleMin));
}

void Tempura_Level6::setGrip(Sprite* pair, Sprite* front, bool gripping) {
    // The front stick turns with its parent, so -10 and +10 add up to 0: it stays level while the
    // rest of the pair tilts towards it.
    pair->setRotation(gripping ? -10 : 0);
    front->setRotation(gripping ? 10 : 0);
}

// Tries the pieces in the given order and takes the first that is not barred, lies at the given
// place and touches the tips. The caller stores the result in its holding flag, which gripHint
// reads 0.2 s later. The gripped piece is hidden and keeps its old opacity until layDown, as the
// checks in touchMoved expect.
bool Tempura_Level6::grip(Sprite* pair, Sprite* heldPiece, Sprite* front, const std::array<int, 4>& order,
                          uint8_t place, Stage shown) {
    for (int n : order) {
        Sprite* piece = pieces[size_t(n - 1)];
        if (piece->getTag() == kArmed || piece->getOpacity() != place || !mechanics::boxesMeet(piece, dragProbe))
            continue;
        onFeedBackSound();
        currentPiece = n;
        handHints[1]->setVisible(false);
        piece->setVisible(false);
        setGrip(pair, front, true);
        heldPiece->setTexture(piecePicture(food, n, shown));
        heldPiece->setVisible(true);
        runAction(Sequence::create(DelayTime::create(0.2f), call(&Tempura_Level6::gripHint)));
        // Bars the whole set and then marks the carried piece; in the reverse order the mark would
        // be lost.
        for (Sprite* p : pieces) p->setTag(kArmed);
        piece->setTag(kSpent);
        return true;
    }
    return false;
}

void Tempura_Level6::touchMoved() {
    if (toolPicked != 1) return;
    // Indexed before it is known whether a piece is held, so currentPiece must be between 1 and 4
    // even before the first grip.
    Sprite* current = pieces[size_t(currentPiece - 1)];
    if (stepCounter == LoadingPhase) {
        carry(loadingChopsticks);
        if (!isHolding) {
            // Gripping and dropping are separate branches, so a piece taken in one move can be
            // dropped in a later one at the earliest.
            isHolding = grip(loadingChopsticks, loadingHeldPiece, loadingFrontStick, {1, 2, 3, 4}, kOnPlate, Coated);
        } else if (mechanics::boxesMeet(dragProbe, fryerDropZone) && current->getTag() == kSpent && !isFryerFull &&
                   current->getOpacity() == kOnPlate) {
            dropIntoFryer();
        }
    } else if (stepCounter == ServingPhase) {
        carry(servingChopsticks);
        if (!isHoldingFried) {
            // The order is reversed against loading: where pieces overlap in the fryer, the higher
            // number is drawn on top and is taken first.
            isHoldingFried = grip(servingChopsticks, servingHeldPiece, servingFrontStick, {4, 3, 2, 1}, kInFryer, Fried);
        } else if (mechanics::boxesMeet(dragProbe, serveZone) && current->getTag() == kSpent &&
                   current->getOpacity() == kInFryer) {
            serve();
        }
    }
}

// Undoes the barring done by grip for the pieces still waiting at one place.
void Tempura_Level6::tagPiecesAt(uint8_t place, int tag) {
    for (Sprite* piece : pieces)
        if (piece->getOpacity() == place) piece->setTag(tag);
}

// The shared end of a carry: empties and levels the sticks and records the new place in the
// opacity. The piece is still hidden on return; the caller positions it first and then shows it.
Sprite* Tempura_Level6::layDown(Sprite* pair, Sprite* heldPiece, Sprite* front, uint8_t place) {
    Sprite* piece = pieces[size_t(currentPiece - 1)];
    takeHit(nullptr);
    heldPiece->setVisible(false);
    setGrip(pair, front, false);
    piece->setOpacity(place);
    return piece;
}

// Touch is the last step, after the move and the hint, so the sticks are already at rest when the
// player can act again.
FiniteTimeAction* Tempura_Level6::backToRest(float seconds) {
    return Sequence::create(MoveTo::create(seconds, at(kChopsticksRest.x, kChopsticksRest.y)),
                            call(&Tempura_Level6::pointHint, kHintBesideChopsticks.x, kHintBesideChopsticks.y),
                            call(&LevelScreen::TouchStatus, true));
}

void Tempura_Level6::dropIntoFryer() {
    Sprite* piece = layDown(loadingChopsticks, loadingHeldPiece, loadingFrontStick, kInFryer);
    ++loadedCount;
    isHolding = false;
    oilGrid->runAction(oilWave());
    const Vec2 slot = fryerSlotPoint(currentPiece);
    // The piece appears at the tips and then takes 1.5 s to sink to its slot, with the splash at
    // the start of that move.
    piece->setPosition(dragProbe->getPosition());
    piece->runAction(Sequence::create(
        Show::create(), call(&Tempura_Level6::DelayParticle, 5, static_cast<Node*>(piece), centreOf(piece)),
        MoveTo::create(1.5f, at(slot.x, slot.y))));
    // The sticks wait out the 1.5 s and need 0.7 s to return, so touch is back 2.2 s after a drop.
    if (loadedCount <= 3) {
        loadingChopsticks->setTag(kArmed);
        loadingChopsticks->runAction(Sequence::create(DelayTime::create(1.5f), backToRest(0.7f)));
    } else {
        changeTaskNumber(Full);
        isFryerFull = true;
        // Set at once, not after the sticks have left: touchEnded ignores this phase, so lifting
        // the finger after the fourth drop cannot call the departing sticks back to their rest.
        stepCounter = FryingPhase;
        coatedPlate->runAction(Sequence::create(DelayTime::create(1), MoveTo::create(0.5f, at(-288, 690))));
        loadingChopsticks->runAction(Sequence::create(
            DelayTime::create(1.5f), MoveTo::create(0.7f, at(kChopsticksGone.x, kChopsticksGone.y)),
            call(&Tempura_Level6::pointHint, kHintAtLamp.x, kHintAtLamp.y), call(&LevelScreen::TouchStatus, true)));
    }
    // The dropped piece already has kInFryer as its opacity; that, and not its tag, keeps the
    // loading sticks from gripping it again.
    tagPiecesAt(kOnPlate, kSpent);
}

void Tempura_Level6::serve() {
    Sprite* piece = layDown(servingChopsticks, servingHeldPiece, servingFrontStick, kOnEggPlate);
    ++servedCount;
    isHoldingFried = false;
    const Vec2 p = servePoint(food, currentPiece);
    piece->setPosition(at(p.x, p.y));
    piece->setVisible(true);
    DelayParticle(1, piece, centreOf(piece));
    // After pieces 1 to 3 the sticks return to rest. The fourth sends them off screen, and
    // DelayTask(15) follows when they are gone.
    if (servedCount <= 3) {
        servingChopsticks->setTag(kArmed);
        servingChopsticks->runAction(backToRest(0.3f));
    } else {
        changeTaskNumber(Served);
        servingChopsticks->runAction(Sequence::create(MoveTo::create(0.3f, at(kChopsticksGone.x, kChopsticksGone.y)),
                                                      call(&Tempura_Level6::DelayTask, 15)));
    }
    tagPiecesAt(kInFryer, kSpent);
}

void Tempura_Level6::switchOn() {
    playEffect("button.mp3");
    handHints[1]->setVisible(false);
    lamp->setTag(LampOn);
    changeTaskNumber(Frying);
    // Touch stays off for the whole frying time, so the lamp cannot be pressed again before the
    // pieces are done.
    TouchStatus(false);
    knob->runAction(MoveTo::create(0.5f, Vec2(183, 75)));
    runAction(Sequence::create(DelayTime::create(0.3f), call(&Tempura_Level6::DelayTask, 4)));
    playEffect("fry_donut.mp3", true);
    oilGrid->runAction(RepeatForever::create(oilWave()));
    oilParticle = ParticleSystem::create("fry_oil.plist", ParticleLife::Endless);
    oilParticle->setPosition(centreOf(oil));
    oilParticle->setGlobalZOrder(1);
    oil->addChild(oilParticle);
    // Each piece swings 5 units to the right and back in 0.6 s around its present position. That
    // is its slot, because the last piece settles after 1.5 s and touch returned only after 2.2 s.
    for (Sprite* piece : pieces) {
        const Vec2 p = piece->getPosition();
        piece->runAction(RepeatForever::create(
            Sequence::create(MoveTo::create(0.3f, Vec2(p.x + 5, p.y)), MoveTo::create(0.3f, p))));
    }
    // Half fried shows at 4 s and fried at 8 s; at 8.3 s come the sound, the particles, the hint
    // at the lamp and touch.
    runAction(Sequence::create(
        DelayTime::create(4), call(&Tempura_Level6::DelayTask, 2), DelayTime::create(4),
        call(&Tempura_Level6::DelayTask, 3), DelayTime::create(0.3f), call(&Tempura_Level6::DelaySound, 4),
        call(&Tempura_Level6::DelayParticle, 1, static_cast<Node*>(fryer), centreOf(fryer)),
        call(&Tempura_Level6::pointHint, kHintAtLamp.x, kHintAtLamp.y), call(&LevelScreen::TouchStatus, true)));
    // The 8 s match the two waits of 4 s above: the bar is half full when the pieces turn half
    // fried and full when they are fried. A change to one needs the other.
    timerBar->runAction(ProgressFromTo::create(8, 0, 100));
}

void Tempura_Level6::switchOff() {
    playEffect("button.mp3");
    handHints[1]->setVisible(false);
    lamp->setTag(LampOff);
    changeTaskNumber(SwitchedOff);
    // Needed because the wave repeats forever.
    oilGrid->stopAllActions();
    knob->runAction(MoveTo::create(0.5f, Vec2(105, 75)));
    runAction(Sequence::create(DelayTime::create(0.3f), call(&Tempura_Level6::DelayTask, 5)));
    // An endless jiggle left running would pull a piece back to the fryer after serve has placed
    // it.
    for (Sprite* piece : pieces) piece->stopAllActions();  // the jiggle ends where it is
    DelaySound(99);  // the frying sound
    if (oilParticle) oilParticle->setVisible(false);
    // ToolEntry is virtual, so the base-class pointer still runs this screen's version, which
    // raises stepCounter from 2 to 3 and starts the serving.
    runAction(Sequence::create(DelayTime::create(0.5f), call(&LevelScreen::ToolEntry)));
}

void Tempura_Level6::touchEnded() {
    activeIndex = -1;
    ++touchEndCount;
    // Releases between the carrying phases, such as one after pressing the lamp, end here and move
    // no chopsticks.
    if (toolPicked != 1 || (stepCounter != LoadingPhase && stepCounter != ServingPhase)) return;
    const bool loadingPhase = stepCounter == LoadingPhase;
    Sprite* pair = loadingPhase ? loadingChopsticks : servingChopsticks;
    Sprite* front = loadingPhase ? loadingFrontStick : servingFrontStick;
    letGo();
    playEffect("tool_back_to_place.mp3");
    pair->runAction(backToRest(0.2f));
    // Sticks that still hold a piece stay closed on the way back, and the next drag goes on with
    // the same piece; empty ones are levelled.
    if (!(loadingPhase ? isHolding : isHoldingFried)) setGrip(pair, front, false);
}
