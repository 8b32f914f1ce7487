// BowlTilt.h: a topping bowl tipped out over the food, shared by the okonomiyaki stove and
// toppings screens and the takoyaki machine and toppings screens.
//
// The picked bowl shows its tilted picture and follows the finger with the drag probe; when the
// probe's box meets the drop target's box while the bowl is armed, the bowl turns to -45 degrees
// over the food, starts its looped pouring sound and its falling-pieces particle (the screen's
// DelayParticle kind 5, on the bowl at (5, 111) in its units), holds or sweeps over the food,
// stops the sounds, rights itself, goes back upright to its resting place, bursts (kind 1), and
// after 0.5 s (and, where it leaves, a move out) the next step begins. Meanwhile the bowl's
// contents go and the food's layers fade in, each group at its own time.
//
// The screen does its own pick test, pick sound, hint and toolPicked; then:
//   pick()        the tilted picture
//   move(point)   the bowl (and a separate front) and the probe to the point; true on the drop
//                 (the bowl is no longer held; touch is off until the next step's hint)
//   release()     the early release: back upright to the resting place, then the hint
// Hooks: hideHint, touchStatus, particle (kinds 5 and 1), toolEntry, handIndication.
#pragma once

#include "courses/mechanics/MechanicKit.h"

#include <engine/sprite.h>

#include <vector>

namespace mechanics {

struct BowlTiltRow {
    const char* upright = nullptr;
    const char* tilted = nullptr;
    int armedTag = 10;  // the bowl drops only with this tag, which then becomes spentTag
    int spentTag = 9;
    DesignPoint tiltAt{};
    float tilt = -45;
    const char* sound = nullptr;  // looped, 0.1 s after the tilt
    engine::Vec2 particleAt{5, 111};
    float pourHold = 0;                  // a plain wait over the food
    std::vector<DesignPoint> sweep{};      // or moves of 1 s each over it
    float afterPour = 0.5f;              // after the sounds stop, before righting
    DesignPoint restAt = design(384, 705);
    bool leaves = true;                  // moves out after the burst
    DesignPoint exitAt = design(1150, 711);
    // The bowl's contents, from contentsDelay: moved by contentsMove in contentsMoveTime,
    // faded out in contentsFade and/or shrunk to nothing in contentsShrink (0: not).
    float contentsDelay = 1.1f;
    engine::Vec2 contentsMove{};
    float contentsMoveTime = 0;
    float contentsFade = 0;
    float contentsShrink = 0;
    // The food's layers, one entry per group of BowlTiltNodes::layers: delay, then a fade to 255.
    struct LayerFade {
        float delay = 1.1f, time = 3;
    };
    std::vector<LayerFade> layers{};
};

// The rows: the stove's three toppings, the okonomiyaki green flakes, the takoyaki machine's
// three fillings and the takoyaki parsley.
const BowlTiltRow& stoveCabbageTilt();
const BowlTiltRow& stoveGreenOnionTilt();
const BowlTiltRow& stoveRedGingerTilt();
const BowlTiltRow& okonomiyakiFlakesTilt();
const BowlTiltRow& machineCarrotTilt();
const BowlTiltRow& machineOnionTilt();
const BowlTiltRow& machineOctopusTilt();
const BowlTiltRow& takoyakiParsleyTilt();

struct BowlTiltNodes {
    engine::RefPtr<engine::Sprite> bowl;
    engine::RefPtr<engine::Node> front;      // a front that is the bowl's sibling and moves with it (or null)
    engine::RefPtr<engine::Node> contents;
    std::vector<std::vector<engine::RefPtr<engine::Node>>> layers;  // groups, timed by the row's layers
    engine::RefPtr<engine::Node> probe;
    engine::RefPtr<engine::Node> target;
    engine::RefPtr<engine::Node> burstNode;  // kind 1 at its centre
};

class BowlTilt {
public:
    BowlTilt(const BowlTiltRow& row, const BowlTiltNodes& nodes, ScreenHooks hooks, DesignScales scales);

    void pick();
    bool move(engine::Vec2 point);
    void release();

    // Seconds from the drop to the next step.
    float chainTime() const;

private:
    std::vector<engine::FiniteTimeAction*> bowlChain(bool withCallbacks);
    engine::Vec2 at(DesignPoint p) const { return p.at(scales_); }

    const BowlTiltRow& row_;
    BowlTiltNodes n_{};
    ScreenHooks hooks_{};
    DesignScales scales_{};
};

}  // namespace mechanics
