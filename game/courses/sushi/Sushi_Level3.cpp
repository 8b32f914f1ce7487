/*
 * Slides a whole cucumber in, swaps the pictures of its two sprites cut by cut in showCut, and
 * after the last cut moves both out through DelayTask(3), whose end reaches otherNextWait(2) and
 * opens the next scene.
 */
#include "courses/sushi/Sushi_Level3.h"

#include "courses/sushi/Sushi_Level3_1.h"

using namespace engine;

void Sushi_Level3::addSprites() {
    choppingBoard = addGameSprite("sushi3_chopping_board.png", 374, 321);
    foodSprite = addGameSprite("sushi3_cucumber.png", -363, 337);
    cucumberHalf = addGameSprite("sushi3_cucumber2.png", 363, 337);
    if (cucumberHalf) cucumberHalf->setVisible(false);
    addKnife();
}

void Sushi_Level3::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    if (stepCounter != 1) return;
    if (foodSprite) foodSprite->runAction(MoveTo::create(0.7f, at(363, 337)));
    enterKnife();
}

// The second half already lies at 363, 337, the point where the cucumber's slide ends, so showing
// it needs no move.
void Sushi_Level3::showCut(int c) {
    if (c == 1) {
        if (foodSprite) foodSprite->setTexture("sushi3_cucumber1.png");
        if (cucumberHalf) cucumberHalf->setVisible(true);
    } else if (c == 2) {
        if (foodSprite) foodSprite->setTexture("sushi3_cucumber1_1.png");
    } else if (c == 3) {
        if (cucumberHalf) cucumberHalf->setTexture("sushi3_cucumber2_1.png");
    }
}

void Sushi_Level3::DelayTask(int code) {
    if (code != 3) {
        KnifeScreen::DelayTask(code);
        return;
    }
    // Both halves slide out together; the second one's arrival hands over.
    const Vec2 away(800 * designScaleX, 0);
    if (foodSprite) foodSprite->runAction(MoveTo::create(1, foodSprite->getPosition() + away));
    // Just one of the two moves carries the hand-over, so it fires once; without the second half a
    // 1-s wait on the screen keeps the same timing.
    if (cucumberHalf)
        cucumberHalf->runAction(
            Sequence::create(MoveTo::create(1, cucumberHalf->getPosition() + away), call(&LevelScreen::Next_Wait, 2)));
    else
        runAction(Sequence::create(DelayTime::create(1), call(&LevelScreen::Next_Wait, 2)));
}

void Sushi_Level3::otherNextWait(int code) {
    if (code == 2) handOver(&Sushi_Level3_1::createScene);
}
