/*
 * Runs the toppings screen as a chain of steps counted by stepCounter: one for each bottle, then
 * the bowl's, then a closing task. addSprites builds the nodes and creates the tilt last.
 * ToolEntry brings in the next tool and the touch handlers drag it; a bottle's drop on the target
 * starts a timed pour, while the bowl's drag is handed to the tilt. A pour is spread over actions
 * on several nodes, and its last action calls ToolEntry again.
 */
#include "courses/okonomiyaki/Okonomiyaki_Level4.h"

#include "courses/mechanics/LevelHooks.h"

#include <engine/log.h>

using namespace engine;

namespace {

// The default member values already describe this dish. The tilt row has to be set because it
// defaults to null and addSprites and ToolEntry read through it.
ToppingsLayout okonomiyakiLayout() {
    ToppingsLayout l;
    l.tilt = &mechanics::okonomiyakiFlakesTilt();
    return l;
}

}  // namespace

Okonomiyaki_Level4::Okonomiyaki_Level4() : Okonomiyaki_Level4("Okonomiyaki_Level4", okonomiyakiLayout()) {}

Okonomiyaki_Level4::Okonomiyaki_Level4(const char* rowName, const ToppingsLayout& layout)
    : LevelScreen(rowName), layout_(layout) {}

// addSprites returns nothing, so an absent tilt is how a sprite that could not be made is
// reported: every early return there leaves it empty.
bool Okonomiyaki_Level4::init() { return LevelScreen::init() && tilt.has_value(); }

void Okonomiyaki_Level4::addSprites() {
    const ToppingsLayout& L = layout_;
    const float M = designScaleMin;
    dropTarget = addGameSprite("detect_hotizontal.png", L.targetAt.x, L.targetAt.y, 21);
    dragProbe = addGameSprite("detectSpr_img.png", 502, 394, 21);
    plate = addGameSprite(L.plate, L.plateAt.x, L.plateAt.y);
    if (!dropTarget || !dragProbe || !plate) return;
    for (Sprite* s : {dropTarget, dragProbe}) {
        s->setScale(designScaleX, designScaleY);
        s->setVisible(false);
        s->setOpacity(100);
    }
    plate->setScale(L.plateScale * M);
    food = addChildSprite(L.food, plate, L.foodAt, L.foodScale);
    if (!food) return;
    food->setLocalZOrder(L.foodZ);
    if (!addSauce()) return;
    // The topping lies over the sauce: added after it at the same z.
    toppingLayer = addChildSprite(L.toppingLayer, food, centreOf(food));
    if (!toppingLayer) return;
    toppingLayer->setLocalZOrder(L.foodZ);
    toppingLayer->setTag(0);
    toppingLayer->setOpacity(0);

    // The member array holds two bottles, so bottleCount must stay within 0 to 2.
    for (int i = 0; i < L.bottleCount; ++i) {
        bottles[i] = addGameSprite(L.bottles[size_t(i)].picture, L.bottleStart.x, L.bottleStart.y);
        if (!bottles[i]) return;
        bottles[i]->setTag(0);
    }
    bowl = addGameSprite(L.tilt->upright, L.bowlStart.x, L.bowlStart.y);
    if (!bowl) return;
    bowl->setTag(0);
    bowlContents = addChildSprite(L.bowlContents, bowl, centreOf(bowl));
    Sprite* front = addChildSprite(L.bowlFront, bowl, centreOf(bowl));
    if (!bowlContents || !front) return;

    mechanics::BowlTiltNodes n;
    n.bowl = bowl;
    n.contents = bowlContents;
    n.layers = {{toppingLayer}};
    n.probe = dragProbe;
    n.target = dropTarget;
    n.burstNode = plate;
    // Made last: creation counts as complete once the tilt stands.
    tilt.emplace(*L.tilt, n, mechanics::levelHooks(this), mechanics::designScalesOf(*this));
}

// The bar grows in width only (change rate 1 in x, 0 in y) and from the left edge (midpoint x 0),
// so 50 percent shows the left half of the picture. Needs food to exist, as its parent and for its
// centre.
bool Okonomiyaki_Level4::addSauce() {
    Sprite* sauce = Sprite::create(layout_.sauceLayer);
    sauceLayer = sauce ? ProgressTimer::create(sauce) : nullptr;
    if (!sauceLayer) return false;
    sauceLayer->setType(ProgressTimer::Type::Bar);
    sauceLayer->setBarChangeRate({1, 0});
    sauceLayer->setMidpoint({0, 1});
    sauceLayer->setPercentage(0);
    sauceLayer->setPosition(centreOf(food));
    sauceLayer->setTag(0);
    food->addChild(sauceLayer, layout_.foodZ);
    return true;
}

// The sauce layer's own tag is the latch and the index is ignored, which fits a single bottle.
// With a second bottle on the same latch, the tag would already be 1 and that bottle would never
// pour.
Node* Okonomiyaki_Level4::pourLatch(int) const { return sauceLayer; }

Vec2 Okonomiyaki_Level4::pourHintPoint() const {
    const Vec2 p = plate->getPosition();
    return {p.x, p.y + 180 * designScaleMin};
}

// --- steps --------------------------------------------------------------------------------------

void Okonomiyaki_Level4::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    const ToppingsLayout& L = layout_;
    // With one bottle the calls run 1 = bottle, 2 = bowl, 3 = DelayTask(15), which the override
    // below leaves to the base. With two bottles the bowl is step 3 and the close step 4.
    if (const int i = currentBottle(); i >= 0) {
        enterTool(bottles[i], at(L.bottleRest.x, L.bottleRest.y), 0.7f, true, call(&Okonomiyaki_Level4::DelaySound, 5));
    } else if (stepCounter == L.bottleCount + 1) {
        const Vec2 rest = L.tilt->restAt.at(mechanics::designScalesOf(*this));
        enterTool(bowl, rest, 0.7f, true, Sequence::create(DelayTime::create(0.7f), call(&Okonomiyaki_Level4::DelaySound, 5)));
    } else if (stepCounter == L.bottleCount + 2) {
        DelayTask(15);
    }
}

void Okonomiyaki_Level4::HandIndication() {
    LevelScreen::HandIndication();
    const Vec2 p = currentBottle() >= 0 ? layout_.bottleHint : layout_.bowlHint;
    ArrowMove(handHints[1], at(p.x, p.y), 210, 2);
}

std::optional<Vec2> Okonomiyaki_Level4::dropHintPoint() const {
    const Vec2 t = dropTarget->getPosition();
    return Vec2(t.x, t.y + 100 * designScaleMin);
}

// Makes new actions on each call, for the caller to run as one sequence. The spawn lasts as long
// as its longer part, so the next step starts after 0.75 + 0.5 = 1.25 s. ToolEntry has to stay
// last: it advances stepCounter, after which currentBottle no longer names this bottle.
std::vector<FiniteTimeAction*> Okonomiyaki_Level4::bottleWayBack() {
    const ToppingsLayout& L = layout_;
    return {Spawn::create(MoveTo::create(0.75f, at(L.bottleUpright.x, L.bottleUpright.y)), RotateTo::create(0.5f, 0)),
            call(&Okonomiyaki_Level4::DelayParticle, 1, static_cast<Node*>(plate), centreOf(plate)),
            MoveTo::create(0.5f, at(L.bottleExit.x, L.bottleExit.y)), call(&LevelScreen::ToolEntry)};
}

void Okonomiyaki_Level4::DelayTask(int code) {
    switch (code) {
        case 3:
            // Runs inside the bottle's own sequence, which ends here.
            if (const int i = currentBottle(); i >= 0) {
                bottles[i]->stopAllActions();
                bottles[i]->runAction(Sequence::create(bottleWayBack()));
            }
            break;
        case 6: bowl->setTexture(layout_.tilt->upright); break;
        default: LevelScreen::DelayTask(code); break;
    }
}

void Okonomiyaki_Level4::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("pouring_juice.mp3", true); break;
        case 5: playEffect("whoo_came.mp3"); break;
        case 7: playEffect("whoo_came.mp3", true); break;
        default: LevelScreen::DelaySound(code); break;
    }
}

void Okonomiyaki_Level4::DelayParticle(int kind, Node* node, Vec2 point) {
    if (kind != 5) {
        LevelScreen::DelayParticle(kind, node, point);
        return;
    }
    mechanics::fallingPieces(node, point, layout_.fallingPieces, 2);
}

// Runs 1 s after the drop. With streamShown at 5 the stream lasts until 6 s, when the hop ends
// too.
void Okonomiyaki_Level4::SoyaAction() {
    const int i = currentBottle();
    if (i < 0) return;
    const ToppingsBottle& b = layout_.bottles[size_t(i)];
    mechanics::bottleStream(bottles[i], b.streamFrames, b.streamAt, 100, layout_.streamShown);
}

// --- touches ------------------------------------------------------------------------------------

void Okonomiyaki_Level4::logIn(const char* lead, const Node* node) const {
    const Vec2 p = node->convertToNodeSpace(touchLocation);
    log("%s: X= %f  and  Y=%f", lead, double(p.x), double(p.y));
}

void Okonomiyaki_Level4::touchBegan() {
    logIn(layout_.foodLogName, food);
    for (int i = 0; i < layout_.bottleCount; ++i) {
        if (touchesArmed(bottles[i])) {
            pickBottle(i);
            return;
        }
    }
    if (pickUp(bowl)) tilt->pick();
}

void Okonomiyaki_Level4::pickBottle(int i) {
    Sprite* bottle = bottles[i];
    // If the entry move is still running, it would go on pulling the bottle away from the finger.
    bottle->stopActionByTag(kEntryMoveTag);
    playEffect("tool_pick_up.mp3");
    toolPicked = 1;
    bottle->runAction(RotateTo::create(0.2f, -100));
    ArrowMove(handHints[1], pourHintPoint(), 180, 2);
}

void Okonomiyaki_Level4::touchMoved() {
    log("Move: X= %f  and  Y=%f", double(touchLocation.x), double(touchLocation.y));
    logIn(layout_.foodLogName, food);
    if (layout_.logBottle) logIn("nodeBottle", bottles[0]);
    if (toolPicked != 1) return;
    if (const int i = currentBottle(); i >= 0) {
        follow(bottles[i]);
        // The probe follows the finger as well, because its box, not that of the turned bottle, is
        // tested against the target.
        follow(dragProbe);
        if (pourLatch(i)->getTag() == 0 && mechanics::boxesMeet(dragProbe, dropTarget)) pour(i);
    } else if (stepCounter == layout_.bottleCount + 1 && tilt->move(touchLocation)) {
        // A true from the tilt ends the drag: later moves and the release then do nothing.
        toolPicked = 0;
    }
}

void Okonomiyaki_Level4::pour(int i) {
    handHints[1]->setVisible(false);
    TouchStatus(false);
    // Latch and toolPicked change before the pour's actions start, so further moves cannot pour
    // twice and lifting the finger does not send the bottle home in mid-pour.
    pourLatch(i)->setTag(1);
    toolPicked = 0;
    onFeedBackSound();
    pourOver(i);
    runAction(Sequence::create(DelayTime::create(1), call(&Okonomiyaki_Level4::SoyaAction)));
}

void Okonomiyaki_Level4::pourOver(int i) {
    const ToppingsLayout& L = layout_;
    // Times count from the drop. The bottle reaches pourFrom at 1 s and hops until 6 s, six jumps
    // of about 0.83 s; the layer fills until 6.5 s, while the bottle is already leaving. The
    // sequences are tied by their numbers alone, so a change to one must be carried into the
    // others and into streamShown.
    sauceLayer->runAction(Sequence::create(DelayTime::create(1), ProgressFromTo::create(5.5f, 0, 100)));
    bottles[i]->runAction(Sequence::create(MoveTo::create(1, at(L.pourFrom.x, L.pourFrom.y)),
                                           call(&Okonomiyaki_Level4::DelaySound, 1),
                                           JumpTo::create(5, at(L.pourTo.x, L.pourTo.y), 50 * designScaleMin, 6),
                                           call(&Okonomiyaki_Level4::DelaySound, 99),
                                           call(&Okonomiyaki_Level4::DelayTask, 3)));
}

void Okonomiyaki_Level4::touchEnded() {
    if (toolPicked != 1) return;
    if (const int i = currentBottle(); i >= 0) {
        sendHome(bottles[i], at(layout_.bottleRest.x, layout_.bottleRest.y), nullptr, "tool_back_to_place.mp3");
        bottles[i]->runAction(RotateTo::create(0.5f, 0));
    } else if (letGo("tool_back_to_place.mp3")) {
        tilt->release();
    }
}
