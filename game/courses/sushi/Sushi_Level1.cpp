/*
 * Describes the screen purely as data: six pictures, each with a place and an entry offset, go
 * through ingredientsLayout into the shared IngredientsScreen, which does the rest.
 */
#include "courses/sushi/Sushi_Level1.h"

namespace {

constexpr IngredientPlace kPlaces[] = {
    {"sushi1_rice.png", 207, 398, -500, 0},
    {"sushi1_avocado.png", 219, 698, 0, 800},
    {"sushi1_cucumber.png", 537, 700, 900, 0},
    {"sushi1_fish.png", 590, 500, 0, 800},
    {"sushi1_salt.png", 455, 262, 800, 0},
    {"sushi1_vinegar.png", 628, 286, 800, 0},
};

// Counts the step; the fly-in is silent.
constexpr IngredientsLayout kLayout = ingredientsLayout(kPlaces, true, false, 0);

}  // namespace

Sushi_Level1::Sushi_Level1() : IngredientsScreen("Sushi_Level1", kLayout) {}
