#include "courses/sushi/Sushi_Level3_1.h"

#include "shell/GameState.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Run {
    const char* food;         // the whole food
    const char* slice;        // slice %d, 1 to 4
    const char* cut;          // the food after cut %d
    float sliceX[5];          // where slice c rests, x in the food's own space (y: its middle)
    Vec2 place;               // the food on the board (x·X, y·M)
};

constexpr Run kFish{"sushi3_fish.png", "sushi3_fish%d.png", "sushi3_fish%d_1.png", {0, 316, 307, 298, 287}, {323, 341}};
constexpr Run kAvocado{"sushi3_avocado.png", "sushi3_avocado%d.png", "sushi3_avocado%d_1.png",
                       {0, 220, 200, 180, 160}, {300, 341}};

std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

}  // namespace

Sushi_Level3_1::Sushi_Level3_1() : KnifeScreen("Sushi_Level3_1", WhichFood == 1 ? 1 : 2) {}

void Sushi_Level3_1::addSprites() {
    const Run& run = isFishRun() ? kFish : kAvocado;
    choppingBoard = addGameSprite("sushi3_chopping_board.png", 374, 321);
    foodSprite = addGameSprite(run.food, -363, 337);
    if (foodSprite) {
        const float h = foodSprite->getContentSize().height / 2;
        for (int i = 1; i <= 4; ++i) {
            sliceOffsets[i] = Vec2(run.sliceX[i], h);
            slices[i] = Sprite::create(numbered(run.slice, i));
            if (!slices[i]) continue;
            slices[i]->setPosition(centreOf(foodSprite));
            slices[i]->setVisible(false);
            foodSprite->addChild(slices[i]);
        }
    }
    addKnife();
}

void Sushi_Level3_1::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    const Vec2 place = (isFishRun() ? kFish : kAvocado).place;
    if (foodSprite) foodSprite->runAction(MoveTo::create(0.7f, at(place.x, place.y)));
    enterKnife();
}

void Sushi_Level3_1::showCut(int c) {
    if (foodSprite && c >= 1 && c <= 4) foodSprite->setTexture(numbered((isFishRun() ? kFish : kAvocado).cut, c));
    KnifeScreen::showCut(c);
}

void Sushi_Level3_1::DelayTask(int code) {
    if (code != 3) {
        KnifeScreen::DelayTask(code);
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
    WhichFood = run + 1;
    if (run == 1) handOver(&Sushi_Level3_1::createScene);
    else shortReveal(1);
}
