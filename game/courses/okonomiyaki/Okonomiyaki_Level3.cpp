#include "courses/okonomiyaki/Okonomiyaki_Level3.h"

#include "courses/mechanics/LevelHooks.h"

#include <engine/animation.h>
#include <engine/log.h>
#include <engine/particles.h>
#include <engine/random.h>

#include <cstdio>
#include <string>

using namespace engine;

namespace {

// The values of stepCounter. touchPhase runs one behind them up to Bacon: the first knob is step 1
// in phase 0, green onion is step 6 in phase 5. Bacon spans two phases, 7 for dropping the slice
// and 8 for raising the heat, and from Flip on both numbers are equal.
enum Step {
    KnobOn = 1, To80 = 2, Oil = 3, Batter = 4, Cabbage = 5, GreenOnion = 6, RedGinger = 7, Bacon = 8,
    Flip = 9, Sauce = 10, KnobOff = 11, Lift = 12, Carry = 13
};

constexpr const char* kDigitalFont = "fonts/DIGITAL-7.TTF";
constexpr Color3B kDisplayGreen{0, 255, 0};
constexpr Vec2 kSpatulaRest{495, 171};  // in the pan's units
constexpr Vec2 kSpatulaAway{10000, 171};
constexpr Vec2 kPark{100000, 100000};

// A bounding box is given in the space of the node's parent, so the point must be in that space
// too: the stove's for the knob, the pan's for the spatula, the screen's for a tool that stands on
// the screen itself. A null node counts as not hit.
bool inside(const Node* node, Vec2 point) { return node && node->getBoundingBox().containsPoint(point); }

}  // namespace

bool Okonomiyaki_Level3::init() {
    // addSprites returns nothing, so a missing sprite is noticed here: it leaves early, before
    // makeMechanics has filled oil and the tilts, and init then fails.
    return LevelScreen::init() && oil.has_value() && tilts[0] && tilts[1] && tilts[2];
}

// --- creation -----------------------------------------------------------------------------------

void Okonomiyaki_Level3::addSprites() {
    const float M = designScaleMin;
    // This screen's hand hints: 0 to 4 at 0.7 M, 5 and 6 at M.
    for (int i = 0; i < 7; ++i) handHints[i]->setScale(i < 5 ? 0.7f * M : M);
    ParticleSystem* dust = ParticleSystem::create("backDustyParticles.plist", ParticleLife::Endless);
    dust->setPosition(384, 512);
    dust->setGlobalZOrder(1);
    background->addChild(dust, 0);

    dropTarget = addGameSprite("detect_hotizontal.png", 375, 585, 11);
    dragProbe = Sprite::create("detectSpr_img.png");
    if (!dropTarget || !dragProbe) return;
    dropTarget->setScale(designScaleX, designScaleY);
    dragProbe->setPosition(502, 3940);
    dragProbe->setScale(M);
    addChild(dragProbe, 11);
    for (Sprite* s : {dropTarget, dragProbe}) {
        s->setVisible(false);
        s->setOpacity(100);
    }
    if (!addStove() || !addPan() || !addTools()) return;

    for (size_t i = 0; i < oilPoints.size(); ++i) {
        const Vec2 p = mechanics::stoveOilScratch().points[i];
        oilPoints[i] = addGameSprite("detectSpr_img.png", p.x, p.y, 11);
        if (!oilPoints[i]) return;
        oilPoints[i]->setVisible(false);
    }
    blendBrush = Sprite::create("tako_oil_brush_blend.png");
    if (!blendBrush) return;
    blendBrush->setPosition(kPark);
    blendBrush->setScale(M);
    addChild(blendBrush, -1);
    scratchLayer = RenderTexture::create(int(visibleSize.width), int(visibleSize.height));
    if (!scratchLayer) return;
    scratchLayer->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    scratchLayer->setVisible(false);
    addChild(scratchLayer, 10);
    makeMechanics();
}

bool Okonomiyaki_Level3::addStove() {
    stove = addGameSprite("oko_stove.png", 368, 333, 0);
    if (!stove) return false;
    plusButton = addChildSprite("oko_stove_tem3.png", stove, {194, 85});
    secondButton = addChildSprite("oko_stove_tem4.png", stove, {268, 85});
    // The lamp's pictures are the takoyaki machine's: "hc_stove_light.png" dark, "hc_stove_light1.png" lit.
    lamp = addChildSprite("hc_stove_light.png", stove, {130, 88});
    display = addChildSprite("oko_stove_tem1.png", stove, {375, 85});
    if (!plusButton || !secondButton || !lamp || !display) return false;
    plusButton->setTag(0);
    secondButton->setTag(100);
    const Size d = display->getContentSize();
    temperatureLabel = Label::create("0", kDigitalFont, 30);
    if (!temperatureLabel) return false;
    temperatureLabel->setPosition(d.width / 2, d.height / 2 + 3);
    temperatureLabel->setColor(kDisplayGreen);
    temperatureLabel->setHorizontalAlignment(TextHAlignment::Right);
    display->addChild(temperatureLabel);
    Sprite* cover = addChildSprite("oko_stove_tem2.png", stove, {375, 85});
    Sprite* cable = addChildSprite("mixer_wire.png", stove, {47, 220});
    knob = addChildSprite("oko_stove_tem6.png", stove, {68, 86});
    if (!cover || !cable || !knob) return false;
    cover->setLocalZOrder(1);
    cable->setAnchorPoint({1, 0.5f});
    cable->setLocalZOrder(-1);
    return true;
}

bool Okonomiyaki_Level3::addPan() {
    pan = addGameSprite("oko_pan1.png", 322, 479, 1);
    if (!pan) return false;
    oilyPan = addChildSprite("oko_pan3.png", pan, centreOf(pan));
    // As a child of the pan the spatula is placed and hit-tested in the pan's units. At x 1000 it
    // waits off to the right.
    spatula = addChildSprite("screen2_zaro.png", pan, {1000, 171});
    pancakeHolder = Node::create();
    if (!oilyPan || !spatula || !pancakeHolder) return false;
    oilyPan->setVisible(false);
    spatula->setTag(0);
    // At the pan's origin and unscaled, the holder leaves coordinates unchanged, so the pancake's
    // (278, 80) is also a point of the pan.
    pancakeHolder->setPosition(0, 0);
    pan->addChild(pancakeHolder);
    // Scale 0 keeps the pancake out of sight until pourBatter grows it to 1. Its tag goes from 0
    // to 99 there, which blocks a second pour.
    pancake = addChildSprite("oko_pancake1.png", pancakeHolder, {278, 80}, 0);
    if (!pancake) return false;
    pancake->setTag(0);
    const Vec2 c = centreOf(pancake);
    // Toppings and sauce are children of the pancake, so they grow, jump and mirror with it. They
    // wait at opacity 0 to be faded in, while the bacon lands in one go and is switched by
    // visibility.
    cabbageLayer = addChildSprite("oko_pancake1_1.png", pancake, c);
    greenOnionLayer = addChildSprite("oko_pancake1_2.png", pancake, c);
    redGingerLayer = addChildSprite("oko_pancake1_3.png", pancake, c);
    cookingBacon = addChildSprite("oko_bacon1.png", pancake, {c.x, c.y + 35});
    sauceLayer = addChildSprite("oko_pancake4_1.png", pancake, c);
    saucedLayer = addChildSprite("oko_pancake4_2.png", pancake, c);
    if (!cabbageLayer || !greenOnionLayer || !redGingerLayer || !cookingBacon || !sauceLayer || !saucedLayer)
        return false;
    for (Sprite* s : {cabbageLayer, greenOnionLayer, redGingerLayer, sauceLayer, saucedLayer}) s->setOpacity(0);
    cookingBacon->setVisible(false);
    // Added after the pan: drawn over it and all in it.
    panRim = addGameSprite("oko_pan2.png", 322, 479, 1);
    return panRim != nullptr;
}

bool Okonomiyaki_Level3::addTools() {
    const float M = designScaleMin;
    batterBowl = addGameSprite("oko2_bowl2.png", 1200, 735, 11);
    if (!batterBowl) return false;
    batterBowl->setScale(0.6f * M);
    bowlBatter = addChildSprite("oko_bowl_ani4.png", batterBowl, {200, 73});
    if (!bowlBatter) return false;
    // With the anchor at the bottom centre, (200, 73) is the lower edge of the batter. scoop
    // lowers the whole picture behind the bowl's front, which is added after it and so drawn over
    // it.
    bowlBatter->setAnchorPoint({0.5f, 0});
    if (!addChildSprite("oko2_bowl1.png", batterBowl, centreOf(batterBowl))) return false;

    spoon = addGameSprite("tako_spoon1.png", 1200, 835, 11);
    if (!spoon) return false;
    // Tag 0 means an empty spoon and 1 a loaded one. Picking, dragging and releasing all branch on
    // it.
    spoon->setTag(0);
    spoonBatter = addChildSprite("tako_spoon2.png", spoon, {82, 100});
    if (!spoonBatter) return false;
    spoonBatter->setOpacity(0);

    baconPlate = addGameSprite("sushi3_plate.png", 1200, 705, 2);
    if (!baconPlate) return false;
    const Vec2 pc = centreOf(baconPlate);
    bacon = addChildSprite("oko_bacon1.png", baconPlate, {pc.x, pc.y + 35});
    if (!bacon) return false;
    bacon->setTag(0);

    // A second spatula, standing on the screen and not in the pan, so that it can travel to the
    // serving plate. It waits at x 10000 until lift swaps it in for the pan's own spatula.
    carrySpatula = addGameSprite("screen2_zaro.png", 10000, 705, 15);
    if (!carrySpatula) return false;
    carrySpatula->setTag(0);
    carriedOkonomiyaki = addChildSprite("oko_pancake4.png", carrySpatula, {55, 50}, 0.8f);
    carriedSauce = addChildSprite("oko_pancake4_2.png", carrySpatula, {55, 50}, 0.8f);
    if (!carriedOkonomiyaki || !carriedSauce) return false;
    carriedOkonomiyaki->setVisible(false);
    carriedSauce->setVisible(false);

    // One bowl serves the oil and then three toppings, showing one content at a time. Its back and
    // front are separate sprites with the contents drawn between them, so any move must run on
    // both or the bowl comes apart.
    toppingBowl = addGameSprite("tako_onion_bowl1.png", 1116, 705, 11);
    bowlFront = addGameSprite("tako_onion_bowl2.png", 1116, 705, 11);
    if (!toppingBowl || !bowlFront) return false;
    toppingBowl->setTag(0);
    bowlFront->setTag(0);
    const Vec2 bc = centreOf(toppingBowl);
    bowlOil = addChildSprite("tako_bowl_oil.png", toppingBowl, bc);
    bowlCabbage = addChildSprite("oko_bowl_cabbage.png", toppingBowl, bc, 0.85f);
    bowlGreenOnion = addChildSprite("tako_onion_bowl4.png", toppingBowl, bc, 0.85f);
    bowlRedGinger = addChildSprite("oko_bowl_red.png", toppingBowl, bc, 0.85f);
    if (!bowlOil || !bowlCabbage || !bowlGreenOnion || !bowlRedGinger) return false;
    for (Sprite* s : {bowlCabbage, bowlGreenOnion, bowlRedGinger}) s->setVisible(false);

    brush = addGameSprite("tako_oil_brush.png", 1168, 646, 13);
    sauceBottle = addGameSprite("oko_sauce_bottle.png", 1168, 645, 11);
    servingPlate = addGameSprite("tem_egg_plate.png", 1342, 690, 11);
    if (!brush || !sauceBottle || !servingPlate) return false;
    sauceBottle->setTag(0);
    servingPlate->setScale(1.2f * M);
    servingPlate->setTag(0);
    platedOkonomiyaki = addChildSprite("oko_pancake4.png", servingPlate, centreOf(servingPlate), 0.8f);
    platedSauce = addChildSprite("oko_pancake4_2.png", servingPlate, centreOf(servingPlate), 0.8f);
    if (!platedOkonomiyaki || !platedSauce) return false;
    platedOkonomiyaki->setVisible(false);
    platedSauce->setVisible(false);
    return true;
}

void Okonomiyaki_Level3::makeMechanics() {
    const mechanics::ScreenHooks hooks = mechanics::levelHooks(this);
    const mechanics::DesignScales scales = mechanics::designScalesOf(*this);
    mechanics::OilScratchNodes n;
    n.brush = brush;
    n.eraser = blendBrush;
    n.layer = scratchLayer;
    n.probe = dragProbe;
    n.surface = pan;
    n.oiled = oilyPan;
    // Stove, pan and rim are listed from back to front, the order in which the screen draws them.
    n.snapshot = {background, tableTop, stove, pan, panRim};
    for (size_t i = 0; i < oilPoints.size(); ++i) n.points[i] = oilPoints[i];
    n.timer = background;
    n.burstNode = pan;
    n.visible = visibleSize;

    // The three arrays run in step order and share one index. Green onion is step 6 and phase 5,
    // so touchMoved finds it at 6 - 5 = 1 and touchBegan at 5 - 4 = 1. A topping added or moved
    // must keep both sums right.
    const mechanics::BowlTiltRow* rows[3] = {&mechanics::stoveCabbageTilt(), &mechanics::stoveGreenOnionTilt(),
                                             &mechanics::stoveRedGingerTilt()};
    Sprite* contents[3] = {bowlCabbage, bowlGreenOnion, bowlRedGinger};
    Sprite* layers[3] = {cabbageLayer, greenOnionLayer, redGingerLayer};
    for (int i = 0; i < 3; ++i) {
        mechanics::BowlTiltNodes t;
        t.bowl = toppingBowl;
        t.front = bowlFront;
        t.contents = contents[i];
        t.layers = {{layers[i]}};
        t.probe = dragProbe;
        t.target = dropTarget;
        t.burstNode = pan;
        tilts[size_t(i)].emplace(*rows[i], t, hooks, scales);
    }
    // Made last: creation counts as complete once the oil scratch stands.
    oil.emplace(mechanics::stoveOilScratch(), n, hooks, scales);
    oil->pointCounted = [this](int, int count) { oilPointCount = count; };
}

void Okonomiyaki_Level3::GeneratingRenderTexture() { oil->snapshot(); }

void Okonomiyaki_Level3::drawTextureRendering() { oil->stamp(); }

// --- steps --------------------------------------------------------------------------------------

void Okonomiyaki_Level3::runEntry(Node* node, std::vector<FiniteTimeAction*> steps) {
    Action* entry = Sequence::create(steps);
    if (!entry) return;
    // The tag lets touchBegan stop the entry when the finger takes the tool; otherwise the move
    // would go on pulling it away. Stopping also drops the steps not yet run, such as the closing
    // hint.
    entry->setTag(kEntryMoveTag);
    node->runAction(entry);
}

// Ends the current step and starts the next. Actions on different nodes all start at once here, so
// only the waits keep the order: the old tool must be gone before the new one arrives. A changed
// duration has to be checked against the waits beside it.
void Okonomiyaki_Level3::ToolEntry() {
    ++stepCounter;
    DelaySound(3);
    const float X = designScaleX;
    auto moveIn = [this](float x, float y) { return MoveTo::create(0.7f, at(x, y)); };
    auto moveOut = [this](float x, float y) { return MoveTo::create(0.5f, at(x, y)); };
    auto wait = [](float s) { return DelayTime::create(s); };
    auto whoosh = [this] { return call(&Okonomiyaki_Level3::DelaySound, 5); };
    auto hint = [this] { return call(&Okonomiyaki_Level3::HandIndication); };
    auto touchOn = [this] { return call(&LevelScreen::TouchStatus, true); };
    // The next topping comes in the bowl: the step's bowl contents swap as the bowl is away.
    auto refill = [&](Sprite* from, Sprite* to, int texture) {
        // The bowl leaves from 0.5 to 1.0 s, picture and contents change at 1.1 s, and it returns
        // from 1.2 to 1.9 s. Both sequences run side by side on the same node, so the return may
        // not start before 1.0 s. The hint hangs on the front alone, so it is given once.
        for (Sprite* s : {toppingBowl, bowlFront}) s->runAction(Sequence::create(wait(0.5f), moveOut(984, 705)));
        from->runAction(Sequence::create(wait(1.1f), call(&Okonomiyaki_Level3::DelayTask, texture), Hide::create()));
        to->runAction(Sequence::create(wait(1.1f), Show::create()));
        toppingBowl->runAction(Sequence::create(wait(1.2f), whoosh(), moveIn(384, 705)));
        bowlFront->runAction(Sequence::create(wait(1.2f), moveIn(384, 705), hint()));
    };
    switch (stepCounter) {
        case KnobOn:
        case KnobOff:
            pointHintAt(185, 365, 210);
            TouchStatus(true);
            break;
        case To80:
            pointHintAt(315, 375, 210);
            TouchStatus(true);
            break;
        case Oil:
            brush->setTag(kArmed);
            for (Sprite* s : {toppingBowl, bowlFront}) s->runAction(Sequence::create(whoosh(), moveIn(384, 705)));
            // The oil bowl needs 0.7 s to arrive. The brush waits that long, comes in above it at
            // y 830 and then dips to 785.
            runEntry(brush, {wait(0.7f), whoosh(), moveIn(430, 830), MoveTo::create(0.5f, at(430, 785)), hint()});
            break;
        case Batter:
            for (Sprite* s : {toppingBowl, bowlFront}) s->runAction(moveOut(984, 705));
            // Counted from where the brush is now, since the player may have finished the oiling
            // anywhere on the pan.
            brush->runAction(MoveTo::create(0.5f, {brush->getPositionX() + 600 * X, brush->getPositionY()}));
            batterBowl->runAction(Sequence::create(wait(0.5f), moveIn(384, 735)));
            // Starting at 1 s, the spoon arrives at 1.7 s, half a second after the batter bowl has
            // come to rest at 1.2 s.
            runEntry(spoon, {wait(1), call(&Okonomiyaki_Level3::DelaySound, 3), moveIn(450, 835),
                             call(&Okonomiyaki_Level3::pointHintAt, 400.f, 835.f, 180), touchOn()});
            break;
        case Cabbage:
            batterBowl->runAction(Sequence::create(wait(0.5f), moveOut(984, 735)));
            spoon->runAction(Sequence::create(
                wait(0.5f), MoveTo::create(0.5f, {spoon->getPositionX() + 600 * X, spoon->getPositionY()})));
            // The contents can change at once here: the bowl was sent beyond the edge at the start
            // of the Batter step and has not come back yet.
            bowlCabbage->setVisible(true);
            bowlOil->setVisible(false);
            toppingBowl->runAction(Sequence::create(wait(1), whoosh(), moveIn(384, 705)));
            bowlFront->runAction(Sequence::create(wait(1), moveIn(384, 705), hint()));
            break;
        case GreenOnion: refill(bowlCabbage, bowlGreenOnion, 3); break;
        case RedGinger: refill(bowlGreenOnion, bowlRedGinger, 4); break;
        case Bacon:
            for (Sprite* s : {toppingBowl, bowlFront}) s->runAction(Sequence::create(wait(0.5f), moveOut(984, 705)));
            baconPlate->runAction(Sequence::create(wait(1.2f), whoosh(), moveIn(384, 705), hint()));
            break;
        case Flip:
        case Lift:
            // Flip and Lift bring in the same spatula the same way. Its tag tells them apart: 0
            // before the flip, 1 after it, 2 once the okonomiyaki is lifted.
            runEntry(spatula, {wait(0.5f), Show::create(), MoveTo::create(0.7f, kSpatulaRest),
                               call(&Okonomiyaki_Level3::pointHintAt, 510.f, 630.f, 180), touchOn()});
            break;
        case Sauce:
            sauceBottle->runAction(Sequence::create(wait(0.5f), whoosh(), moveIn(380, 760), hint()));
            break;
        // Carry has no entry here, because lift sets that step itself in the middle of a drag.
        default: break;
    }
}

void Okonomiyaki_Level3::HandIndication() {
    LevelScreen::HandIndication();
    switch (stepCounter) {
        case KnobOn: pointHintAt(185, 365, 210); break;
        case To80: pointHintAt(450, 905, 210); break;
        case Oil: pointHintAt(430, 835, 210); break;
        default: pointHintAt(380, 800, 210); break;
    }
}

// The point is in screen units, such as the position of dropTarget. Since the hint is always shown
// with handHints[1] here, hiding that one hand is enough when a tool is picked up or its action
// fires.
void Okonomiyaki_Level3::pointHint(Vec2 point, int rotation) { ArrowMove(handHints[1], point, rotation, 2); }

// Numbered so that a sequence can run a task at a set moment of an animation. The cases that look
// at stepCounter read it when they run, not when they were queued.
void Okonomiyaki_Level3::DelayTask(int code) {
    switch (code) {
        case 2:
            nextButton->setEnabled(true);
            nextButton->runAction(Sequence::create(
                Show::create(), call(&Okonomiyaki_Level3::DelayParticle, 2, static_cast<Node*>(nextButton), centreOf(nextButton)),
                call(&LevelScreen::TouchStatus, true), call(&LevelScreen::onFeedBackSound)));
            break;
        case 3:
            // Queued by refill for the moment the bowl is out of sight. Back and front change
            // together, or the halves would not match.
            toppingBowl->setTexture("tako_octopus_bowl1.png");
            bowlFront->setTexture("tako_octopus_bowl2.png");
            break;
        case 4:
            toppingBowl->setTexture("tako_carrot_bowl1.png");
            bowlFront->setTexture("tako_carrot_bowl2.png");
            break;
        case 5:
            // Runs 0.75 s into the 1.5 s flip, when the x scale on its way from 1 to -1 is 0 and
            // the pancake is edge-on, so the change of picture is not seen. The toppings are then
            // on the underside and are hidden.
            pancake->setTexture("oko_pancake4.png");
            for (Sprite* s : {cabbageLayer, greenOnionLayer, redGingerLayer, cookingBacon}) s->setVisible(false);
            break;
        case 6:
            // Gives the bowl's back the picture of the current step: the one from creation for
            // cabbage, the one from task 3 for green onion, the one from task 4 for red ginger.
            if (stepCounter == Cabbage) toppingBowl->setTexture("tako_onion_bowl1.png");
            else if (stepCounter == GreenOnion) toppingBowl->setTexture("tako_octopus_bowl1.png");
            else if (stepCounter == RedGinger) toppingBowl->setTexture("tako_carrot_bowl1.png");
            break;
        case 7:
            mechanics::bottleStream(sauceBottle, {"sauce_animation1.png", "sauce_animation2.png"}, {65, 242}, 150, 4);
            playEffect("drag.mp3", true);
            break;
        case 1: LevelScreen::DelayTask(code); break;  // the story board
        default: break;
    }
}

// Of the codes without a sound here, only 99 goes on to the base class; the rest are dropped
// silently.
void Okonomiyaki_Level3::DelaySound(int code) {
    switch (code) {
        case 3:
        case 5: playEffect("whoo_came.mp3"); break;
        case 7: playEffect("add butter.mp3", true); break;
        case 11: playEffect("fry_donut.mp3", true); break;
        case 17: playEffect("add butter.mp3"); break;
        case 99: LevelScreen::DelaySound(99); break;
        default: break;
    }
}

// An unknown kind returns before the sound. With a null node the sound still plays but nothing is
// drawn. Kind 5 is silent and takes its texture from the current step, so it shows bits of the
// topping being poured; in other steps it keeps the texture of its own file.
void Okonomiyaki_Level3::DelayParticle(int kind, Node* node, Vec2 point) {
    std::string file;
    switch (kind) {
        case 1: file = "success.plist"; break;
        case 2: {
            char name[32];
            // The remainder is 0 to 4, so one of fW_0 to fW_4 is chosen.
            std::snprintf(name, sizeof name, "fW_%u.plist", random::next() % 5);
            file = name;
            break;
        }
        case 5: file = "vanillaParticle.plist"; break;
        default: return;
    }
    if (kind != 5) playEffect("particle.mp3");
    if (!node) return;
    // An unreadable file gives the engine's small default burst; the chain goes on either way.
    ParticleSystem* particles = ParticleSystem::create(file);
    particles->setPosition(point);
    particles->setGlobalZOrder(1);
    if (kind == 5) {
        particles->setScale(0.4f);
        particles->setRotation(45);
        if (stepCounter == Cabbage) particles->setTextureFile("oko_bowl_cabbage1.png");
        else if (stepCounter == GreenOnion) particles->setTextureFile("oko_veg1.png");
        else if (stepCounter == RedGinger) particles->setTextureFile("oko_bowl_red1.png");
    }
    node->addChild(particles);
}

// --- touches ------------------------------------------------------------------------------------

void Okonomiyaki_Level3::picked() {
    playEffect("tool_pick_up.mp3");
    // A value of 1 opens touchMoved and touchEnded. An action that takes the tool over sets it
    // back to 0, so the rest of that drag and its release do nothing.
    toolPicked = 1;
}

bool Okonomiyaki_Level3::probeMeetsCircle(float x, float y, float r) const {
    // The centre follows the screen's scaling, while the radius uses the smaller scale alone, so
    // the area stays a circle on a screen of other proportions.
    return dragProbe->getBoundingBox().intersectsCircle(at(x, y), r * designScaleMin);
}

void Okonomiyaki_Level3::touchBegan() {
    const Vec2 stovePoint = stove->convertToNodeSpace(touchLocation);
    const Vec2 platePoint = baconPlate->convertToNodeSpace(touchLocation);
    const Vec2 panPoint = pan->convertToNodeSpace(touchLocation);
    const Vec2 dropAt = dropTarget->getPosition();
    Sprite* hint = handHints[1];

    if (inside(knob, stovePoint) && touchPhase == 0) {
        knobOn();
    } else if (inside(plusButton, stovePoint)) {
        const int t = plusButton->getTag();
        if ((t < 100 && touchPhase == 1) || (t < 120 && touchPhase == 8)) tapPlus();
    } else if (inside(brush, touchLocation) && brush->getTag() == kArmed && touchPhase == 2) {
        brush->stopActionByTag(kEntryMoveTag);
        picked();
        oil->pick();
    } else if (inside(spoon, touchLocation) && touchPhase == 3) {
        toolHomePosition = homeOnPick(spoon, at(450, 835));
        spoon->stopActionByTag(kEntryMoveTag);
        picked();
        spoon->runAction(RotateTo::create(0.2f, 0));
        hint->setVisible(false);
        if (spoon->getTag() == 0) {
            const Vec2 b = batterBowl->getPosition();
            pointHint({b.x, b.y + 100 * designScaleMin}, 210);
        } else {
            pointHint(dropAt, 210);
        }
    } else if (inside(toppingBowl, touchLocation) && touchPhase >= 4 && touchPhase <= 6) {
        picked();
        toolHomePosition = toppingBowl->getPosition();
        hint->setVisible(false);
        tilts[size_t(touchPhase - 4)]->pick();
        pointHint(dropAt, 210);
    } else if (inside(bacon, platePoint) && touchPhase == 7) {
        picked();
        hint->setVisible(false);
        pointHint(dropAt, 210);
    } else if (inside(spatula, panPoint) && (touchPhase == 9 || touchPhase == 12)) {
        spatula->stopActionByTag(kEntryMoveTag);
        picked();
        toolHomePosition = spatula->getPosition();
        pointHint(dropAt, 180);
    } else if (inside(sauceBottle, touchLocation) && touchPhase == 10) {
        picked();
        hint->setVisible(false);
        pointHint(dropAt, 210);
    } else if (inside(knob, stovePoint) && touchPhase == 11) {
        knobOff();
    } else if (inside(carrySpatula, touchLocation)) {
        picked();
        pointHintAt(542, 790, 210);
    }
}

void Okonomiyaki_Level3::knobOn() {
    playEffect("beep.mp3");
    handHints[1]->setVisible(false);
    knob->setTexture("oko_stove_tem5.png");
    lamp->setTexture("hc_stove_light1.png");
    touchPhase = 1;
    ToolEntry();
}

void Okonomiyaki_Level3::knobOff() {
    playEffect("beep.mp3");
    handHints[1]->setVisible(false);
    DelaySound(99);
    knob->setTexture("oko_stove_tem6.png");
    lamp->setTexture("hc_stove_light.png");
    temperatureLabel->setString("0");
    touchPhase = 12;
    ToolEntry();
}

void Okonomiyaki_Level3::tapPlus() {
    plusButton->runAction(Sequence::create(ScaleTo::create(0.1f, 0.96f), ScaleTo::create(0.1f, 1)));
    playEffect("beep.mp3");
    // Each tap adds 20. Four taps lead from 0 to 80 and end the first heating; two more, 100 and
    // 120, start the cooking. The goals are tested for equality, so the increment must hit both:
    // with 30 the reading would jump from 60 to 90 and the step would never end.
    plusButton->setTag(plusButton->getTag() + 20);
    temperatureLabel->setString(std::to_string(plusButton->getTag()));
    if (touchPhase == 1 && plusButton->getTag() == 80) {
        handHints[1]->setVisible(false);
        ToolEntry();
        touchPhase = 2;
    } else if (touchPhase == 8 && plusButton->getTag() == 120) {
        startCooking();
    }
}

void Okonomiyaki_Level3::startCooking() {
    handHints[1]->setVisible(false);
    touchPhase = 9;
    DelaySound(11);
    TouchStatus(false);
    steam = ParticleSystem::create("kouqi.plist", ParticleLife::Endless);
    steam->setPosition(centreOf(pancake));
    pancake->addChild(steam);
    auto cook = [](Sprite* s, const char* first, const char* second) {
        if (Animation* a = Animation::create({first, second}, 2.5f)) s->runAction(Animate::create(a));
    };
    cook(pancake, "oko_pancake2.png", "oko_pancake3.png");
    cook(cabbageLayer, "oko_pancake2_1.png", "oko_pancake3_1.png");
    cook(greenOnionLayer, "oko_pancake2_2.png", "oko_pancake3_2.png");
    cook(redGingerLayer, "oko_pancake2_3.png", "oko_pancake2_3.png");
    cook(cookingBacon, "oko_bacon2.png", "oko_bacon3.png");
    runAction(Sequence::create(DelayTime::create(5.5f), call(&LevelScreen::ToolEntry)));
}

void Okonomiyaki_Level3::touchMoved() {
    const Vec2 panPoint = pan->convertToNodeSpace(touchLocation);
    log("Move: X= %f  and  Y=%f", double(touchLocation.x), double(touchLocation.y));
    log("nodeHandi: X= %f  and  Y=%f", double(panPoint.x), double(panPoint.y));
    if (toolPicked != 1) return;
    const float M = designScaleMin;
    switch (stepCounter) {
        case Oil:
            // A true result ends the oiling: phase 3 admits the spoon, and the cleared flag takes
            // the brush from the finger.
            if (oil->move(touchLocation)) {
                touchPhase = 3;
                toolPicked = 0;
            }
            break;
        case Batter:
            spoon->setPosition(touchLocation);
            // The empty spoon is tested at the finger, against a circle of radius 35 around (428,
            // 831) over the batter bowl. The loaded one is tested 40 to the left of and below the
            // finger, against the pan.
            if (spoon->getTag() == 0) {
                dragProbe->setPosition(touchLocation);
                if (probeMeetsCircle(428, 831, 35)) scoop();
            } else {
                dragProbe->setPosition(touchLocation.x - 40 * M, touchLocation.y - 40 * M);
                if (mechanics::boxesMeet(dragProbe, dropTarget) && pancake->getTag() != 99) pourBatter();
            }
            break;
        case Cabbage:
        case GreenOnion:
        case RedGinger:
            // On success touchPhase takes the number of the step. After cabbage that is 5, which
            // touchBegan turns into tilts[1], the green onion.
            if (tilts[size_t(stepCounter - Cabbage)]->move(touchLocation)) {
                toolPicked = 0;
                touchPhase = stepCounter;
            }
            break;
        case Bacon: {
            const Vec2 p = baconPlate->convertToNodeSpace(touchLocation);
            // The slice is a child of the plate, so the touch is converted to the plate's space.
            // The extra 25 holds it a little above the finger.
            bacon->setPosition(p.x, p.y + 25);
            dragProbe->setPosition(touchLocation);
            if (mechanics::boxesMeet(dragProbe, dropTarget) && bacon->getTag() == 0) dropBacon();
            break;
        }
        case Flip:
        case Lift:
            // The spatula slides only within this area of the pan. Outside it the spatula and the
            // probe keep their last place, so the tool stops at the edge while the finger goes on.
            if (panPoint.x > kSlideLeft && panPoint.x < kSlideRight && panPoint.y > kSlideBottom && panPoint.y < kSlideTop) {
                spatula->setPosition(panPoint);
                dragProbe->setPosition(touchLocation);
            }
            if (probeMeetsCircle(kFlipX, kFlipY, kFlipR)) {
                // The tag lets an action fire once per step, although the circle is tested on
                // every move.
                if (stepCounter == Flip && spatula->getTag() == 0) flip();
                else if (stepCounter == Lift && spatula->getTag() == 1) lift();
            }
            break;
        case Sauce:
            sauceBottle->setPosition(touchLocation);
            dragProbe->setPosition(touchLocation);
            if (mechanics::boxesMeet(dragProbe, dropTarget) && sauceBottle->getTag() == 0) pourSauce();
            break;
        case Carry:
            carrySpatula->setPosition(touchLocation);
            dragProbe->setPosition(touchLocation);
            if (probeMeetsCircle(kCarryX, kCarryY, kCarryR) && carrySpatula->getTag() == 0) carry();
            break;
        default: break;
    }
}

void Okonomiyaki_Level3::scoop() {
    handHints[1]->setVisible(false);
    TouchStatus(false);
    spoon->runAction(Sequence::create(
        Spawn::create(MoveTo::create(0.5f, at(425, 825)), RotateTo::create(0.5f, 10)),
        call(&Okonomiyaki_Level3::DelaySound, 17),
        Spawn::create(MoveTo::create(0.5f, at(440, 860)), RotateTo::create(0.5f, 0)),
        call(&Okonomiyaki_Level3::pointHint, dropTarget->getPosition(), 210), call(&LevelScreen::TouchStatus, true)));
    bowlBatter->runAction(Sequence::create(DelayTime::create(0.5f), MoveBy::create(0.75f, {0, -15})));
    spoonBatter->runAction(Sequence::create(DelayTime::create(0.5f), FadeTo::create(1, 255)));
    spoon->setTag(1);
    toolPicked = 0;
}

void Okonomiyaki_Level3::pourBatter() {
    TouchStatus(false);
    handHints[1]->setVisible(false);
    spoon->setTag(0);
    // Set before the animation starts, so that no later move can pour again while the pancake is
    // still growing.
    pancake->setTag(99);
    spoon->runAction(Sequence::create(Spawn::create(MoveTo::create(1, at(414, 529)), RotateTo::create(1, 10)),
                                      call(&Okonomiyaki_Level3::DelaySound, 17),
                                      Spawn::create(MoveTo::create(0.5f, at(404, 519)), RotateTo::create(0.5f, 0)),
                                      DelayTime::create(0.5f), MoveTo::create(1, at(450, 835))));
    spoonBatter->runAction(Sequence::create(DelayTime::create(1), FadeTo::create(1, 0)));
    // ToolEntry comes after 1 + 1 + 1.2 = 3.2 s, and the spoon is back at its place after 1 + 0.5
    // + 0.5 + 1 = 3 s. The Cabbage step reads the spoon's position to send it away, so if this
    // chain became shorter than 3 s, two moves would pull at the spoon at once.
    pancake->runAction(Sequence::create(DelayTime::create(1), Show::create(), ScaleTo::create(1, 1),
                                        call(&Okonomiyaki_Level3::DelayParticle, 1, static_cast<Node*>(pan), centreOf(pan)),
                                        DelayTime::create(1.2f), call(&LevelScreen::ToolEntry)));
    touchPhase = 4;
    toolPicked = 0;
}

// Swaps the slice on the plate for the one on the pancake. ToolEntry is not called: the step stays
// Bacon, and phase 8 opens the plus button so that the player can raise the heat from 80 to 120.
// The hint therefore points at the stove.
void Okonomiyaki_Level3::dropBacon() {
    bacon->setTag(1);
    handHints[1]->setVisible(false);
    toolPicked = 0;
    TouchStatus(false);
    bacon->setVisible(false);
    cookingBacon->setVisible(true);
    baconPlate->runAction(MoveTo::create(0.5f, at(984, 705)));
    cookingBacon->runAction(Sequence::create(
        call(&Okonomiyaki_Level3::DelayParticle, 1, static_cast<Node*>(pan), centreOf(pan)), DelayTime::create(0.5f),
        call(&Okonomiyaki_Level3::pointHintAt, 315.f, 375.f, 210), call(&LevelScreen::TouchStatus, true)));
    touchPhase = 8;
}

void Okonomiyaki_Level3::flip() {
    handHints[1]->setVisible(false);
    if (steam) steam->setVisible(false);
    TouchStatus(false);
    toolPicked = 0;
    spatula->setTag(1);
    playEffect("item_jump.mp3");
    // The jump ends where it began, at (278, 80), so the pancake rises by 100 and falls back while
    // it turns. It stays mirrored afterwards, at x scale -1.
    pancake->runAction(Spawn::create(ScaleTo::create(1.5f, -1, 1), JumpTo::create(1.5f, {278, 80}, 100, 1)));
    runAction(Sequence::create(DelayTime::create(0.75f), call(&Okonomiyaki_Level3::DelayTask, 5)));
    // The spatula waits for the 1.5 s flip to end, then leaves. ToolEntry follows at 1.5 + 0.7 +
    // 0.3 = 2.5 s, when it is out of the way.
    spatula->runAction(Sequence::create(DelayTime::create(1.5f), MoveBy::create(0.7f, {1000, 0}),
                                        DelayTime::create(0.3f), call(&LevelScreen::ToolEntry)));
    touchPhase = 10;
}

void Okonomiyaki_Level3::pourSauce() {
    const float M = designScaleMin;
    auto to = [M](float t, float x, float y) { return MoveTo::create(t, {x * M, y * M}); };
    TouchStatus(false);
    onFeedBackSound();
    sauceBottle->setTag(1);
    handHints[1]->setVisible(false);
    toolPicked = 0;
    // Kept before the bottle starts to move, so that it leaves at the height where the player let
    // it take over.
    const float height = sauceBottle->getPositionY();
    // The bottle tilts by 0.5 s, sweeps over the pancake until 4.5 s, stands upright at 5 s and is
    // away at 5.5 s, when ToolEntry asks for the knob.
    sauceBottle->runAction(Sequence::create(
        {to(0.25f, 475, 660), RotateTo::create(0.25f, -150), call(&Okonomiyaki_Level3::DelayTask, 7),
         to(0.5f, 495, 720), to(1, 355, 700), to(1, 533, 682), to(1, 355, 682), to(0.5f, 495, 680),
         call(&LevelScreen::onFeedBackSound), DelayTime::create(0.25f),
         call(&Okonomiyaki_Level3::DelayParticle, 1, static_cast<Node*>(pan), centreOf(pan)),
         RotateTo::create(0.25f, 0), DelayTime::create(0.25f), MoveTo::create(0.25f, {1500 * designScaleX, height}),
         call(&LevelScreen::ToolEntry)}));
    // The poured sauce appears from 1 to 5 s, along with the sweep. From 6 to 7.5 s it fades out
    // while saucedLayer fades in over the same time, so the two cross-fade. This outlasts the
    // bottle's own sequence by 2 s and runs on into the KnobOff step.
    sauceLayer->runAction(Sequence::create(DelayTime::create(1), FadeTo::create(4, 255), DelayTime::create(1),
                                           FadeTo::create(1.5f, 0)));
    saucedLayer->runAction(Sequence::create(DelayTime::create(6), FadeTo::create(1.5f, 255)));
    touchPhase = 11;
}

void Okonomiyaki_Level3::lift() {
    handHints[1]->setVisible(false);
    pancake->setVisible(false);
    saucedLayer->setVisible(false);
    spatula->setVisible(false);
    spatula->setPosition(kSpatulaAway);
    // The carry spatula takes over under the finger, so wherever the finger leaves it, it rests
    // on screen (also when no move follows the lift).
    carrySpatula->setPosition(touchLocation);
    carrySpatula->setVisible(true);
    carriedOkonomiyaki->setVisible(true);
    carriedSauce->setVisible(true);
    servingPlate->runAction(Sequence::create(MoveTo::create(0.25f, at(542, 690)),
                                             call(&Okonomiyaki_Level3::pointHintAt, 542.f, 790.f, 210)));
    spatula->setTag(2);
    stepCounter = Carry;
    touchPhase = 13;
}

// Hands the okonomiyaki from the spatula to the plate by switching which copy is visible. Clearing
// toolPicked and setting the spatula's tag to 1 keep the rest of the drag from doing it again.
void Okonomiyaki_Level3::carry() {
    handHints[1]->stopAllActions();
    handHints[1]->setVisible(false);
    carriedOkonomiyaki->setVisible(false);
    carriedSauce->setVisible(false);
    platedOkonomiyaki->setVisible(true);
    platedSauce->setVisible(true);
    DelaySound(99);
    DelayParticle(1, baconPlate, centreOf(baconPlate));
    servingPlate->setTag(1);
    carrySpatula->setTag(1);
    TouchStatus(false);
    carrySpatula->runAction(Sequence::create(
        DelayTime::create(0.3f), MoveTo::create(0.5f, {1200 * designScaleX, carrySpatula->getPositionY()})));
    // The plate shows its burst at 1 s, slides out from 1.3 to 2.3 s and at 2.8 s calls task 2,
    // which brings up Next.
    servingPlate->runAction(Sequence::create(
        DelayTime::create(1), call(&Okonomiyaki_Level3::DelayParticle, 1, static_cast<Node*>(platedSauce), centreOf(platedSauce)),
        DelayTime::create(0.3f), MoveTo::create(1, at(1500, 705)), DelayTime::create(0.5f),
        call(&Okonomiyaki_Level3::DelayTask, 2)));
    toolPicked = 0;
    touchPhase = 14;
}

void Okonomiyaki_Level3::touchEnded() {
    if (toolPicked != 1) return;
    // The early release: the back sound, cut at once by the stop of all effects (the row's order).
    letGo("tool_back_to_place.mp3");
    releaseTool();
}

// Decides by step where an unfinished tool goes: back to its place, or left where it is if it
// already carries something.
void Okonomiyaki_Level3::releaseTool() {
    const float M = designScaleMin;
    auto again = [this] {
        playEffect("tool_back_to_place.mp3");
        handHints[1]->setVisible(false);
    };
    auto touchOn = [this] { return call(&LevelScreen::TouchStatus, true); };
    // A tool that stays where the finger left it; the hint 100 above it.
    auto stay = [&](Sprite* tool) {
        const Vec2 p = tool->getPosition();
        // The target is the tool's own position, so this is only a pause of 0.7 s before the hint
        // and the touches come back.
        tool->runAction(Sequence::create(MoveTo::create(0.7f, p),
                                         call(&Okonomiyaki_Level3::pointHint, Vec2(p.x, p.y + 100 * M), 180), touchOn()));
    };
    switch (stepCounter) {
        case Oil: oil->release(); break;
        case Batter:
            again();
            // The empty spoon returns to where it was picked up. The loaded one stays, so the
            // player does not have to bring it over again.
            if (spoon->getTag() == 0) {
                spoon->runAction(Sequence::create(
                    Spawn::create(MoveTo::create(0.7f, toolHomePosition), RotateTo::create(0.7f, 0)),
                    call(&Okonomiyaki_Level3::pointHintAt, 450.f, 935.f, 180), touchOn()));
            } else {
                stay(spoon);
            }
            break;
        case Cabbage:
        case GreenOnion:
        case RedGinger: tilts[size_t(stepCounter - Cabbage)]->release(); break;
        case Bacon: {
            const Vec2 pc = centreOf(baconPlate);
            // The point is in the plate's space and is the one addTools gave the slice, so it lies
            // down exactly where it started.
            bacon->runAction(
                Sequence::create(MoveTo::create(0.5f, {pc.x, pc.y + 35}), call(&Okonomiyaki_Level3::HandIndication)));
            break;
        }
        case Flip:
        case Lift:
            again();
            // The spatula goes back only if the action of this step is still to come: tag 0 in
            // Flip, 1 in Lift.
            if (spatula->getTag() == (stepCounter == Flip ? 0 : 1)) {
                spatula->runAction(Sequence::create(MoveTo::create(0.4f, kSpatulaRest),
                                                    call(&Okonomiyaki_Level3::pointHintAt, 510.f, 630.f, 180), touchOn()));
            }
            break;
        case Sauce:
            again();
            DelaySound(11);
            sauceBottle->runAction(Sequence::create(
                Spawn::create(RotateTo::create(0.5f, 0), MoveTo::create(0.5f, at(380, 760))),
                call(&Okonomiyaki_Level3::HandIndication)));
            break;
        case Carry:
            again();
            // The okonomiyaki is on this spatula, so it waits where it was let go and can be
            // picked up there again.
            stay(carrySpatula);
            break;
        default: break;
    }
}
