#include "courses/okonomiyaki/Okonomiyaki_Level4.h"

using namespace engine;

namespace {

constexpr const char* kMayonnaiseLayer = "oko4_oko2.png";
constexpr Vec2 kPourFrom{365, 450}, kPourTo{615, 450};

ToppingsLayout okonomiyakiLayout() {
    ToppingsLayout l;
    l.tilt = &mechanics::okonomiyakiFlakesTilt();
    return l;
}

}  // namespace

Okonomiyaki_Level4::Okonomiyaki_Level4() : ToppingsScreen("Okonomiyaki_Level4", okonomiyakiLayout()) {}

bool Okonomiyaki_Level4::addSauce() {
    Sprite* sauce = Sprite::create(kMayonnaiseLayer);
    sauceLayer = sauce ? ProgressTimer::create(sauce) : nullptr;
    if (!sauceLayer) return false;
    sauceLayer->setType(ProgressTimer::Type::Bar);
    sauceLayer->setBarChangeRate({1, 0});
    sauceLayer->setMidpoint({0, 1});
    sauceLayer->setPercentage(0);
    sauceLayer->setPosition(centreOf(food));
    sauceLayer->setTag(0);
    food->addChild(sauceLayer, layout_.foodZ);
    return true;
}

Node* Okonomiyaki_Level4::pourLatch(int) const { return sauceLayer; }

Vec2 Okonomiyaki_Level4::pourHintPoint() const {
    const Vec2 p = plate->getPosition();
    return {p.x, p.y + 180 * designScaleMin};
}

void Okonomiyaki_Level4::pourOver(int i) {
    sauceLayer->runAction(Sequence::create(DelayTime::create(1), ProgressFromTo::create(5.5f, 0, 100)));
    bottles[i]->runAction(Sequence::create(MoveTo::create(1, at(kPourFrom.x, kPourFrom.y)),
                                           call(&Okonomiyaki_Level4::DelaySound, 1),
                                           JumpTo::create(5, at(kPourTo.x, kPourTo.y), 50 * designScaleMin, 6),
                                           call(&Okonomiyaki_Level4::DelaySound, 99),
                                           call(&Okonomiyaki_Level4::DelayTask, 3)));
}
