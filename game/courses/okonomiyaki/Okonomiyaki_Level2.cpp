#include "courses/okonomiyaki/Okonomiyaki_Level2.h"

#include "courses/mechanics/LevelHooks.h"

#include <engine/particles.h>

using namespace engine;

namespace {

struct StepPlace {
    float startX, startY;  // beyond the right edge
    float homeX, homeY;    // where the slide ends
    float hintX, hintY;    // HandIndication's hint
};

constexpr StepPlace kSteps[8] = {
    {},
    {1138, 749, 370, 749, 369, 900},  // flour pack
    {1179, 674, 379, 674, 380, 767},  // egg plate
    {1188, 725, 420, 725, 382, 885},  // water jug
    {1198, 701, 398, 701, 391, 825},  // baking powder
    {886, 709, 386, 709, 382, 841},   // tempura scraps
    {888, 711, 382, 711, 382, 890},   // salt shaker
    {1184, 625, 430, 525, 430, 685},  // chopsticks
};

// ToolTapCommon's hint over the bowl.
constexpr Vec2 kBowlHint{381, 491};

}  // namespace

bool Okonomiyaki_Level2::init() { return LevelScreen::init() && mix.has_value(); }

Sprite* Okonomiyaki_Level2::getTool(int step) const {
    switch (step) {
        case Flour: return flourPack;
        case Eggs: return eggPlate;
        case Water: return waterJug;
        case BakingPowder: return bakingPowder;
        case Scraps: return tempuraScraps;
        case Salt: return saltShaker;
        case Chopsticks: return chopsticks;
        default: return nullptr;
    }
}

Sprite* Okonomiyaki_Level2::getLayer(int step) const {
    switch (step) {
        case Flour: return bowlFlour;
        case Water: return bowlWater;
        case BakingPowder: return bowlBakingPowder;
        case Scraps: return bowlScraps;
        case Salt: return bowlSalt;
        default: return nullptr;
    }
}

Vec2 Okonomiyaki_Level2::getHome(int step) const {
    if (step < 1 || step > 7) return {};
    return at(kSteps[step].homeX, kSteps[step].homeY);
}

Vec2 Okonomiyaki_Level2::getHintPoint(int step) const {
    if (step < 1 || step > 7) return {};
    return at(kSteps[step].hintX, kSteps[step].hintY);
}

Node* Okonomiyaki_Level2::stream(const char* plist, Sprite* tool, Vec2 local, float rotation) {
    if (!tool) return nullptr;
    ParticleSystem* p = ParticleSystem::create(plist);
    p->setPosition(local);
    p->setVisible(false);
    p->setRotation(rotation);
    tool->addChild(p);
    return p;
}

void Okonomiyaki_Level2::addSprites() {
    // The bowl and what the steps put into it.
    bowlBack = addGameSprite("oko2_bowl2.png", 386, 350, 1);
    bowlFront = addGameSprite("oko2_bowl1.png", 386, 350, 5);
    if (!bowlBack || !bowlFront) return;
    bowlFlour = addChildSprite("oko_bowl_flour.png", bowlBack, centreOf(bowlBack));
    for (Sprite*& egg : bowlEggs) {
        egg = addChildSprite("screen1_egg_plate.png", bowlBack, {173, 375});
        if (egg) egg->setVisible(false);
    }
    bowlWater = addChildSprite("tem3_bowl_water.png", bowlBack, {196, 200});
    bowlBakingPowder = addChildSprite("tem3_bowl_baking_powder.png", bowlBack, {135, 207});
    bowlScraps = addChildSprite("oko_bowl_scrape.png", bowlBack, {250, 207});
    bowlSalt = addChildSprite("tem3_bowl_salt.png", bowlBack, {230, 140});
    if (bowlSalt) bowlSalt->setAnchorPoint({0.5f, 0});
    batterGrid = NodeGrid::create();
    bowlBack->addChild(batterGrid);
    batter = addChildSprite("oko_bowl_ani1.png", batterGrid, {203, 198});
    for (Sprite* layer : {bowlFlour, bowlWater, bowlBakingPowder, bowlScraps, bowlSalt, batter})
        if (layer) layer->setOpacity(0);

    // The tools, each beyond the right edge until its step.
    auto tool = [this](int step, const char* file, int z) {
        return addGameSprite(file, kSteps[step].startX, kSteps[step].startY, z);
    };
    flourPack = tool(Flour, "tem3_flour1.png", 7);
    flourInPack = addChildSprite("tem3_flour4.png", flourPack, centreOf(flourPack));
    streams[Flour] = stream("pourFlour.plist", flourPack, {48, 230}, 60);
    if (streams[Flour]) streams[Flour]->setGlobalZOrder(1);  // in front of everything
    addChildSprite("tem3_flour2.png", flourPack, centreOf(flourPack));

    eggPlate = tool(Eggs, "tem_egg_plate.png", 7);
    plateEggs[0] = addChildSprite("screen1_egg_plate.png", eggPlate, {60, 73}, 0.6f);
    plateEggs[1] = addChildSprite("screen1_egg_plate.png", eggPlate, {148, 69}, 0.6f);
    dragEgg = Sprite::create("screen1_egg_plate.png");
    if (dragEgg) {
        dragEgg->setScale(designScaleMin);
        dragEgg->setPosition(3730 * designScaleX, 338 * designScaleY);
        addChild(dragEgg, 7);
    }

    waterJug = tool(Water, "tem3_water1.png", 7);
    streams[Water] = stream("waterjug.plist", waterJug, {4, 185}, 60);
    bakingPowder = tool(BakingPowder, "tem2_baking_powder.png", 7);
    streams[BakingPowder] = stream("pourFlour.plist", bakingPowder, {26, 153}, 60);

    tempuraScraps = tool(Scraps, "oko2_scrape1.png", 7);
    if (tempuraScraps) tempuraScraps->setScale(0.85f * designScaleMin);
    scrapsInside = addChildSprite("oko2_scrape2.png", tempuraScraps, centreOf(tempuraScraps));
    streams[Scraps] = stream("yeast-1.plist", tempuraScraps, {16, 208}, 40);
    if (streams[Scraps]) static_cast<ParticleSystem*>(streams[Scraps])->setTextureFile("starch_dot.png");
    if (Sprite* front = addChildSprite("oko2_scrape3.png", tempuraScraps, centreOf(tempuraScraps)))
        front->setLocalZOrder(1);

    saltShaker = tool(Salt, "sushi2_salt2.png", 7);
    streams[Salt] = stream("sw_salt_d1.plist", saltShaker, {56, 184}, -180);
    if (streams[Salt]) streams[Salt]->setScale(0.9f);

    chopsticks = tool(Chopsticks, "tako_chopstick1.png", 4);
    dropTarget = makeDropTarget(385, 416);

    for (Node* n : {static_cast<Node*>(bowlFlour), static_cast<Node*>(bowlWater), static_cast<Node*>(bowlBakingPowder),
                    static_cast<Node*>(bowlScraps), static_cast<Node*>(bowlSalt), static_cast<Node*>(batter),
                    static_cast<Node*>(bowlEggs[0]), static_cast<Node*>(bowlEggs[1]), static_cast<Node*>(flourInPack),
                    static_cast<Node*>(eggPlate), static_cast<Node*>(plateEggs[0]), static_cast<Node*>(plateEggs[1]),
                    static_cast<Node*>(dragEgg), static_cast<Node*>(waterJug), static_cast<Node*>(bakingPowder),
                    static_cast<Node*>(scrapsInside), static_cast<Node*>(saltShaker), static_cast<Node*>(chopsticks),
                    static_cast<Node*>(dropTarget)})
        if (!n) return;

    mechanics::PourStirNodes n;
    n.steps[Flour] = {flourPack, streams[Flour], bowlFlour, flourInPack};
    n.steps[Water] = {waterJug, streams[Water], bowlWater, nullptr};
    n.steps[BakingPowder] = {bakingPowder, streams[BakingPowder], bowlBakingPowder, nullptr};
    n.steps[Scraps] = {tempuraScraps, streams[Scraps], bowlScraps, scrapsInside};
    n.steps[Salt] = {saltShaker, streams[Salt], bowlSalt, nullptr};
    n.steps[Chopsticks].tool = chopsticks;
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
    n.followLayers = {bowlWater, bowlBakingPowder, bowlSalt, bowlScraps};
    mix.emplace(mechanics::okonomiyakiBatterTable(), n, mechanics::levelHooks(this), mechanics::designScalesOf(*this));
    mix->picked = [this] {
        // A tool taken while it still slides in (the flour, right after the story board) stays
        // where the finger took it.
        if (Sprite* t = getTool(stepCounter)) t->stopActionByTag(kEntryMoveTag);
        ToolTapCommon();
    };
}

void Okonomiyaki_Level2::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    Sprite* tool = getTool(stepCounter);
    if (!tool) return;
    const Vec2 home = getHome(stepCounter);
    switch (stepCounter) {
        case Water:
            eggPlate->runAction(MoveTo::create(0.7f, at(1147, 674)));
            enterTool(tool, home, 0.7f, true, DelayTime::create(0.7f));
            break;
        case Chopsticks:
            dropTarget->setPosition(at(376, 363));
            enterTool(tool, home, 0.7f, true, Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.7f, at(430, 625))));
            break;
        default: enterTool(tool, home, 0.7f, true); break;
    }
}

void Okonomiyaki_Level2::HandIndication() {
    LevelScreen::HandIndication();
    if (stepCounter < 1 || stepCounter > 7) return;
    ArrowMove(handHints[1], getHintPoint(stepCounter), 210, 2);
}

std::optional<Vec2> Okonomiyaki_Level2::dropHintPoint() const { return at(kBowlHint.x, kBowlHint.y); }

void Okonomiyaki_Level2::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("pouring_juice.mp3", true); break;
        case 2: playEffect("add_powder.mp3", true); break;
        case 3: playEffect("yogurt.mp3"); break;
        default: LevelScreen::DelaySound(code); break;
    }
}

// --- touches ------------------------------------------------------------------------------------

void Okonomiyaki_Level2::touchBegan() {
    touchLocationInNode = bowlBack->convertToNodeSpace(touchLocation);
    mix->touchBegan(touchLocation, stepCounter);
    toolPicked = mix->isHolding() ? 1 : 0;
}

void Okonomiyaki_Level2::touchMoved() {
    touchLocationInNode = bowlBack->convertToNodeSpace(touchLocation);
    mix->touchMoved(touchLocation, stepCounter);
    toolPicked = mix->isHolding() ? 1 : 0;
    subStepCounter = mix->eggsCracked();
}

void Okonomiyaki_Level2::touchEnded() {
    touchLocationInNode = bowlBack->convertToNodeSpace(touchLocation);
    LevelScreen::touchEnded();
    mix->touchEnded(stepCounter);
    toolPicked = 0;
}
