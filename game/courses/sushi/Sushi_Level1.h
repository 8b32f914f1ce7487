// Sushi_Level1.h: the first screen of the sushi course, the six ingredients (rice, avocado,
// cucumber, fish, salt, vinegar). The rice comes from the left, avocado and fish from above, the
// other three from the right; Next leads to the rice step. Engine thread only.
#pragma once

#include "courses/level/IngredientsScreen.h"

class Sushi_Level1 : public IngredientsScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Sushi_Level1>(); }
    static Sushi_Level1* create() { return makeZeroFilled<Sushi_Level1>(); }
    Sushi_Level1();
};
