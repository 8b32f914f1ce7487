/*
 * Supplies what the takoyaki toppings screen adds to its base: a layout, two sets of seven sauce
 * marks, and a pour that serves all the balls from one drop. addSauce must run before the pour
 * methods, since it fills the ball points and makes the marks they read. pourOver then starts the
 * bottle's tour and the marks' fades as separate actions, matched only by their timings.
 */
#include "courses/takoyaki/Takoyaki_Level4.h"

#include <vector>

using namespace engine;

namespace {

ToppingsLayout takoyakiLayout() {
    ToppingsLayout l;
    l.targetAt = {370, 425};
    l.plate = "sushi6_plate8.png";
    l.plateScale = 1;
    l.food = "tako_decorate.png";
    l.foodAt = {233, 160};
    l.foodScale = 1;
    l.foodZ = 0;
    l.toppingLayer = "tako_decorate1.png";
    l.bottles = {{{"tako_mayo1.png", {"tako_ani1.png", "tako_ani2.png"}, {59, 249}},
                  {"tako_mayo.png", {"tako_m_ani1.png", "tako_m_ani2.png"}, {59, 246}}}};
    l.bottleCount = 2;
    // Equals the span from the first hop's start at 1 s to the last hop's end at 10.5 s, so it
    // depends on the durations in pourOver.
    l.streamShown = 9.5f;
    l.tilt = &mechanics::takoyakiParsleyTilt();
    l.bottleHint = {382, 890};
    l.bowlHint = {382, 835};
    l.foodLogName = "nodetakoFoodFood";
    l.logBottle = true;
    return l;
}

// Indexed by mark set, which is also the bottle index in pourOver, so the order must match the
// layout's bottles.
const char* const kMarkPictures[2] = {"tako_soya.png", "tako_soya1.png"};
// On the takoyaki picture, one a ball; marks 1, 3 and 5 are mirrored.
constexpr Vec2 kMarkAt[Takoyaki_Level4::kBalls] = {{50, 119}, {139, 117}, {224, 122}, {317, 116},
                                                  {90, 65},  {180, 54},  {269, 66}};
// The balls on the screen, in the order a bottle visits them, and how high above each it stops.
constexpr Vec2 kBallAt[Takoyaki_Level4::kBalls] = {{377, 422}, {467, 422}, {550, 429}, {645, 419},
                                                  {418, 363}, {509, 355}, {594, 370}};
constexpr float kRaise[Takoyaki_Level4::kBalls] = {70, 70, 70, 70, 80, 80, 80};

}  // namespace

Takoyaki_Level4::Takoyaki_Level4() : ToppingsScreen("Takoyaki_Level4", takoyakiLayout()) {}

Sprite* Takoyaki_Level4::getMark(int set, int i) const {
    return set >= 0 && set < 2 && i >= 0 && i < kBalls ? marks[set][i] : nullptr;
}

bool Takoyaki_Level4::addSauce() {
    for (int i = 0; i < kBalls; ++i) ballPoints[i] = at(kBallAt[i].x, kBallAt[i].y);
    // The sauce marks first, then the mayonnaise marks over them.
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < kBalls; ++i) {
            Sprite* mark = addChildSprite(kMarkPictures[set], food, kMarkAt[i]);
            if (!mark) return false;
            // Present but unseen until pourOver fades it in.
            mark->setOpacity(0);
            mark->setTag(0);
            mark->setFlippedX(i % 2 == 1);
            marks[set][i] = mark;
        }
    }
    return true;
}

// One mark can stand for the whole set because a single pour covers all seven balls.
Node* Takoyaki_Level4::pourLatch(int i) const { return marks[i][0]; }

// Left of the first ball.
Vec2 Takoyaki_Level4::pourHintPoint() const { return {ballPoints[0].x - 160 * designScaleMin, ballPoints[0].y}; }

void Takoyaki_Level4::pourOver(int i) {
    std::vector<FiniteTimeAction*> seq{call(&Takoyaki_Level4::DelaySound, 1)};
    for (int b = 0; b < kBalls; ++b) {
        // With designScaleMin at 1, ball 0 gives a height of 422 + 70 = 492.
        const Vec2 above{ballPoints[b].x, ballPoints[b].y + kRaise[b] * designScaleMin};
        seq.push_back(MoveTo::create(1, above));
        // The hop ends where it began, so the next move starts from above this ball.
        seq.push_back(JumpTo::create(0.5f, above, 50 * designScaleMin, 1));
    }
    seq.push_back(call(&Takoyaki_Level4::DelaySound, 99));
    for (FiniteTimeAction* a : bottleWayBack()) seq.push_back(a);
    bottles[i]->runAction(Sequence::create(seq));
    // Each ball takes 1 s of travel and 0.5 s of hop, so mark b waits 1 + 1.5b seconds: mark 2
    // fades from 4 s to 4.5 s, during its hop.
    for (int b = 0; b < kBalls; ++b)
        marks[i][b]->runAction(Sequence::create(DelayTime::create(1 + 1.5f * float(b)), FadeTo::create(0.5f, 255)));
}
