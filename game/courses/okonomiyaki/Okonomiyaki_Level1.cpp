/*
 * Lists the nine ingredients as constant data and passes the layout built from them to
 * IngredientsScreen; the class adds no behaviour of its own.
 */
#include "courses/okonomiyaki/Okonomiyaki_Level1.h"

namespace {

// The third and fourth figures set the fly-in side: 800, 0 is from the right, -800, 0 from the
// left and 0, 800 from above.
constexpr IngredientPlace kPlaces[] = {
    {"tem2_flour.png", 645, 311, 800, 0, 0.9f},
    {"oko1_tempura_scrape.png", 141, 284, -800, 0, 0.9f},
    {"tem2_salt.png", 145, 510, -800, 0},
    {"oko1_baking_powder.png", 398, 505, -800, 0},
    {"tem2_water.png", 403, 294, 800, 0},
    {"tem2_egg.png", 639, 520, 800, 0},
    {"oko1_spring_onion.png", 132, 750, 0, 800, 0.9f},
    {"oko1_cabbage.png", 335, 750, 0, 800, 0.9f},
    {"oko1_red_pickle_ginger.png", 544, 750, 0, 800, 0.9f},
};

// The step counters stay as they are; the fly-in is heard.
constexpr IngredientsLayout kLayout = ingredientsLayout(kPlaces, false, false, 4);

}  // namespace

Okonomiyaki_Level1::Okonomiyaki_Level1() : IngredientsScreen("Okonomiyaki_Level1", kLayout) {}
