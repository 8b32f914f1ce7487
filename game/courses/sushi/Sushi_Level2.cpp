/*
 * Takes the player through seasoning and stirring in three phases, with stepCounter naming the
 * tool in use and indexing its home and hint. ToolEntry slides the tool in, and touchMoved starts
 * salt, vinegar or stir once it meets the drop target. Salt and vinegar play timed sequences whose
 * last action calls ToolEntry for the next tool. Stirring instead advances stirStage with the
 * moves themselves, and mixed ends it at stage 4.
 */
#include "courses/sushi/Sushi_Level2.h"

#include <algorithm>

using namespace engine;

namespace {

struct Phase {
    float homeX, homeY;  // (x·X, y·M), where the tool rests while armed
    float hintX, hintY;  // HandIndication's hint
    int hintRotation;
};

constexpr Phase kPhases[4] = {
    {},
    {388, 711, 386, 854, 210},  // salt shaker
    {380, 738, 353, 858, 180},  // vinegar bottle
    {427, 409, 431, 523, 180},  // spoon
};

// ToolTapCommon's hint over the bowl (shaker and bottle; the spoon has none).
constexpr Vec2 kPourHint{379, 481};
// The spoon follows the finger only inside this rectangle (x·X, y·M, edges included).
constexpr float kSpoonLeft = 302, kSpoonRight = 548, kSpoonBottom = 336, kSpoonTop = 437;

// Indexed by stirStage. Stage 1 needs no entry because it reveals mixedRice with the picture it
// was created with; stage 2 names that same picture, so the look first changes at stage 3.
constexpr const char* kStirPictures[5] = {nullptr, nullptr, "sushi2_bowl_ani1.png", "sushi2_bowl_ani2.png",
                                          "sushi2_bowl_ani3.png"};

}  // namespace

bool Sushi_Level2::init() { return LevelScreen::init() && dropTarget; }

Sprite* Sushi_Level2::getTool(int phase) const {
    switch (phase) {
        case Shaker: return saltShaker;
        case Bottle: return vinegarBottle;
        case Spoon: return stirSpoon;
        default: return nullptr;
    }
}

Vec2 Sushi_Level2::getHome(int phase) const {
    if (phase < 1 || phase > 3) return {};
    return at(kPhases[phase].homeX, kPhases[phase].homeY);
}

void Sushi_Level2::addSprites() {
    // The z values build the bowl around the spoon: back 1, spoon 4, front 5, so the spoon dips
    // behind the front wall, while shaker and bottle at 7 pass before it.
    bowlBack = addGameSprite("sushi2_bowl1.png", 386, 331, 1);
    if (!bowlBack) return;
    plainRice = addChildSprite("sushi2_bowl2.png", bowlBack, centreOf(bowlBack));
    saltLayer = addChildSprite("sushi2_bowl_salt.png", bowlBack, {139, 186});
    vinegarLayer = addChildSprite("sushi2_bowl_vinegar.png", bowlBack, {211, 191});
    // mixedRice hangs under the grid so that the wave bends the stirred rice and leaves the bowl
    // still.
    waveGrid = NodeGrid::create();
    if (waveGrid) bowlBack->addChild(waveGrid);
    mixedRice = addChildSprite("sushi2_bowl_ani1.png", waveGrid, {188, 168});
    bowlFront = addGameSprite("sushi2_bowl3.png", 386, 331, 5);

    saltShaker = addGameSprite("sushi1_salt.png", 888, 711, 7);
    // The emitter does not end by itself, so it is kept hidden until salt shows it briefly. As a
    // child it moves and turns with the shaker.
    saltParticle = saltShaker ? ParticleSystem::create("sw_salt_d1.plist", ParticleLife::Endless) : nullptr;
    if (saltParticle) {
        saltParticle->setPosition(61, 179);
        saltParticle->setScale(0.9f);
        saltParticle->setVisible(false);
        saltParticle->setRotation(-180);
        saltShaker->addChild(saltParticle);
    }
    vinegarBottle = addGameSprite("sushi1_vinegar.png", 1180, 738, 7);
    for (int n = 1; n <= 5; ++n) {
        vinegarDrops[n] = addChildSprite("hc_drop5_1.png", vinegarBottle, {32, 254}, 0.8f);
        if (!vinegarDrops[n]) return;
        vinegarDrops[n]->setOpacity(0);
        // Cancels the bottle's -100 degrees during the pour, so the drops appear upright.
        vinegarDrops[n]->setRotation(100);
    }
    stirSpoon = addGameSprite("sushi4_spoon.png", 1184, 637, 4);
    if (!plainRice || !saltLayer || !vinegarLayer || !mixedRice || !bowlFront || !saltParticle || !stirSpoon) return;
    saltLayer->setOpacity(0);
    vinegarLayer->setOpacity(0);
    mixedRice->setVisible(false);
    // Made last: creation counts as complete once the drop target stands.
    dropTarget = makeDropTarget(381, 381);
}

void Sushi_Level2::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    Sprite* tool = getTool(stepCounter);
    if (!tool) return;
    if (stepCounter == Spoon)
        enterTool(tool, getHome(Spoon), 0.5f, true, MoveTo::create(0.7f, at(427, 494)));
    else
        enterTool(tool, getHome(stepCounter), 0.7f, true);
}

void Sushi_Level2::HandIndication() {
    LevelScreen::HandIndication();
    if (stepCounter < 1 || stepCounter > 3) return;
    const Phase& p = kPhases[stepCounter];
    ArrowMove(handHints[1], at(p.hintX, p.hintY), p.hintRotation, 2);
}

std::optional<Vec2> Sushi_Level2::dropHintPoint() const {
    if (stepCounter == Shaker || stepCounter == Bottle) return at(kPourHint.x, kPourHint.y);
    return std::nullopt;
}

void Sushi_Level2::DelayTask(int code) {
    if (code == 2) {
        // Five drops give 50, 100, 150, 200 and 250. The cap matters for a further call: 250 + 50
        // = 300 would wrap to 44 in eight bits.
        vinegarLayer->setOpacity(uint8_t(std::min(255, vinegarLayer->getOpacity() + 50)));
        return;
    }
    LevelScreen::DelayTask(code);
}

void Sushi_Level2::DelaySound(int code) {
    switch (code) {
        case 1: playEffect("add_powder.mp3", true); break;
        case 2: playEffect("Water_drop.mp3"); break;
        case 3: playEffect("yogurt.mp3"); break;
        default: LevelScreen::DelaySound(code); break;
    }
}

// --- touches ------------------------------------------------------------------------------------

void Sushi_Level2::touchBegan() {
    // Only the current phase's tool carries tag 10, so at most one of them answers.
    if (!pickUp(saltShaker) && !pickUp(vinegarBottle)) pickUp(stirSpoon);
}

void Sushi_Level2::touchMoved() {
    if (toolPicked != 1) return;
    Sprite* tool = getTool(stepCounter);
    if (!tool) return;
    if (stepCounter == Spoon) {
        // Outside the rectangle the spoon stays where it last was, but the overlap test below
        // still runs, so moves beyond the bowl go on stirring while the spoon rests on the target.
        const Vec2 f = touchLocation;
        if (f.x >= kSpoonLeft * designScaleX && f.x <= kSpoonRight * designScaleX &&
            f.y >= kSpoonBottom * designScaleMin && f.y <= kSpoonTop * designScaleMin)
            follow(tool);
        if (meets(tool, dropTarget)) stir();
        return;
    }
    follow(tool);
    if (!meets(tool, dropTarget)) return;
    if (stepCounter == Shaker) salt();
    else vinegar();
}

void Sushi_Level2::touchEnded() {
    LevelScreen::touchEnded();
    if (toolPicked != 1) return;
    if (stepCounter == Spoon) stopStirring();  // the stage and the running windows stay
    sendHome(getTool(stepCounter), getHome(stepCounter));
}

// --- the three uses -----------------------------------------------------------------------------

void Sushi_Level2::salt() {
    takeHit(saltShaker);
    const Vec2 over = at(516, 519);
    // Shaker, particle and salt layer run separate sequences matched by timing alone. The shakes
    // last from 0.6 s to 1.6 s, the particle shows from 1.6 s to 1.9 s, the salt fades in from 1.7
    // s to 2.7 s, and ToolEntry follows at 4 s.
    saltShaker->runAction(Sequence::create(
        Place::create(over), RotateTo::create(0.5f, -120), DelayTime::create(0.1f), JumpTo::create(1, over, 15, 3),
        DelayTime::create(0.4f), Spawn::create(MoveTo::create(1, getHome(Shaker)), RotateTo::create(0.5f, 0)),
        call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(bowlFront), centreOf(bowlFront)),
        DelayTime::create(0.5f), MoveTo::create(0.5f, at(1188, 711)), call(&LevelScreen::ToolEntry)));
    saltParticle->runAction(Sequence::create(DelayTime::create(1.6f), Show::create(),
                                             call(&LevelScreen::DelaySound, 1), DelayTime::create(0.3f),
                                             Hide::create(), call(&LevelScreen::DelaySound, 99)));
    saltLayer->runAction(Sequence::create(DelayTime::create(1.7f), FadeTo::create(1, 255)));
}

void Sushi_Level2::vinegar() {
    takeHit(vinegarBottle);
    vinegarBottle->runAction(Sequence::create(Place::create(at(519, 520)), RotateTo::create(0.5f, -100)));
    // The first drop comes after 1 s, when the 0.5 s tilt is over. The count relies on ToolEntry
    // having set subStepCounter to 0.
    schedule([this](float) { VinegarAction(); }, "VinegarAction", 1);
}

void Sushi_Level2::VinegarAction() {
    const int n = ++subStepCounter;
    if (n < 1 || n > 5) {
        unschedule("VinegarAction");
        return;
    }
    // The end point is in the bottle's units: with the bottle at -100 degrees, the shift of (-109,
    // 19) from the drop's start points almost straight down the screen.
    vinegarDrops[n]->runAction(Sequence::create(FadeTo::create(0.1f, 255), call(&LevelScreen::DelaySound, 2),
                                                MoveTo::create(1, Vec2(-77, 273)), FadeTo::create(0.1f, 0)));
    // 1.1 s is the drop's 0.1 s fade plus its 1 s fall, so the vinegar darkens as the drop lands.
    vinegarLayer->runAction(Sequence::create(DelayTime::create(1.1f), call(&LevelScreen::DelayTask, 2)));
    if (n < 5) return;
    unschedule("VinegarAction");
    // The 1.2 s let the last drop land and fade before the burst. That drop starts at 5 s and the
    // actions here take 4 s, which gives 9 s for the whole phase.
    vinegarBottle->runAction(Sequence::create(
        DelayTime::create(1.2f), call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(bowlFront), centreOf(bowlFront)),
        DelayTime::create(1.1f), RotateTo::create(0.2f, 0), MoveTo::create(0.5f, getHome(Bottle)),
        DelayTime::create(0.5f), MoveTo::create(0.5f, at(1148, 738)), call(&LevelScreen::ToolEntry)));
}

// One stirring step: sound (at most once a second), wobble, and the stage on the first step of
// each 3-s window.
void Sushi_Level2::stir() {
    if (nodeTimerExpired(bowlFront, 1)) DelaySound(3);
    // Moves can arrive far more often than once a second, the length of one wobble, so a new one
    // starts only when none is running; otherwise the flips would pile up.
    if (mixedRice->getNumberOfRunningActions() == 0)
        mixedRice->runAction(Sequence::create(FlipX::create(true), DelayTime::create(0.5f), FlipX::create(false),
                                              DelayTime::create(0.5f)));
    // With the finger kept moving, stage 1 comes at once and stages 2, 3 and 4 about 3, 6 and 9 s
    // later.
    if (!nodeTimerExpired(background, 3)) return;
    waveGrid->runAction(RepeatForever::create(Waves::create(10, Size(20, 7), 7, 7, false, true)));
    ++stirStage;
    if (stirStage == 1) {
        plainRice->setVisible(false);
        saltLayer->setVisible(false);
        vinegarLayer->setVisible(false);
        mixedRice->setVisible(true);
    } else if (stirStage <= 4) {
        mixedRice->setTexture(kStirPictures[stirStage]);
    }
    if (stirStage == 4) mixed();
}

void Sushi_Level2::mixed() {
    takeHit(stirSpoon);
    DelaySound(99);
    stopStirring();
    // MoveTo takes absolute points, so the exit is worked out from where the spoon is now: first
    // to the height 500·M, then level, 800·X to the right.
    const Vec2 from = stirSpoon->getPosition();
    const float y = 500 * designScaleMin;
    shortReveal(0, stirSpoon,
                {call(&LevelScreen::DelayParticle, 1, static_cast<Node*>(bowlFront), centreOf(bowlFront)),
                 DelayTime::create(0.2f), MoveTo::create(0.5f, Vec2(from.x, y)),
                 MoveTo::create(0.5f, Vec2(from.x + 800 * designScaleX, y))});
}

void Sushi_Level2::stopStirring() {
    waveGrid->stopAllActions();
    mixedRice->stopAllActions();
}
