// Tempura_Level2.h: the food shelf of the tempura course. Six plates stand on a shelf that
// scrolls sideways (a scroll view of (800·X, 220·Y) at (0, 605·M), inner (2040·X, 221·Y), plate i
// at ((220 + 320·i)·X, 110·M) of it), each carrying one food:
//   plate 0 brinjal, 1 carrot (video lock 1), 2 cucumber, 3 fish (lock 2), 4 mushroom,
//   5 pepper (lock 3).
// A tap on a free plate, or on a locked one whose video was watched this launch, stores
// SelectedTempuraFood = plate + 1, bursts over the plate, switches touch, menu and shelf off and
// 1 s later opens that food's cutting screen (brinjal to fish Tempura_Level3_1 to _4; the
// mushroom, food 5, Tempura_Level3_6; the pepper, food 6, Tempura_Level3_5). A tap on a locked
// plate opens the video offer and plays nothing; a watched video hides the plate's badge.
//
// The story board (card 1) opens at creation. Every pop-up close gives touch, menu and shelf back
// and, while "isScrollTime11" is at most 14, plays the scroll hint: 2 s to the right end, then
// 2 s back to the left end with touch on 0.5 s before it stops; the count goes up by one each
// time. There is no Next button; its Sound button restarts the music from its beginning.
// Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"

#include <engine/particles.h>
#include <engine/widgets.h>

class Tempura_Level2 : public LevelScreen {
public:
    static constexpr int kPlates = 6;

    static engine::Scene* createScene() { return sceneWith<Tempura_Level2>(); }
    static Tempura_Level2* create() { return makeZeroFilled<Tempura_Level2>(); }
    Tempura_Level2() : LevelScreen("Tempura_Level2") {}

    bool init() override;
    void checkSchedule() override;
    void CallIntertial();
    void touchbtn1(engine::Ref* sender);

    // The video lock of a plate (1 to 3), 0 for a free one.
    static int lockOfPlate(int plate);
    // The ScreenManager operation of a food (1 to 6); null for another value.
    static void (*cuttingScreenOf(int food))();

    engine::ui::ScrollView* getFoodShelf() const { return foodShelf; }
    engine::ui::Button* getPlate(int i) const { return i >= 0 && i < kPlates ? shelfPlates[i] : nullptr; }
    engine::Sprite* getFood(int i) const { return i >= 0 && i < kPlates ? shelfFoods[i] : nullptr; }
    // Lock id 1 to 3.
    engine::ui::Button* getLockBadge(int lockId) const;
    engine::Sprite* getChoppingBoard() const { return choppingBoard; }
    int getTappedPlateTag() const { return tappedPlateTag; }

protected:
    void switchOwnWidgets(bool on) override;
    void otherNextWait(int code) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;

private:
    bool addShelf();

    engine::RefPtr<engine::ui::ScrollView> foodShelf;
    const char* foodPictures[kPlates]{};
    engine::RefPtr<engine::ui::Button> shelfPlates[kPlates];
    engine::RefPtr<engine::Sprite> shelfFoods[kPlates];
    engine::RefPtr<engine::ui::Button> lockBadges[3];
    engine::RefPtr<engine::Sprite> choppingBoard;
    int tappedPlateTag = 0;
    engine::RefPtr<engine::ParticleSystem> pickBurst;
};
