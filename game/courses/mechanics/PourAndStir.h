// PourAndStir.h: the batter bowl's step mechanics, shared by the okonomiyaki, takoyaki and
// tempura batter screens.
//
// A batter screen brings its tools in one step at a time (its own ToolEntry, which also gives
// the step's tool tag 10) and hands its three touch handlers to a PourAndStir, which plays the
// step the screen's table describes:
//
//  - a pour: the held container reaches the bowl, tilts, shows its particle stream with a
//    looped sound while the bowl's layer fades in, rights itself, goes back and out, and the
//    next step begins (PourMotion::Tilt); the salt shaker turns over the bowl and shakes
//    (PourMotion::Shake); a bottle tilts and runs a two-frame stream sprite (PourMotion::Stream);
//  - the egg crack: an egg carried from the plate cracks over the bowl and its yolk settles with
//    a two-frame animation; two eggs, then the next step;
//  - the stir: the chopsticks moved over the bowl lower the ingredient layers and raise the
//    batter; stirring periods (a 3-s timer on the background, each starting a 10-s wave on the
//    batter grid) advance the stir stage to 4, where the chopsticks leave and Next is shown.
//
// The drop test of a pour or an egg is either the held object's own box (DropTest::HeldBox)
// or a hidden drag probe that follows the finger (DropTest::Probe), against the drop target's
// box; the stir always tests the chopsticks' own box.
//
// Touch handling, as the screen calls it (step = its stepCounter):
//   touchBegan(point, step)  tests the armed tool of the step (tag 10) or, at the egg step, the
//                            two plate eggs; on a pick it calls `picked` (the screen's
//                            ToolTapCommon) and shows the held picture; true when picked.
//   touchMoved(point, step)  carries the held object; a drop starts the step's chain.
//   touchEnded(step)         the early release: the held object goes back, nothing is lost.
// isHolding() is the screen's toolPicked. All chains end in the screen's hooks: toolEntry,
// handIndication, particle (kind 1 on bowlFront after each ingredient, 4 on the background and 2
// on the Next button at the end of the stir), touchStatus, hideHint, praise.
//
// On a level screen (LevelHooks.h), at the end of addSprites:
//     mix.emplace(mechanics::takoyakiBatterTable(), nodes, mechanics::levelHooks(this),
//                 mechanics::designScalesOf(*this));
//     mix->picked = [this] { ToolTapCommon(); };
// and in the touch hooks, e.g. touchMoved():
//     mix->touchMoved(touchLocation, stepCounter);
//     toolPicked = mix->isHolding() ? 1 : 0;
#pragma once

#include "courses/mechanics/MechanicKit.h"

#include <engine/grid.h>
#include <engine/sprite.h>

#include <array>
#include <functional>
#include <vector>

namespace mechanics {

enum class PourMotion { Tilt, Shake, Stream };
enum class DropTest { HeldBox, Probe };

// One ingredient step brought in a container. Times are seconds; a time of 0 where a move is
// asked means "placed at once".
struct PourRow {
    int step = 0;
    PourMotion motion = PourMotion::Tilt;
    const char* heldPicture = nullptr;  // shown at the pick (null keeps the picture)
    const char* restPicture = nullptr;  // the resting picture the early release gives back
    DesignPoint restAt{};                 // where the early release sends the tool (0.5 s)
    bool restPictureFirst = false;      // the resting picture comes before the return move

    // The tool's timeline from the drop.
    DesignPoint pourAt{};
    float toPour = 0.5f;
    float tilt = -60;                        // degrees; Shake: turned together with the move
    const char* tiltedPicture = nullptr;     // after the tilt
    float hold = 5.4f;
    const char* rightedPicture = nullptr;    // after righting again
    DesignPoint backAt{};
    const char* backPicture = nullptr;       // after the move back (or with it, for a Shake)
    float waitBack = 0;
    DesignPoint outAt{};

    // Shake: a jump to shakeAt (height, jumps) in 1 s after 0.1 s, then `hold`, then 1 s back
    // while turning upright in 0.5 s; the success burst follows, 0.5 s, out.
    DesignPoint shakeAt{};
    float shakeHeight = 15;
    int shakeJumps = 2;

    // Stream (a bottle): 1 s after the drop a stream sprite of two frames becomes the bottle's
    // child for streamShown seconds with a looped sound while the layer fades in streamShown
    // seconds; then the effects stop, the praise voice, 0.25 s, the burst, afterBurst, upright in
    // 0.2 s, back, waitBack, out.
    std::array<const char*, 2> streamFrames{};
    engine::Vec2 streamAt{};
    float streamRotation = 100;
    float streamShown = 3;
    float afterBurst = 1.1f;

    // The particle stream (a child of the tool): shown from streamDelay for streamTime seconds,
    // its looped sound starting as it shows; all effects stop as it hides.
    float streamDelay = 1.2f;
    float streamTime = 5;
    const char* streamSound = nullptr;

    // The bowl layer: from layerDelay, a fade to 255 in layerTime (grow: a scale to 1 instead);
    // layerScaleTime > 0 scales it to 1 meanwhile. The success burst (kind 1 on bowlFront) comes
    // burstAfter seconds after the layer's change, except for a Shake and a Stream.
    float layerDelay = 1.2f;
    float layerTime = 5;
    bool layerGrows = false;
    float layerScaleTime = 0;
    float burstAfter = 0;

    // What is inside the tool (flour in its pack): from contentsDelay for contentsTime it sinks
    // contentsDrop units and, when contentsScale > 0, scales to it.
    float contentsDelay = 0;
    float contentsTime = 5;
    float contentsDrop = 0;
    float contentsScale = 0;
};

// The egg step: two eggs from the plate.
struct EggRow {
    enum class Crack {
        OnTheRim,    // the egg appears in the bowl, knocks on the rim there and slides to its place
        InTheAir,    // the carried egg knocks over the bowl; the bowl egg appears 2 s after the drop
    };
    int step = 2;
    Crack crack = Crack::InTheAir;
    const char* crackSound = "crack_egg.mp3";
    const char* crackedPicture = nullptr;   // OnTheRim: the bowl egg's; InTheAir: the carried egg's
    const char* wholePicture = "screen1_egg_plate.png";  // the carried egg again, once parked
    const char* bowlEggPicture = nullptr;   // given to the bowl egg as it appears (InTheAir)
    std::array<const char*, 2> yolkFrames{"tem3_egg3.png", "tem3_egg4.png"};
    float yolkFrame = 0.2f;
    DesignPoint parkAfterDrop{};              // the carried egg's place once cracked
    DesignPoint parkAfterRelease{};           // and after an early release
    float releaseMove = 0;                  // > 0: the carried egg first flies to releaseTo
    DesignPoint releaseTo{};
    float plateEggBack = 0;                 // the plate egg shows again after this
    // OnTheRim: in bowlBack's units.
    engine::Vec2 bowlEggStart{}, rim{}, rimJumpTo{};
    std::array<engine::Vec2, 2> eggTargets{};
    // InTheAir: the carried egg's way, in design points.
    DesignPoint knockAt{}, afterCrackTo{};
    // After the second yolk: a pause, a success burst, then the next step (< 0: straight on).
    float burstBeforeNext = -1;
};

// The stir, the last step.
struct StirRow {
    int step = 7;
    // Follow box (design units, x by designScaleX, y by designScaleMin, edges included).
    float followMinX = 290, followMaxX = 540, followMinY = 355, followMaxY = 525;
    bool moveTargetAtPick = false;  // the drop target moves to targetAtPick when picked
    DesignPoint targetAtPick{};
    const char* restPicture = "tako_chopstick1.png";
    const char* stirringPicture = "tako_chopstick2.png";
    const char* sound = "yogurt.mp3";
    std::array<const char*, 3> stagePictures{};  // the batter at stages 2, 3 and 4
    // While mixing, the bowl eggs take the flour's opacity - 2 like the other layers (else each
    // loses 2 from its own).
    bool eggsFollowLead = false;
    DesignPoint releaseTo = design(430, 525);
};

// Everything one batter screen plays.
struct PourStirTable {
    DropTest drop = DropTest::Probe;
    const char* releaseSound = nullptr;  // played by every early release (null: none)
    std::vector<PourRow> pours;  // the table must outlive the mechanic (the tables below are static)
    EggRow eggs{};
    StirRow stir{};

    const PourRow* pourOf(int step) const;
};

// The tables of the three batter screens.
const PourStirTable& okonomiyakiBatterTable();
const PourStirTable& takoyakiBatterTable();
const PourStirTable& tempuraBatterTable();

// The nodes a PourAndStir works on; all made and owned by the screen.
struct PourStirNodes {
    struct Step {
        engine::RefPtr<engine::Sprite> tool;
        engine::RefPtr<engine::Node> stream;    // the particle stream (null for a Stream bottle)
        engine::RefPtr<engine::Node> layer;     // the bowl layer the step fills
        engine::RefPtr<engine::Node> contents;  // what sinks inside the tool (may be null)
    };
    std::array<Step, 8> steps{};  // by step number (1 to 6 pours; 7 the chopsticks)

    engine::RefPtr<engine::Node> dropTarget;
    engine::RefPtr<engine::Node> dragProbe;  // DropTest::Probe
    engine::RefPtr<engine::Node> background;  // timer of the stirring periods; its tag marks a bout
    engine::RefPtr<engine::Node> bowlBack;
    engine::RefPtr<engine::Node> bowlFront;   // timer of the stir sound; the bursts' node
    engine::RefPtr<engine::Node> nextButton;

    engine::RefPtr<engine::Node> eggPlate;
    engine::RefPtr<engine::Sprite> dragEgg;
    std::array<engine::RefPtr<engine::Sprite>, 2> plateEggs{};
    std::array<engine::RefPtr<engine::Sprite>, 2> bowlEggs{};

    engine::RefPtr<engine::NodeGrid> batterGrid;
    engine::RefPtr<engine::Sprite> batter;
    engine::RefPtr<engine::Node> leadLayer;             // the flour: the layer the mix is measured by
    std::vector<engine::RefPtr<engine::Node>> followLayers;       // set to the lead's opacity - 2
};

class PourAndStir {
public:
    // Extra hook of this mechanic: the screen's ToolTapCommon, at every pick.
    std::function<void()> picked;
    // Told each time the stir stage changes (1 to 4).
    std::function<void(int stage)> stageChanged;

    PourAndStir(const PourStirTable& table, const PourStirNodes& nodes, ScreenHooks hooks, DesignScales scales);

    bool touchBegan(engine::Vec2 point, int step);
    void touchMoved(engine::Vec2 point, int step);
    void touchEnded(int step);

    bool isHolding() const { return held_; }
    int stirStage() const { return stirStage_; }
    int eggsCracked() const { return eggsCracked_; }
    int eggIndex() const { return eggIndex_; }  // 1 or 2: the egg carried last

    // Constants of the stir.
    static constexpr int kMixFloor = 31, kMixStep = 2;
    static constexpr float kSoundEvery = 1.5f, kWobbleHalf = 0.75f, kPeriod = 3, kWaveTime = 10;

private:
    void pour(const PourRow& row, const PourStirNodes::Step& n);
    void pourTilt(const PourRow& row, const PourStirNodes::Step& n);
    void pourShake(const PourRow& row, const PourStirNodes::Step& n);
    void pourStream(const PourRow& row, const PourStirNodes::Step& n);
    void layerFill(const PourRow& row, const PourStirNodes::Step& n);
    void crackEgg();
    void yolk(engine::Sprite* egg);
    void stirMove(engine::Vec2 point);
    void stirPeriod(engine::Sprite* chopsticks);
    void finishStir(engine::Sprite* chopsticks);
    void commonRelease();
    void burst();
    engine::Vec2 at(DesignPoint p) const { return p.at(scales_); }

    const PourStirTable& table_;
    PourStirNodes n_{};
    ScreenHooks hooks_{};
    DesignScales scales_{};
    bool held_ = false;
    int eggIndex_ = 0;
    int eggsCracked_ = 0;
    int stirStage_ = 0;
};

}  // namespace mechanics
