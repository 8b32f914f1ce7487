// Takoyaki_Level2.h: the takoyaki batter. After the story board (card 1) seven tools come in one
// after the other, each with a whoosh: the flour pack, the egg plate (two eggs carried one at a
// time), the water jug, the dashi bottle, the salt shaker and the soy sauce bottle are each
// dragged onto the bowl and emptied into it; then the chopsticks stir the batter through its four
// stages, the chopsticks leave, ribbons fall and Next is shown. Next leads to the takoyaki machine.
// The pours, the egg cracks, the soy stream and the stir are the shared batter mechanic
// (ProbeBatterScreen, PourAndStir) on its takoyaki table: a hidden drag probe under the finger
// decides the drops, the chopsticks' own box the stir. This screen builds the bowl and the tools.
// The flour pack can be taken as it arrives, with touch already on from the story board's close;
// that pick cancels the arrival's pending touch-on, so touch stays off while the flour pours.
// Engine thread only.
#pragma once

#include "courses/level/BatterScreen.h"

class Takoyaki_Level2 : public ProbeBatterScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Takoyaki_Level2>(); }
    static Takoyaki_Level2* create() { return makeZeroFilled<Takoyaki_Level2>(); }
    Takoyaki_Level2();

    // For tests and tools: this screen's steps 4 to 6.
    static constexpr int Dashi = 4, SaltShaker = 5, Soy = 6;
    engine::Sprite* getDragProbe() const { return dragProbe; }

protected:
    void addSprites() override;

private:
    engine::RefPtr<engine::Sprite> bowlDashi;
    engine::RefPtr<engine::Sprite> bowlSoy;
    engine::RefPtr<engine::Sprite> dashiBottle;
    engine::RefPtr<engine::Sprite> soyBottle;
};
