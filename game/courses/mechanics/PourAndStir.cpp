/*
 * Turns touches into the timed steps of filling a bowl and stirring it. touchBegan takes a tool or
 * an egg, touchMoved carries it until its box or the probe's meets the drop target, and then a
 * pour or the egg cracking runs by itself as action sequences; stirring instead advances on each
 * contact move. held_ links the three touch methods: a drop clears it, so the touchEnded that
 * follows does nothing and only an early release sends the tool back. The sequences capture this
 * object, so it must stay in place while they run. Pours and the second egg end in toolEntry, the
 * stir with the Next button.
 */
#include "courses/mechanics/PourAndStir.h"

#include <engine/animation.h>

#include <algorithm>

using namespace engine;

namespace mechanics {

namespace {

FiniteTimeAction* picture(Sprite* s, const char* file) {
    // The swap happens when the sequence reaches this step, not when the sequence is built.
    return then([s, file] { s->setTexture(file); });
}

// Steps that are left out of a sequence when not asked for.
void addIf(std::vector<FiniteTimeAction*>& seq, bool want, FiniteTimeAction* a) {
    // The action is built by the caller even when it is not wanted; a picture step made with a
    // null name is then simply never run.
    if (want) seq.push_back(a);
}

Animate* twoFrames(const std::array<const char*, 2>& frames, float delay) {
    return Animate::create(Animation::create({frames[0], frames[1]}, delay));
}

// Clamped as an int before narrowing: 3 - 5 gives 0, where a plain uint8_t would wrap round to
// 254.
void addOpacity(Node* n, int delta) { n->setOpacity(uint8_t(std::clamp(int(n->getOpacity()) + delta, 0, 255))); }

}  // namespace

// Null for a step without a pour row; callers use that to tell pours from other steps.
const PourRow* PourStirTable::pourOf(int step) const {
    for (const PourRow& r : pours)
        if (r.step == step) return &r;
    return nullptr;
}

PourAndStir::PourAndStir(const PourStirTable& table, const PourStirNodes& nodes, ScreenHooks hooks,
                         DesignScales scales)
    : table_(table), n_(nodes), hooks_(std::move(hooks)), scales_(scales) {}

// --- touches ---------------------------------------------------------------------------------

bool PourAndStir::touchBegan(Vec2 point, int step) {
    // Step 0 is refused, and the upper bound keeps the indexing of steps below in range.
    if (step < 1 || step >= int(n_.steps.size())) return false;
    if (step == table_.eggs.step) {
        if (!n_.eggPlate || n_.eggPlate->getTag() != 10) return false;
        // The eggs' boxes are in the plate's units, so the touch is brought into them first.
        const Vec2 local = n_.eggPlate->convertToNodeSpace(point);
        for (int i = 0; i < 2; ++i) {
            Sprite* egg = n_.plateEggs[size_t(i)];
            // On a plate egg tag 10 means used up, set by crackEgg(); on the plate and the tools
            // it means ready to be taken. held_ keeps a second touch from taking the other egg.
            if (!egg || held_ || egg->getTag() == 10 || !egg->getBoundingBox().containsPoint(local)) continue;
            fire(picked);
            held_ = true;
            // Counted from 1, so users of eggIndex_ subtract 1 before indexing.
            eggIndex_ = i + 1;
            egg->setVisible(false);
            return true;
        }
        return false;
    }
    Sprite* tool = n_.steps[size_t(step)].tool;
    if (!tool || tool->getTag() != 10 || !worldBox(tool).containsPoint(point)) return false;
    fire(picked);
    held_ = true;
    if (const PourRow* row = table_.pourOf(step); row && row->heldPicture) tool->setTexture(row->heldPicture);
    if (step == table_.stir.step && table_.stir.moveTargetAtPick) n_.dropTarget->setPosition(at(table_.stir.targetAtPick));
    return true;
}

void PourAndStir::touchMoved(Vec2 point, int step) {
    if (!held_) return;
    if (step == table_.stir.step) {
        stirMove(point);
        return;
    }
    const bool egg = step == table_.eggs.step;
    const PourRow* row = egg ? nullptr : table_.pourOf(step);
    Sprite* held = egg ? n_.dragEgg : (row ? n_.steps[size_t(step)].tool : nullptr);
    if (!held) return;
    held->setPosition(point);
    // The test goes by the drag probe or by the held sprite itself, as the table says. Only a
    // separate probe has to be moved along.
    Node* probe = table_.drop == DropTest::Probe ? n_.dragProbe : held;
    if (probe != held) probe->setPosition(point);
    if (!boxesMeet(probe, n_.dropTarget)) return;
    if (egg) {
        // Cleared before the chain starts, so lifting the finger now does not count as an early
        // release and put the egg back on the plate.
        held_ = false;
        fire(hooks_.touchStatus, false);
        fire(hooks_.hideHint);
        crackEgg();
        return;
    }
    if (held->getTag() != 10) return;
    // Tag 9 spends the tool: touchBegan wants 10, so the same tool cannot be picked or poured
    // again. A pour row is certain to exist here, since held would otherwise be null.
    held->setTag(9);
    fire(hooks_.touchStatus, false);
    held_ = false;
    fire(hooks_.hideHint);
    pour(*row, n_.steps[size_t(step)]);
}

void PourAndStir::commonRelease() {
    playSound(table_.releaseSound);
    held_ = false;
    fire(hooks_.touchStatus, false);
    fire(hooks_.hideHint);
    stopAllSounds();
}

void PourAndStir::touchEnded(int step) {
    if (!held_) return;
    commonRelease();
    // Touch was switched off in commonRelease(); this hook is what brings it back, so it is fired
    // once the return is over.
    auto hint = [this] { fire(hooks_.handIndication); };
    if (step == table_.stir.step) {
        Sprite* c = n_.steps[size_t(step)].tool;
        // Tag 9 makes the next stirring period put the stirring picture back. Opacities and
        // stirStage_ are left alone, so stirring resumes where it stopped.
        n_.background->setTag(9);
        n_.batterGrid->stopAllActions();
        n_.batter->stopAllActions();
        c->setTexture(table_.stir.restPicture);
        c->runAction(Sequence::create(MoveTo::create(0.5f, at(table_.stir.releaseTo)), then(hint)));
        return;
    }
    if (step == table_.eggs.step) {
        const EggRow& e = table_.eggs;
        const Vec2 park = at(e.parkAfterRelease);
        if (e.releaseMove > 0) {
            n_.dragEgg->runAction(Sequence::create(MoveTo::create(e.releaseMove, at(e.releaseTo)), Place::create(park), then(hint)));
        } else {
            n_.dragEgg->setPosition(park);
        }
        Sprite* plateEgg = n_.plateEggs[size_t(eggIndex_ - 1)];
        if (e.plateEggBack > 0) {
            plateEgg->runAction(Sequence::create(DelayTime::create(e.plateEggBack), Show::create(), then(hint)));
        } else {
            plateEgg->setVisible(true);
            hint();
        }
        return;
    }
    const PourRow* row = table_.pourOf(step);
    Sprite* tool = row ? n_.steps[size_t(step)].tool : nullptr;
    if (!tool) return;
    // The resting picture is set either at once, before the way back, or by a step after the 0.5 s
    // move.
    if (row->restPicture && row->restPictureFirst) tool->setTexture(row->restPicture);
    std::vector<FiniteTimeAction*> seq{MoveTo::create(0.5f, at(row->restAt))};
    addIf(seq, row->restPicture && !row->restPictureFirst, picture(tool, row->restPicture));
    seq.push_back(then(hint));
    tool->runAction(Sequence::create(seq));
}

// --- pours -----------------------------------------------------------------------------------

void PourAndStir::burst() { fire(hooks_.particle, 1, n_.bowlFront, centreOf(n_.bowlFront)); }

void PourAndStir::pour(const PourRow& row, const PourStirNodes::Step& n) {
    switch (row.motion) {
        case PourMotion::Tilt: pourTilt(row, n); break;
        case PourMotion::Shake: pourShake(row, n); break;
        case PourMotion::Stream: pourStream(row, n); return;  // no particle stream, its own layer
    }
    // The stream, the layer and the contents run on their own nodes beside the tool's chain. Only
    // the row's delays keep them in step with it, so a change to the tool's timing needs matching
    // changes there.
    if (n.stream) {
        const char* sound = row.streamSound;
        n.stream->runAction(Sequence::create(DelayTime::create(row.streamDelay), Show::create(),
                                             then([sound] { playSound(sound, true); }),
                                             DelayTime::create(row.streamTime), Hide::create(), then(stopAllSounds)));
    }
    layerFill(row, n);
    if (n.contents && row.contentsTime > 0) {
        // The drop is given as a positive distance: contentsDrop 20 lowers the contents by 20 in
        // their parent's units.
        std::vector<FiniteTimeAction*> together{MoveBy::create(row.contentsTime, {0, -row.contentsDrop})};
        addIf(together, row.contentsScale > 0, ScaleTo::create(row.contentsTime, row.contentsScale));
        n.contents->runAction(Sequence::create(DelayTime::create(row.contentsDelay), Spawn::create(together)));
    }
}

void PourAndStir::pourTilt(const PourRow& row, const PourStirNodes::Step& n) {
    Sprite* tool = n.tool;
    std::vector<FiniteTimeAction*> seq;
    // With toPour 0 the tool jumps to the bowl. Example: toPour 0.5, hold 2 and waitBack 0 give
    // 0.5 + 0.5 + 2 + 0.2 + 0.5 + 0.5, so toolEntry comes 4.2 s after the drop. The burst of this
    // motion is not here but at the end of layerFill().
    seq.push_back(row.toPour > 0 ? static_cast<FiniteTimeAction*>(MoveTo::create(row.toPour, at(row.pourAt)))
                                 : Place::create(at(row.pourAt)));
    seq.push_back(RotateTo::create(0.5f, row.tilt));
    addIf(seq, row.tiltedPicture, picture(tool, row.tiltedPicture));
    seq.push_back(DelayTime::create(row.hold));
    seq.push_back(RotateTo::create(0.2f, 0));
    addIf(seq, row.rightedPicture, picture(tool, row.rightedPicture));
    seq.push_back(MoveTo::create(0.5f, at(row.backAt)));
    addIf(seq, row.backPicture, picture(tool, row.backPicture));
    addIf(seq, row.waitBack > 0, DelayTime::create(row.waitBack));
    seq.push_back(MoveTo::create(0.5f, at(row.outAt)));
    seq.push_back(then([this] { fire(hooks_.toolEntry); }));
    tool->runAction(Sequence::create(seq));
}

void PourAndStir::pourShake(const PourRow& row, const PourStirNodes::Step& n) {
    Sprite* tool = n.tool;
    // The way back lasts 1 s, its longest part; the picture swap takes no time and happens as it
    // starts.
    std::vector<FiniteTimeAction*> back{MoveTo::create(1, at(row.backAt)), RotateTo::create(0.5f, 0)};
    addIf(back, row.backPicture, picture(tool, row.backPicture));
    // Everything but the hold adds up to 3.6 s, so hold 1 brings toolEntry 4.6 s after the drop.
    // The burst sits in this chain, which is why layerFill() adds none for a shake.
    tool->runAction(Sequence::create(
        {Spawn::create(MoveTo::create(0.5f, at(row.pourAt)), RotateTo::create(0.5f, row.tilt)), DelayTime::create(0.1f),
         JumpTo::create(1, at(row.shakeAt), row.shakeHeight, row.shakeJumps), DelayTime::create(row.hold),
         Spawn::create(back), then([this] { burst(); }), DelayTime::create(0.5f), MoveTo::create(0.5f, at(row.outAt)),
         then([this] { fire(hooks_.toolEntry); })}));
}

void PourAndStir::pourStream(const PourRow& row, const PourStirNodes::Step& n) {
    Sprite* bottle = n.tool;
    Node* layer = n.layer;
    // The stream starts once the bottle has reached the bowl and turned (1 s after the drop).
    auto stream = [this, &row, bottle, layer] {
        bottleStream(bottle, row.streamFrames, row.streamAt, row.streamRotation, row.streamShown);
        playSound(row.streamSound, true);
        // The fade lasts as long as the stream is shown, so the layer is full just as the stream
        // hides. Example: streamShown 2, afterBurst 0.5 and waitBack 0.5 bring toolEntry 1 + 2 +
        // 0.25 + 0.5 + 0.2 + 0.5 + 0.5 + 0.5 = 5.45 s after the drop.
        if (layer) layer->runAction(FadeTo::create(row.streamShown, 255));
        bottle->runAction(Sequence::create(
            {DelayTime::create(row.streamShown), then(stopAllSounds), then([this] { fire(hooks_.praise); }),
             DelayTime::create(0.25f), then([this] { burst(); }), DelayTime::create(row.afterBurst),
             RotateTo::create(0.2f, 0), MoveTo::create(0.5f, at(row.backAt)), DelayTime::create(row.waitBack),
             MoveTo::create(0.5f, at(row.outAt)), then([this] { fire(hooks_.toolEntry); })}));
    };
    bottle->runAction(Sequence::create(MoveTo::create(0.5f, at(row.pourAt)), RotateTo::create(0.5f, row.tilt), then(stream)));
}

void PourAndStir::layerFill(const PourRow& row, const PourStirNodes::Step& n) {
    if (!n.layer) return;
    // The layer either grows to full size or fades in over layerTime; layerScaleTime can add a
    // scaling beside the fade.
    std::vector<FiniteTimeAction*> change{row.layerGrows ? static_cast<FiniteTimeAction*>(ScaleTo::create(row.layerTime, 1))
                                                         : FadeTo::create(row.layerTime, 255)};
    addIf(change, row.layerScaleTime > 0, ScaleTo::create(row.layerScaleTime, 1));
    std::vector<FiniteTimeAction*> seq{DelayTime::create(row.layerDelay), Spawn::create(change)};
    if (row.motion == PourMotion::Tilt) {
        // The burst waits for the longer of the two changes: layerDelay 1, layerTime 3,
        // layerScaleTime 2 and burstAfter 0.5 put it at 4.5 s after the drop. A tilt without a
        // layer has no burst.
        addIf(seq, row.burstAfter > 0, DelayTime::create(row.burstAfter));
        seq.push_back(then([this] { burst(); }));
    }
    n.layer->runAction(Sequence::create(seq));
}

// --- eggs ------------------------------------------------------------------------------------

void PourAndStir::crackEgg() {
    const EggRow& e = table_.eggs;
    const size_t i = size_t(eggIndex_ - 1);
    Sprite* bowlEgg = n_.bowlEggs[i];
    Sprite* dragEgg = n_.dragEgg;
    n_.plateEggs[i]->setTag(10);  // spent
    const char* crackSound = e.crackSound;
    if (e.crack == EggRow::Crack::OnTheRim) {
        // The egg in the bowl takes over from the dragged one at once. Its points are used as they
        // stand, in its parent's units, while the dragged egg's go through the design scales.
        bowlEgg->setPosition(e.bowlEggStart);
        bowlEgg->setVisible(true);
        dragEgg->setPosition(at(e.parkAfterDrop));
        const char* cracked = e.crackedPicture;
        // The shell cracks 0.3 + 0.7 + 1 = 2 s after the drop, and the yolk follows 0.7 s later.
        bowlEgg->runAction(Sequence::create(
            {DelayTime::create(0.3f), MoveTo::create(0.7f, e.rim), JumpTo::create(1, e.rimJumpTo, 30, 1),
             then([bowlEgg, cracked, crackSound] {
                 if (cracked) bowlEgg->setTexture(cracked);
                 playSound(crackSound);
             }),
             DelayTime::create(0.2f), MoveTo::create(0.5f, e.eggTargets[i]), then([this, bowlEgg] { yolk(bowlEgg); })}));
        return;
    }
    const Vec2 knock = at(e.knockAt);
    const char* cracked = e.crackedPicture;
    // The jump starts and ends at the same point, so the egg knocks twice in place and cracks at
    // 1.5 s. It is moved while hidden, then shown whole again at its parking place, ready for the
    // second egg.
    dragEgg->runAction(Sequence::create(
        {MoveTo::create(0.5f, knock), JumpTo::create(1, knock, 30, 2),
         then([dragEgg, cracked, crackSound] {
             playSound(crackSound);
             if (cracked) dragEgg->setTexture(cracked);
         }),
         MoveTo::create(0.5f, at(e.afterCrackTo)), Hide::create(), Place::create(at(e.parkAfterDrop)), Show::create(),
         picture(dragEgg, e.wholePicture)}));
    // The 2 s match the dragged egg's 0.5 + 1 + 0.5 before it hides, so the egg in the bowl
    // appears just as the other vanishes. Change both together.
    std::vector<FiniteTimeAction*> seq{DelayTime::create(2), Show::create()};
    addIf(seq, e.bowlEggPicture, picture(bowlEgg, e.bowlEggPicture));
    seq.push_back(then([this, bowlEgg] { yolk(bowlEgg); }));
    bowlEgg->runAction(Sequence::create(seq));
}

void PourAndStir::yolk(Sprite* egg) {
    // Counted as the yolk starts. The first egg only brings the hint back for the second; the
    // second ends the step.
    const bool last = ++eggsCracked_ >= 2;
    const EggRow& e = table_.eggs;
    std::vector<FiniteTimeAction*> seq{twoFrames(e.yolkFrames, e.yolkFrame)};
    if (!last) {
        seq.push_back(then([this] { fire(hooks_.handIndication); }));
    } else {
        // Negative means no burst; 0 still gives one, straight after the two frames.
        if (e.burstBeforeNext >= 0) {
            seq.push_back(DelayTime::create(e.burstBeforeNext));
            seq.push_back(then([this] { burst(); }));
        }
        seq.push_back(then([this] { fire(hooks_.toolEntry); }));
    }
    egg->runAction(Sequence::create(seq));
}

// --- the stir --------------------------------------------------------------------------------

void PourAndStir::stirMove(Vec2 point) {
    const StirRow& s = table_.stir;
    Sprite* c = n_.steps[size_t(s.step)].tool;
    // Outside this box the tool stays where it last was, but the contact test below still runs on
    // that position, so a finger that strays can go on mixing.
    if (point.x >= s.followMinX * scales_.x && point.x <= s.followMaxX * scales_.x &&
        point.y >= s.followMinY * scales_.min && point.y <= s.followMaxY * scales_.min)
        c->setPosition(point);
    if (!boxesMeet(c, n_.dropTarget) || c->getTag() != 10) return;

    // Sound and wobble, at most once per 1.5 s.
    if (nodeTimerExpired(n_.bowlFront, kSoundEvery)) {
        playSound(s.sound);
        n_.batter->runAction(Sequence::create(FlipX::create(true), DelayTime::create(kWobbleHalf), FlipX::create(false),
                                              DelayTime::create(kWobbleHalf)));
    }

    // Mixing, on every contact move.
    Node* lead = n_.leadLayer;
    if (lead->getOpacity() >= kMixFloor) {
        addOpacity(lead, -kMixStep);
        // The lead has already been lowered here, so the followers end one step fainter: with a
        // step of 5, a lead of 100 goes to 95 and they go to 90. The floor at 0 prevents a wrap to
        // nearly opaque.
        for (Node* f : n_.followLayers) f->setOpacity(uint8_t(std::max(0, int(lead->getOpacity()) - kMixStep)));
        for (Sprite* egg : n_.bowlEggs) {
            if (s.eggsFollowLead) egg->setOpacity(uint8_t(std::max(0, int(lead->getOpacity()) - kMixStep)));
            else addOpacity(egg, -kMixStep);
        }
        // The batter gains what the lead loses, so one shows through as the other fades.
        addOpacity(n_.batter, kMixStep);
    } else if (stirStage_ == 0) {
        // Below the floor the rest is snapped to its final values, since the steps need not land
        // on 0 and 255. The stage guard makes this happen once and opens the way to the stage
        // pictures.
        lead->setOpacity(0);
        for (Node* f : n_.followLayers) f->setOpacity(0);
        for (Sprite* egg : n_.bowlEggs) egg->setOpacity(0);
        n_.batter->setOpacity(255);
        stirStage_ = 1;
        fire(stageChanged, 1);
    }

    // A stirring period starts when the last one (3 s) is over.
    if (!isBusy(n_.background)) stirPeriod(c);
}

void PourAndStir::stirPeriod(Sprite* c) {
    const StirRow& s = table_.stir;
    // The tag remembers that the stirring picture is on, so it is set once per stroke and not for
    // every period.
    if (n_.background->getTag() != 10) {
        c->setTexture(s.stirringPicture);
        n_.background->setTag(10);
    }
    fire(hooks_.hideHint);
    // The answer is not needed: the caller has just found the background idle, so this starts the
    // delay that marks the period.
    nodeTimerExpired(n_.background, kPeriod);
    n_.batterGrid->runAction(Waves::create(kWaveTime, {20, 7}, 7, 7, true, true));
    // Stage 0 is still mixing and gets waves only. After that each period shows one picture: stage
    // 1 shows entry 0, 2 shows entry 1, and 3 shows entry 2 and moves to 4, which ends the stir as
    // that third period begins. With 3 s periods this is at least 6 s after the first picture.
    if (stirStage_ < 1 || stirStage_ > 3) return;
    n_.batter->setTexture(s.stagePictures[size_t(stirStage_ - 1)]);
    ++stirStage_;
    fire(stageChanged, stirStage_);
    if (stirStage_ == 4) finishStir(c);
}

void PourAndStir::finishStir(Sprite* c) {
    c->setTexture(table_.stir.restPicture);
    // Tag 9 stops further mixing and picking, and clearing held_ below keeps the finger's lift
    // from running the early release.
    c->setTag(9);
    fire(hooks_.touchStatus, false);
    stopAllSounds();
    n_.background->setTag(9);
    held_ = false;
    n_.batterGrid->stopAllActions();
    n_.batter->stopAllActions();
    // The tool keeps its x while it goes to height 500, then leaves sideways: at scale 1, from x
    // 300 to 1068.
    const float x = c->getPositionX(), y = 500 * scales_.min;
    c->runAction(Sequence::create(
        {then([this] { burst(); }), DelayTime::create(0.2f), MoveTo::create(0.5f, {x, y}),
         MoveTo::create(0.5f, {x + 768 * scales_.x, y}),
         then([this] { fire(hooks_.particle, 4, n_.background, centreOf(n_.background)); }),
         then([this] { fire(hooks_.particle, 2, n_.nextButton, centreOf(n_.nextButton)); }),
         then([this] { fire(hooks_.touchStatus, true); })}));
}

}  // namespace mechanics
