// Okonomiyaki_Level1.h: the first screen of the okonomiyaki course, the nine ingredients.
// Three come from the right, three from the left, the top row from above; the flour, the tempura
// scraps and the top row rest at 0.9·M. Next leads to the batter.
// Engine thread only.
#pragma once

#include "courses/level/IngredientsScreen.h"

class Okonomiyaki_Level1 : public IngredientsScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Okonomiyaki_Level1>(); }
    static Okonomiyaki_Level1* create() { return makeZeroFilled<Okonomiyaki_Level1>(); }
    Okonomiyaki_Level1();
};
