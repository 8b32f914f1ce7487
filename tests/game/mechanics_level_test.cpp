// The mechanics' hooks bound to a level screen: each reaches the screen's own operation, and
// none does anything once the screen is leaving.
#include "level_fixture.h"

#include "courses/mechanics/BowlTilt.h"
#include "courses/mechanics/LevelHooks.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

using namespace level_test;
using engine::Vec2;

class MechanicsLevelTest : public LevelTest {};

TEST_F(MechanicsLevelTest, HooksReachTheScreenUntilItLeaves) {
    auto* screen = run<TestLevel<kAtOnceRow>>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->toolEntries, 1);
    const mechanics::ScreenHooks hooks = mechanics::levelHooks(screen);
    engine::Sprite* hint = screen->getHandHint(1);

    hooks.pointHint({300, 400}, 180);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->getPosition(), Vec2(300, 400));
    EXPECT_FLOAT_EQ(hint->getRotation(), 180);
    hooks.hideHint();
    EXPECT_FALSE(hint->isVisible());
    hooks.toolEntry();
    EXPECT_EQ(screen->toolEntries, 2);
    hooks.touchStatus(false);
    EXPECT_FALSE(screen->isTouchOn());
    hooks.handIndication();  // touch on 0.3 s later
    h().stepSeconds(0.35);
    EXPECT_TRUE(screen->isTouchOn());

    screen->onHome(nullptr);
    ASSERT_TRUE(screen->isLeaving());
    hooks.toolEntry();
    hooks.pointHint({500, 500}, 210);
    EXPECT_EQ(screen->toolEntries, 2);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(mechanics::designScalesOf(*screen).min, screen->scaleMin());
}

// A level screen that owns a bowl tilt and drives it from its touch hooks, as the course
// screens will: the first ToolEntry arms the bowl, the second counts the step as done.
class TiltLevel : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<TiltLevel>(); }
    static TiltLevel* create() { return makeZeroFilled<TiltLevel>(); }
    TiltLevel() : LevelScreen(kAtOnceRow) {}

    void addSprites() override {
        mechanics::BowlTiltNodes n;
        n.bowl = addGameSprite("tako_carrot_bowl1.png", 1152, 705);
        n.probe = addGameSprite("detectSpr_img.png", 502, 394, 21);
        n.target = addGameSprite("web_close.png", 380, 500, 21);
        n.burstNode = background;
        tilt.emplace(mechanics::okonomiyakiFlakesTilt(), n, mechanics::levelHooks(this), mechanics::designScalesOf(*this));
        bowl = n.bowl;
    }
    void ToolEntry() override {
        if (++stepCounter == 1) enterTool(bowl, at(384, 705), 0.7f, true);
    }
    void touchBegan() override {
        if (pickUp(bowl)) tilt->pick();
    }
    void touchMoved() override {
        if (toolPicked && tilt->move(touchLocation)) toolPicked = 0;
    }
    void touchEnded() override {
        if (!toolPicked) return;
        toolPicked = 0;
        TouchStatus(false);
        tilt->release();
    }

    engine::Sprite* bowl = nullptr;
    std::optional<mechanics::BowlTilt> tilt;
    using LevelScreen::stepCounter;
};

TEST_F(MechanicsLevelTest, ALevelScreenDrivesABowlTiltByTouch) {
    auto* screen = run<TiltLevel>();
    ASSERT_NE(screen, nullptr);
    h().stepSeconds(1.1);  // the entry move and the hint's 0.3 s
    ASSERT_TRUE(screen->isTouchOn());
    const Vec2 home = screen->bowl->getPosition();

    h().drag(home, {600, 300}, 0.3);  // nowhere near the target: back home
    h().stepSeconds(0.9);
    EXPECT_EQ(screen->bowl->getPosition(), home);
    EXPECT_TRUE(screen->isTouchOn());

    h().drag(home, {380, 500}, 0.3);
    EXPECT_EQ(screen->bowl->getTag(), LevelScreen::kSpent);
    EXPECT_FALSE(screen->isTouchOn());
    EXPECT_EQ(screen->getToolPicked(), 0);
    const double t = stepUntil([&] { return screen->stepCounter == 2; }, 7);
    EXPECT_GT(t, 0);
    EXPECT_FLOAT_EQ(screen->bowl->getRotation(), 0);
}

}  // namespace
