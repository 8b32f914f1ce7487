#include "courses/tempura/HalvesScreen.h"

#include <engine/log.h>

#include <iterator>

using namespace engine;

namespace {

// The first field is the lookup key and must equal the name given to the constructor. The second
// row uses one plate picture for both sides and has the even pieces mirrored instead.
const HalvesFood kFoods[] = {
    {"Tempura_Level3_5", "temp2_pepper1.png", {"temp_pepper1_1.png", "temp_pepper1_2.png"},
     {"tem4_Food6_1.png", "tem4_Food6_1_1.png"}, false},
    {"Tempura_Level3_6", "tempura_2veg1.png", {"tempura_2veg1_1.png", "tempura_2veg1_2.png"},
     {"tem4_Food5_1.png", "tem4_Food5_1.png"}, true},
};

enum Step { FirstCut = 1, FirstPair = 2, SecondCut = 3, SecondPair = 4 };

// Where the pieces lie in the plate's own space.
constexpr Vec2 kPiecePlaces[5] = {{}, {56, 100}, {135, 146}, {133, 83}, {215, 104}};
constexpr Vec2 kOddHome{270, 324};   // halves 1 and 3
constexpr Vec2 kEvenHome{487, 347};  // halves 2 and 4
constexpr Vec2 kBoardPlace{375, 341};  // a whole vegetable on the board
// The plate is created 1000 units to the right of this point, at x 1567, and slides here at step
// 2.
constexpr Vec2 kPlateRest{567, 690};
constexpr Vec2 kOverHalves{375, 491};
constexpr Vec2 kOverPlate{567, 820};

}  // namespace

const HalvesFood* halvesFood(std::string_view screen) {
    for (const HalvesFood& f : kFoods)
        if (screen == f.screen) return &f;
    return nullptr;
}

HalvesScreen::HalvesScreen(const char* name) : KnifeScreen(name), food_(halvesFood(name)) {}

// food_ is tested first because addSprites dereferences it, and an unknown name leaves it null.
// addSprites returns nothing, so a plateTarget that is still null is the sign that it stopped
// early.
bool HalvesScreen::init() { return food_ && KnifeScreen::init() && plateTarget; }

void HalvesScreen::addSprites() {
    // The plate first: of the sprites at z 0 it lies under the board and what is cut on it.
    plate = addGameSprite("sushi3_plate.png", 1567, kPlateRest.y);
    if (!plate) return;
    // Pieces and halves are numbered from 1 and slot 0 stays unused. The bool even serves as the
    // picture index: 0 for numbers 1 and 3, 1 for 2 and 4.
    for (int i = 1; i <= 4; ++i) {
        const bool even = i % 2 == 0;
        platePieces[i] = addChildSprite(food_->pieces[even], plate, kPiecePlaces[i]);
        if (!platePieces[i]) return;
        platePieces[i]->setFlippedX(even && food_->mirrorEven);
        platePieces[i]->setVisible(false);
    }
    choppingBoard = addGameSprite("sushi3_chopping_board.png", 374, 321);
    if (!choppingBoard) return;
    // Both wait off the left edge until their own cutting step moves them onto the board.
    for (int v = 1; v <= 2; ++v) {
        wholeVegetables[v] = addGameSprite(food_->whole, -363, 337);
        if (!wholeVegetables[v]) return;
    }
    // Halves 1 and 3 share one home and 2 and 4 the other, so the second pair stays hidden until
    // the first has left the board.
    for (int i = 1; i <= 4; ++i) {
        const bool even = i % 2 == 0;
        const Vec2 home = even ? kEvenHome : kOddHome;
        halfHomes[i] = at(home.x, home.y);
        halves[i] = addGameSprite(food_->halves[even], home.x, home.y);
        if (!halves[i]) return;
        halves[i]->setTag(kOnBoard);
        halves[i]->setVisible(false);
    }
    if (!addKnife()) return;
    // Made last: creation counts as complete once the target stands.
    plateTarget = makeDropTarget(kPlateRest.x, kPlateRest.y);
}

// --- steps --------------------------------------------------------------------------------------

void HalvesScreen::ToolEntry() {
    ++stepCounter;
    switch (stepCounter) {
        case FirstCut:
        case SecondCut:
            if (stepCounter == SecondCut) knife->setTag(kArmed);  // from its exit point, armed at once
            wholeVegetables[stepCounter == FirstCut ? 1 : 2]->runAction(MoveTo::create(0.7f, at(kBoardPlace.x, kBoardPlace.y)));
            enterKnife();
            break;
        case FirstPair:
            taskNumber = 1;
            plate->runAction(
                Sequence::create(MoveTo::create(0.5f, at(kPlateRest.x, kPlateRest.y)), call(&HalvesScreen::plateIn)));
            break;
        case SecondPair:
            taskNumber = 3;
            HandIndicationAfter(0.2f);
            break;
        default: break;
    }
}

void HalvesScreen::plateIn() {
    // Touch stays on while the knife cuts, so a half may already have been dropped or let go
    // while the plate came in: then that drop's or that way home's own hint gives touch back.
    if (placedCount > 0) return;
    for (int i = 1; i <= 2; ++i)
        if (halves[i]->getNumberOfRunningActions() > 0) return;
    HandIndication();
}

void HalvesScreen::HandIndication() {
    if (stepCounter == FirstCut || stepCounter == SecondCut) {
        KnifeScreen::HandIndication();
        return;
    }
    LevelScreen::HandIndication();
    ArrowMove(handHints[1], at(kOverHalves.x, kOverHalves.y), 210, 2);
}

std::optional<Vec2> HalvesScreen::dropHintPoint() const { return at(kOverPlate.x, kOverPlate.y); }

void HalvesScreen::DelayTask(int code) {
    if (code == 4) showHalves(1);
    else if (code == 2) showHalves(2);
    else KnifeScreen::DelayTask(code);
}

void HalvesScreen::showHalves(int vegetable) {
    wholeVegetables[vegetable]->setVisible(false);
    // Vegetable v owns halves 2v - 1 and 2v, so vegetable 2 shows halves 3 and 4.
    for (int i = 2 * vegetable - 1; i <= 2 * vegetable; ++i) {
        halves[i]->setPosition(halfHomes[i]);
        halves[i]->setVisible(true);
    }
    knife->setTexture("tempura_knife2.png");
}

// --- touches ------------------------------------------------------------------------------------

void HalvesScreen::touchBegan() {
    KnifeScreen::touchBegan();  // the tap on the armed knife, in the two cutting phases
    if (taskNumber != 1 && taskNumber != 3) return;
    // Both halves of the pair are tested, so the second is held when the finger lies on both.
    const int first = taskNumber == 1 ? 1 : 3;
    for (int i = first; i <= first + 1; ++i) {
        if (!pickUp(halves[i], kOnBoard)) continue;
        selectedHalf = i;
        // Both go to 5 before the held one goes to 6, which undoes the raise from an earlier touch
        // or loop pass. If the finger lies on halves 3 and 4, the first pass lifts 3, then the
        // second puts it back to 5 and lifts 4.
        halves[first]->setLocalZOrder(5);
        halves[first + 1]->setLocalZOrder(5);
        halves[i]->setLocalZOrder(6);
    }
}

void HalvesScreen::touchMoved() {
    log("Move: X= %f  and  Y=%f", touchLocation.x, touchLocation.y);
    if (toolPicked != 1 || (stepCounter != FirstPair && stepCounter != SecondPair) || !isHalf(selectedHalf)) return;
    Sprite* half = halves[selectedHalf];
    follow(half);
    if (meets(half, plateTarget, kOnBoard)) dropHalf();
}

void HalvesScreen::dropHalf() {
    const int i = selectedHalf;
    takeHit(halves[i], kPlaced);
    ++placedCount;
    halves[i]->setVisible(false);
    platePieces[i]->setVisible(true);
    DelayParticle(1, platePieces[i], centreOf(platePieces[i]));
    const int pairDone = stepCounter == FirstPair ? 2 : 4;
    if (placedCount < pairDone) {
        HandIndicationAfter(0.5f);
    } else if (stepCounter == FirstPair) {
        taskNumber = 2;
        runAction(Sequence::create(DelayTime::create(0.5f), call(&LevelScreen::ToolEntry)));
    } else {
        placedCount = 0;
        taskNumber = 5;
        runAction(Sequence::create(DelayTime::create(0.5f), call(&LevelScreen::DelayTask, 15)));
    }
}

void HalvesScreen::touchEnded() {
    LevelScreen::touchEnded();
    // The held half is taken for its way home before the touch end lets go of it.
    if (toolPicked == 1 && isHalf(selectedHalf)) {
        sendHome(halves[selectedHalf], halfHomes[selectedHalf], nullptr, "tool_back_to_place.mp3");
    } else {
        letGo();
    }
    activeIndex = -1;
    selectedHalf = 0;
}
