// Sushi_Level4.h: the fourth screen of the sushi course, rolling the sushi on the bamboo mat.
// After the story board (card 3), seven phases:
//  1. the nori sheet is dragged from the plate onto the mat;
//  2. three times: a tap on the empty spoon scoops rice from the bowl, the full spoon is dragged
//     onto the nori and drops it (the pile grows to 0.4, 0.7 and 1 of its size in 4 s each);
//  3. the pile is rubbed flat with the finger: every move over it, at most one per 0.2 s, fades
//     the pile by 5 and the flat rice in by 5 (51 steps); the rub sound at most once per 1.4 s;
//  4. to 6. two strips each of cucumber, fish and avocado are dragged from the plate into their
//     slots on the rice, strictly in slot order; a strip once placed (hidden) can't be picked;
//  7. nine taps on the mat roll it up; the ninth shows the roll, ribbons and Next.
// A tool let go away from its target returns home and is armed again; a release while rubbing
// keeps what was rubbed. Next leads to cutting the roll. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"

class Sushi_Level4 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Sushi_Level4>(); }
    static Sushi_Level4* create() { return makeZeroFilled<Sushi_Level4>(); }
    Sushi_Level4() : LevelScreen("Sushi_Level4") {}
    // Fails when a sprite of the screen cannot be made.
    bool init() override;

    // For tests and tools.
    engine::Sprite* getBambooMat() const { return bambooMat; }
    engine::Sprite* getMatNori() const { return matNori; }
    engine::Sprite* getRiceLayer() const { return riceLayer; }
    engine::Sprite* getRicePile() const { return ricePile; }
    engine::Sprite* getPlate() const { return plate; }
    engine::Sprite* getPlateNori() const { return plateNori; }
    engine::Sprite* getRiceBowl() const { return riceBowl; }
    engine::Sprite* getBowlRice() const { return bowlRice; }
    engine::Sprite* getRiceSpoon() const { return riceSpoon; }
    engine::Sprite* getSpoonRice() const { return spoonRice; }
    engine::Sprite* getStrip(int i) const { return i == 1 || i == 2 ? strips[i] : nullptr; }
    engine::Sprite* getStripSlot(int c) const { return c >= 1 && c <= 6 ? stripSlots[c] : nullptr; }
    engine::Vec2 getStripHome(int i) const;
    engine::Sprite* getSushiRoll() const { return sushiRoll; }
    engine::Sprite* getMatRoll() const { return matRoll; }
    engine::Sprite* getMatRollHint() const { return matRollHint; }
    engine::Sprite* getRubbingHand() const { return rubbingHand; }
    engine::Sprite* getDropTarget() const { return dropTarget; }
    int getScoopCount() const { return scoopCount; }
    int getPlacedCount() const { return placedCount; }
    int getHeldStrip() const { return heldStrip; }

protected:
    void addSprites() override;
    void ToolEntry() override;
    void HandIndication() override;
    void DelayTask(int code) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;

private:
    void scoop();
    void nori();
    void spoonful();
    void rub();
    void flat();
    void placeStrip();
    void rollTap();

    engine::RefPtr<engine::Sprite> bambooMat;
    engine::RefPtr<engine::Sprite> matNori;
    engine::RefPtr<engine::Sprite> riceLayer;
    engine::RefPtr<engine::Sprite> ricePile;
    engine::RefPtr<engine::Sprite> plate;
    engine::RefPtr<engine::Sprite> plateNori;
    engine::RefPtr<engine::Sprite> riceBowl;
    engine::RefPtr<engine::Sprite> bowlRice;
    engine::RefPtr<engine::Sprite> bowlFront;
    engine::RefPtr<engine::Sprite> riceSpoon;
    engine::RefPtr<engine::Sprite> spoonRice;
    engine::RefPtr<engine::Sprite> strips[3];      // 1 and 2
    engine::RefPtr<engine::Sprite> stripSlots[7];  // 1 to 6
    engine::RefPtr<engine::Sprite> sushiRoll;
    engine::RefPtr<engine::Sprite> matRoll;
    engine::RefPtr<engine::Sprite> matRollHint;
    engine::RefPtr<engine::Sprite> rubbingHand;
    engine::RefPtr<engine::Sprite> dropTarget;
    int scoopCount = 0;   // scoops taken from the bowl
    int placedCount = 0;  // strips placed on the mat
    int heldStrip = 0;    // the strip last picked up (1 or 2)
};
