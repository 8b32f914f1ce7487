/*
 * Places a dish's ingredients at offsets from their targets, slides them in and then pulses one at
 * random at intervals. addSprites fills the targets that ToolEntry moves to, so it has to run
 * first. The sprite and target arrays count from 1, the layout's places from 0.
 */
#include "courses/level/IngredientsScreen.h"

#include <engine/random.h>

using namespace engine;

void IngredientsScreen::addSprites() {
    for (int i = 1; i <= layout_->count; ++i) {
        const IngredientPlace& in = layout_->places[i - 1];
        ingredientTargets[i] = at(in.x, in.y);
        ingredients[i] = addGameSprite(in.picture, in.x, in.y);
        if (!ingredients[i]) continue;
        ingredients[i]->setScale(in.scale * designScaleMin);
        ingredients[i]->setPosition(ingredientTargets[i] + Vec2(in.dx * designScaleX, in.dy * designScaleY));
    }
}

void IngredientsScreen::ToolEntry() {
    if (layout_->countsStep) ++stepCounter;
    if (layout_->earlyTouch) runAction(Sequence::create(call(&LevelScreen::HandIndication)));
    if (layout_->countsStep) subStepCounter = 0;
    if (layout_->entrySound) DelaySound(layout_->entrySound);
    for (int i = 1; i <= layout_->count; ++i)
        if (ingredients[i]) ingredients[i]->runAction(MoveTo::create(1, ingredientTargets[i]));
    shortReveal(2);
    // Scheduling again (a replayed start) keeps the one 1.5 s schedule.
    schedule([this](float) { StartAction(); }, "StartAction", 1.5f);
}

void IngredientsScreen::DelaySound(int code) {
    // Code 0 means no entry sound, so it goes to the base even when the layout's entrySound is 0
    // too.
    if (code != 0 && code == layout_->entrySound) playEffect("whoo_came.mp3");
    else LevelScreen::DelaySound(code);
}

void IngredientsScreen::StartAction() {
    // With 5 ingredients, a random 13 gives 13 % 5 + 1 = 4.
    const int n = int(random::next() % uint32_t(layout_->count)) + 1;
    pulsed = n;
    Sprite* sprite = ingredients[n];
    if (!sprite) return;
    // Both scales are absolute, so repeated pulses do not drift away from the resting size.
    const float rest = restingScale(n);
    sprite->runAction(
        Sequence::create(ScaleTo::create(0.5f, rest - 0.1f * designScaleMin), ScaleTo::create(0.5f, rest)));
}
