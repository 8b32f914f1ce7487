// Sushi_Level3_1.h: four slices are cut off a food on the chopping board with four taps of the
// knife, once for the fish and then, on a new scene of the same class, for the avocado.
// WhichFood picks the run when the screen is made: 1 the fish, any other value the avocado.
// The screen starts at once: the food and the knife slide in (0.7 s), touch comes on 0.3 s after
// the knife has arrived. At the bottom of cut c (DelayTask(1)) the food takes its picture for
// cut c and slice c slides from the food's centre to its offset in 0.5 s. After the last cut the
// knife leaves and the food with its slices slides 800·X to the right in 1 s (DelayTask(3)); then
// Next_Wait(2) stores WhichFood + 1 and, after the fish, hands the scene over to the avocado run
// (move-in of 0 s, no purge); after the avocado the ribbons fall 1 s later and Next is shown,
// which leads to rolling the sushi. Engine thread only.
#pragma once

#include "courses/level/SliceScreen.h"

class Sushi_Level3_1 : public SliceScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Sushi_Level3_1>(); }
    static Sushi_Level3_1* create() { return makeZeroFilled<Sushi_Level3_1>(); }
    Sushi_Level3_1();

    bool isFishRun() const { return knifeRow().run == 1; }

protected:
    void DelayTask(int code) override;
    void otherNextWait(int code) override;
};
