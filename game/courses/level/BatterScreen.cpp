/*
 * Sets up and runs a pour-and-stir level whose steps are numbered 1 to 7. Helpers place tools from
 * the places_ table and hang hidden particle streams on them; startMix then gathers tools, streams
 * and bowl layers into one node set and builds mix, which handles the touches. The tools must
 * therefore be added before startMix is called. The probe variant slides the tools in step by
 * step, has its own sounds and drop hint, and logs touch positions.
 */
#include "courses/level/BatterScreen.h"

#include "courses/mechanics/LevelHooks.h"

#include <engine/log.h>
#include <engine/particles.h>

using namespace engine;

// mix is tested after the base init has run, so it must be built by then. The touch handlers use
// mix without checking it and rely on this.
bool BatterScreen::init() { return LevelScreen::init() && mix.has_value(); }

// The egg step is not filled in among the step nodes, so it answers with the plate.
Sprite* BatterScreen::getTool(int step) const {
    if (step == Eggs) return eggPlate;
    return step >= 1 && step <= 7 ? nodes_.steps[size_t(step)].tool : nullptr;
}

Sprite* BatterScreen::getLayer(int step) const {
    if (step < 1 || step > 6) return nullptr;
    return dynamic_cast<Sprite*>(nodes_.steps[size_t(step)].layer.get());
}

Node* BatterScreen::getStream(int step) const { return step >= 1 && step <= 6 ? nodes_.steps[size_t(step)].stream : nullptr; }

// Steps index the table directly, with no shift to 0; one outside 1 to 7 gives a zero point.
Vec2 BatterScreen::getHome(int step) const {
    if (step < 1 || step > 7) return {};
    const StepPlace& p = (*places_)[size_t(step)];
    return at(p.homeX, p.homeY);
}

Vec2 BatterScreen::getHintPoint(int step) const {
    if (step < 1 || step > 7) return {};
    const StepPlace& p = (*places_)[size_t(step)];
    return at(p.hintX, p.hintY);
}

// Unlike getHome, this has no range check: step must be a valid index of the table. The tool is
// put at its start position, not at home.
Sprite* BatterScreen::addTool(int step, const char* file, int z) {
    const StepPlace& p = (*places_)[size_t(step)];
    return addGameSprite(file, p.startX, p.startY, z);
}

// As a child of the tool, the stream moves and turns with it, and local is in the tool's own
// coordinates. A null tool gives a null stream, hence the checks where callers adjust one.
Node* BatterScreen::addStream(const char* plist, Sprite* tool, Vec2 local, float rotation) {
    if (!tool) return nullptr;
    ParticleSystem* p = ParticleSystem::create(plist, ParticleLife::Endless);  // every pour stream is endless
    p->setPosition(local);
    p->setVisible(false);
    p->setRotation(rotation);
    tool->addChild(p);
    return p;
}

void BatterScreen::addWaterJug() {
    waterJug = addTool(Water, "tem3_water1.png", 7);
    streams[Water] = addStream("waterjug.plist", waterJug, {4, 185}, 60);
}

void BatterScreen::addBakingPowder() {
    bakingPowder = addTool(BakingPowder, "tem2_baking_powder.png", 7);
    streams[BakingPowder] = addStream("pourFlour.plist", bakingPowder, {26, 153}, 60);
}

void BatterScreen::addSaltShaker() {
    saltShaker = addTool(Salt, "sushi2_salt2.png", 7);
    streams[Salt] = addStream("sw_salt_d1.plist", saltShaker, {56, 184}, -180);
    if (streams[Salt]) streams[Salt]->setScale(0.9f);
}

Sprite* BatterScreen::addSiftBox(const char* box, const char* inside, const char* front, RefPtr<Sprite>* insideOut) {
    Sprite* b = addTool(Fifth, box, 7);
    if (!b) return nullptr;
    b->setScale(0.85f * designScaleMin);
    *insideOut = addChildSprite(inside, b, centreOf(b));
    streams[Fifth] = addStream("yeast-1.plist", b, {16, 208}, 40);
    // The cast holds because addStream creates nothing but ParticleSystem nodes.
    if (streams[Fifth]) static_cast<ParticleSystem*>(streams[Fifth].get())->setTextureFile("starch_dot.png");
    if (Sprite* f = addChildSprite(front, b, centreOf(b))) f->setLocalZOrder(1);
    return b;
}

void BatterScreen::startMix(const mechanics::PourStirTable& table, const mechanics::PourStirNodes::Step& fifth,
                            Node* dragProbe) {
    startMixWithSteps(table,
                      {{{bakingPowder, streams[BakingPowder], bowlBakingPowder, nullptr},
                        fifth,
                        {saltShaker, streams[Salt], bowlSalt, nullptr}}},
                      dragProbe);
}

void BatterScreen::startMixWithSteps(const mechanics::PourStirTable& table,
                                     const std::array<mechanics::PourStirNodes::Step, 3>& fourToSix, Node* dragProbe) {
    mechanics::PourStirNodes n;
    n.steps[Flour] = {flourPack, streams[Flour], bowlFlour, flourInPack};
    n.steps[Water] = {waterJug, streams[Water], bowlWater, nullptr};
    for (size_t i = 0; i < 3; ++i) n.steps[4 + i] = fourToSix[i];
    n.steps[Chopsticks].tool = chopsticks;
    n.dragProbe = dragProbe;
    n.followLayers = {bowlWater, fourToSix[0].layer, fourToSix[1].layer, fourToSix[2].layer};
    n.dropTarget = dropTarget;
    n.background = background;
    n.bowlBack = bowlBack;
    n.bowlFront = bowlFront;
    n.nextButton = nextButton;
    n.eggPlate = eggPlate;
    n.dragEgg = dragEgg;
    n.plateEggs = {plateEggs[0], plateEggs[1]};
    n.bowlEggs = {bowlEggs[0], bowlEggs[1]};
    n.batterGrid = batterGrid;
    n.batter = batter;
    n.leadLayer = bowlFlour;
    // Everything listed must exist. On the first null the method returns with nodes_ and mix
    // untouched, and init fails if mix was not built.
    std::vector<const Node*> needed{n.dropTarget, n.bowlBack, n.bowlFront, n.eggPlate, n.dragEgg, n.plateEggs[0],
                                    n.plateEggs[1], n.bowlEggs[0], n.bowlEggs[1], n.batterGrid, n.batter,
                                    n.leadLayer, n.steps[Chopsticks].tool};
    if (table.drop == mechanics::DropTest::Probe) needed.push_back(n.dragProbe);
    for (const mechanics::PourRow& row : table.pours) {
        const mechanics::PourStirNodes::Step& s = n.steps[size_t(row.step)];
        needed.insert(needed.end(), {s.tool, s.layer});
        if (row.motion != mechanics::PourMotion::Stream) needed.push_back(s.stream);
        // Contents matter only to rows that move or scale them: with contentsDrop 0 and
        // contentsScale 0, the water jug's null contents pass.
        if (row.contentsDrop != 0 || row.contentsScale > 0) needed.push_back(s.contents);
    }
    for (const Node* node : needed)
        if (!node) return;

    nodes_ = n;
    mix.emplace(table, n, mechanics::levelHooks(this), mechanics::designScalesOf(*this));
    mix->picked = [this] {
        // A tool taken while it still slides in (the flour, right after the story board) stays
        // where the finger took it.
        if (Sprite* t = getTool(stepCounter)) t->stopActionByTag(kEntryMoveTag);
        ToolTapCommon();
    };
}

void BatterScreen::HandIndication() {
    LevelScreen::HandIndication();
    // On the egg step the sub-step follows the number of eggs cracked; the other steps leave it
    // alone here.
    if (stepCounter == Eggs) subStepCounter = getEggsCracked();
    if (stepCounter < 1 || stepCounter > 7) return;
    ArrowMove(handHints[1], getHintPoint(stepCounter), 210, 2);
}

// --- touches ------------------------------------------------------------------------------------

void BatterScreen::touchBegan() {
    mix->touchBegan(touchLocation, stepCounter);
    // Read after mix has handled the touch, since that call can change whether a tool is held.
    toolPicked = mix->isHolding() ? 1 : 0;
}

void BatterScreen::touchMoved() {
    mix->touchMoved(touchLocation, stepCounter);
    toolPicked = mix->isHolding() ? 1 : 0;
}

void BatterScreen::touchEnded() {
    activeIndex = -1;
    mix->touchEnded(stepCounter);
    toolPicked = 0;
}

// --- the probe variant --------------------------------------------------------------------------

void ProbeBatterScreen::ToolEntry() {
    DelaySound(5);
    // Advance first, because the lookups below are for the new step: going from 3 to 4 uses the
    // tool and home of step 4. The counter stays advanced even when there is no tool to bring in.
    ++stepCounter;
    subStepCounter = 0;
    Sprite* tool = getTool(stepCounter);
    if (!tool) return;
    const Vec2 home = getHome(stepCounter);
    switch (stepCounter) {
        case Water:
            eggPlate->runAction(MoveTo::create(0.7f, at(1138, 700)));
            enterTool(tool, home, 0.7f, true, DelayTime::create(0.7f));
            break;
        case Chopsticks:
            // Waits 0.5 seconds, then moves for 0.7: 1.2 seconds in all.
            enterTool(tool, home, 0.7f, true, Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.7f, at(430, 625))));
            break;
        default: enterTool(tool, home, 0.7f, true); break;
    }
}

// Relies on dropTarget being set, which startMixWithSteps demands before it builds mix. The offset
// scales with the screen: 50 at a designScaleMin of 0.5.
std::optional<Vec2> ProbeBatterScreen::dropHintPoint() const {
    return dropTarget->getPosition() + Vec2(0, 100 * designScaleMin);
}

// Codes 1, 2, 3 and 5 are answered here; the others, 4 among them, go to the base class.
void ProbeBatterScreen::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("pouring_juice.mp3", true); break;
        case 2: playEffect("add_powder.mp3", true); break;
        case 3: playEffect("yogurt.mp3"); break;
        case 5: playEffect("whoo_came.mp3"); break;
        default: BatterScreen::DelaySound(code); break;
    }
}

// The touch overrides call this before the base handler, so code reached through mix finds the
// current point in plate coordinates.
void ProbeBatterScreen::storePlatePoint() { touchLocationInNode = eggPlate->convertToNodeSpace(touchLocation); }

void ProbeBatterScreen::logInBowl() const {
    const Vec2 inBowl = bowlBack->convertToNodeSpace(touchLocation);
    log("nodeBowlBack: X= %f  and  Y=%f", double(inBowl.x), double(inBowl.y));
}

void ProbeBatterScreen::touchBegan() {
    storePlatePoint();
    BatterScreen::touchBegan();
}

void ProbeBatterScreen::touchMoved() {
    storePlatePoint();
    log("Move: X= %f  and  Y=%f", double(touchLocation.x), double(touchLocation.y));
    logInBowl();
    BatterScreen::touchMoved();
}

void ProbeBatterScreen::touchEnded() {
    storePlatePoint();
    logInBowl();
    BatterScreen::touchEnded();
}
