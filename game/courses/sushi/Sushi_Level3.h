// Sushi_Level3.h: the cucumber is cut on the chopping board with three taps of the knife. The
// story board opens at creation (DelayTask(4)); its close slides the cucumber and the knife in
// (0.7 s) and arms the knife. At the bottom of each cut (DelayTask(1)) the cucumber's pictures
// change: cut 1 splits it into two halves lying at its place, cut 2 changes the first half, cut 3
// the second. After the third cut the knife leaves, both halves slide 800·X to the right in 1 s
// (DelayTask(3)), and when the second half arrives Next_Wait(2) hands the scene over to the fish
// and avocado screen by itself (move-in of 0 s, no purge): Next is never shown here.
// Engine thread only.
#pragma once

#include "courses/level/KnifeScreen.h"

class Sushi_Level3 : public KnifeScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Sushi_Level3>(); }
    static Sushi_Level3* create() { return makeZeroFilled<Sushi_Level3>(); }
    Sushi_Level3() : KnifeScreen("Sushi_Level3") {}

    engine::Sprite* getChoppingBoard() const { return choppingBoard; }
    engine::Sprite* getCucumberHalf() const { return cucumberHalf; }

protected:
    void addSprites() override;
    void ToolEntry() override;
    void showCut(int c) override;
    void DelayTask(int code) override;
    void otherNextWait(int code) override;

private:
    engine::RefPtr<engine::Sprite> choppingBoard;
    engine::RefPtr<engine::Sprite> cucumberHalf;  // the second half, shown from the first cut
};
