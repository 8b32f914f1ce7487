// The mechanics' hooks bound to a level screen: each reaches the screen's own operation, and
// none does anything once the screen is leaving.
#include "level_fixture.h"

#include "courses/mechanics/LevelHooks.h"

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

}  // namespace
