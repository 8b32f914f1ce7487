// Okonomiyaki_Level4.h: the toppings screen, last step of the okonomiyaki course. After the story
// board (card 3): the mayonnaise bottle is dragged onto the okonomiyaki and hops across it with its
// stream while the mayonnaise layer is drawn in from the left (5.5 s); then the bowl of green
// flakes is dragged onto it and tipped out (the shared bowl tilt) while the flake layer fades in;
// then ribbons and Next, which leads to plating.
//
// The shared toppings screen with the okonomiyaki layout (one bottle) and its sauce, the
// mayonnaise layer. Engine thread only.
#pragma once

#include "courses/level/ToppingsScreen.h"

#include <engine/progress.h>

class Okonomiyaki_Level4 : public ToppingsScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Okonomiyaki_Level4>(); }
    static Okonomiyaki_Level4* create() { return makeZeroFilled<Okonomiyaki_Level4>(); }
    Okonomiyaki_Level4();

    // For tests and tools.
    engine::ProgressTimer* getSauceLayer() const { return sauceLayer; }

protected:
    // The mayonnaise layer, drawn in from the left.
    bool addSauce() override;
    engine::Node* pourLatch(int i) const override;
    // Above the plate.
    engine::Vec2 pourHintPoint() const override;
    // The hop across the food while the layer is drawn in (1 s to 6.5 s) and, at 6 s, the way back.
    void pourOver(int i) override;

private:
    engine::RefPtr<engine::ProgressTimer> sauceLayer;
};
