// BatterScreen.h: the frame of the batter screens (okonomiyaki, tempura, takoyaki), the level screens
// played on the shared pour-and-stir mechanic (mechanics/PourAndStir.h).
//
// What it holds: the members every batter screen has (the bowl's back and front, the flour and
// the two bowl eggs, the batter and its wave grid, the flour pack, the egg plate with its two
// eggs and the carried egg, the water jug, the baking powder, the salt shaker, the chopsticks,
// the drop target and the particle stream of each pour); each tool's place by step (where it
// waits, where it rests once it has slid in, where HandIndication points); the mechanic itself.
//
// A batter screen, derived from it:
//   - gives its row name and its places table to the constructor;
//   - makes its sprites in addSprites, in drawing order (addTool() for a tool at its waiting
//     place, addStream() for a pour's particle stream; the water jug, the baking powder, the box
//     of step 5 and the salt shaker, alike on every batter screen, with their own helpers), then
//     ends addSprites with startMix(table, step 5's nodes) (startMixWithSteps where steps 4 to 6
//     are tools of its own); every other node comes from the members here. A missing sprite
//     leaves the mechanic unmade and creation fails;
//   - brings each step in with its own ToolEntry (enterTool to getHome(step));
//   - calls BatterScreen's touch handlers from its own after its bookkeeping (touch points, log).
// HandIndication points hand hint 1 at the step's place; a tool picked while it slides in stays
// where the finger took it. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/PourAndStir.h"

#include <engine/grid.h>

#include <array>
#include <optional>

class BatterScreen : public LevelScreen {
public:
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // For tests and tools.
    enum Step { Flour = 1, Eggs = 2, Water = 3, BakingPowder = 4, Fifth = 5, Salt = 6, Chopsticks = 7 };
    engine::Sprite* getTool(int step) const;    // the egg plate for Eggs
    engine::Sprite* getLayer(int step) const;   // the bowl layer a pour fills (1, 3 to 6)
    engine::Node* getStream(int step) const;    // the particle stream of a pour (1, 3 to 6)
    // Where the step's tool rests once it has slid in; the hint's point of the step.
    engine::Vec2 getHome(int step) const;
    engine::Vec2 getHintPoint(int step) const;
    engine::Sprite* getPlateEgg(int i) const { return i == 1 || i == 2 ? plateEggs[i - 1] : nullptr; }
    engine::Sprite* getBowlEgg(int i) const { return i == 1 || i == 2 ? bowlEggs[i - 1] : nullptr; }
    engine::Sprite* getDragEgg() const { return dragEgg; }
    engine::Sprite* getBatter() const { return batter; }
    engine::Sprite* getBowlBack() const { return bowlBack; }
    engine::Sprite* getBowlFront() const { return bowlFront; }
    engine::Sprite* getDropTarget() const { return dropTarget; }
    int getStirStage() const { return mix ? mix->stirStage() : 0; }
    int getEggsCracked() const { return mix ? mix->eggsCracked() : 0; }

    struct StepPlace {
        float startX = 0, startY = 0;  // where the tool waits, at the right edge or beyond it
        float homeX = 0, homeY = 0;    // where its slide ends
        float hintX = 0, hintY = 0;    // HandIndication's hint
    };
    using StepPlaces = std::array<StepPlace, 8>;  // by step; [0] unused

protected:
    BatterScreen(const char* rowName, const StepPlaces& places) : LevelScreen(rowName), places_(&places) {}

    void HandIndication() override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;

    // The step's tool at its waiting place, scale M, added at z; null if it cannot be made.
    engine::Sprite* addTool(int step, const char* file, int z);
    // A pour's particle stream: a hidden child of the tool at `at` (the tool's units), rotated.
    engine::Node* addStream(const char* plist, engine::Sprite* tool, engine::Vec2 at, float rotation);
    // The water jug, the baking powder and the salt shaker with their streams (z 7).
    void addWaterJug();
    void addBakingPowder();
    void addSaltShaker();
    // The box of step 5 (z 7, 0.85 x M): `inside` at its centre, the stream of "yeast-1.plist"
    // drawn with "starch_dot.png", the box's front over both. Null when the box cannot be made.
    engine::Sprite* addSiftBox(const char* box, const char* inside, const char* front, engine::RefPtr<engine::Sprite>* insideOut);
    // Builds the mechanic on the members and step 5's nodes (the drag probe where the table asks
    // for one); nothing when a node is missing.
    void startMix(const mechanics::PourStirTable& table, const mechanics::PourStirNodes::Step& fifth,
                  engine::Node* dragProbe = nullptr);
    // The same for a screen whose steps 4 to 6 are tools of its own (their nodes given, in order).
    void startMixWithSteps(const mechanics::PourStirTable& table,
                           const std::array<mechanics::PourStirNodes::Step, 3>& fourToSix, engine::Node* dragProbe);

    engine::RefPtr<engine::Sprite> dropTarget;
    engine::RefPtr<engine::Sprite> bowlBack;
    engine::RefPtr<engine::Sprite> bowlFront;
    engine::RefPtr<engine::Sprite> bowlFlour;
    engine::RefPtr<engine::Sprite> bowlEggs[2];
    engine::RefPtr<engine::Sprite> bowlWater;
    engine::RefPtr<engine::Sprite> bowlBakingPowder;
    engine::RefPtr<engine::Sprite> bowlSalt;
    engine::RefPtr<engine::NodeGrid> batterGrid;
    engine::RefPtr<engine::Sprite> batter;

    engine::RefPtr<engine::Sprite> flourPack;
    engine::RefPtr<engine::Sprite> flourInPack;
    engine::RefPtr<engine::Sprite> eggPlate;
    engine::RefPtr<engine::Sprite> plateEggs[2];
    engine::RefPtr<engine::Sprite> dragEgg;
    engine::RefPtr<engine::Sprite> waterJug;
    engine::RefPtr<engine::Sprite> bakingPowder;
    engine::RefPtr<engine::Sprite> saltShaker;
    engine::RefPtr<engine::Sprite> chopsticks;
    engine::RefPtr<engine::Node> streams[7];  // by step: the particle stream of each pour

    std::optional<mechanics::PourAndStir> mix;

private:
    const StepPlaces* places_ = nullptr;
    mechanics::PourStirNodes nodes_{};
};

// The batter screens whose drops a hidden drag probe under the finger decides (tempura,
// takoyaki): each step's entry plays "whoo_came.mp3" (DelaySound 5), the egg plate leaves to
// (1138, 700) as the water jug comes in 0.7 s later, the chopsticks come via (430, 625);
// ToolTapCommon points 100 x M above the drop target where it stands; DelaySound 1 to 3 are the
// pouring, powder and stirring sounds; the touch is kept in the egg plate's space
// (touchLocationInNode) and moves and ends log it in the bowl's. A derived screen makes its
// sprites (with dragProbe) and starts the mix in addSprites.
class ProbeBatterScreen : public BatterScreen {
protected:
    ProbeBatterScreen(const char* rowName, const StepPlaces& places) : BatterScreen(rowName, places) {}

    void ToolEntry() override;
    void DelaySound(int code) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;

    engine::RefPtr<engine::Sprite> dragProbe;

private:
    void storePlatePoint();
    void logInBowl() const;
};
