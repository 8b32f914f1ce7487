// Takoyaki_Level1.h: the first screen of the takoyaki course, the seven ingredients.
// Touch and menu come back 0.3 s into the fly-in (Next still hidden), and the first pop-up the
// player closes plays the start of the step once more (ribbons and sparkle again). Next leads to
// the batter.
// Engine thread only.
#pragma once

#include "courses/level/IngredientsScreen.h"

class Takoyaki_Level1 : public IngredientsScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Takoyaki_Level1>(); }
    static Takoyaki_Level1* create() { return makeZeroFilled<Takoyaki_Level1>(); }
    Takoyaki_Level1();
};
