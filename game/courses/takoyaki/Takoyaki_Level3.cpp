/*
 * Runs the takoyaki machine from switching it on, through oiling, batter, three fillings and
 * turning the balls, to switching it off. ToolEntry moves stepCounter on and sends the old tool
 * out and the new one in; touchBegan picks a tool up, touchMoved works with it according to the
 * step, and touchEnded sends it home. Oiling and the three food bowls are delegated to the
 * mechanics in oil and tilts, while batter and turning are handled here. Progress is kept in node
 * tags: a ball's tag is its cook state, the spoon's tag tells full from empty.
 */
#include "courses/takoyaki/Takoyaki_Level3.h"

#include "courses/mechanics/LevelHooks.h"

#include <engine/log.h>
#include <engine/random.h>

#include <cstdio>
#include <vector>

using namespace engine;

namespace {

using S = Takoyaki_Level3;

// Screen points of the holes, in design units: where the spoon fills them, and where the pick,
// held by its handle, turns the balls.
constexpr Vec2 kSpoonHoles[S::kBalls] = {{305, 424}, {297, 518}, {428, 574}, {551, 519},
                                         {552, 417}, {429, 368}, {430, 470}};
// These points lie lower and further left than the spoon's, by 52 and 81 units for the first hole,
// because turnBall holds the probe 90 left of and 140 below the finger. At scale 1 the finger is
// then at (343, 483) when the probe is centred on that hole.
constexpr Vec2 kPickHoles[S::kBalls] = {{253, 343}, {254, 441}, {378, 492}, {503, 439},
                                        {503, 346}, {379, 285}, {383, 389}};
// The balls in the machine's own units.
constexpr Vec2 kBallsAt[S::kBalls] = {{121, 215}, {123, 318}, {247, 369}, {370, 317},
                                      {372, 215}, {247, 163}, {249, 266}};
constexpr float kHoleRadius = 25;  // × M

// Cook state 100: touched once by the pick. The pictures of states 101, 102 and 103.
constexpr int kTouched = 100;
// Indexed by the state before the turn minus kTouched: a ball at 100 takes the first picture, at
// 102 the third. kFilled + 1 must therefore equal kTouched, and kDone must not exceed kTouched +
// 3.
constexpr const char* kTurnedPictures[] = {"tako3_tako_ani2.png", "tako3_tako_ani3.png", "tako3_tako_ani4.png"};

// What differs between the carrot, onion and octopus bowls. The tilt row is held as a function and
// fetched in addSprites, which lets the table itself be a compile-time constant.
struct FoodBowl {
    const char* upright;
    const char* contents;
    const char* front;
    const char* falling;  // the texture of its falling pieces
    const mechanics::BowlTiltRow& (*tilt)();
};
// The order must be that of the steps Carrot, Onion, Octopus: step minus Carrot indexes this table
// as well as foodBowls, foodContents and tilts, and the second index of pieces follows it too.
const FoodBowl kFoodBowls[3] = {
    {"tako_carrot_bowl1.png", "tako_carrot_bowl4.png", "tako_carrot_bowl2.png", "tako_carrot1.png",
     &mechanics::machineCarrotTilt},
    {"tako_onion_bowl1.png", "tako_onion_bowl4.png", "tako_onion_bowl2.png", "tako2_onion1.png",
     &mechanics::machineOnionTilt},
    {"tako_octopus_bowl1.png", "tako_octopus_bowl4.png", "tako_octopus_bowl2.png", "tako2_octpus4.png",
     &mechanics::machineOctopusTilt},
};

// Where HandIndication points hand hint 1, by step.
Vec2 hintPoint(int step) {
    // Both switch steps fall to the default, since the same switch is tapped at the start and at
    // the end.
    switch (step) {
        case S::Oil: return {430, 905};
        case S::Batter: return {430, 966};
        case S::Carrot:
        case S::Onion:
        case S::Octopus: return {382, 835};
        case S::Turn: return {412, 865};
        default: return {354, 275};  // the switch
    }
}

}  // namespace

// addSprites returns nothing, so a failure shows in what it left empty: an early return there
// leaves oil unset, and init then reports false.
bool Takoyaki_Level3::init() { return LevelScreen::init() && oil && tilts[0] && tilts[1] && tilts[2]; }

// Takes design units and converts them with at(). Points already on the screen, such as spoonHome
// or the hole centres, must go to MoveTo or Place directly or they would be converted twice.
FiniteTimeAction* Takoyaki_Level3::moveTo(float seconds, float x, float y) { return MoveTo::create(seconds, at(x, y)); }

// Null outside the three bowl steps, which DelayTask and DelayParticle use as their test before
// they index kFoodBowls.
Sprite* Takoyaki_Level3::getFoodBowl(int step) const {
    return step >= Carrot && step <= Octopus ? foodBowls[size_t(step - Carrot)] : nullptr;
}

Sprite* Takoyaki_Level3::getFoodBowlContents(int step) const {
    return step >= Carrot && step <= Octopus ? foodContents[size_t(step - Carrot)] : nullptr;
}

// --- creation -----------------------------------------------------------------------------------

void Takoyaki_Level3::addSprites() {
    background->setTag(0);  // the done latch
    dropTarget = addGameSprite("detect_hotizontal.png", 370, 500, 21);
    dragProbe = addGameSprite("detectSpr_img.png", 502, 394, 21);
    if (!dropTarget || !dragProbe) return;
    for (Sprite* s : {dropTarget, dragProbe}) {
        s->setScale(designScaleX, designScaleY);
        s->setVisible(false);
        s->setOpacity(100);
    }
    if (!addMachine() || !addTools() || !addFoodBowls()) return;
    pick = addGameSprite("tako_chopstick1.png", 1198, 836);
    if (!pick) return;
    pick->setTag(0);
    const mechanics::OilScratchRow& scratch = mechanics::machineOilScratch();
    for (size_t i = 0; i < oilPoints.size(); ++i) {
        oilPoints[i] = addGameSprite("detectSpr_img.png", scratch.points[i].x, scratch.points[i].y, 11);
        if (!oilPoints[i]) return;
        oilPoints[i]->setVisible(false);
        oilPoints[i]->setTag(0);
    }
    if (!addScratch()) return;
    // The batter step comes first, so the spoon's points are set here; touchBegan replaces them
    // once the pick is taken.
    setHoleCentres(kSpoonHoles);

    const mechanics::ScreenHooks hooks = mechanics::levelHooks(this);
    const mechanics::DesignScales scales = mechanics::designScalesOf(*this);
    for (size_t b = 0; b < tilts.size(); ++b) {
        mechanics::BowlTiltNodes n;
        n.bowl = foodBowls[b];
        n.contents = foodContents[b];
        n.layers.resize(2);
        // The food on the balls is split into two layers: balls 0 to 2 in the first, 3 to 6 in the
        // second. For the onion bowl (b = 1) the first layer holds pieces[0][1], pieces[1][1] and
        // pieces[2][1].
        for (int j = 0; j < kBalls; ++j) n.layers[j < 3 ? 0 : 1].push_back(pieces[size_t(j)][b]);
        n.probe = dragProbe;
        n.target = dropTarget;
        n.burstNode = machine;
        tilts[b].emplace(kFoodBowls[b].tilt(), n, hooks, scales);
    }
    mechanics::OilScratchNodes n;
    n.brush = brush;
    n.eraser = eraser;
    n.layer = scratchLayer;
    n.probe = dragProbe;
    n.surface = oiledPlate;
    n.oiled = oiledPlate;
    n.snapshot = {background, tableTop, machine};
    for (size_t i = 0; i < oilPoints.size(); ++i) n.points[i] = oilPoints[i];
    n.timer = background;
    n.burstNode = machine;
    n.visible = visibleSize;
    // Made last: creation counts as complete once the scratch stands.
    oil.emplace(scratch, n, hooks, scales);
    // Mirrors the count of oiled points into subStepCounter, which ToolEntry sets back to 0 for
    // the next step. Capturing this is sound because oil is a member and ends with the screen.
    oil->pointCounted = [this](int, int count) { subStepCounter = count; };
}

// Switch, light, balls and oil are children of the machine, so their places and boxes are in its
// own units and touches must be converted before they are compared. The pieces hang on the balls
// in turn.
bool Takoyaki_Level3::addMachine() {
    machine = addGameSprite("tako3_machine.png", 370, 342);
    if (!machine) return false;
    Sprite* wire = addChildSprite("mixer_wire.png", machine, {100, 235});
    machineSwitch = addChildSprite("tako3_machine2.png", machine, {242, 66});
    light = addChildSprite("hc_stove_light.png", machine, {315, 68});
    oiledPlate = addChildSprite("tako3_machine_oil.png", machine, centreOf(machine));
    if (!wire || !machineSwitch || !light || !oiledPlate) return false;
    // Anchored at its right end, the wire runs left from the point where it meets the machine; the
    // negative order draws it behind the machine.
    wire->setAnchorPoint({1, 0.5f});
    wire->setLocalZOrder(-1);
    machineSwitch->setTag(0);
    oiledPlate->setVisible(false);
    for (int j = 0; j < kBalls; ++j) {
        char raw[32];
        // The remainder gives 0 to 2, so the number is 1 to 3: a random 7 picks
        // tako3_tako_ani1_2.png.
        std::snprintf(raw, sizeof raw, "tako3_tako_ani1_%u.png", random::next() % 3 + 1);
        Sprite* ball = addChildSprite(raw, machine, kBallsAt[j]);
        if (!ball) return false;
        ball->setOpacity(0);
        ball->setTag(0);
        balls[size_t(j)] = ball;
    }
    for (int j = 0; j < kBalls; ++j) {
        Sprite* ball = balls[size_t(j)];
        char octopus[32];
        // Carrot and onion use one picture for all balls, octopus a different one for each: ball 0
        // gets tako2_octpus1.png, ball 6 tako2_octpus7.png. files points into this buffer, so the
        // sprites must be made within the same pass.
        std::snprintf(octopus, sizeof octopus, "tako2_octpus%d.png", j + 1);
        const char* files[3] = {"tako3_carrot.png", "tako3_onion.png", octopus};
        for (int p = 0; p < 3; ++p) {
            Sprite* piece = addChildSprite(files[p], ball, centreOf(ball), p == OctopusPiece ? 0.55f : 1);
            if (!piece) return false;
            piece->setOpacity(0);
            pieces[size_t(j)][size_t(p)] = piece;
        }
    }
    return true;
}

bool Takoyaki_Level3::addTools() {
    // Orders 12, 13 and 14 put the brush between the bowl and its front, so that it seems to stand
    // in the bowl. Both halves have to be moved together, as ToolEntry does.
    oilBowl = addGameSprite("tako_carrot_bowl1.png", 1116, 705, 12);
    oilBowlFront = addGameSprite("tako_carrot_bowl2.png", 1116, 705, 14);
    brush = addGameSprite("tako_oil_brush.png", 1168, 646, 13);
    if (!oilBowl || !oilBowlFront || !brush || !addChildSprite("tako_bowl_oil.png", oilBowl, centreOf(oilBowl)))
        return false;
    brush->setTag(0);

    batterBowl = addGameSprite("tako_bowl1.png", 1152, 732);
    if (!batterBowl) return false;
    batterBowl->setScale(0.65f * designScaleMin);
    batterBowl->setTag(0);
    batter = Sprite::create("tako_bowl_ani4.png");
    if (!batter) return false;
    // Anchored at its foot, so that each scoop lowers its top.
    batter->setPosition(198, 192 - batter->getContentSize().height / 2);
    batter->setAnchorPoint({0.5f, 0});
    batterBowl->addChild(batter);
    Sprite* batterFront = Sprite::create("tako_bowl2.png");
    if (!batterFront) return false;
    batterFront->setPosition(centreOf(batterFront));
    batterBowl->addChild(batterFront);

    spoon = addGameSprite("tako_spoon1.png", 1198, 836);
    if (!spoon) return false;
    spoon->setTag(0);
    spoonBatter = addChildSprite("tako_spoon2.png", spoon, centreOf(spoon));
    if (!spoonBatter) return false;
    // An invisible batter picture and tag 0 together mean an empty spoon; pickSpoon and fillHole
    // must change both.
    spoonBatter->setOpacity(0);
    return true;
}

bool Takoyaki_Level3::addFoodBowls() {
    for (size_t b = 0; b < foodBowls.size(); ++b) {
        Sprite* bowl = addGameSprite(kFoodBowls[b].upright, 1152, 705);
        if (!bowl) return false;
        bowl->setTag(0);
        foodContents[b] = addChildSprite(kFoodBowls[b].contents, bowl, centreOf(bowl));
        if (!foodContents[b] || !addChildSprite(kFoodBowls[b].front, bowl, centreOf(bowl))) return false;
        foodBowls[b] = bowl;
    }
    return true;
}

// Makes the eraser and the texture the oiling draws with. The layer's order of 10 keeps it below
// the oil bowl, the brush and the bowl's front, which stand at 12 to 14, and it starts hidden.
bool Takoyaki_Level3::addScratch() {
    eraser = Sprite::create("tako_oil_brush_blend.png");
    scratchLayer = RenderTexture::create(int(visibleSize.width), int(visibleSize.height));
    if (!eraser || !scratchLayer) return false;
    eraser->setPosition(mechanics::machineOilScratch().parkAt.at(mechanics::designScalesOf(*this)));
    eraser->setScale(designScaleMin);
    addChild(eraser, -50);
    scratchLayer->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    scratchLayer->setVisible(false);
    addChild(scratchLayer, 10);
    return true;
}

// The array reference fixes the length, so a table that doesn't have kBalls points won't compile.
// The points are stored in screen units, ready for probeOverHole and the actions.
void Takoyaki_Level3::setHoleCentres(const Vec2 (&set)[kBalls]) {
    for (int j = 0; j < kBalls; ++j) holeCentres[size_t(j)] = at(set[j].x, set[j].y);
}

bool Takoyaki_Level3::allBallsAt(int state) const { return firstBallNotAt(state) < 0; }

// Gives -1 when all balls are at the state. The test is for equality, not for having got that far:
// a ball the pick has touched no longer counts as kFilled.
int Takoyaki_Level3::firstBallNotAt(int state) const {
    for (int j = 0; j < kBalls; ++j)
        if (balls[size_t(j)]->getTag() != state) return j;
    return -1;
}

// Tests the probe's box against a circle around the hole, both in screen units. At a design scale
// of 0.8 the radius is 20. The answer depends on which set of points setHoleCentres loaded last.
bool Takoyaki_Level3::probeOverHole(int j) const {
    return dragProbe->getBoundingBox().intersectsCircle(holeCentres[size_t(j)], kHoleRadius * designScaleMin);
}

// This and drawTextureRendering use oil directly, so they need a screen whose init has succeeded.
void Takoyaki_Level3::GeneratingRenderTexture() { oil->snapshot(); }

void Takoyaki_Level3::drawTextureRendering() { oil->stamp(); }

// --- steps --------------------------------------------------------------------------------------

void Takoyaki_Level3::ToolEntry() {
    // The counter goes up first, because the hints and the food bowl getters called from here on
    // read the new step.
    ++stepCounter;
    subStepCounter = 0;
    // Builds a new action at each call, since one action object can't be run by two nodes or put
    // in two sequences.
    auto whoosh = [this] { return call(&Takoyaki_Level3::DelaySound, 5); };
    auto after = [](float seconds) { return DelayTime::create(seconds); };
    switch (stepCounter) {
        case SwitchOn:
            HandIndication();
            machineSwitch->setTag(kArmed);
            break;
        case Oil:
            for (Sprite* s : {oilBowl, oilBowlFront}) s->runAction(Sequence::create(whoosh(), moveTo(0.7f, 384, 705)));
            brush->setTag(kArmed);
            enterTool(brush, at(430, 785), 0.5f, false, Sequence::create(after(0.7f), whoosh(), moveTo(0.7f, 430, 830)));
            break;
        case Batter:
            // The exits are chained by time: the brush needs 1 + 0.75 s, the oil bowl starts at
            // 1.75 s and is gone at 2.45 s, the batter bowl comes at 2.5 s and stands at 3.2 s,
            // and the spoon follows at 3.25 s. Changing one duration means moving the later delays
            // too.
            for (Sprite* s : {oilBowl, oilBowlFront})
                s->runAction(Sequence::create(after(1.75f), whoosh(), moveTo(0.7f, 1152, 705)));
            brush->runAction(Sequence::create(whoosh(), moveTo(1, 430, 810), call(&Takoyaki_Level3::DelayTask, 2),
                                              moveTo(0.75f, 1198, 810)));
            batterBowl->runAction(Sequence::create(after(2.5f), whoosh(), moveTo(0.7f, 384, 732)));
            enterTool(spoon, at(430, 836), 0.7f, false, Sequence::create(after(3.25f), whoosh()));
            // The spoon's own tag is taken up by full or empty, so the armed state sits on the
            // batter bowl, which touchBegan passes along when it checks the spoon.
            batterBowl->setTag(kArmed);
            break;
        case Carrot:
            spoon->runAction(Sequence::create(after(0.7f), whoosh(), moveTo(0.7f, 1152, 836)));
            batterBowl->runAction(Sequence::create(after(0.7f), whoosh(), moveTo(0.7f, 1152, 732)));
            enterTool(foodBowls[0], at(384, 705), 0.7f, true, Sequence::create(after(0.7f), whoosh()));
            break;
        case Onion:
        case Octopus: {
            // Index of the arriving bowl; the one before it leaves. For Onion this is 1, so the
            // carrot bowl 0 goes out.
            const size_t b = size_t(stepCounter - Carrot);
            foodBowls[b - 1]->runAction(Sequence::create(whoosh(), moveTo(0.7f, 1152, 705)));
            enterTool(foodBowls[b], at(384, 705), 0.7f, true, Sequence::create(after(0.7f), whoosh()));
            break;
        }
        case Turn:
            foodBowls[2]->runAction(Sequence::create(whoosh(), moveTo(0.7f, 1152, 705)));
            enterTool(pick, at(384, 705), 0.7f, true, Sequence::create(after(0.7f), whoosh()));
            // The state from which turnOnce counts up; a ball with a lower tag would be ignored
            // there.
            for (Sprite* ball : balls) ball->setTag(kFilled);
            break;
        case SwitchOff:
            pick->runAction(Sequence::create(whoosh(), moveTo(0.7f, 1152, 705), call(&Takoyaki_Level3::HandIndication)));
            machineSwitch->setTag(kArmed);
            break;
        default: break;
    }
}

void Takoyaki_Level3::HandIndication() {
    LevelScreen::HandIndication();
    const Vec2 p = hintPoint(stepCounter);
    ArrowMove(handHints[1], at(p.x, p.y), 210, 2);
}

// Points 100 units above the drop target: at scale 1 the target at (370, 500) gives (370, 600).
std::optional<Vec2> Takoyaki_Level3::dropHintPoint() const {
    const Vec2 t = dropTarget->getPosition();
    return Vec2(t.x, t.y + 100 * designScaleMin);
}

void Takoyaki_Level3::DelayTask(int code) {
    switch (code) {
        case 2: brush->setLocalZOrder(13); break;  // back between the oil bowl and its front
        case 6:
            // Puts the upright picture back on the bowl of the current step; in other steps there
            // is no bowl and nothing happens.
            if (Sprite* bowl = getFoodBowl(stepCounter)) bowl->setTexture(kFoodBowls[stepCounter - Carrot].upright);
            break;
        default: LevelScreen::DelayTask(code); break;
    }
}

void Takoyaki_Level3::DelaySound(int code) {
    switch (code) {
        case 5: playEffect("whoo_came.mp3"); break;
        case 6: playEffect("add butter.mp3"); break;
        case 7: playEffect("add butter.mp3", true); break;
        default: LevelScreen::DelaySound(code); break;
    }
}

void Takoyaki_Level3::DelayParticle(int kind, Node* node, Vec2 point) {
    // Kind 5 is the falling food, whose texture follows the current step: Onion takes row 1,
    // tako2_onion1.png. Other kinds go to the base class.
    if (kind != 5) {
        LevelScreen::DelayParticle(kind, node, point);
        return;
    }
    const bool bowlStep = getFoodBowl(stepCounter) != nullptr;
    mechanics::fallingPieces(node, point, bowlStep ? kFoodBowls[stepCounter - Carrot].falling : nullptr, 0);
}

// --- touches ------------------------------------------------------------------------------------

void Takoyaki_Level3::touchBegan() {
    // The switch is a child of the machine, so its bounding box can be compared only with a point
    // in the machine's units.
    machinePoint = machine->convertToNodeSpace(touchLocation);
    log("nodeTakoMachine: X= %f  and  Y=%f", double(machinePoint.x), double(machinePoint.y));
    if (touchesArmed(brush)) {
        // Stops the entry move, which would otherwise go on pulling the brush while the finger
        // drags it.
        brush->stopActionByTag(kEntryMoveTag);
        playEffect("tool_pick_up.mp3");
        toolPicked = 1;
        oil->pick();
    } else if (touchesArmed(spoon, kArmed, batterBowl)) {
        pickSpoon();
    }
    // Covers the carrot and onion bowls; the octopus bowl heads the chain below, so picking it up
    // rules out the pick and the switch for the same touch.
    for (size_t b = 0; b + 1 < foodBowls.size(); ++b)
        if (pickUp(foodBowls[b])) tilts[b]->pick();
    if (pickUp(foodBowls[2])) {
        tilts[2]->pick();
    } else if (pickUp(pick)) {
        // From here on the probe is tested against the points for the pick. The hint then goes to
        // the first unfinished ball, 40 left of and 50 above its point: (213, 393) for ball 0 at
        // scale 1.
        setHoleCentres(kPickHoles);
        const int j = firstBallNotAt(kDone);
        if (j >= 0) {
            const Vec2 c = holeCentres[size_t(j)];
            ArrowMove(handHints[1], {c.x - 40 * designScaleMin, c.y + 50 * designScaleMin}, 180, 2);
        }
    } else if (machineSwitch->getTag() == kArmed && machineSwitch->getBoundingBox().containsPoint(machinePoint)) {
        tapSwitch();
    }
}

// An empty spoon scoops batter with touch off; a full one, left over from a drag that reached no
// empty hole, is simply taken up again.
void Takoyaki_Level3::pickSpoon() {
    spoonHome = homeOnPick(spoon, at(430, 836));
    spoon->stopActionByTag(kEntryMoveTag);
    playEffect("tool_pick_up.mp3");
    toolPicked = 1;
    if (spoon->getTag() != 0) {
        // Full already: only the hint at the first empty hole.
        const int j = firstBallNotAt(kFilled);
        if (j >= 0) {
            const Vec2 c = holeCentres[size_t(j)];
            ArrowMove(handHints[1], {c.x - 80 * designScaleMin, c.y - 50 * designScaleMin}, 180, 2);
        }
        return;
    }
    // The scoop.
    TouchStatus(false);
    // Dip, lift and straighten take 0.25 s each, so touch returns after 0.75 s. The fade of the
    // spoon's batter, 0.6 s, is over by then.
    spoon->runAction(Sequence::create(
        Spawn::create(RotateTo::create(0.25f, -5), moveTo(0.25f, 420, 815)), call(&Takoyaki_Level3::DelaySound, 6),
        Spawn::create(RotateTo::create(0.25f, 5), moveTo(0.25f, 430, 830)), RotateTo::create(0.25f, 0),
        call(&Takoyaki_Level3::ArrowMove, handHints[6], at(845, 491), 180, 2), call(&Takoyaki_Level3::TouchStatus, true)));
    spoonBatter->runAction(FadeTo::create(0.6f, 255));
    spoon->setTag(1);
    // The level starts to sink when the spoon has reached the bottom of its dip. Each scoop takes
    // 0.05 off the height, so seven scoops, one for each hole, bring the scale from 1 to 0.65.
    batter->runAction(Sequence::create(DelayTime::create(0.25f), ScaleTo::create(0.25f, 1, batter->getScaleY() - 0.05f)));
}

void Takoyaki_Level3::tapSwitch() {
    playEffect("beep.mp3");
    handHints[1]->setVisible(false);
    if (stepCounter == SwitchOn) {
        machineSwitch->setTexture("tako3_machine1.png");
        light->setTexture("hc_stove_light1.png");
        ToolEntry();
    } else if (stepCounter == SwitchOff) {
        machineSwitch->setTexture("tako3_machine2.png");
        light->setTexture("hc_stove_light.png");
        DelayTask(15);
    }
    // Set after ToolEntry has run, so it would undo any arming of the switch done there; the step
    // after SwitchOn doesn't arm it.
    machineSwitch->setTag(kSpent);
}

void Takoyaki_Level3::touchMoved() {
    log("Move: X= %f  and  Y=%f", double(touchLocation.x), double(touchLocation.y));
    machinePoint = machine->convertToNodeSpace(touchLocation);
    log("nodeTakoMachine: X= %f  and  Y=%f", double(machinePoint.x), double(machinePoint.y));
    // toolPicked is cleared as soon as a tool has done its work, so the remaining moves of the
    // same touch stop here.
    if (toolPicked != 1) return;
    switch (stepCounter) {
        case Oil:
            if (oil->move(touchLocation)) toolPicked = 0;
            break;
        case Batter: fillHole(); break;
        case Carrot:
        case Onion:
        case Octopus:
            if (tilts[size_t(stepCounter - Carrot)]->move(touchLocation)) toolPicked = 0;
            break;
        case Turn: turnBall(); break;
        default: break;
    }
}

// Pours into the first unfilled hole under the probe. Full holes are skipped, so the spoon can be
// dragged across them without losing its batter.
void Takoyaki_Level3::fillHole() {
    follow(spoon);
    follow(dragProbe);
    for (int j = 0; j < kBalls; ++j) {
        Sprite* ball = balls[size_t(j)];
        if (!probeOverHole(j) || ball->getTag() == kFilled) continue;
        handHints[1]->setVisible(false);
        spoon->setTag(0);
        TouchStatus(false);
        // Tagged before the fade starts, because allBallsAt below must already count this ball to
        // recognise the last hole.
        ball->setTag(kFilled);
        ball->runAction(Sequence::create(DelayTime::create(1), FadeTo::create(1.2f, 255)));
        spoonBatter->runAction(FadeTo::create(1.2f, 0));
        // The three tilts take 1.2 s, the same as the fade of the spoon's batter, and the way home
        // 0.7 s more. A vector is used because the end of the sequence depends on whether holes
        // are left.
        std::vector<FiniteTimeAction*> steps{Place::create(holeCentres[size_t(j)]), RotateTo::create(0.4f, -5),
                                             call(&Takoyaki_Level3::DelaySound, 6), RotateTo::create(0.4f, 5),
                                             RotateTo::create(0.4f, 0), MoveTo::create(0.7f, spoonHome)};
        if (allBallsAt(kFilled)) {
            steps.push_back(call(&Takoyaki_Level3::DelayParticle, 1, static_cast<Node*>(machine), centreOf(machine)));
            steps.push_back(call(&Takoyaki_Level3::onFeedBackSound));
            steps.push_back(DelayTime::create(0.5f));
            steps.push_back(call(&Takoyaki_Level3::ToolEntry));
            // With the bowl spent the spoon can't be picked again. Touch isn't switched back on in
            // this branch, as ToolEntry follows 0.5 s after the spoon is home.
            batterBowl->setTag(kSpent);
        } else {
            steps.push_back(call(&Takoyaki_Level3::ArrowMove, handHints[6], at(845, 491), 180, 2));
            steps.push_back(call(&Takoyaki_Level3::TouchStatus, true));
        }
        spoon->runAction(Sequence::create(steps));
        toolPicked = 0;
        return;
    }
}

void Takoyaki_Level3::turnBall() {
    follow(pick);
    dragProbe->setPosition(touchLocation.x - 90 * designScaleMin, touchLocation.y - 140 * designScaleMin);
    for (int j = 0; j < kBalls; ++j) {
        Sprite* ball = balls[size_t(j)];
        // A busy ball is passed over, which keeps a pick resting on one hole from running through
        // all states at once. The break after a turn limits each move to one ball.
        if (!probeOverHole(j) || mechanics::isBusy(ball) || ball->getTag() == kDone) continue;
        turnOnce(j);
        break;
    }
    // The background's tag lets the sparkle run once, although later moves find all balls done as
    // well. The step itself ends when the pick is released.
    if (allBallsAt(kDone) && background->getTag() != 1) {
        background->setTag(1);
        DelayParticle(1, machine, centreOf(machine));
    }
}

void Takoyaki_Level3::turnOnce(int j) {
    Sprite* ball = balls[size_t(j)];
    const int state = ball->getTag();
    DelaySound(6);
    log("creamBottom[%d]=%d", j, state);
    // Keeps the picture index below within the table, whatever tag the ball carries.
    if (state < kFilled || state >= kDone) return;
    ball->setTag(state + 1);
    // The first touch changes no picture; it marks the ball and holds it for 0.25 s. The bare
    // delay, like the 2 s one below, exists to keep the ball busy.
    if (state == kFilled) {
        ball->runAction(DelayTime::create(0.25f));
        return;
    }
    handHints[1]->setVisible(false);
    // The first real turn hides the carrot, onion and octopus pieces; they stay hidden for the
    // later turns.
    if (state == kTouched)
        for (Sprite* piece : pieces[size_t(j)]) piece->setVisible(false);
    ball->setTexture(kTurnedPictures[state - kTouched]);
    ball->runAction(DelayTime::create(2));
    if (state + 1 == kDone) DelayParticle(0, ball, centreOf(ball));
}

void Takoyaki_Level3::touchEnded() {
    if (!letGo("tool_back_to_place.mp3")) return;  // no tool held
    switch (stepCounter) {
        case Oil: oil->release(); break;
        // The spoon's tag is left alone, so a full spoon keeps its batter on the way home and
        // needs no new scoop.
        case Batter: spoon->runAction(Sequence::create(moveTo(0.5f, 430, 836), call(&Takoyaki_Level3::HandIndication))); break;
        case Carrot:
        case Onion:
        case Octopus: tilts[size_t(stepCounter - Carrot)]->release(); break;
        case Turn:
            // Which call ends the sequence is decided at release: ToolEntry if all balls are done,
            // otherwise the hint for another try. Either runs after the 0.5 s way home.
            pick->runAction(Sequence::create(moveTo(0.5f, 384, 705), allBallsAt(kDone)
                                                                          ? call(&Takoyaki_Level3::ToolEntry)
                                                                          : call(&Takoyaki_Level3::HandIndication)));
            break;
        default: break;
    }
}
