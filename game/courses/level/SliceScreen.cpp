/*
 * Looks up a food by screen and run, builds it with its hidden slices, and swaps its picture at
 * each cut. The number of cuts comes from the knife row and the pictures and offsets from the food
 * row, so the two must agree.
 */
#include "courses/level/SliceScreen.h"

#include <cstdio>
#include <string>

using namespace engine;

namespace {

constexpr Vec2 kOnBoard{323, 341};

// Cut 2 of the first row shows sushi3_fish2_1.png on the food, while slice sushi3_fish2.png comes
// to rest at x 307.
const SlicedFood kFoods[] = {
    {"Sushi_Level3_1", 1, "sushi3_fish.png", "sushi3_fish%d.png", "sushi3_fish%d_1.png", {0, 316, 307, 298, 287},
     kOnBoard},
    {"Sushi_Level3_1", 2, "sushi3_avocado.png", "sushi3_avocado%d.png", "sushi3_avocado%d_1.png",
     {0, 220, 200, 180, 160}, {300, 341}},
    {"Tempura_Level3_1", 0, "tem2_brinjal.png", "tem2_brinjal%d.png", "tem2_brinjal%d_1.png",
     {0, 316, 307, 298, 287, 278}, kOnBoard},
    {"Tempura_Level3_2", 0, "tem2_carrot.png", "tem2_carrot%d.png", "tem2_carrot%d_1.png",
     {0, 316, 307, 298, 287, 278}, kOnBoard},
    {"Tempura_Level3_3", 0, "tem2_cucu.png", "tem2_cucu%d.png", "tem2_cucu%d_1.png", {0, 260, 250, 240, 230, 220},
     kOnBoard},
    {"Tempura_Level3_4", 0, "sushi3_fish.png", "sushi3_fish%d.png", "sushi3_fish%d_1.png", {0, 316, 307, 298, 287},
     kOnBoard},
};

std::string numbered(const char* pattern, int n) {
    // A name longer than 63 characters would be cut short.
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

}  // namespace

const SlicedFood* slicedFood(std::string_view screen, int run) {
    for (const SlicedFood& food : kFoods)
        if (screen == food.screen && food.run == run) return &food;
    return nullptr;
}

SliceScreen::SliceScreen(const char* name, int run) : KnifeScreen(name, run), food_(slicedFood(name, run)) {}

// A name and run without a food row make init fail before the base class runs; the code below
// relies on this when it reads food_ unchecked.
bool SliceScreen::init() { return food_ && KnifeScreen::init(); }

Sprite* SliceScreen::getSlice(int i) const { return i >= 1 && i <= knifeRow().cuts ? slices[i] : nullptr; }

Vec2 SliceScreen::getSliceOffset(int i) const { return i >= 1 && i <= knifeRow().cuts ? sliceOffsets[i] : Vec2(); }

void SliceScreen::addSprites() {
    choppingBoard = addGameSprite("sushi3_chopping_board.png", 374, 321);
    foodSprite = addGameSprite(food_->whole, -363, 337);
    if (foodSprite) {
        const float h = foodSprite->getContentSize().height / 2;
        // Counts from 1, as index 0 is unused; sliceX needs a value for each cut of the knife row.
        for (int i = 1; i <= knifeRow().cuts; ++i) {
            sliceOffsets[i] = Vec2(food_->sliceX[i], h);
            slices[i] = addChildSprite(numbered(food_->slice, i).c_str(), foodSprite, centreOf(foodSprite));
            if (slices[i]) slices[i]->setVisible(false);
        }
    }
    addKnife();
}

void SliceScreen::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    if (foodSprite) foodSprite->runAction(MoveTo::create(0.7f, at(food_->place.x, food_->place.y)));
    enterKnife();
}

void SliceScreen::showCut(int c) {
    // The new picture goes on before the base class handles the cut.
    if (foodSprite && c >= 1 && c <= knifeRow().cuts) foodSprite->setTexture(numbered(food_->cut, c));
    KnifeScreen::showCut(c);
}
