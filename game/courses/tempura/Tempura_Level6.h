// Tempura_Level6.h: frying, the last cooking step of the tempura course. After the story board
// (card 4) three phases (stepCounter):
//  1. loading: the loading chopsticks carry the four coated pieces, one at a time, from the
//     coated plate into the fryer (drop zone: half the fryer's box round its centre); each drop
//     makes one 2 s wave in the oil and the piece slides to its own slot;
//  2. frying: a tap on the lamp switches the fryer on: the looped frying sound, the oil waves and
//     bubbles, the pieces jiggle, the timer bar fills in 8 s; half fried at 4 s, fried at 8 s,
//     "fry_ok.mp3" and the hand at the lamp at 8.3 s (touch off until then); a second tap
//     switches it off and stops all of that;
//  3. serving: the serving chopsticks carry the fried pieces onto the egg plate; after the
//     fourth, the finish sequence shows Next, which leads to plating.
// The food is SelectedTempuraFood (1 to 6); it picks the pieces' pictures, scale and points.
// The drag probe sits at the chopstick tips, at the finger + (-150·X, -85·M). Loading grips the
// lowest-numbered coated piece under the tips, serving the highest-numbered piece in the fryer.
// taskNumber is the fryer state (FryerState). Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"

#include <engine/grid.h>
#include <engine/particles.h>
#include <engine/progress.h>

#include <array>
#include <string>

class Tempura_Level6 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level6>(); }
    static Tempura_Level6* create() { return makeZeroFilled<Tempura_Level6>(); }
    Tempura_Level6() : LevelScreen("Tempura_Level6"), currentPiece(1) {}
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // The fryer state, kept in taskNumber.
    enum FryerState { Loading = 0, Full = 1, Frying = 2, SwitchedOff = 3, Served = 4 };
    // The lamp's tag.
    enum LampTag { LampUnused = 0, LampOn = 1, LampOff = 2 };
    // Pictures of a piece: coated, half fried, fried.
    enum Stage { Coated = 2, HalfFried = 3, Fried = 4 };
    // Marker opacity of a piece's place.
    static constexpr uint8_t kOnPlate = 255, kInFryer = 254, kOnEggPlate = 253;

    // The picture of piece n (1 to 4) of a food at a stage.
    static std::string piecePicture(int food, int n, Stage stage);
    // Design points of piece n (1 to 4): on the coated plate, in the fryer, on the egg plate.
    static engine::Vec2 platePoint(int food, int n);
    static engine::Vec2 fryerSlotPoint(int n);
    static engine::Vec2 servePoint(int food, int n);

    // For tests and tools.
    int getFood() const { return food; }
    engine::Sprite* getPiece(int n) const { return n >= 1 && n <= 4 ? pieces[n - 1] : nullptr; }
    engine::Sprite* getFryer() const { return fryer; }
    engine::Sprite* getFryerDropZone() const { return fryerDropZone; }
    engine::Sprite* getServeZone() const { return serveZone; }
    engine::Sprite* getDragProbe() const { return dragProbe; }
    engine::Sprite* getLamp() const { return lamp; }
    engine::Sprite* getKnob() const { return knob; }
    engine::ProgressTimer* getTimerBar() const { return timerBar; }
    engine::Sprite* getOil() const { return oil; }
    engine::NodeGrid* getOilGrid() const { return oilGrid; }
    engine::ParticleSystem* getOilParticle() const { return oilParticle; }
    engine::Sprite* getCoatedPlate() const { return coatedPlate; }
    engine::Sprite* getEggPlate() const { return eggPlate; }
    engine::Sprite* getLoadingChopsticks() const { return loadingChopsticks; }
    engine::Sprite* getServingChopsticks() const { return servingChopsticks; }
    engine::Sprite* getLoadingHeldPiece() const { return loadingHeldPiece; }
    engine::Sprite* getServingHeldPiece() const { return servingHeldPiece; }
    int getCurrentPiece() const { return currentPiece; }
    int getLoadedCount() const { return loadedCount; }
    int getServedCount() const { return servedCount; }
    bool getIsHolding() const { return isHolding; }
    bool getIsHoldingFried() const { return isHoldingFried; }
    bool getIsFryerFull() const { return isFryerFull; }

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

private:
    // A pair of chopsticks off screen at z, with its held piece (hidden) and its front stick.
    bool makeChopsticks(int z, Stage held, engine::RefPtr<engine::Sprite>& pair, engine::RefPtr<engine::Sprite>& heldPiece,
                        engine::RefPtr<engine::Sprite>& front);
    // Both sticks turned to grip (-10 and +10) or straight.
    static void setGrip(engine::Sprite* pair, engine::Sprite* front, bool gripping);
    // The drag: the pair at the finger, the probe at its tips.
    void carry(engine::Sprite* pair);
    // Grips the first piece in `order` under the tips whose tag is not 10 and whose opacity is
    // `place`: true once one is held.
    bool grip(engine::Sprite* pair, engine::Sprite* heldPiece, engine::Sprite* front, const std::array<int, 4>& order,
              uint8_t place, Stage shown);
    // The current piece leaves the pair (touch off, the grip undone) and takes the place's opacity.
    engine::Sprite* layDown(engine::Sprite* pair, engine::Sprite* heldPiece, engine::Sprite* front, uint8_t place);
    // A pair's way back to its rest in `seconds`, then the hint beside it and touch on.
    engine::FiniteTimeAction* backToRest(float seconds);
    void dropIntoFryer();
    void serve();
    void switchOn();
    void switchOff();
    // The grip's hint, 0.2 s after the grip.
    void gripHint();
    // Hand hint 1 bobs at a design point.
    void pointHint(float x, float y);
    void tagPiecesAt(uint8_t place, int tag);
    void showStage(Stage stage);

    int food = 0;
    engine::RefPtr<engine::Sprite> fryerDropZone;
    engine::RefPtr<engine::Sprite> serveZone;
    engine::RefPtr<engine::Sprite> dragProbe;
    engine::RefPtr<engine::Sprite> fryer;
    engine::RefPtr<engine::Sprite> lamp;
    engine::RefPtr<engine::Sprite> knob;
    engine::RefPtr<engine::Sprite> timerFrame;
    engine::RefPtr<engine::ProgressTimer> timerBar;
    engine::RefPtr<engine::Sprite> oil;
    engine::RefPtr<engine::NodeGrid> oilGrid;
    engine::RefPtr<engine::ParticleSystem> oilParticle;
    engine::RefPtr<engine::Sprite> coatedPlate;
    std::array<engine::RefPtr<engine::Sprite>, 4> pieces;
    engine::RefPtr<engine::Sprite> eggPlate;
    engine::RefPtr<engine::Sprite> loadingChopsticks;
    engine::RefPtr<engine::Sprite> loadingHeldPiece;
    engine::RefPtr<engine::Sprite> loadingFrontStick;
    engine::RefPtr<engine::Sprite> servingChopsticks;
    engine::RefPtr<engine::Sprite> servingHeldPiece;
    engine::RefPtr<engine::Sprite> servingFrontStick;
    int currentPiece = 0;
    int loadedCount = 0;
    int servedCount = 0;
    bool isHolding = false;
    bool isHoldingFried = false;
    bool isFryerFull = false;
    bool built = false;
};
