#include "courses/sushi/Sushi_Level1.h"

#include <engine/random.h>

using namespace engine;

namespace {

struct Ingredient {
    const char* picture;
    float x, y;     // target (x·X, y·M)
    float dx, dy;   // start = target + (dx·X, dy·Y)
};

constexpr Ingredient kIngredients[7] = {
    {},
    {"sushi1_rice.png", 207, 398, -500, 0},
    {"sushi1_avocado.png", 219, 698, 0, 800},
    {"sushi1_cucumber.png", 537, 700, 900, 0},
    {"sushi1_fish.png", 590, 500, 0, 800},
    {"sushi1_salt.png", 455, 262, 800, 0},
    {"sushi1_vinegar.png", 628, 286, 800, 0},
};

}  // namespace

void Sushi_Level1::addSprites() {
    for (int i = 1; i <= 6; ++i) {
        const Ingredient& in = kIngredients[i];
        ingredientTargets[i] = at(in.x, in.y);
        ingredients[i] = addGameSprite(in.picture, in.x, in.y);
        if (ingredients[i])
            ingredients[i]->setPosition(ingredientTargets[i] + Vec2(in.dx * designScaleX, in.dy * designScaleY));
    }
}

void Sushi_Level1::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    for (int i = 1; i <= 6; ++i)
        if (ingredients[i]) ingredients[i]->runAction(MoveTo::create(1, ingredientTargets[i]));
    shortReveal(2);
    schedule([this](float) { StartAction(); }, "StartAction", 1.5f);
}

void Sushi_Level1::StartAction() {
    Sprite* pulsed = ingredients[random::next() % 6 + 1];
    if (!pulsed) return;
    const float M = designScaleMin;
    pulsed->runAction(Sequence::create(ScaleTo::create(0.5f, 0.9f * M), ScaleTo::create(0.5f, M)));
}
