// Okonomiyaki_Level2.h: the okonomiyaki batter. After the story board (card 1) seven tools come
// in from the right one after the other: the flour pack, the egg plate (two eggs carried one at a
// time), the water jug, the baking powder, the tempura scraps and the salt shaker are each dragged
// onto the bowl and emptied into it; then the chopsticks stir the batter through its four stages,
// the chopsticks leave, ribbons fall and Next is shown. Next leads to the stove.
// The pours, the egg cracks and the stir are the shared batter mechanic (BatterScreen,
// PourAndStir) on its okonomiyaki table; this screen builds the bowl and the tools, brings each
// step in and points the hint. Engine thread only.
#pragma once

#include "courses/level/BatterScreen.h"

class Okonomiyaki_Level2 : public BatterScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Okonomiyaki_Level2>(); }
    static Okonomiyaki_Level2* create() { return makeZeroFilled<Okonomiyaki_Level2>(); }
    Okonomiyaki_Level2();

    // For tests and tools.
    static constexpr int Scraps = Fifth;

protected:
    void addSprites() override;
    void ToolEntry() override;
    void DelaySound(int code) override;
    void touchBegan() override;
    void touchMoved() override;
    void touchEnded() override;
    std::optional<engine::Vec2> dropHintPoint() const override;

private:
    engine::RefPtr<engine::Sprite> bowlScraps;
    engine::RefPtr<engine::Sprite> tempuraScraps;
    engine::RefPtr<engine::Sprite> scrapsInside;
};
