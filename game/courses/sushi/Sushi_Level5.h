// Sushi_Level5.h: the rolled sushi is cut into pieces with seven taps of the knife. The story
// board opens at creation (DelayTask(4)); its close slides the roll and the knife in (0.7 s) and
// arms the knife. Every cut is made at y 234, moving left from x 510 (the knife's rest x) to 163;
// at the bottom of cut c (DelayTask(1)) the roll shows "sushi5_ani%d.png", and at the seventh
// "sushi5_ani7.png" then "sushi5_ani8.png", 0.1 s each, which it keeps. After the seventh cut the
// knife leaves (DelayTask(3)); 2 s later the ribbons fall and Next is shown, which leads to
// plating. Engine thread only.
#pragma once

#include "courses/level/KnifeScreen.h"

class Sushi_Level5 : public KnifeScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Sushi_Level5>(); }
    static Sushi_Level5* create() { return makeZeroFilled<Sushi_Level5>(); }
    Sushi_Level5() : KnifeScreen("Sushi_Level5") {}

    engine::Sprite* getChoppingBoard() const { return choppingBoard; }

protected:
    void addSprites() override;
    void ToolEntry() override;
    void showCut(int c) override;
    void DelayTask(int code) override;

private:
    engine::RefPtr<engine::Sprite> choppingBoard;
};
