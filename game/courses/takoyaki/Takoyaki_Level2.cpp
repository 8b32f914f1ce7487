#include "courses/takoyaki/Takoyaki_Level2.h"

#include "courses/mechanics/LevelHooks.h"

#include <engine/log.h>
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
    {1150, 755, 382, 755, 382, 885},  // flour pack
    {1170, 700, 420, 700, 420, 830},  // egg plate
    {1150, 755, 382, 755, 382, 885},  // water jug
    {1170, 745, 382, 745, 382, 875},  // dashi bottle
    {888, 711, 382, 711, 382, 841},   // salt shaker
    {889, 760, 382, 760, 382, 890},   // soy sauce bottle
    {1184, 625, 430, 525, 430, 685},  // chopsticks
};

constexpr Vec2 kEggPlateOut{1138, 700};
constexpr int kHandBackTag = 7002;  // action tag of HandIndication's hand-back
constexpr Vec2 kChopsticksOnTheWay{430, 625};

}  // namespace

bool Takoyaki_Level2::init() { return LevelScreen::init() && mix.has_value(); }

Sprite* Takoyaki_Level2::getTool(int step) const {
    switch (step) {
        case Flour: return flourPack;
        case Eggs: return eggPlate;
        case Water: return waterJug;
        case Dashi: return dashiBottle;
        case Salt: return saltShaker;
        case Soy: return soyBottle;
        case Chopsticks: return chopsticks;
        default: return nullptr;
    }
}

Sprite* Takoyaki_Level2::getLayer(int step) const {
    switch (step) {
        case Flour: return bowlFlour;
        case Water: return bowlWater;
        case Dashi: return bowlDashi;
        case Salt: return bowlSalt;
        case Soy: return bowlSoy;
        default: return nullptr;
    }
}

Vec2 Takoyaki_Level2::getHome(int step) const {
    if (step < 1 || step > 7) return {};
    return at(kSteps[step].homeX, kSteps[step].homeY);
}

Vec2 Takoyaki_Level2::getHintPoint(int step) const {
    if (step < 1 || step > 7) return {};
    return at(kSteps[step].hintX, kSteps[step].hintY);
}

Node* Takoyaki_Level2::stream(const char* plist, Sprite* tool, Vec2 local, float rotation) {
    if (!tool) return nullptr;
    ParticleSystem* p = ParticleSystem::create(plist);
    p->setPosition(local);
    p->setVisible(false);
    p->setRotation(rotation);
    tool->addChild(p);
    return p;
}

void Takoyaki_Level2::addSprites() {
    // The bowl and what the steps put into it, drawn in this order inside its back.
    bowlBack = addGameSprite("tako_bowl1.png", 384, 333, 1);
    bowlFront = addGameSprite("tako_bowl2.png", 384, 333, 5);
    if (!bowlBack || !bowlFront) return;
    bowlFlour = addChildSprite("tako2_bowl_flour.png", bowlBack, {190, 62});
    if (bowlFlour) {
        bowlFlour->setAnchorPoint({0.5f, 0});
        bowlFlour->setScale(1, 0.4f);
    }
    const Vec2 eggTargets[2] = {{115, 252}, {243, 263}};
    for (int i = 0; i < 2; ++i) {
        bowlEggs[i] = addChildSprite("tem3_egg2.png", bowlBack, eggTargets[i]);
        if (bowlEggs[i]) bowlEggs[i]->setVisible(false);
    }
    bowlWater = addChildSprite("tako_bowl_water.png", bowlBack, {196.5f, 192.8f});
    bowlDashi = addChildSprite("tako_bowl_dashi.png", bowlBack, {135.5f, 207.8f});
    bowlSalt = addChildSprite("tako_bowl_salt.png", bowlBack, {210.5f, 106.4f});
    if (bowlSalt) {
        bowlSalt->setAnchorPoint({0.5f, 0});
        bowlSalt->setScale(1, 0);  // grows upward from its bottom edge
    }
    bowlSoy = addChildSprite("tako2_bowl_soyasauce.png", bowlBack, {285, 207.8f});
    batterGrid = NodeGrid::create();
    bowlBack->addChild(batterGrid);
    batter = addChildSprite("tako_bowl_ani1.png", batterGrid, {198.5f, 192.8f});
    for (Sprite* layer : {bowlFlour, bowlWater, bowlDashi, bowlSoy, batter})
        if (layer) layer->setOpacity(0);

    // The tools, each beyond the right edge until its step.
    auto tool = [this](int step, const char* file, int z) {
        return addGameSprite(file, kSteps[step].startX, kSteps[step].startY, z);
    };
    flourPack = tool(Flour, "tem3_flour1.png", 7);
    flourInPack = addChildSprite("tem3_flour4.png", flourPack, {106.25f, 139.8f});
    streams[Flour] = stream("pourFlour.plist", flourPack, {24.0625f, 225.8f}, 60);
    addChildSprite("tem3_flour2.png", flourPack, centreOf(flourPack));

    eggPlate = tool(Eggs, "tem_egg_plate.png", 7);
    plateEggs[0] = addChildSprite("screen1_egg_plate.png", eggPlate, {74.4f, 83}, 0.6f);
    plateEggs[1] = addChildSprite("screen1_egg_plate.png", eggPlate, {170.5f, 77.4f}, 0.6f);
    dragEgg = addGameSprite("screen1_egg_plate.png", 370, 6420, 7);  // far outside the screen

    waterJug = tool(Water, "tem3_water1.png", 7);
    streams[Water] = stream("waterjug.plist", waterJug, {4, 185.8f}, 60);
    dashiBottle = tool(Dashi, "tako_dashi1.png", 7);
    streams[Dashi] = stream("yeast-1.plist", dashiBottle, {42.125f, 224.8f}, 60);
    if (streams[Dashi]) static_cast<ParticleSystem*>(streams[Dashi])->setTextureFile("dashi_dot.png");
    saltShaker = tool(Salt, "sushi2_salt2.png", 7);
    streams[Salt] = stream("sw_salt_d1.plist", saltShaker, {56.125f, 184.8f}, -180);
    if (streams[Salt]) streams[Salt]->setScale(0.9f);
    soyBottle = tool(Soy, "tako_soya_sauce.png", 7);
    chopsticks = tool(Chopsticks, "tako_chopstick1.png", 4);  // over the bowl's back, under its front

    // Never shown: only their boxes count.
    dropTarget = addGameSprite("detect_hotizontal.png", 384, 525, 11);
    dragProbe = addGameSprite("detectSpr_img.png", 502, 394, 11);
    for (Sprite* s : {dropTarget, dragProbe}) {
        if (!s) return;
        s->setScale(designScaleX, designScaleY);
        s->setVisible(false);
        s->setOpacity(100);
    }

    for (Node* n : {static_cast<Node*>(bowlFlour), static_cast<Node*>(bowlWater), static_cast<Node*>(bowlDashi),
                    static_cast<Node*>(bowlSalt), static_cast<Node*>(bowlSoy), static_cast<Node*>(batter),
                    static_cast<Node*>(bowlEggs[0]), static_cast<Node*>(bowlEggs[1]), static_cast<Node*>(flourInPack),
                    static_cast<Node*>(eggPlate), static_cast<Node*>(plateEggs[0]), static_cast<Node*>(plateEggs[1]),
                    static_cast<Node*>(dragEgg), static_cast<Node*>(waterJug), static_cast<Node*>(dashiBottle),
                    static_cast<Node*>(saltShaker), static_cast<Node*>(soyBottle), static_cast<Node*>(chopsticks)})
        if (!n) return;

    mechanics::PourStirNodes n;
    n.steps[Flour] = {flourPack, streams[Flour], bowlFlour, flourInPack};
    n.steps[Water] = {waterJug, streams[Water], bowlWater, nullptr};
    n.steps[Dashi] = {dashiBottle, streams[Dashi], bowlDashi, nullptr};
    n.steps[Salt] = {saltShaker, streams[Salt], bowlSalt, nullptr};
    n.steps[Soy] = {soyBottle, nullptr, bowlSoy, nullptr};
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
    n.followLayers = {bowlWater, bowlDashi, bowlSalt, bowlSoy};
    mix.emplace(mechanics::takoyakiBatterTable(), n, mechanics::levelHooks(this), mechanics::designScalesOf(*this));
    mix->picked = [this] {
        // A tool taken while it still slides in (the flour, right after the story board) stays
        // where the finger took it.
        if (Sprite* t = getTool(stepCounter)) t->stopActionByTag(kEntryMoveTag);
        stopActionByTag(kHandBackTag);
        ToolTapCommon();
    };
}

void Takoyaki_Level2::ToolEntry() {
    DelaySound(5);
    ++stepCounter;
    subStepCounter = 0;
    Sprite* tool = getTool(stepCounter);
    if (!tool) return;
    const Vec2 home = getHome(stepCounter);
    switch (stepCounter) {
        case Water:
            eggPlate->runAction(MoveTo::create(0.7f, at(kEggPlateOut.x, kEggPlateOut.y)));
            enterTool(tool, home, 0.7f, true, DelayTime::create(0.7f));
            break;
        case Chopsticks:
            enterTool(tool, home, 0.7f, true,
                      Sequence::create(DelayTime::create(0.5f),
                                       MoveTo::create(0.7f, at(kChopsticksOnTheWay.x, kChopsticksOnTheWay.y))));
            break;
        default: enterTool(tool, home, 0.7f, true); break;
    }
}

void Takoyaki_Level2::HandIndication() {
    // The frame's hand-back (touch on after 0.3 s), tagged: a pick before it comes (the flour,
    // taken as it arrives with touch already on) cancels it, so touch stays off while the
    // step's actions run.
    if (Action* back = runAction(Sequence::create(DelayTime::create(0.3f), call(&LevelScreen::TouchStatus, true))))
        back->setTag(kHandBackTag);
    if (mix) subStepCounter = mix->eggsCracked();
    if (stepCounter < 1 || stepCounter > 7) return;
    ArrowMove(handHints[1], getHintPoint(stepCounter), 210, 2);
}

// Over the drop target where it stands now (the stir moves it up at its first pick).
std::optional<Vec2> Takoyaki_Level2::dropHintPoint() const {
    const Vec2 t = dropTarget->getPosition();
    return Vec2(t.x, t.y + 100 * designScaleMin);
}

void Takoyaki_Level2::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("pouring_juice.mp3", true); break;
        case 2: playEffect("add_powder.mp3", true); break;
        case 3: playEffect("yogurt.mp3"); break;
        case 5: playEffect("whoo_came.mp3"); break;
        default: LevelScreen::DelaySound(code); break;
    }
}

// --- touches ------------------------------------------------------------------------------------

void Takoyaki_Level2::logInBowl() const {
    const Vec2 p = bowlBack->convertToNodeSpace(touchLocation);
    log("nodeBowlBack: X= %f  and  Y=%f", double(p.x), double(p.y));
}

void Takoyaki_Level2::touchBegan() {
    touchLocationInNode = eggPlate->convertToNodeSpace(touchLocation);
    mix->touchBegan(touchLocation, stepCounter);
    toolPicked = mix->isHolding() ? 1 : 0;
}

void Takoyaki_Level2::touchMoved() {
    log("Move: X= %f  and  Y=%f", double(touchLocation.x), double(touchLocation.y));
    logInBowl();
    mix->touchMoved(touchLocation, stepCounter);
    toolPicked = mix->isHolding() ? 1 : 0;
}

void Takoyaki_Level2::touchEnded() {
    logInBowl();
    mix->touchEnded(stepCounter);
    toolPicked = 0;
}
