/*
 * Plays the tipping of a topping bowl as timed action sequences, with pictures, points and times
 * read from fixed rows. The drag goes through move() until it answers true; that call starts
 * separate sequences on the bowl, its front, the contents and the food layers, which keep in step
 * only through their durations. release() is for a finger lifted before that. The chains capture
 * this, so the object has to outlive them.
 */
#include "courses/mechanics/BowlTilt.h"

using namespace engine;

namespace mechanics {

namespace {

// The times meet: the hold ends at 0.6 + 3 = 3.6 s, righting starts 0.5 s later at 4.1 s, and
// contents and layer, begun at 1.1 s for 3 s, also end at 4.1 s. Changing one time alone breaks
// that.
BowlTiltRow stoveRow(const char* upright, const char* tilted, int armed) {
    return {.upright = upright, .tilted = tilted, .armedTag = armed, .spentTag = armed + 1,
            .tiltAt = design(450, 620), .sound = "add butter.mp3", .pourHold = 3, .leaves = false,
            .contentsMove = {-70, 0}, .contentsMoveTime = 3, .contentsShrink = 3, .layers = {{1.1f, 3}}};
}

// No tags are given, so 10 arms the bowl and 9 marks it spent. The layer is fully shown at 1 + 2 =
// 3 s, just before righting starts at 0.6 + 2 + 0.5 = 3.1 s.
BowlTiltRow toppingsRow() {
    return {.upright = "tako_carrot_bowl1.png", .tilted = "tako_carrot_bowl3.png", .tiltAt = design(354, 460),
            .sound = "whoo_came.mp3", .sweep = {design(490, 460), design(575, 460)}, .contentsMove = {0, -10},
            .contentsMoveTime = 2, .contentsFade = 3, .layers = {{1, 2}}};
}

// Two layer groups follow each other, fading in from 1.1 to 3.1 s and from 3 to 5 s, while the
// four sweep moves run from 0.6 to 4.6 s.
BowlTiltRow machineRow(const char* upright, const char* tilted) {
    return {.upright = upright, .tilted = tilted, .tiltAt = design(380, 518), .sound = "add butter.mp3",
            .sweep = {design(354, 459), design(430, 586), design(592, 495), design(459, 470)}, .afterPour = 1.2f,
            .contentsFade = 4, .layers = {{1.1f, 2}, {3, 2}}};
}

}  // namespace

// The row is static because BowlTilt keeps a reference to it; a temporary row would dangle.
const BowlTiltRow& stoveCabbageTilt() {
    static const BowlTiltRow row = stoveRow("tako_onion_bowl1.png", "tako_onion_bowl3.png", 0);
    return row;
}
const BowlTiltRow& stoveGreenOnionTilt() {
    static const BowlTiltRow row = stoveRow("tako_octopus_bowl1.png", "tako_octopus_bowl3.png", 1);
    return row;
}
const BowlTiltRow& stoveRedGingerTilt() {
    static const BowlTiltRow row = stoveRow("tako_carrot_bowl1.png", "tako_carrot_bowl3.png", 2);
    return row;
}
const BowlTiltRow& okonomiyakiFlakesTilt() {
    static const BowlTiltRow row = toppingsRow();
    return row;
}
const BowlTiltRow& takoyakiParsleyTilt() {
    static const BowlTiltRow row = toppingsRow();
    return row;
}
const BowlTiltRow& machineCarrotTilt() {
    static const BowlTiltRow row = machineRow("tako_carrot_bowl1.png", "tako_carrot_bowl3.png");
    return row;
}
const BowlTiltRow& machineOnionTilt() {
    static const BowlTiltRow row = machineRow("tako_onion_bowl1.png", "tako_onion_bowl3.png");
    return row;
}
const BowlTiltRow& machineOctopusTilt() {
    static const BowlTiltRow row = machineRow("tako_octopus_bowl1.png", "tako_octopus_bowl3.png");
    return row;
}

BowlTilt::BowlTilt(const BowlTiltRow& row, const BowlTiltNodes& nodes, ScreenHooks hooks, DesignScales scales)
    : row_(row), n_(nodes), hooks_(std::move(hooks)), scales_(scales) {}

void BowlTilt::pick() {
    if (row_.tilted) n_.bowl->setTexture(row_.tilted);
}

// Adds up the waits and moves of bowlChain(true) in their order, so a change there has to be made
// here too. A stove row gives 0.6 + 3 + 0.5 + 0.5 + 1 + 0.5 = 6.1 s, a machine row 0.6 + 4 + 1.2 +
// 0.5 + 1 + 0.5 + 0.5 = 8.3 s.
float BowlTilt::chainTime() const {
    return 0.5f + 0.1f + row_.pourHold + float(row_.sweep.size()) + row_.afterPour + 0.5f + 1 + 0.5f +
           (row_.leaves ? 0.5f : 0);
}

// The bowl's way from the drop; a separate front makes the same moves without the callbacks.
std::vector<FiniteTimeAction*> BowlTilt::bowlChain(bool withCallbacks) {
    Sprite* bowl = n_.bowl;
    // The pieces hang on the front where there is one, otherwise on the bowl.
    Node* particleNode = n_.front ? n_.front.get() : static_cast<Node*>(bowl);
    std::vector<FiniteTimeAction*> seq{Spawn::create(MoveTo::create(0.5f, at(row_.tiltAt)), RotateTo::create(0.5f, row_.tilt))};
    if (withCallbacks) {
        const char* sound = row_.sound;
        seq.push_back(DelayTime::create(0.1f));
        seq.push_back(then([sound] { playSound(sound, true); }));
        seq.push_back(then([this, particleNode] { fire(hooks_.particle, 5, particleNode, row_.particleAt); }));
        if (row_.pourHold > 0) seq.push_back(DelayTime::create(row_.pourHold));
    } else {
        // One wait as long as the bowl's two, so that the front starts its sweep together with the
        // bowl.
        seq.push_back(DelayTime::create(0.1f + row_.pourHold));
    }
    for (const DesignPoint& p : row_.sweep) seq.push_back(MoveTo::create(1, at(p)));
    // Stops every effect, not just the pour, so another sound still playing is cut as well.
    if (withCallbacks) seq.push_back(then(stopAllSounds));
    seq.push_back(DelayTime::create(row_.afterPour));
    seq.push_back(RotateTo::create(0.5f, 0));
    seq.push_back(MoveTo::create(1, at(row_.restAt)));
    // The front's chain ends here: picture change, burst and next step must happen once, from the
    // bowl's chain.
    if (!withCallbacks) return seq;
    const char* upright = row_.upright;
    seq.push_back(then([bowl, upright] {
        if (upright) bowl->setTexture(upright);
    }));
    seq.push_back(then([this] { fire(hooks_.particle, 1, n_.burstNode, centreOf(n_.burstNode)); }));
    seq.push_back(DelayTime::create(0.5f));
    if (row_.leaves) seq.push_back(MoveTo::create(0.5f, at(row_.exitAt)));
    seq.push_back(then([this] { fire(hooks_.toolEntry); }));
    return seq;
}

// Answers true once per arming: the tag test fails on later calls, though they would still drag
// the nodes away from the running chain.
bool BowlTilt::move(Vec2 point) {
    n_.bowl->setPosition(point);
    if (n_.front) n_.front->setPosition(point);
    n_.probe->setPosition(point);
    if (!boxesMeet(n_.probe, n_.target) || n_.bowl->getTag() != row_.armedTag) return false;

    // Spent before anything else starts, so a further call with the boxes still meeting cannot
    // start a second chain.
    n_.bowl->setTag(row_.spentTag);
    fire(hooks_.hideHint);
    fire(hooks_.touchStatus, false);
    n_.bowl->runAction(Sequence::create(bowlChain(true)));
    if (n_.front) n_.front->runAction(Sequence::create(bowlChain(false)));

    if (Node* c = n_.contents) {
        std::vector<FiniteTimeAction*> together;
        if (row_.contentsMoveTime > 0) together.push_back(MoveBy::create(row_.contentsMoveTime, row_.contentsMove));
        if (row_.contentsFade > 0) together.push_back(FadeTo::create(row_.contentsFade, 0));
        if (row_.contentsShrink > 0) together.push_back(ScaleTo::create(row_.contentsShrink, 0));
        // The chosen effects run side by side after the delay; an effect with time 0 is left out,
        // and with none chosen nothing runs.
        if (!together.empty()) c->runAction(Sequence::create(DelayTime::create(row_.contentsDelay), Spawn::create(together)));
    }
    // Groups pair up with row entries by index, and the shorter list decides: a group without a
    // timing keeps its opacity.
    for (size_t g = 0; g < n_.layers.size() && g < row_.layers.size(); ++g)
        for (Node* layer : n_.layers[g])
            if (layer)
                layer->runAction(Sequence::create(DelayTime::create(row_.layers[g].delay),
                                                  FadeTo::create(row_.layers[g].time, 255)));
    return true;
}

// The tag is left alone, so the bowl stays armed for another try. No turn back is needed, since
// only the drop chain rotates the bowl. After a drop this would compete with that chain for the
// bowl's position.
void BowlTilt::release() {
    Sprite* bowl = n_.bowl;
    const char* upright = row_.upright;
    bowl->runAction(Sequence::create(MoveTo::create(0.5f, at(row_.restAt)), then([bowl, upright] {
                                         if (upright) bowl->setTexture(upright);
                                     }),
                                     then([this] { fire(hooks_.handIndication); })));
    if (n_.front) n_.front->runAction(MoveTo::create(0.5f, at(row_.restAt)));
}

}  // namespace mechanics
