// Sushi_Level1.h: the first screen of the sushi course, the ingredients. The ingredient note
// flies in over the dimmed screen, wobbles, rests and flies out (5.6 s, the frame's note); then
// the six ingredients fly onto the table in 1 s, one of them pulses every 1.5 s, and 2 s after
// they started the ribbons fall and Next is shown with touch and menu on. Next leads to the rice
// step. Nothing else is played here: touches are only logged. Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"

class Sushi_Level1 : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<Sushi_Level1>(); }
    static Sushi_Level1* create() { return makeZeroFilled<Sushi_Level1>(); }
    Sushi_Level1() : LevelScreen("Sushi_Level1") {}

    // Pulses one ingredient picked at random (0.9·M and back, 1 s).
    void StartAction();

    // 1 to 6: rice, avocado, cucumber, fish, salt, vinegar.
    engine::Sprite* getIngredient(int i) const { return i >= 1 && i <= 6 ? ingredients[i] : nullptr; }
    engine::Vec2 getIngredientTarget(int i) const { return i >= 1 && i <= 6 ? ingredientTargets[i] : engine::Vec2(); }

protected:
    void addSprites() override;
    void ToolEntry() override;

private:
    engine::Sprite* ingredients[7];
    engine::Vec2 ingredientTargets[7];
};
