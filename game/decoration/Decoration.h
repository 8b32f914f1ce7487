// Decoration.h: the plating screen of sushi (FoodIndex 1) and takoyaki (FoodIndex 4), opened by
// ScreenManager::onDecoration. Its side dish lies on the main plate, hidden until the first
// side-dish choice; More games does nothing more than pulse while the device is offline. The
// rest is Plating's.
#pragma once

#include "decoration/Plating.h"

class Decoration : public Plating {
public:
    static engine::Scene* createScene() { return sceneWith<Decoration>(); }
    static Decoration* create() { return makeZeroFilled<Decoration>(); }
    Decoration() : Plating("Decoration", decoration::decorationVariant()) {}
};
