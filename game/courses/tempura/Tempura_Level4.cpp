#include "courses/tempura/Tempura_Level4.h"

#include "courses/mechanics/LevelHooks.h"

#include <engine/log.h>
#include <engine/particles.h>

using namespace engine;

namespace {

struct StepPlace {
    float startX, startY;  // at the right edge or beyond it
    float homeX, homeY;    // where the slide ends
    float hintX, hintY;    // HandIndication's hint
};

constexpr StepPlace kSteps[8] = {
    {},
    {1150, 755, 382, 755, 382, 885},  // flour pack
    {1170, 700, 420, 700, 420, 830},  // egg plate
    {1188, 725, 420, 725, 382, 885},  // water jug
    {1170, 745, 382, 745, 382, 875},  // baking powder
    {889, 760, 382, 745, 382, 875},   // corn starch
    {888, 711, 382, 711, 382, 890},   // salt shaker
    {1184, 625, 430, 525, 430, 685},  // chopsticks
};

// ToolTapCommon's hint stands this far (times designScaleMin) above the drop target.
constexpr float kHintAboveTarget = 100;

}  // namespace

bool Tempura_Level4::init() { return LevelScreen::init() && mix.has_value(); }

Sprite* Tempura_Level4::getTool(int step) const {
    switch (step) {
        case Flour: return flourPack;
        case Eggs: return eggPlate;
        case Water: return waterJug;
        case BakingPowder: return bakingPowder;
        case CornStarch: return cornStarch;
        case Salt: return saltShaker;
        case Chopsticks: return chopsticks;
        default: return nullptr;
    }
}

Sprite* Tempura_Level4::getLayer(int step) const {
    switch (step) {
        case Flour: return bowlFlour;
        case Water: return bowlWater;
        case BakingPowder: return bowlBakingPowder;
        case CornStarch: return bowlCornStarch;
        case Salt: return bowlSalt;
        default: return nullptr;
    }
}

Node* Tempura_Level4::getStream(int step) const { return getLayer(step) ? streams[step] : nullptr; }

Vec2 Tempura_Level4::getHome(int step) const {
    if (step < 1 || step > 7) return {};
    return at(kSteps[step].homeX, kSteps[step].homeY);
}

Vec2 Tempura_Level4::getHintPoint(int step) const {
    if (step < 1 || step > 7) return {};
    return at(kSteps[step].hintX, kSteps[step].hintY);
}

Node* Tempura_Level4::stream(const char* plist, Sprite* tool, Vec2 local, float rotation) {
    if (!tool) return nullptr;
    ParticleSystem* p = ParticleSystem::create(plist);
    p->setPosition(local);
    p->setVisible(false);
    p->setRotation(rotation);
    tool->addChild(p);
    return p;
}

void Tempura_Level4::addSprites() {
    const float X = designScaleX, Y = designScaleY, M = designScaleMin;
    // The hidden drop target over the bowl and the drag probe that follows the finger.
    dropTarget = Sprite::create("detect_hotizontal.png");
    dragProbe = Sprite::create("detectSpr_img.png");
    if (!dropTarget || !dragProbe) return;
    dropTarget->setPosition(384 * X, 525 * M);
    dragProbe->setPosition(502 * X, 394 * Y);
    for (Sprite* s : {dropTarget, dragProbe}) {
        s->setScale(X, Y);
        s->setOpacity(0);
        addChild(s, 11);
    }

    // The bowl and what the steps put into it, in drawing order.
    bowlBack = addGameSprite("tem3_bowl1.png", 384, 333, 1);
    bowlFront = addGameSprite("tem3_bowl2.png", 384, 333, 5);
    if (!bowlBack || !bowlFront) return;
    bowlFlour = addChildSprite("tem3_bowl_flour.png", bowlBack, {190, 62});
    if (bowlFlour) {
        bowlFlour->setAnchorPoint({0.5f, 0});
        bowlFlour->setScale(1, 0.4f);
    }
    const Vec2 eggAt[2] = {{120, 275}, {243, 285}};
    for (int i = 0; i < 2; ++i) {
        bowlEggs[i] = addChildSprite("tem3_egg2.png", bowlBack, eggAt[i]);
        if (bowlEggs[i]) bowlEggs[i]->setVisible(false);
    }
    bowlWater = addChildSprite("tem3_bowl_water.png", bowlBack, {196, 200});
    bowlBakingPowder = addChildSprite("tem3_bowl_baking_powder.png", bowlBack, {135, 207});
    bowlCornStarch = addChildSprite("tem3_bowl_corn_strach.png", bowlBack, {250, 207});
    bowlSalt = addChildSprite("tem3_bowl_salt.png", bowlBack, {250, 140});
    if (bowlSalt) {  // full opacity, flat: it grows upwards from its bottom edge
        bowlSalt->setAnchorPoint({0.5f, 0});
        bowlSalt->setScale(1, 0);
    }
    batterGrid = NodeGrid::create();
    bowlBack->addChild(batterGrid);
    batter = addChildSprite("tem3_bowl_ani1.png", batterGrid, {190, 192});
    for (Sprite* layer : {bowlFlour, bowlWater, bowlBakingPowder, bowlCornStarch, batter})
        if (layer) layer->setOpacity(0);

    // The tools, each at the right edge or beyond it until its step.
    auto tool = [this](int step, const char* file, int z) {
        return addGameSprite(file, kSteps[step].startX, kSteps[step].startY, z);
    };
    flourPack = tool(Flour, "tem3_flour1.png", 7);
    flourInPack = addChildSprite("tem3_flour4.png", flourPack, {106, 139});
    streams[Flour] = stream("pourFlour.plist", flourPack, {33, 232}, 60);
    if (streams[Flour]) streams[Flour]->setGlobalZOrder(1);  // in front of everything
    if (Sprite* front = addChildSprite("tem3_flour2.png", flourPack, centreOf(flourPack))) front->setLocalZOrder(1);

    eggPlate = tool(Eggs, "tem_egg_plate.png", 7);
    plateEggs[0] = addChildSprite("screen1_egg_plate.png", eggPlate, {74, 83}, 0.6f);
    plateEggs[1] = addChildSprite("screen1_egg_plate.png", eggPlate, {170, 77}, 0.6f);
    dragEgg = Sprite::create("screen1_egg_plate.png");
    if (dragEgg) {  // far off screen until an egg is carried
        dragEgg->setScale(M);
        dragEgg->setPosition(370 * X, 6420 * Y);
        addChild(dragEgg, 7);
    }

    waterJug = tool(Water, "tem3_water1.png", 7);
    streams[Water] = stream("waterjug.plist", waterJug, {4, 185}, 60);
    bakingPowder = tool(BakingPowder, "tem2_baking_powder.png", 7);
    streams[BakingPowder] = stream("pourFlour.plist", bakingPowder, {26, 153}, 60);

    cornStarch = tool(CornStarch, "tem3_corn_starch4.png", 7);
    if (cornStarch) cornStarch->setScale(0.85f * M);
    starchInBox = addChildSprite("tem3_corn_starch2.png", cornStarch, centreOf(cornStarch));
    streams[CornStarch] = stream("yeast-1.plist", cornStarch, {16, 208}, 40);
    if (streams[CornStarch]) static_cast<ParticleSystem*>(streams[CornStarch])->setTextureFile("starch_dot.png");
    if (Sprite* front = addChildSprite("tem3_corn_starch3.png", cornStarch, centreOf(cornStarch)))
        front->setLocalZOrder(1);

    saltShaker = tool(Salt, "sushi2_salt2.png", 7);
    streams[Salt] = stream("sw_salt_d1.plist", saltShaker, {56, 184}, -180);
    if (streams[Salt]) streams[Salt]->setScale(0.9f);

    chopsticks = tool(Chopsticks, "tako_chopstick1.png", 4);  // under the bowl's front

    for (Node* n : {static_cast<Node*>(bowlFlour), static_cast<Node*>(bowlWater), static_cast<Node*>(bowlBakingPowder),
                    static_cast<Node*>(bowlCornStarch), static_cast<Node*>(bowlSalt), static_cast<Node*>(batter),
                    static_cast<Node*>(bowlEggs[0]), static_cast<Node*>(bowlEggs[1]), static_cast<Node*>(flourInPack),
                    static_cast<Node*>(eggPlate), static_cast<Node*>(plateEggs[0]), static_cast<Node*>(plateEggs[1]),
                    static_cast<Node*>(dragEgg), static_cast<Node*>(waterJug), static_cast<Node*>(bakingPowder),
                    static_cast<Node*>(starchInBox), static_cast<Node*>(saltShaker), static_cast<Node*>(chopsticks)})
        if (!n) return;

    mechanics::PourStirNodes n;
    n.steps[Flour] = {flourPack, streams[Flour], bowlFlour, flourInPack};
    n.steps[Water] = {waterJug, streams[Water], bowlWater, nullptr};
    n.steps[BakingPowder] = {bakingPowder, streams[BakingPowder], bowlBakingPowder, nullptr};
    n.steps[CornStarch] = {cornStarch, streams[CornStarch], bowlCornStarch, starchInBox};
    n.steps[Salt] = {saltShaker, streams[Salt], bowlSalt, nullptr};
    n.steps[Chopsticks].tool = chopsticks;
    n.dropTarget = dropTarget;
    n.dragProbe = dragProbe;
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
    n.followLayers = {bowlWater, bowlBakingPowder, bowlSalt, bowlCornStarch};
    mix.emplace(mechanics::tempuraBatterTable(), n, mechanics::levelHooks(this), mechanics::designScalesOf(*this));
    mix->picked = [this] {
        // The flour pack can be taken while it still slides in (touch comes on with the story
        // board's close): it stays where the finger took it.
        if (Sprite* t = getTool(stepCounter)) t->stopActionByTag(kEntryMoveTag);
        ToolTapCommon();
    };
}

void Tempura_Level4::ToolEntry() {
    DelaySound(5);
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
            enterTool(tool, home, 0.7f, true, Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.7f, at(430, 625))));
            break;
        default: enterTool(tool, home, 0.7f, true); break;
    }
}

void Tempura_Level4::HandIndication() {
    LevelScreen::HandIndication();
    if (stepCounter == Eggs) subStepCounter = getEggsCracked();
    if (stepCounter < 1 || stepCounter > 7) return;
    ArrowMove(handHints[1], getHintPoint(stepCounter), 210, 2);
}

std::optional<Vec2> Tempura_Level4::dropHintPoint() const {
    return dropTarget->getPosition() + Vec2(0, kHintAboveTarget * designScaleMin);
}

void Tempura_Level4::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("pouring_juice.mp3", true); break;
        case 2: playEffect("add_powder.mp3", true); break;
        case 3: playEffect("yogurt.mp3"); break;
        case 5: playEffect("whoo_came.mp3"); break;
        case 6: playEffect("crack_egg.mp3"); break;
        default: LevelScreen::DelaySound(code); break;
    }
}

// --- touches ------------------------------------------------------------------------------------

// touchLocationInNode holds the touch in the egg plate's space (the plate eggs are tested there).
void Tempura_Level4::storePlatePoint() { touchLocationInNode = eggPlate->convertToNodeSpace(touchLocation); }

void Tempura_Level4::touchBegan() {
    storePlatePoint();
    mix->touchBegan(touchLocation, stepCounter);
    toolPicked = mix->isHolding() ? 1 : 0;
}

void Tempura_Level4::touchMoved() {
    storePlatePoint();
    const Vec2 inBowl = bowlBack->convertToNodeSpace(touchLocation);
    log("Move: X= %f  and  Y=%f", double(touchLocation.x), double(touchLocation.y));
    log("nodeBowlBack: X= %f  and  Y=%f", double(inBowl.x), double(inBowl.y));
    mix->touchMoved(touchLocation, stepCounter);
    toolPicked = mix->isHolding() ? 1 : 0;
}

void Tempura_Level4::touchEnded() {
    storePlatePoint();
    const Vec2 inBowl = bowlBack->convertToNodeSpace(touchLocation);
    log("nodeBowlBack: X= %f  and  Y=%f", double(inBowl.x), double(inBowl.y));
    activeIndex = -1;
    mix->touchEnded(stepCounter);
    toolPicked = 0;
}
