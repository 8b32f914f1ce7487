#include "courses/tempura/Tempura_Level4.h"

using namespace engine;

namespace {

constexpr BatterScreen::StepPlaces kSteps = {{
    {},
    {1150, 755, 382, 755, 382, 885},  // flour pack
    {1170, 700, 420, 700, 420, 830},  // egg plate
    {1188, 725, 420, 725, 382, 885},  // water jug
    {1170, 745, 382, 745, 382, 875},  // baking powder
    {889, 760, 382, 745, 382, 875},   // corn starch
    {888, 711, 382, 711, 382, 890},   // salt shaker
    {1184, 625, 430, 525, 430, 685},  // chopsticks
}};

}  // namespace

Tempura_Level4::Tempura_Level4() : ProbeBatterScreen("Tempura_Level4", kSteps) {}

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
    using L = BowlLayer;
    if (!addBowl("tem3_bowl1.png", "tem3_bowl2.png", {384, 333},
                 {{&bowlFlour, "tem3_bowl_flour.png", {190, 62}, L::ClearLow},
                  {&bowlEggs[0], "tem3_egg2.png", {120, 275}, L::Hidden},
                  {&bowlEggs[1], "tem3_egg2.png", {243, 285}, L::Hidden},
                  {&bowlWater, "tem3_bowl_water.png", {196, 200}},
                  {&bowlBakingPowder, "tem3_bowl_baking_powder.png", {135, 207}},
                  {&bowlCornStarch, "tem3_bowl_corn_strach.png", {250, 207}},
                  {&bowlSalt, "tem3_bowl_salt.png", {250, 140}, L::Flat}},
                 "tem3_bowl_ani1.png", {190, 192}))
        return;

    // The tools, each at the right edge or beyond it until its step.
    flourPack = addTool(Flour, "tem3_flour1.png", 7);
    flourInPack = addChildSprite("tem3_flour4.png", flourPack, {106, 139});
    streams[Flour] = addStream("pourFlour.plist", flourPack, {33, 232}, 60);
    if (streams[Flour]) streams[Flour]->setGlobalZOrder(1);  // in front of everything
    if (Sprite* front = addChildSprite("tem3_flour2.png", flourPack, centreOf(flourPack))) front->setLocalZOrder(1);

    eggPlate = addTool(Eggs, "tem_egg_plate.png", 7);
    plateEggs[0] = addChildSprite("screen1_egg_plate.png", eggPlate, {74, 83}, 0.6f);
    plateEggs[1] = addChildSprite("screen1_egg_plate.png", eggPlate, {170, 77}, 0.6f);
    dragEgg = Sprite::create("screen1_egg_plate.png");
    if (dragEgg) {  // far off screen until an egg is carried
        dragEgg->setScale(M);
        dragEgg->setPosition(370 * X, 6420 * Y);
        addChild(dragEgg, 7);
    }

    addWaterJug();
    addBakingPowder();
    cornStarch = addSiftBox("tem3_corn_starch4.png", "tem3_corn_starch2.png", "tem3_corn_starch3.png", &starchInBox);
    addSaltShaker();

    chopsticks = addTool(Chopsticks, "tako_chopstick1.png", 4);  // under the bowl's front

    startMix(mechanics::tempuraBatterTable(), {cornStarch, streams[CornStarch], bowlCornStarch, starchInBox}, dragProbe);
}

void Tempura_Level4::DelaySound(int code) {
    if (code == 6) {
        playEffect("crack_egg.mp3");
        return;
    }
    ProbeBatterScreen::DelaySound(code);
}
