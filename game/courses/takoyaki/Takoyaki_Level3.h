// Takoyaki_Level3.h: the takoyaki machine, third screen of the takoyaki course. After the story
// board (card 2), eight steps: the switch turns the machine on; the brush oils the plate (the
// shared oil scratch over sixteen oil points); the spoon scoops batter from its bowl and fills the
// seven holes one at a time; the carrot, onion and octopus bowls are tipped out over the machine
// (the shared bowl tilt), their pieces fading into the holes; the pick turns every ball through
// its cook states until it is done; the switch turns the machine off and the finish sequence
// shows Next, which leads to the toppings.
//
// A ball's tag is its cook state: 0 empty, 99 filled, 100 touched once by the pick, 101 and 102
// turned once and twice, 103 done. Each turn starts a delay on the ball (0.25 s after the first,
// 2 s after the others) and the ball takes no turn while that delay runs. Steps 3 and 7 count on
// these tags alone. The hole centres are the spoon's set until the pick is first taken up, then
// the pick's.
//
// Touches: the brush (tag 10), the spoon (armed by the batter bowl's tag 10; its own tag is its
// fill), the food bowls and the pick (tag 10) are taken up where they lie; the switch is tapped
// in the machine's own units. Lifting the finger early sends the held tool back; nothing done so
// far is lost. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"
#include "courses/mechanics/BowlTilt.h"
#include "courses/mechanics/OilScratch.h"

#include <engine/render_texture.h>

#include <array>
#include <optional>

class Takoyaki_Level3 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Takoyaki_Level3>(); }
    static Takoyaki_Level3* create() { return makeZeroFilled<Takoyaki_Level3>(); }
    Takoyaki_Level3() : LevelScreen("Takoyaki_Level3") {}
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    static constexpr int kBalls = 7;
    static constexpr int kFilled = 99;
    static constexpr int kDone = 103;

    enum Step { SwitchOn = 1, Oil = 2, Batter = 3, Carrot = 4, Onion = 5, Octopus = 6, Turn = 7, SwitchOff = 8 };
    enum Piece { CarrotPiece = 0, OnionPiece = 1, OctopusPiece = 2 };

    // For tests and tools.
    engine::Sprite* getMachine() const { return machine; }
    engine::Sprite* getSwitch() const { return machineSwitch; }
    engine::Sprite* getLight() const { return light; }
    engine::Sprite* getOiledPlate() const { return oiledPlate; }
    engine::Sprite* getBall(int j) const { return j >= 0 && j < kBalls ? balls[j] : nullptr; }
    engine::Sprite* getPiece(int j, int piece) const {
        return j >= 0 && j < kBalls && piece >= 0 && piece < 3 ? pieces[j][piece] : nullptr;
    }
    engine::Sprite* getBrush() const { return brush; }
    engine::Sprite* getOilBowl() const { return oilBowl; }
    engine::Sprite* getBatterBowl() const { return batterBowl; }
    engine::Sprite* getBatter() const { return batter; }
    engine::Sprite* getSpoon() const { return spoon; }
    engine::Sprite* getSpoonBatter() const { return spoonBatter; }
    // The food bowl of step 4, 5 or 6; null for other steps.
    engine::Sprite* getFoodBowl(int step) const;
    engine::Sprite* getFoodBowlContents(int step) const;
    engine::Sprite* getPick() const { return pick; }
    engine::Sprite* getOilPoint(int i) const { return i >= 1 && i <= 16 ? oilPoints[i - 1] : nullptr; }
    engine::Sprite* getDropTarget() const { return dropTarget; }
    engine::Sprite* getDragProbe() const { return dragProbe; }
    engine::Sprite* getEraser() const { return eraser; }
    engine::RenderTexture* getScratchLayer() const { return scratchLayer; }
    engine::Vec2 getHoleCentre(int j) const { return j >= 0 && j < kBalls ? holeCentres[j] : engine::Vec2(); }
    engine::Vec2 getSpoonHome() const { return spoonHome; }
    bool isScratchMade() const { return oil && oil->isReady(); }
    unsigned getRubSoundId() const { return oil ? oil->rubSoundId() : 0; }
    // Design points of the screen (x by designScaleX, y by designScaleMin).
    engine::Vec2 designPoint(float x, float y) const { return at(x, y); }

    // The oil scratch's snapshot and its erasing stamp.
    void GeneratingRenderTexture();
    void drawTextureRendering();

protected:
    void addSprites() override;
    void ToolEntry() override;
    void HandIndication() override;
    void DelayTask(int code) override;
    void DelaySound(int code) override;
    void DelayParticle(int kind, engine::Node* node, engine::Vec2 point) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;

private:
    bool addMachine();
    bool addTools();
    bool addFoodBowls();
    bool addScratch();
    void setHoleCentres(const engine::Vec2 (&set)[kBalls]);
    bool allBallsAt(int state) const;
    int firstBallNotAt(int state) const;
    bool probeOverHole(int j) const;

    void pickSpoon();
    void fillHole();
    void turnBall();
    void turnOnce(int j);
    // The switch at step 1 or 8.
    void tapSwitch();
    // A move to a design point.
    engine::FiniteTimeAction* moveTo(float seconds, float x, float y);

    engine::RefPtr<engine::Sprite> dropTarget;
    engine::RefPtr<engine::Sprite> dragProbe;
    engine::RefPtr<engine::Sprite> machine;
    engine::RefPtr<engine::Sprite> machineSwitch;
    engine::RefPtr<engine::Sprite> light;
    engine::RefPtr<engine::Sprite> oiledPlate;
    std::array<engine::RefPtr<engine::Sprite>, kBalls> balls;
    std::array<std::array<engine::RefPtr<engine::Sprite>, 3>, kBalls> pieces;
    engine::RefPtr<engine::Sprite> oilBowl;
    engine::RefPtr<engine::Sprite> oilBowlFront;
    engine::RefPtr<engine::Sprite> brush;
    engine::RefPtr<engine::Sprite> batterBowl;
    engine::RefPtr<engine::Sprite> batter;
    engine::RefPtr<engine::Sprite> spoon;
    engine::RefPtr<engine::Sprite> spoonBatter;
    std::array<engine::RefPtr<engine::Sprite>, 3> foodBowls;       // carrot, onion, octopus
    std::array<engine::RefPtr<engine::Sprite>, 3> foodContents;
    engine::RefPtr<engine::Sprite> pick;
    std::array<engine::RefPtr<engine::Sprite>, 16> oilPoints;
    engine::RefPtr<engine::Sprite> eraser;
    engine::RefPtr<engine::RenderTexture> scratchLayer;

    std::array<engine::Vec2, kBalls> holeCentres{};
    engine::Vec2 spoonHome;
    engine::Vec2 machinePoint;  // the touch point in the machine's units

    std::optional<mechanics::OilScratch> oil;
    std::array<std::optional<mechanics::BowlTilt>, 3> tilts;  // steps 4, 5, 6
};
