// Tempura_Level3_6.h: the tempura cutting step for the mushroom (SelectedTempuraFood 5): two
// mushrooms halved, the four halves laid on the plate (HalvesScreen.h). Next leads to the batter.
// Engine thread only.
#pragma once

#include "courses/level/HalvesScreen.h"

class Tempura_Level3_6 : public HalvesScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level3_6>(); }
    static Tempura_Level3_6* create() { return makeZeroFilled<Tempura_Level3_6>(); }
    Tempura_Level3_6() : HalvesScreen("Tempura_Level3_6") {}
};
