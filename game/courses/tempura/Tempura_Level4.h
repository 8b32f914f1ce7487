// Tempura_Level4.h: the tempura batter. After the story board (card 2) seven tools come in from
// the right one after the other: the flour pack, the egg plate (two eggs carried one at a time
// and cracked over the bowl), the water jug, the baking powder, the corn starch and the salt
// shaker are each dragged onto the bowl and emptied into it; then the chopsticks stir the batter
// through its four stages, the chopsticks leave, ribbons fall and Next is shown. Next leads to
// the coating screen. The batter is the same whatever food was picked on the shelf.
// The pours, the egg cracks and the stir are the shared batter mechanic (PourAndStir) on its
// tempura table: a hidden drag probe under the finger decides the drops, the chopsticks' own box
// the stir. This screen builds the bowl and the tools, brings each step in and points the hint.
// Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/PourAndStir.h"

#include <engine/grid.h>

#include <optional>

class Tempura_Level4 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level4>(); }
    static Tempura_Level4* create() { return makeZeroFilled<Tempura_Level4>(); }
    Tempura_Level4() : LevelScreen("Tempura_Level4") {}
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // For tests and tools.
    enum Step { Flour = 1, Eggs = 2, Water = 3, BakingPowder = 4, CornStarch = 5, Salt = 6, Chopsticks = 7 };
    engine::Sprite* getTool(int step) const;  // the egg plate for Eggs
    // Where the step's tool rests once it has slid in; the hint's point of the step.
    engine::Vec2 getHome(int step) const;
    engine::Vec2 getHintPoint(int step) const;
    engine::Sprite* getPlateEgg(int i) const { return i == 1 || i == 2 ? plateEggs[i - 1] : nullptr; }
    engine::Sprite* getBowlEgg(int i) const { return i == 1 || i == 2 ? bowlEggs[i - 1] : nullptr; }
    engine::Sprite* getDragEgg() const { return dragEgg; }
    engine::Sprite* getLayer(int step) const;   // the bowl layer a pour fills (1, 3 to 6)
    engine::Node* getStream(int step) const;    // the particle stream of a pour (1, 3 to 6)
    engine::Sprite* getBatter() const { return batter; }
    engine::Sprite* getBowlFront() const { return bowlFront; }
    engine::Sprite* getDropTarget() const { return dropTarget; }
    engine::Sprite* getDragProbe() const { return dragProbe; }
    int getStirStage() const { return mix ? mix->stirStage() : 0; }
    int getEggsCracked() const { return mix ? mix->eggsCracked() : 0; }

protected:
    void addSprites() override;
    void ToolEntry() override;
    void HandIndication() override;
    void DelaySound(int code) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;

private:
    engine::Node* stream(const char* plist, engine::Sprite* tool, engine::Vec2 at, float rotation);
    void storePlatePoint();

    engine::Sprite* dropTarget;
    engine::Sprite* dragProbe;
    engine::Sprite* bowlBack;
    engine::Sprite* bowlFront;
    engine::Sprite* bowlFlour;
    engine::Sprite* bowlEggs[2];
    engine::Sprite* bowlWater;
    engine::Sprite* bowlBakingPowder;
    engine::Sprite* bowlCornStarch;
    engine::Sprite* bowlSalt;
    engine::NodeGrid* batterGrid;
    engine::Sprite* batter;

    engine::Sprite* flourPack;
    engine::Sprite* flourInPack;
    engine::Sprite* eggPlate;
    engine::Sprite* plateEggs[2];
    engine::Sprite* dragEgg;
    engine::Sprite* waterJug;
    engine::Sprite* bakingPowder;
    engine::Sprite* cornStarch;
    engine::Sprite* starchInBox;
    engine::Sprite* saltShaker;
    engine::Sprite* chopsticks;
    engine::Node* streams[7];  // by step: the particle stream of each pour

    std::optional<mechanics::PourAndStir> mix;
};
