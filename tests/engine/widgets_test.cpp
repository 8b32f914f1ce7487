// Buttons and scroll views driven by touches through the real dispatcher, drawn on real GL.
#include "support/harness.h"

#include <engine/sprite.h>
#include <engine/texture.h>
#include <engine/widgets.h>

#include <string>
#include <vector>

using namespace engine;
using engine::ui::Button;
using engine::ui::ScrollView;
using testing_support::Harness;

namespace {

// A 200 x 100 horizontal view at (100, 100) on a 600 x 150 inner container (top-aligned: the
// container's y is -50), with a 64 x 64 button whose centre lies at world (150, 150).
class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.runEmptyScene(&layer);
        view = ScrollView::create();
        view->setDirection(ScrollView::Direction::Horizontal);
        view->setContentSize({200, 100});
        view->setInnerContainerSize({600, 150});
        view->setBounceEnabled(true);
        view->setPosition(100, 100);
        layer->addChild(view);
        button = Button::create("test_red.png");
        button->setTag(7);
        button->setPosition(50, 100);  // inner space
        button->addClickEventListener([this](Ref* sender) { clicks.push_back(static_cast<Node*>(sender)->getTag()); });
        view->addChild(button, 10);
        all = TouchAllAtOnceListener::create();
        all->onTouchesBegan = [this](auto&, auto*) { ++allBegan; };
        all->onTouchesEnded = [this](auto&, auto*) { ++allEnded; };
        h.director().getEventDispatcher().addListener(all, layer);
        h.step();
    }
    float innerX() const { return view->getInnerContainerPosition().x; }

    Harness h;
    Node* layer = nullptr;
    ScrollView* view = nullptr;
    Button* button = nullptr;
    TouchAllAtOnceListener* all = nullptr;
    std::vector<int> clicks;
    int allBegan = 0, allEnded = 0;
};

TEST_F(ScrollViewTest, TapClicksAndADragPastTheThresholdScrollsInstead) {
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -50));
    struct Case {
        float dx;
        bool clicks;
    };
    // Under the threshold a wobbly tap still clicks; past it the view scrolls, and the finger
    // lifts on the button, which moved along with the content, without a click.
    for (Case c : {Case{0, true}, Case{-8, true}, Case{-40, false}}) {
        SCOPED_TRACE(c.dx);
        clicks.clear();
        view->scrollToLeft(0, false);
        h.drag({170, 150}, {170 + c.dx, 150}, 0.2);
        h.stepSeconds(1);  // any glide ends
        EXPECT_EQ(clicks, c.clicks ? std::vector<int>{7} : std::vector<int>{});
        if (c.clicks) EXPECT_EQ(innerX(), 0);
        else EXPECT_LT(innerX(), c.dx / 2);  // the content followed the finger
        EXPECT_FALSE(button->isHighlighted());
    }
    // Neither kind of touch reached the all-at-once listener.
    EXPECT_EQ(allBegan, 0);
    EXPECT_EQ(allEnded, 0);
}

TEST_F(ScrollViewTest, PressedZoomAndMovingOffTheButton) {
    button->setPressedActionEnabled(true);
    button->setZoomScale(0.01f);
    h.down(150, 150);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getNormalPicture()->getScale(), 1.01f);
    EXPECT_FLOAT_EQ(button->getScale(), 1);
    h.move(150, 190);  // off the button across the axis: no scroll, no press look
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getNormalPicture()->getScale(), 1);
    h.up(150, 190);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(innerX(), 0);
}

TEST_F(ScrollViewTest, BouncePullsPastTheEndAndSpringsBack) {
    for (bool bounce : {true, false}) {
        SCOPED_TRACE(bounce);
        view->setBounceEnabled(bounce);
        h.down(250, 130);  // empty part of the view: the view itself takes the touch
        for (int i = 1; i <= 10; ++i) {
            h.step();
            h.move(250 + 8 * i, 130);
        }
        if (bounce) EXPECT_GT(innerX(), 0);
        else EXPECT_EQ(innerX(), 0);
        h.up(330, 130);
        h.stepSeconds(0.5);
        EXPECT_EQ(innerX(), 0);
        EXPECT_FALSE(view->isAutoScrolling());
    }
    EXPECT_EQ(allBegan, 0);
}

TEST_F(ScrollViewTest, DisabledViewNeitherScrollsNorLetsItsButtonsClick) {
    view->setEnabled(false);
    h.tap(150, 150);
    h.drag({250, 130}, {150, 130}, 0.2);
    h.stepSeconds(0.5);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(innerX(), 0);
    EXPECT_EQ(allBegan, 2);  // nothing took the touches

    // Touch off alone: the view does not scroll, but its buttons click.
    view->setEnabled(true);
    view->setTouchEnabled(false);
    h.drag({150, 150}, {130, 150}, 0.2);
    h.stepSeconds(0.5);
    EXPECT_EQ(clicks, std::vector<int>{7});
    EXPECT_EQ(innerX(), 0);

    // Switching the view off in the middle of a drag stops it at once.
    view->setTouchEnabled(true);
    h.down(250, 130);
    h.step();
    h.move(230, 130);  // starts the drag
    h.step();
    h.move(200, 130);
    float at = innerX();
    EXPECT_LT(at, 0);
    view->setEnabled(false);
    h.move(150, 130);
    h.up(150, 130);
    h.stepSeconds(0.5);
    EXPECT_EQ(innerX(), at);
}

TEST_F(ScrollViewTest, ScrollToAnEndOverTime) {
    view->setEnabled(false);  // ordered scrolls ignore the switches
    view->scrollToRight(0.5f, false);
    h.stepSeconds(0.25);
    EXPECT_NEAR(innerX(), -200, 15);
    h.stepSeconds(0.25);
    h.step();
    EXPECT_EQ(innerX(), -400);
    EXPECT_FALSE(view->isAutoScrolling());
    view->scrollToLeft(0.5f, true);  // attenuated: ahead of the even pace at half time
    h.stepSeconds(0.25);
    EXPECT_GT(innerX(), -150);
    h.stepSeconds(0.3);
    EXPECT_EQ(innerX(), 0);
    view->scrollToTop(0.1f, false);  // not this view's axis
    h.stepSeconds(0.2);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -50));
}

TEST_F(ScrollViewTest, OffsetKeptWhenTheInnerSizeChanges) {
    h.drag({250, 130}, {100, 130}, 0.5);
    h.stepSeconds(1);
    float at = innerX();
    ASSERT_LT(at, -100);
    ASSERT_GT(at, -400);
    view->setInnerContainerSize({900, 150});
    EXPECT_EQ(innerX(), at);
    view->setInnerContainerSize({250, 100});  // clamped into the new range
    EXPECT_EQ(innerX(), -50);
    EXPECT_EQ(view->getInnerContainerPosition().y, 0);
    view->setInnerContainerSize({100, 50});  // never smaller than the view
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 100));
    EXPECT_EQ(innerX(), 0);
}

TEST_F(ScrollViewTest, ClipsItsChildrenForDrawingAndTouches) {
    auto* tex = Texture2D::createWithData(std::vector<uint8_t>(64 * 64 * 4, 255).data(), 64, 64);
    auto* far = Button::create("test_red.png");
    far->getNormalPicture()->setTexture(tex);  // plain white
    far->setPosition(200, 100);                // world x 268..332: half outside the view
    far->addClickEventListener([this](Ref*) { clicks.push_back(99); });
    view->addChild(far);
    h.step();
    EXPECT_EQ(h.pixel(320, 150), (Color4B{0, 0, 0, 255}));  // still in the box, but clipped away
    EXPECT_EQ(h.pixel(285, 150), (Color4B{255, 255, 255, 255}));
    h.tap(320, 150);
    EXPECT_TRUE(clicks.empty());
    h.tap(285, 150);
    EXPECT_EQ(clicks, std::vector<int>{99});
}

// A lock badge on a button: with its touch off, taps on it go to the button below.
TEST(Button, ChildWithTouchOffPassesTapsToItsParent) {
    Harness h;
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    std::string log;
    auto* parent = Button::create("test_red.png");  // 64 x 64, box 368..432
    parent->setPosition(400, 400);
    parent->addClickEventListener([&](Ref*) { log += "P"; });
    layer->addChild(parent);
    auto* badge = Button::create("test_blue.png");  // 32 x 48, across the parent's right edge
    badge->setPosition(64, 32);
    badge->addClickEventListener([&](Ref*) { log += "B"; });
    parent->addChild(badge, 10);
    int behind = 0;
    auto* all = TouchAllAtOnceListener::create();
    all->onTouchesBegan = [&](auto&, auto*) { ++behind; };
    h.director().getEventDispatcher().addListener(all, layer);
    h.step();

    h.tap(425, 400);  // on both: the badge is in front
    EXPECT_EQ(log, "B");
    badge->setTouchEnabled(false);
    h.tap(425, 400);
    EXPECT_EQ(log, "BP");
    h.tap(440, 400);  // on the badge only: nobody
    EXPECT_EQ(log, "BP");
    EXPECT_EQ(behind, 1);

    // Buttons that can not be hit let the touch through to the all-at-once listeners.
    struct Case {
        const char* name;
        void (*apply)(Button*);
    };
    for (Case c : {Case{"hidden", [](Button* b) { b->setVisible(false); }},
                   Case{"disabled", [](Button* b) { b->setEnabled(false); }},
                   Case{"scale 0", [](Button* b) { b->setScale(0); }},
                   Case{"touch off", [](Button* b) { b->setTouchEnabled(false); }}}) {
        SCOPED_TRACE(c.name);
        auto* b = Button::create("test_green.png");
        b->setPosition(100, 100);
        b->addClickEventListener([&](Ref*) { log += "X"; });
        layer->addChild(b);
        c.apply(b);
        int before = behind;
        h.tap(100, 100);
        EXPECT_EQ(behind, before + 1);
        b->removeFromParent();
    }
    EXPECT_EQ(log, "BP");
}

}  // namespace
