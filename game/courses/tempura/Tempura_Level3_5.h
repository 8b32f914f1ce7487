// Tempura_Level3_5.h: the tempura cutting step for the pepper (SelectedTempuraFood 6): two
// peppers halved, the four halves laid on the plate (HalvesScreen.h). Next leads to the batter.
// Engine thread only.
#pragma once

#include "courses/level/HalvesScreen.h"

class Tempura_Level3_5 : public HalvesScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level3_5>(); }
    static Tempura_Level3_5* create() { return makeZeroFilled<Tempura_Level3_5>(); }
    Tempura_Level3_5() : HalvesScreen("Tempura_Level3_5") {}
};
