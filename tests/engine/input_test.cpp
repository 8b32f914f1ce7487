/*
 * Injects touches and the back key through the harness and checks which listeners and menu items
 * react. Touch listeners append short tokens to a shared log, so one string comparison covers both
 * who was called and in what order. In the menu tests a listener on the layer behind the menu
 * shows whether the item took a touch or let it pass.
 */
#include "support/harness.h"

#include <engine/menu.h>
#include <engine/sprite.h>

using testing_support::Harness;

namespace {

struct Recorder {
    std::string log;
    // The callbacks capture this and append to log, so the recorder must stay in place while
    // events are delivered. A listener named L writes "Lb ", "Lm " and "Le " for down, move and
    // lift.
    engine::TouchAllAtOnceListener* listen(engine::Node* node, const std::string& name) {
        auto* l = engine::TouchAllAtOnceListener::create();
        l->onTouchesBegan = [this, name](auto&, auto*) { log += name + "b "; };
        l->onTouchesMoved = [this, name](auto&, auto*) { log += name + "m "; };
        l->onTouchesEnded = [this, name](auto&, auto*) { log += name + "e "; };
        engine::Director::getInstance()->getEventDispatcher().addListener(l, node);
        return l;
    }
};

TEST(Input, FrontMostFirstAndNobodySwallows) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* back = engine::Node::create();
    auto* front = engine::Node::create();
    auto* top = engine::Node::create();
    layer->addChild(front, 5);
    layer->addChild(back, 1);
    layer->addChild(top, 0);
    top->setGlobalZOrder(1);  // above everything of global z 0
    Recorder r;
    r.listen(back, "B");
    r.listen(front, "F");
    r.listen(top, "T");
    h.down(10, 10);
    h.move(12, 12);
    h.up(12, 12);
    // Listeners were added as B, F, T, yet delivery runs front to back: T by global z, then F at
    // local z 5, then B at 1.
    EXPECT_EQ(r.log, "Tb Fb Bb Tm Fm Bm Te Fe Be ");
}

TEST(Input, DisabledListenerDeliversNothingNotEvenTheLift) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    Recorder r;
    auto* l = r.listen(layer, "L");
    h.down(1, 1);
    // Disabled in mid-touch: the down is already logged, but neither the move nor the lift may
    // follow it.
    l->setEnabled(false);
    h.move(2, 2);
    h.up(2, 2);
    EXPECT_EQ(r.log, "Lb ");
    // Listeners go with their node.
    layer->removeFromParent();
    h.down(1, 1);
    h.up(1, 1);
    EXPECT_EQ(r.log, "Lb ");
}

TEST(Input, KeyReleaseReachesListenersOfTheRunningScene) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    int releases = 0;
    auto* k = engine::KeyListener::create();
    k->onKeyReleased = [&](engine::KeyCode code, engine::Event*) { EXPECT_EQ(code, engine::KeyCode::Back); ++releases; };
    h.director().getEventDispatcher().addListener(k, layer);
    h.keyBack();
    EXPECT_EQ(releases, 1);
    // Pausing the node silences its key listener without removing it, so the count stays at 1.
    layer->pause();
    h.keyBack();
    EXPECT_EQ(releases, 1);
}

class MenuTest : public ::testing::Test {
protected:
    Harness h;
    engine::Node* layer = nullptr;
    engine::Menu* menu = nullptr;
    engine::MenuItemImage* item = nullptr;
    int clicks = 0;
    Recorder r;

    void SetUp() override {
        h.runEmptyScene(&layer);
        item = engine::MenuItemImage::create("test_red.png", "test_red.png", [this](engine::Ref*) { ++clicks; });
        item->setPosition(100, 100);  // 64 x 64 picture: box 68..132
        menu = engine::Menu::create({item});
        layer->addChild(menu, 15);
        r.listen(layer, "L");
    }
};

TEST_F(MenuTest, ItemTakesTheTouchAndClicksOnLift) {
    h.tap(100, 100);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(r.log, "");  // taken by the item: the layer never saw it
    h.tap(300, 300);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(r.log, "Lb Le ");
}

TEST_F(MenuTest, ItemReactsOnlyWhenEnabledAndVisible) {
    struct Case { const char* name; bool menuOn, itemOn, visible; uint8_t opacity; int clicks; };
    const Case cases[] = {
        {"all on", true, true, true, 255, 1},
        {"opacity 0 still reacts", true, true, true, 0, 1},
        {"menu off", false, true, true, 255, 0},
        {"item off", true, false, true, 255, 0},
        {"hidden", true, true, false, 255, 0},
    };
    // The rows share one fixture, so each pass resets the counter and log and sets all four
    // properties; nothing carries over from the row before.
    for (const auto& c : cases) {
        clicks = 0;
        r.log.clear();
        menu->setEnabled(c.menuOn);
        item->setEnabled(c.itemOn);
        item->setVisible(c.visible);
        item->setOpacity(c.opacity);
        h.tap(100, 100);
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // The log mirrors the clicks: an item that does not react lets the touch through to the
        // layer.
        EXPECT_EQ(r.log, c.clicks ? "" : "Lb Le ") << c.name;
    }
}

TEST_F(MenuTest, LiftOutsideTheItemDoesNotClickAndScaleZeroNeverHits) {
    // The touch starts inside the box 68..132 and is lifted far outside it.
    h.down(100, 100);
    h.move(400, 400);
    h.up(400, 400);
    EXPECT_EQ(clicks, 0);
    item->setScale(0);
    h.tap(100, 100);
    EXPECT_EQ(clicks, 0);
}

}  // namespace
