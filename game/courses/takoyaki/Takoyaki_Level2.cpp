/*
 * Builds the bowl, the tools and their streams for the takoyaki batter and hands them to the
 * shared batter mechanic. The constructor passes the tools' places to the base class; addSprites
 * then makes the bowl, the tools and the hidden probe, and starts the mix last because the mix
 * takes pointers to the nodes made before it.
 */
#include "courses/takoyaki/Takoyaki_Level2.h"

#include <engine/particles.h>

using namespace engine;

namespace {

// Indexed by step number, so entry 0 stays empty: Dashi is step 4 and takes the row that starts
// with 1170, 745. Moving a row gives its places to another step.
constexpr BatterScreen::StepPlaces kSteps = {{
    {},
    {1150, 755, 382, 755, 382, 885},  // flour pack
    {1170, 700, 420, 700, 420, 830},  // egg plate
    {1150, 755, 382, 755, 382, 885},  // water jug
    {1170, 745, 382, 745, 382, 875},  // dashi bottle
    {888, 711, 382, 711, 382, 841},   // salt shaker
    {889, 760, 382, 760, 382, 890},   // soy sauce bottle
    {1184, 625, 430, 525, 430, 685},  // chopsticks
}};

}  // namespace

Takoyaki_Level2::Takoyaki_Level2() : ProbeBatterScreen("Takoyaki_Level2", kSteps) {}

void Takoyaki_Level2::addSprites() {
    // The bowl and what the steps put into it, in drawing order.
    using L = BowlLayer;
    if (!addBowl("tako_bowl1.png", "tako_bowl2.png", {384, 333},
                 {{&bowlFlour, "tako2_bowl_flour.png", {190, 62}, L::ClearLow},
                  {&bowlEggs[0], "tem3_egg2.png", {115, 252}, L::Hidden},
                  {&bowlEggs[1], "tem3_egg2.png", {243, 263}, L::Hidden},
                  {&bowlWater, "tako_bowl_water.png", {196.5f, 192.8f}},
                  {&bowlDashi, "tako_bowl_dashi.png", {135.5f, 207.8f}},
                  {&bowlSalt, "tako_bowl_salt.png", {210.5f, 106.4f}, L::Flat},
                  {&bowlSoy, "tako2_bowl_soyasauce.png", {285, 207.8f}}},
                 "tako_bowl_ani1.png", {198.5f, 192.8f}))
        return;

    // The tools, each at the right edge or beyond it until its step.
    flourPack = addTool(Flour, "tem3_flour1.png", 7);
    flourInPack = addChildSprite("tem3_flour4.png", flourPack, {106.25f, 139.8f});
    streams[Flour] = addStream("pourFlour.plist", flourPack, {24.0625f, 225.8f}, 60);
    addChildSprite("tem3_flour2.png", flourPack, centreOf(flourPack));

    eggPlate = addTool(Eggs, "tem_egg_plate.png", 7);
    plateEggs[0] = addChildSprite("screen1_egg_plate.png", eggPlate, {74.4f, 83}, 0.6f);
    plateEggs[1] = addChildSprite("screen1_egg_plate.png", eggPlate, {170.5f, 77.4f}, 0.6f);
    dragEgg = addGameSprite("screen1_egg_plate.png", 370, 6420, 7);  // far outside the screen

    waterJug = addTool(Water, "tem3_water1.png", 7);
    streams[Water] = addStream("waterjug.plist", waterJug, {4, 185.8f}, 60);
    dashiBottle = addTool(Dashi, "tako_dashi1.png", 7);
    // The flour and water streams are stored in streams under their step; the dashi and salt
    // streams stay local and reach the mechanic through the table at the end.
    Node* dashiStream = addStream("yeast-1.plist", dashiBottle, {42.125f, 224.8f}, 60);
    if (dashiStream) static_cast<ParticleSystem*>(dashiStream)->setTextureFile("dashi_dot.png");
    saltShaker = addTool(SaltShaker, "sushi2_salt2.png", 7);
    Node* saltStream = addStream("sw_salt_d1.plist", saltShaker, {56.125f, 184.8f}, -180);
    if (saltStream) saltStream->setScale(0.9f);
    soyBottle = addTool(Soy, "tako_soya_sauce.png", 7);
    chopsticks = addTool(Chopsticks, "tako_chopstick1.png", 4);  // over the bowl's back, under its front

    // Never shown: only their boxes count.
    dropTarget = addGameSprite("detect_hotizontal.png", 384, 525, 11);
    dragProbe = addGameSprite("detectSpr_img.png", 502, 394, 11);
    // A hidden node keeps its bounding box, and the two design factors size that box to the
    // screen. If either sprite is missing, the method ends before the mix starts.
    for (Sprite* s : {dropTarget, dragProbe}) {
        if (!s) return;
        s->setScale(designScaleX, designScaleY);
        s->setVisible(false);
        s->setOpacity(100);
    }

    // The three rows stand for steps 4, 5 and 6, in that order: tool, stream, layer in the bowl.
    // The soy sauce passes no stream, hence the null.
    startMixWithSteps(mechanics::takoyakiBatterTable(),
                      {{{dashiBottle, dashiStream, bowlDashi, nullptr},
                        {saltShaker, saltStream, bowlSalt, nullptr},
                        {soyBottle, nullptr, bowlSoy, nullptr}}},
                      dragProbe);
}
