// Sushi_Level2.h: the second screen of the sushi course, seasoning and stirring the rice. After
// the story board (card 1) three tools slide in from the right one after the other and are
// dragged over the bowl:
//  1. the salt shaker: shaken over the bowl, the salt shows on the rice (4 s, then the bottle);
//  2. the vinegar bottle: five drops, one a second, each darkening the vinegar by 50 of opacity
//     (9 s, then the spoon);
//  3. the spoon, used continuously: every move that finds it over the bowl is one stirring step;
//     the sound restarts at most once a second, the rice wobbles, and the first step of each 3-s
//     window advances the stage (0 plain, 1 to 3 stirring with the wave over the rice, 4 mixed).
//     A release keeps the stage. Mixed: the spoon leaves, ribbons fall, Next is shown.
// A tool let go away from the bowl returns home and is armed again. Next leads to the cucumber.
// Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"

#include <engine/grid.h>
#include <engine/particles.h>

class Sushi_Level2 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Sushi_Level2>(); }
    static Sushi_Level2* create() { return makeZeroFilled<Sushi_Level2>(); }
    Sushi_Level2() : LevelScreen("Sushi_Level2") {}
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // One vinegar drop; scheduled every second while the bottle pours.
    void VinegarAction();

    // For tests and tools.
    enum Tool { Shaker = 1, Bottle = 2, Spoon = 3 };
    engine::Sprite* getTool(int phase) const;
    engine::Vec2 getHome(int phase) const;
    engine::Sprite* getBowlFront() const { return bowlFront; }
    engine::Sprite* getPlainRice() const { return plainRice; }
    engine::Sprite* getSaltLayer() const { return saltLayer; }
    engine::Sprite* getVinegarLayer() const { return vinegarLayer; }
    engine::Sprite* getVinegarDrop(int n) const { return n >= 1 && n <= 5 ? vinegarDrops[n] : nullptr; }
    engine::Sprite* getMixedRice() const { return mixedRice; }
    engine::NodeGrid* getWaveGrid() const { return waveGrid; }
    engine::ParticleSystem* getSaltParticle() const { return saltParticle; }
    engine::Sprite* getDropTarget() const { return dropTarget; }
    int getStirStage() const { return stirStage; }

protected:
    void addSprites() override;
    void ToolEntry() override;
    void HandIndication() override;
    void DelayTask(int code) override;
    void DelaySound(int code) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;

private:
    void salt();
    void vinegar();
    void stir();
    void mixed();
    void stopStirring();

    engine::RefPtr<engine::Sprite> bowlBack;
    engine::RefPtr<engine::Sprite> plainRice;
    engine::RefPtr<engine::Sprite> saltLayer;
    engine::RefPtr<engine::Sprite> vinegarLayer;
    engine::RefPtr<engine::Sprite> bowlFront;
    engine::RefPtr<engine::Sprite> saltShaker;
    engine::RefPtr<engine::ParticleSystem> saltParticle;
    engine::RefPtr<engine::Sprite> vinegarBottle;
    engine::RefPtr<engine::Sprite> vinegarDrops[6];  // 1 to 5
    engine::RefPtr<engine::Sprite> stirSpoon;
    engine::RefPtr<engine::Sprite> mixedRice;
    engine::RefPtr<engine::NodeGrid> waveGrid;
    engine::RefPtr<engine::Sprite> dropTarget;
    int stirStage = 0;  // 0 not stirred, 1 to 3 stirring, 4 mixed
};
