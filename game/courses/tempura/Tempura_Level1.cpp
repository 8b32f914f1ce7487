#include "courses/tempura/Tempura_Level1.h"

namespace {

constexpr IngredientPlace kPlaces[] = {
    {"tem2_flour.png", 133, 422, -500, 0},
    {"tem2_egg.png", 567, 740, 0, 800},
    {"tem2_water.png", 405, 268, 800, 0},
    {"tem2_baking_powder.png", 642, 504, 800, 0},
    {"tem2_corn_starch.png", 383, 502, 800, 0},
    {"tem2_salt.png", 643, 263, 800, 0},
    {"tem2_veg.png", 199, 750, 0, 800},
};

// The step counters stay as they are; the fly-in is heard.
constexpr IngredientsLayout kLayout = ingredientsLayout(kPlaces, false, false, 4);

}  // namespace

Tempura_Level1::Tempura_Level1() : IngredientsScreen("Tempura_Level1", kLayout) {}
