/*
 * Ends a knife run by sliding the food away in DelayTask(3), then otherNextWait(2) uses the shared
 * WhichFood to choose between a second scene and the ending.
 */
#include "courses/sushi/Sushi_Level3_1.h"

#include "shell/GameState.h"

#include <vector>

using namespace engine;

Sushi_Level3_1::Sushi_Level3_1() : SliceScreen("Sushi_Level3_1", WhichFood == 1 ? 1 : 2) {}

void Sushi_Level3_1::DelayTask(int code) {
    if (code != 3) {
        SliceScreen::DelayTask(code);
        return;
    }
    // The food leaves with its slices (its children), then the run ends.
    std::vector<FiniteTimeAction*> steps;
    if (foodSprite) steps.push_back(MoveTo::create(1, foodSprite->getPosition() + Vec2(800 * designScaleX, 0)));
    else steps.push_back(DelayTime::create(1));
    steps.push_back(call(&LevelScreen::Next_Wait, 2));
    (foodSprite ? static_cast<Node*>(foodSprite) : this)->runAction(Sequence::create(steps));
}

void Sushi_Level3_1::otherNextWait(int code) {
    if (code != 2) return;
    const int run = WhichFood;
    // Stored before the hand-over, because the new screen's constructor reads it: 1 becomes 2,
    // which selects the avocado.
    WhichFood = run + 1;
    if (run == 1) handOver(&Sushi_Level3_1::createScene);
    else shortReveal(1);
}
