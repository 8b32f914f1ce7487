/*
 * Builds the cutting board, the roll and the knife, then answers the base screen's cut sequence:
 * each cut number from 1 to 6 picks a still picture, and 7 plays a two-frame animation.
 */
#include "courses/sushi/Sushi_Level5.h"

#include <engine/animation.h>

#include <string>

using namespace engine;

void Sushi_Level5::addSprites() {
    choppingBoard = addGameSprite("sushi3_chopping_board.png", 374, 321);
    foodSprite = addGameSprite("sushi5_ani.png", -402, 335);
    addKnife();
}

void Sushi_Level5::ToolEntry() {
    ++stepCounter;
    subStepCounter = 0;
    if (foodSprite) foodSprite->runAction(MoveTo::create(0.7f, at(370, 335)));
    enterKnife();
}

void Sushi_Level5::showCut(int c) {
    if (!foodSprite) return;
    if (c >= 1 && c <= 6) {
        foodSprite->setTexture("sushi5_ani" + std::to_string(c) + ".png");
    } else if (c == 7) {
        Animation* last = Animation::create({"sushi5_ani7.png", "sushi5_ani8.png"}, 0.1f);
        // Runs the last picture change only if both create calls gave an object.
        if (Animate* play = last ? Animate::create(last) : nullptr) foodSprite->runAction(play);
    }
}

void Sushi_Level5::DelayTask(int code) {
    if (code == 3) shortReveal(2);
    else KnifeScreen::DelayTask(code);
}
