// Tempura_Level3_2.h: the carrot is sliced for tempura with five taps of the knife (SliceScreen.h;
// its pictures, offsets and knife points are the rows under this name). The screen starts at
// once; after the last cut the knife leaves and the finish sequence shows Next 4 s after the last
// tap, which leads to the batter. Engine thread only.
#pragma once

#include "courses/level/SliceScreen.h"

class Tempura_Level3_2 : public SliceScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level3_2>(); }
    static Tempura_Level3_2* create() { return makeZeroFilled<Tempura_Level3_2>(); }
    Tempura_Level3_2();
};
