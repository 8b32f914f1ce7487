#include "courses/takoyaki/Takoyaki_Level1.h"

namespace {

constexpr IngredientPlace kPlaces[] = {
    {"tako_water.png", 211, 793, 0, 800},
    {"tako1_carrot.png", 130, 520, -500, 0},
    {"tako1_dashi1.png", 482, 808, 800, 800},
    {"tako1_flour.png", 255, 310, -500, 0},
    {"tako1_octopus.png", 402, 517, 800, 0},
    {"tako1_onion.png", 644, 465, 800, 0},
    {"tako1_soya_sauce.png", 538, 276, 800, 0},
};

// Counts the step, hands touch back 0.3 s in; the fly-in is silent.
constexpr IngredientsLayout kLayout = ingredientsLayout(kPlaces, true, true, 0);

}  // namespace

Takoyaki_Level1::Takoyaki_Level1() : IngredientsScreen("Takoyaki_Level1", kLayout) {}
