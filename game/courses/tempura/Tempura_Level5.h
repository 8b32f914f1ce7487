// Tempura_Level5.h: the coating screen of the tempura course. After the story board (card 3) the
// chopsticks come in; the player carries them: the tips grip a raw piece of the chosen food on
// the left plate, dip it into the batter, and lay the coated piece on the right plate, which
// slides in at the first dip. After the fourth piece the plates and the chopsticks leave and Next
// (to frying) shows.
//
// The food (SelectedTempuraFood, 1 to 6) picks the pieces' pictures, scale and places from one
// table (CoatingFood); the mushroom's pieces 2 and 4 are mirrored, the pepper's pieces 2 and 4
// are the other half's pictures. The tips are a hidden probe that follows the finger at a fixed
// offset; the batter and the right plate are hit by the probe's box. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"

#include <array>
#include <string>

// One food's pieces on this screen, in design units.
struct CoatingFood {
    float pieceScale = 0;                       // × designScaleMin
    std::array<engine::Vec2, 4> rawPoints{};     // on the left plate, pieces 1 to 4
    std::array<engine::Vec2, 4> coatedPoints{};  // on the right plate
    bool mirrorsEvenPieces = false;                 // pieces 2 and 4 mirrored horizontally (not on the sticks)
    bool otherHalfEvenPieces = false;               // pieces 2 and 4 use "tem4_Food%d_1_%d.png"
};

class Tempura_Level5 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level5>(); }
    static Tempura_Level5* create() { return makeZeroFilled<Tempura_Level5>(); }
    Tempura_Level5();
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // The row of a food, 1 to 6 (any other value: food 1).
    static const CoatingFood& foodRow(int food);
    // A piece's picture: stage 1 raw, 2 coated, 3 half fried, 4 fried.
    static std::string piecePicture(int food, int piece, int stage);

    // For tests and tools.
    int food() const { return food_; }
    engine::Sprite* getPiece(int number) const { return number >= 1 && number <= 4 ? pieces[number - 1] : nullptr; }
    engine::Sprite* getChopsticks() const { return chopsticks; }
    engine::Sprite* getFrontStick() const { return frontStick; }
    engine::Sprite* getHeldPiece() const { return heldPiece; }
    engine::Sprite* getTipProbe() const { return tipProbe; }
    engine::Sprite* getDipZone() const { return dipZone; }
    engine::Sprite* getLeftPlate() const { return leftPlate; }
    engine::Sprite* getRightPlate() const { return rightPlate; }
    engine::Sprite* getBowlOverlay() const { return bowlOverlay; }
    int getCurrentPiece() const { return currentPiece; }
    bool holding() const { return isHolding; }
    bool coated() const { return isCoated; }

protected:
    void addSprites() override;
    void ToolEntry() override;
    void HandIndication() override;
    void DelaySound(int code) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;

private:
    void grip();
    bool dip();
    void lay();
    // Where hand hint 1 points while the chopsticks are carried or wait, by what they hold.
    engine::Vec2 carryHint() const;
    void restHint();
    // After a lay or a release once a piece was laid or is held: to the rest over the bowl in
    // 0.7 s, 0.2 s, the hint, touch on.
    void backToLaterRest();
    void pictureOf(engine::Sprite* sprite, int piece, int stage);

    int food_ = 0;
    int currentPiece = 0;
    bool isHolding = false;
    bool isCoated = false;
    engine::RefPtr<engine::Sprite> dipZone;
    engine::RefPtr<engine::Sprite> tipProbe;
    engine::RefPtr<engine::Sprite> bowlBack;
    engine::RefPtr<engine::Sprite> bowlFront;
    engine::RefPtr<engine::Sprite> batter;
    engine::RefPtr<engine::Sprite> bowlOverlay;
    engine::RefPtr<engine::Sprite> leftPlate;
    std::array<engine::RefPtr<engine::Sprite>, 4> pieces;
    engine::RefPtr<engine::Sprite> rightPlate;
    engine::RefPtr<engine::Sprite> chopsticks;
    engine::RefPtr<engine::Sprite> heldPiece;
    engine::RefPtr<engine::Sprite> frontStick;
};
