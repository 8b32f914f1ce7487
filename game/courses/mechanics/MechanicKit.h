// MechanicKit.h: what the shared step mechanics (pour and stir, oil scratch, bowl tilt) have in
// common: design points, the screen hooks they call back through, and box tests.
//
// A mechanic is a plain object that a step screen owns as a member. It works on sprites the
// screen made (it never adds or removes a node of its own, except the bottle stream sprite of a
// stream pour) and runs its timelines as action sequences on those nodes, so a screen that goes
// away takes every running chain with it. It tells the screen what happened through ScreenHooks,
// a set of plain callbacks the screen binds to its own members (DelayParticle, ToolEntry,
// HandIndication, TouchStatus, ...); an empty hook is skipped. Sounds go straight to the engine's
// audio player: a mechanic's table names its sound files. A screen builds its mechanic once its
// sprites exist (an std::optional member, emplaced at the end of addSprites), with one of the
// static table rows the mechanic's header lists.
//
// Points in the tables are design points. DesignPoint::at() turns one into a screen point with the
// screen's design scales: x by designScaleX and y by designScaleMin (the gameplay placement), y by
// designScaleY for the few points that say so, or unscaled (parking places far off screen, and
// points inside a parent's own units).
#pragma once

#include <engine/actions.h>
#include <engine/math.h>
#include <engine/node.h>
#include <engine/sprite.h>

#include <array>
#include <functional>
#include <string>

namespace mechanics {

struct DesignScales {
    float x = 1, y = 1, min = 1;  // designScaleX, designScaleY, designScaleMin
};

struct DesignPoint {
    enum class Scale { Min, Y, None };
    float x = 0, y = 0;
    Scale scale = Scale::Min;

    engine::Vec2 at(const DesignScales& s) const {
        switch (scale) {
            case Scale::Min: return {x * s.x, y * s.min};
            case Scale::Y: return {x * s.x, y * s.y};
            case Scale::None: break;
        }
        return {x, y};
    }
};

// Shorthands for table rows.
constexpr DesignPoint design(float x, float y) { return {x, y, DesignPoint::Scale::Min}; }
constexpr DesignPoint designY(float x, float y) { return {x, y, DesignPoint::Scale::Y}; }
constexpr DesignPoint unscaled(float x, float y) { return {x, y, DesignPoint::Scale::None}; }

// The screen's side of a mechanic. Each is optional.
struct ScreenHooks {
    // DelayParticle: celebration `kind` (1 burst and praise, 2 Next shown, 4 ribbons, 5 falling
    // pieces) on `node` at `point` in the node's own units.
    std::function<void(int kind, engine::Node* node, engine::Vec2 point)> particle;
    // ToolEntry: the step's chain is over, the next step begins.
    std::function<void()> toolEntry;
    // HandIndication: the hint comes back for the current step and touch comes on 0.3 s later.
    std::function<void()> handIndication;
    // TouchStatus: the touch listener and the menu on or off.
    std::function<void(bool on)> touchStatus;
    // Hand hint 1 hidden.
    std::function<void()> hideHint;
    // ArrowMove with hand hint 1 at a screen point, rotation in degrees, bobbing (type 2).
    std::function<void(engine::Vec2 point, float rotation)> pointHint;
    // onFeedBackSound: the praise voice.
    std::function<void()> praise;
};

// Bounding box of a node in world units (its box in its parent, taken through the parent's
// placement); for a direct child of a screen at the origin this is its plain bounding box.
engine::Rect worldBox(const engine::Node* node);
bool boxesMeet(const engine::Node* a, const engine::Node* b);
// Half the node's content size: "the centre of its content".
engine::Vec2 centreOf(const engine::Node* node);
// A timer node runs while it has any running action.
inline bool isBusy(const engine::Node* node) { return node->getNumberOfRunningActions() > 0; }
// The throttle of a timer node: when the node runs nothing, it runs a delay of `seconds` and the
// answer is true; otherwise false.
bool nodeTimerExpired(engine::Node* node, float seconds);

// The bottle stream: a sprite of the first frame becomes the bottle's child at `at` (the
// bottle's units), rotated by `rotation` (which cancels the bottle's tilt), anchored at (0.5, 1);
// it shows for `shown` seconds and hides, while it loops the two frames at 0.2 s each for ever.
// The caller starts the pouring sound. Null when the picture cannot be made.
engine::Sprite* bottleStream(engine::Sprite* bottle, const std::array<const char*, 2>& frames, engine::Vec2 at,
                             float rotation, float shown);

// Falling pieces from a tipped bowl (celebration kind 5 of the bowl tilt): "vanillaParticle.plist"
// with the pieces' picture as its texture, scale 0.4, at `at` on the node (the bowl's units),
// turned 45 degrees so that it falls upright from a bowl tilted to -45; it removes itself after
// `lasts` seconds (0: it stays). Null when it cannot be made.
engine::Node* fallingPieces(engine::Node* bowl, engine::Vec2 at, const char* texture, float lasts);

// One of the five fireworks, "fW_0.plist" to "fW_4.plist", picked by the game's random generator
// (one draw, made whether or not there is a parent), at `at` on parent. Null without a parent.
engine::Node* randomFirework(engine::Node* parent, engine::Vec2 at);

// Effects with pitch 1, pan 0, gain 1; an empty name plays nothing and returns 0.
unsigned playSound(const char* file, bool loop = false);
// DelaySound code 99.
void stopAllSounds();

// A callback step inside a sequence.
inline engine::FiniteTimeAction* then(std::function<void()> fn) { return engine::CallFunc::create(std::move(fn)); }
// Calls a hook when it is set.
template <class F, class... A>
void fire(const F& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}

}  // namespace mechanics
