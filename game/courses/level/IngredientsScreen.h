// IngredientsScreen.h: the first step of every dish, the ingredients. The frame's ingredient note
// plays (5.6 s); then the ingredients fly onto the table in 1 s, one of them pulses every 1.5 s,
// and 2 s after they started the ribbons fall and Next is shown with touch and menu on. Nothing
// else is played: touches are only logged.
//
// What sets the dishes apart is data: the screen's row in LevelTable (note picture and sounds,
// check variant, Next) and its IngredientsLayout below (pictures, places, resting scales, and
// what the start of the step does besides bringing them in). A dish's screen is a class that
// names both:
//     Tempura_Level1::Tempura_Level1() : IngredientsScreen("Tempura_Level1", kLayout) {}
// Engine thread only.
#pragma once

#include "courses/level/LevelScreen.h"

struct IngredientPlace {
    const char* picture = nullptr;
    float x = 0, y = 0;  // target (x·X, y·M)
    float dx = 0, dy = 0;  // start = target + (dx·X, dy·Y)
    float scale = 1;   // resting scale, times M; a pulse dips 0.1·M below it and comes back
};

inline constexpr int kMaxIngredients = 9;

struct IngredientsLayout {
    const IngredientPlace* places = nullptr;  // ingredients 1..count
    int count = 0;                      // 1 to kMaxIngredients
    bool countsStep = false;                // ToolEntry: stepCounter += 1, subStepCounter = 0
    bool earlyTouch = false;                // ToolEntry hands touch and menu back 0.3 s in (HandIndication)
    int entrySound = 0;                 // DelaySound code ToolEntry asks for: "whoo_came.mp3"; 0: none
};

// A layout over a table of places, its size checked when it is built.
template <int N>
constexpr IngredientsLayout ingredientsLayout(const IngredientPlace (&places)[N], bool countsStep, bool earlyTouch,
                                              int entrySound) {
    static_assert(N >= 1 && N <= kMaxIngredients, "one to nine ingredients");
    return {places, N, countsStep, earlyTouch, entrySound};
}

class IngredientsScreen : public LevelScreen {
public:
    // Pulses one ingredient picked at random (0.1·M under its resting scale and back, 1 s).
    void StartAction();

    int ingredientCount() const { return layout_->count; }
    // 1 to ingredientCount(); null / (0, 0) outside.
    engine::Sprite* getIngredient(int i) const { return inRange(i) ? ingredients[i] : nullptr; }
    engine::Vec2 getIngredientTarget(int i) const { return inRange(i) ? ingredientTargets[i] : engine::Vec2(); }
    // Resting scale of ingredient i (M included).
    float restingScale(int i) const { return inRange(i) ? layout_->places[i - 1].scale * designScaleMin : 0; }
    // The ingredient the last pulse picked; 0 before the first.
    int getPulsed() const { return pulsed; }

protected:
    IngredientsScreen(const char* name, const IngredientsLayout& layout) : LevelScreen(name), layout_(&layout) {}

    void addSprites() override;
    void ToolEntry() override;
    void DelaySound(int code) override;

private:
    bool inRange(int i) const { return i >= 1 && i <= layout_->count; }

    const IngredientsLayout* layout_ = nullptr;
    engine::RefPtr<engine::Sprite> ingredients[kMaxIngredients + 1];
    engine::Vec2 ingredientTargets[kMaxIngredients + 1]{};
    int pulsed = 0;
};
