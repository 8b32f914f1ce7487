#include "courses/okonomiyaki/Okonomiyaki_Level2.h"

using namespace engine;

namespace {

constexpr BatterScreen::StepPlaces kSteps = {{
    {},
    {1138, 749, 370, 749, 369, 900},  // flour pack
    {1179, 674, 379, 674, 380, 767},  // egg plate
    {1188, 725, 420, 725, 382, 885},  // water jug
    {1198, 701, 398, 701, 391, 825},  // baking powder
    {886, 709, 386, 709, 382, 841},   // tempura scraps
    {888, 711, 382, 711, 382, 890},   // salt shaker
    {1184, 625, 430, 525, 430, 685},  // chopsticks
}};

// ToolTapCommon's hint over the bowl.
constexpr Vec2 kBowlHint{381, 491};

}  // namespace

Okonomiyaki_Level2::Okonomiyaki_Level2() : BatterScreen("Okonomiyaki_Level2", kSteps) {}

void Okonomiyaki_Level2::addSprites() {
    // The bowl and what the steps put into it.
    bowlBack = addGameSprite("oko2_bowl2.png", 386, 350, 1);
    bowlFront = addGameSprite("oko2_bowl1.png", 386, 350, 5);
    if (!bowlBack || !bowlFront) return;
    bowlFlour = addChildSprite("oko_bowl_flour.png", bowlBack, centreOf(bowlBack));
    for (auto& egg : bowlEggs) {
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
    flourPack = addTool(Flour, "tem3_flour1.png", 7);
    flourInPack = addChildSprite("tem3_flour4.png", flourPack, centreOf(flourPack));
    streams[Flour] = addStream("pourFlour.plist", flourPack, {48, 230}, 60);
    if (streams[Flour]) streams[Flour]->setGlobalZOrder(1);  // in front of everything
    addChildSprite("tem3_flour2.png", flourPack, centreOf(flourPack));

    eggPlate = addTool(Eggs, "tem_egg_plate.png", 7);
    plateEggs[0] = addChildSprite("screen1_egg_plate.png", eggPlate, {60, 73}, 0.6f);
    plateEggs[1] = addChildSprite("screen1_egg_plate.png", eggPlate, {148, 69}, 0.6f);
    dragEgg = Sprite::create("screen1_egg_plate.png");
    if (dragEgg) {
        dragEgg->setScale(designScaleMin);
        dragEgg->setPosition(3730 * designScaleX, 338 * designScaleY);
        addChild(dragEgg, 7);
    }

    addWaterJug();
    addBakingPowder();
    tempuraScraps = addSiftBox("oko2_scrape1.png", "oko2_scrape2.png", "oko2_scrape3.png", &scrapsInside);
    addSaltShaker();

    chopsticks = addTool(Chopsticks, "tako_chopstick1.png", 4);
    dropTarget = makeDropTarget(385, 416);

    startMix(mechanics::okonomiyakiBatterTable(), {tempuraScraps, streams[Scraps], bowlScraps, scrapsInside});
}

void Okonomiyaki_Level2::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    Sprite* tool = getTool(stepCounter);
    // A step without a tool leaves here, but both counters have already moved on.
    if (!tool) return;
    const Vec2 home = getHome(stepCounter);
    switch (stepCounter) {
        case Water:
            // The egg plate takes 0.7 s to slide away, and the jug is given a delay of the same
            // 0.7 s so that the two do not cross.
            eggPlate->runAction(MoveTo::create(0.7f, at(1147, 674)));
            enterTool(tool, home, 0.7f, true, DelayTime::create(0.7f));
            break;
        case Chopsticks:
            // Stirring aims lower in the bowl than pouring: the target goes from (385, 416), set
            // in addSprites, to (376, 363).
            dropTarget->setPosition(at(376, 363));
            enterTool(tool, home, 0.7f, true, Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.7f, at(430, 625))));
            break;
        default: enterTool(tool, home, 0.7f, true); break;
    }
}

std::optional<Vec2> Okonomiyaki_Level2::dropHintPoint() const { return at(kBowlHint.x, kBowlHint.y); }

void Okonomiyaki_Level2::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("pouring_juice.mp3", true); break;
        case 2: playEffect("add_powder.mp3", true); break;
        case 3: playEffect("yogurt.mp3"); break;
        default: BatterScreen::DelaySound(code); break;
    }
}

// --- touches ------------------------------------------------------------------------------------

// touchLocationInNode holds the touch in the bowl's space (it is only logged).
void Okonomiyaki_Level2::touchBegan() {
    touchLocationInNode = bowlBack->convertToNodeSpace(touchLocation);
    BatterScreen::touchBegan();
}

void Okonomiyaki_Level2::touchMoved() {
    touchLocationInNode = bowlBack->convertToNodeSpace(touchLocation);
    BatterScreen::touchMoved();
}

void Okonomiyaki_Level2::touchEnded() {
    touchLocationInNode = bowlBack->convertToNodeSpace(touchLocation);
    LevelScreen::touchEnded();  // the two debug lines
    BatterScreen::touchEnded();
}
