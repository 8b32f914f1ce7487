// Tempura_Level1.h: the first screen of the tempura course, the seven batter ingredients.
// Flour comes from the left, egg and vegetables from above, the other four from the right; Next
// leads to the food shelf.
// Engine thread only.
#pragma once

#include "courses/level/IngredientsScreen.h"

class Tempura_Level1 : public IngredientsScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level1>(); }
    static Tempura_Level1* create() { return makeZeroFilled<Tempura_Level1>(); }
    Tempura_Level1();
};
