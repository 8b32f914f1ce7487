/*
 * Lets a brush rub a covering picture away. The first pick() draws the snapshot nodes into a
 * render texture and shows the oiled node; each move() then erases a spot of that texture under
 * the eraser. Progress is not measured from the erased area but from point nodes touched by the
 * probe, where tag 10 means done. Count and tags outlast release(), so the next pick() carries on
 * where the last one stopped.
 */
#include "courses/mechanics/OilScratch.h"

#include <engine/audio.h>

using namespace engine;

namespace mechanics {

const OilScratchRow& stoveOilScratch() {
    static const OilScratchRow row{
        .points = {{{262.20f, 454.10f}, {293.15f, 481.05f}, {328.09f, 496.03f}, {368.03f, 502.02f},
                    {410.96f, 497.02f}, {451.89f, 485.04f}, {475.85f, 454.10f}, {449.89f, 431.13f},
                    {409.96f, 423.15f}, {369.02f, 424.14f}, {328.09f, 427.14f}, {294.15f, 439.12f},
                    {325.10f, 460.09f}, {366.03f, 462.08f}, {401.97f, 461.08f}, {434.92f, 461.08f}}},
        .pickZ = 15,
        .hideHintAtPick = true,
    };
    return row;
}

const OilScratchRow& machineOilScratch() {
    static const OilScratchRow row{
        .points = {{{212.28f, 441.12f}, {264.20f, 433.13f}, {346.06f, 487.04f}, {402.97f, 489.04f},
                    {461.87f, 435.13f}, {514.78f, 436.12f}, {470.86f, 334.29f}, {522.77f, 325.31f},
                    {347.06f, 283.38f}, {402.97f, 285.37f}, {277.18f, 335.29f}, {226.26f, 334.29f},
                    {394.98f, 391.20f}, {351.05f, 382.21f}, {314.12f, 358.25f}, {499.81f, 373.23f}}},
        .pickZ = 20,
        .hideHintAtPick = false,
        .doneTag = 9,
    };
    return row;
}

OilScratch::OilScratch(const OilScratchRow& row, const OilScratchNodes& nodes, ScreenHooks hooks, DesignScales scales)
    : row_(row), n_(nodes), hooks_(std::move(hooks)), scales_(scales) {
    // With this blend the eraser's stamps take the layer away instead of painting on it.
    if (n_.eraser) n_.eraser->setBlendFunc(BlendFunc::erase());
}

void OilScratch::snapshot() {
    RenderTexture* layer = n_.layer;
    if (!layer) return;
    layer->setVisible(true);
    layer->beginWithClear(0, 0, 0, 1);
    for (Node* n : n_.snapshot)
        if (n) layer->visitNode(n);
    layer->end();
    layer->setPosition(n_.visible.width / 2, n_.visible.height / 2);
}

void OilScratch::stamp() {
    RenderTexture* layer = n_.layer;
    if (!layer || !n_.eraser) return;
    layer->stampAlpha(n_.eraser);
}

void OilScratch::pick() {
    if (row_.hideHintAtPick) fire(hooks_.hideHint);
    n_.brush->setLocalZOrder(row_.pickZ);
    n_.brush->setScale(scales_.min);
    // Only the first pick draws the layer; drawing it again would cover what is already rubbed
    // free.
    if (!ready_) {
        ready_ = true;
        snapshot();
        // Shown after the snapshot is taken, when the layer is already visible.
        if (n_.oiled) n_.oiled->setVisible(true);
    }
    // The hint goes to the first point in list order not yet rubbed; with all done, none is given.
    for (Node* p : n_.points) {
        if (!p || p->getTag() == 10) continue;
        const Vec2 at = p->getPosition();
        fire(hooks_.pointHint, Vec2(at.x + row_.hintOffset.x * scales_.x, at.y + row_.hintOffset.y * scales_.min),
             row_.hintRotation);
        break;
    }
}

bool OilScratch::move(Vec2 point) {
    // Stamping comes before the move, so the first call after a release stamps at the parking
    // place, not on the picture.
    stamp();  // where the previous move left the eraser
    n_.brush->setPosition(point);
    n_.eraser->setPosition(point);
    n_.probe->setPosition(point.x + row_.probeOffset.x * scales_.x, point.y + row_.probeOffset.y * scales_.min);

    // The timer is asked only while the boxes meet, so rubbing off the surface does not use up the
    // wait and the first contact sounds at once.
    if (boxesMeet(n_.probe, n_.surface) && nodeTimerExpired(n_.timer, row_.rubEvery)) rubSoundId_ = playSound(row_.rubSound);

    const int before = count_;
    for (size_t i = 0; i < n_.points.size(); ++i) {
        Node* p = n_.points[i];
        if (!p || p->getTag() == 10 || !boxesMeet(p, n_.probe)) continue;
        fire(hooks_.hideHint);
        // Tagged as soon as it is touched, so a point counts once however often the probe crosses
        // it.
        p->setTag(10);
        ++count_;
        fire(pointCounted, int(i) + 1, count_);
    }
    // One move can take several points: from 14 of 16, touching two gives 16 and ends the scratch.
    // Later moves add nothing and answer false, so the ending runs once.
    if (before == count_ || count_ < int(n_.points.size())) return false;

    // The sixteenth point: the scratch is over.
    Audio::getInstance().stopEffect(rubSoundId_);
    n_.layer->setVisible(false);
    n_.eraser->setPosition(at(row_.parkAt));
    if (row_.doneTag >= 0) n_.brush->setTag(row_.doneTag);
    // Move and shrink run together and last 0.5 s, the longer of the two; then burst and next step
    // follow without a wait.
    n_.brush->runAction(Sequence::create(
        Spawn::create(MoveTo::create(0.5f, at(row_.asideAt)), ScaleTo::create(0.2f, 0.8f * scales_.min)),
        then([this] { fire(hooks_.particle, 1, n_.burstNode, centreOf(n_.burstNode)); }),
        then([this] { fire(hooks_.toolEntry); })));
    return true;
}

// Parking the eraser keeps the next pick's first stamp away from the spot where this rub ended.
void OilScratch::release() {
    Audio::getInstance().stopEffect(rubSoundId_);
    n_.eraser->setPosition(at(row_.parkAt));
    n_.brush->runAction(Sequence::create(MoveTo::create(0.5f, at(row_.releaseAt)),
                                         then([this] { fire(hooks_.handIndication); })));
}

}  // namespace mechanics
