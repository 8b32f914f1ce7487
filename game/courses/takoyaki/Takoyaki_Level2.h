// Takoyaki_Level2.h: the takoyaki batter. After the story board (card 1) seven tools come in one
// after the other, each with a whoosh: the flour pack, the egg plate (two eggs carried one at a
// time), the water jug, the dashi bottle, the salt shaker and the soy sauce bottle are each
// dragged onto the bowl and emptied into it; then the chopsticks stir the batter through its four
// stages, the chopsticks leave, ribbons fall and Next is shown. Next leads to the takoyaki machine.
// The pours, the egg cracks, the soy stream and the stir are the shared batter mechanic
// (PourAndStir) on its takoyaki table; the drop test is a hidden drag probe that follows the
// finger, the stir's the chopsticks' own box. This screen builds the bowl and the tools, brings
// each step in and points the hint. The flour pack can be taken while it still slides in (touch
// is already on from the story board's close). Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/PourAndStir.h"

#include <engine/grid.h>

#include <optional>

class Takoyaki_Level2 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Takoyaki_Level2>(); }
    static Takoyaki_Level2* create() { return makeZeroFilled<Takoyaki_Level2>(); }
    Takoyaki_Level2() : LevelScreen("Takoyaki_Level2") {}
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // For tests and tools.
    enum Step { Flour = 1, Eggs = 2, Water = 3, Dashi = 4, Salt = 5, Soy = 6, Chopsticks = 7 };
    engine::Sprite* getTool(int step) const;  // the egg plate for Eggs
    // Where the step's tool rests once it has slid in; the hint's point of the step.
    engine::Vec2 getHome(int step) const;
    engine::Vec2 getHintPoint(int step) const;
    engine::Sprite* getPlateEgg(int i) const { return i == 1 || i == 2 ? plateEggs[i - 1] : nullptr; }
    engine::Sprite* getBowlEgg(int i) const { return i == 1 || i == 2 ? bowlEggs[i - 1] : nullptr; }
    engine::Sprite* getDragEgg() const { return dragEgg; }
    engine::Sprite* getLayer(int step) const;  // the bowl layer a pour fills (1, 3 to 6)
    engine::Sprite* getBatter() const { return batter; }
    engine::Sprite* getBowlBack() const { return bowlBack; }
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
    void logInBowl() const;

    engine::Sprite* bowlBack;
    engine::Sprite* bowlFront;
    engine::Sprite* bowlFlour;
    engine::Sprite* bowlEggs[2];
    engine::Sprite* bowlWater;
    engine::Sprite* bowlDashi;
    engine::Sprite* bowlSalt;
    engine::Sprite* bowlSoy;
    engine::NodeGrid* batterGrid;
    engine::Sprite* batter;

    engine::Sprite* flourPack;
    engine::Sprite* flourInPack;
    engine::Sprite* eggPlate;
    engine::Sprite* plateEggs[2];
    engine::Sprite* dragEgg;
    engine::Sprite* waterJug;
    engine::Sprite* dashiBottle;
    engine::Sprite* saltShaker;
    engine::Sprite* soyBottle;
    engine::Sprite* chopsticks;
    engine::Node* streams[6];  // by step: the particle stream of each pour (none for the soy bottle)
    engine::Sprite* dropTarget;
    engine::Sprite* dragProbe;

    std::optional<mechanics::PourAndStir> mix;
};
