// Tempura_Level4.h: the tempura batter. After the story board (card 2) seven tools come in from
// the right one after the other: the flour pack, the egg plate (two eggs carried one at a time
// and cracked over the bowl), the water jug, the baking powder, the corn starch and the salt
// shaker are each dragged onto the bowl and emptied into it; then the chopsticks stir the batter
// through its four stages, the chopsticks leave, ribbons fall and Next is shown. Next leads to
// the coating screen. The batter is the same whatever food was picked on the shelf.
// The pours, the egg cracks and the stir are the shared batter mechanic (BatterScreen,
// PourAndStir) on its tempura table: a hidden drag probe under the finger decides the drops
// (ProbeBatterScreen), the chopsticks' own box the stir. This screen builds the bowl and the tools, brings each step in
// and points the hint. Engine thread only.
#pragma once

#include "courses/level/BatterScreen.h"

class Tempura_Level4 : public ProbeBatterScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Tempura_Level4>(); }
    static Tempura_Level4* create() { return makeZeroFilled<Tempura_Level4>(); }
    Tempura_Level4();

    // For tests and tools.
    static constexpr int CornStarch = Fifth;
    engine::Sprite* getDragProbe() const { return dragProbe; }

protected:
    void addSprites() override;
    void DelaySound(int code) override;

private:
    engine::RefPtr<engine::Sprite> bowlCornStarch;
    engine::RefPtr<engine::Sprite> cornStarch;
    engine::RefPtr<engine::Sprite> starchInBox;
};
