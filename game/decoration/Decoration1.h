// Decoration1.h: the plating screen of okonomiyaki (FoodIndex 2) and tempura (FoodIndex 3),
// opened by ScreenManager::onDecoration1. The plate and the sauce bowl are smaller; the side dish
// sits on its own side plate that waits left of the screen and slides in (0.5 s) with the first
// side-dish choice, after which it is drawn over the main plate. The rest is Plating's.
#pragma once

#include "decoration/Plating.h"

class Decoration1 : public Plating {
public:
    static engine::Scene* createScene() { return sceneWith<Decoration1>(); }
    static Decoration1* create() { return makeZeroFilled<Decoration1>(); }
    Decoration1() : Plating("Decoration1", decoration::decoration1Variant()) {}
};
