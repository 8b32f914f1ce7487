// SliceScreen.h: the knife screens that cut slices off one food lying on the chopping board
// (the sushi fish and avocado runs, the tempura brinjal, carrot, cucumber and fish). The food
// waits at (-363·X, 337·M), left of the visible area, with its slices 1 to N hidden at its
// centre; the screen's start (ToolEntry: stepCounter + 1, subStepCounter 0) slides it onto the
// board in 0.7 s while the knife comes to its rest point. At the bottom of cut c the food takes
// its picture for cut c and slice c slides from the food's centre to its offset (x of the food's
// table, half the food's height) in 0.5 s, and stays there.
//
// The pictures, offsets and the food's place are one row of slicedFoods(), under the screen's
// name and run, beside its knife row (KnifeScreen.h). A screen that does no more is:
//   class Tempura_Level3_1 : public SliceScreen {
//   public:
//       static engine::Scene* createScene() { return sceneWith<Tempura_Level3_1>(); }
//       static Tempura_Level3_1* create() { return makeZeroFilled<Tempura_Level3_1>(); }
//       Tempura_Level3_1() : SliceScreen("Tempura_Level3_1") {}
//   };
// Its end of cutting is its knife row's end code (DelayTask(15), the finish sequence, on the
// tempura screens). Engine thread only.
#pragma once

#include "courses/level/KnifeScreen.h"

struct SlicedFood {
    const char* screen = nullptr;
    int run = 0;                      // as the knife row's
    const char* whole = nullptr;            // the whole food
    const char* slice = nullptr;            // slice %d, 1 to N
    const char* cut = nullptr;              // the food after cut %d
    float sliceX[kMaxCuts + 1]{};   // where slice c rests: x in the food's own space ([0] unused)
    engine::Vec2 place;           // the food on the board (x·X, y·M)
};

const SlicedFood* slicedFood(std::string_view screen, int run = 0);

class SliceScreen : public KnifeScreen {
public:
    bool init() override;

    const SlicedFood& food() const { return *food_; }
    engine::Sprite* getChoppingBoard() const { return choppingBoard; }
    // 1 to N; null outside.
    engine::Sprite* getSlice(int i) const;
    engine::Vec2 getSliceOffset(int i) const;

protected:
    SliceScreen(const char* name, int run = 0);

    // The board, the food with its hidden slices, then the knife (drawn over them).
    void addSprites() override;
    void ToolEntry() override;
    // The food's picture for cut c, then slice c slides out.
    void showCut(int c) override;

    engine::RefPtr<engine::Sprite> choppingBoard;

private:
    const SlicedFood* food_ = nullptr;
};
