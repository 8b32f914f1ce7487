// Takoyaki_Level4.h: the toppings screen, last step of the takoyaki course. After the story board
// (card 3) the sauce bottle is dragged onto the seven balls on the plate: one drop pours over all
// of them, the bottle visiting the balls in turn and hopping once above each while that ball's
// sauce mark fades in and the bottle's stream runs (11.75 s to the next step). The mayonnaise
// bottle follows in the same way with its own marks, then the bowl of parsley is tipped out over
// the balls (the shared bowl tilt) while the parsley layer fades in; then ribbons and Next, which
// leads to plating.
// The screen is the okonomiyaki toppings screen with the takoyaki layout (two bottles, its
// plate, target and hints) and its own sauce: the marks, the ball points and the pour over them.
// Engine thread only.
#pragma once

#include "courses/okonomiyaki/Okonomiyaki_Level4.h"

class Takoyaki_Level4 : public Okonomiyaki_Level4 {
public:
    static engine::Scene* createScene() { return sceneWith<Takoyaki_Level4>(); }
    static Takoyaki_Level4* create() { return makeZeroFilled<Takoyaki_Level4>(); }
    Takoyaki_Level4();

    static constexpr int kBalls = 7;
    // For tests and tools: mark i (0 to 6) of set 0 (sauce) or 1 (mayonnaise); ball point i.
    engine::Sprite* getMark(int set, int i) const;
    engine::Vec2 getBallPoint(int i) const { return i >= 0 && i < kBalls ? ballPoints[i] : engine::Vec2(); }

protected:
    bool addSauce() override;
    engine::Node* pourLatch(int i) const override;
    engine::Vec2 pourHintPoint() const override;
    void pourOver(int i) override;

private:
    engine::RefPtr<engine::Sprite> marks[2][kBalls];
    engine::Vec2 ballPoints[kBalls]{};
};
