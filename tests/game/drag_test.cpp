// The drag: a tool picked during its entry move, a lift on the target without a move, a hit only
// on a move and nothing after it, picking up again only after the return, the second of two
// overlapping pieces held, and the node timer.
#include "level_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kHome{200, 600};
constexpr Vec2 kTarget{600, 300};

class TestDrag : public LevelScreen {
public:
    static engine::Scene* createScene() { return sceneWith<TestDrag>(); }
    static TestDrag* create() { return makeZeroFilled<TestDrag>(); }
    TestDrag() : LevelScreen(kAtOnceRow) {}

    void addSprites() override {
        tool = addGameSprite("sushi1_salt.png", 1000, 600);
        target = makeDropTarget(kTarget.x, kTarget.y);
        pieces[0] = addGameSprite("sushi1_fish.png", 500, 800);
        pieces[1] = addGameSprite("sushi1_fish.png", 520, 800);
        pieces[0]->setTag(kArmed);
        pieces[1]->setTag(kArmed);
    }
    void ToolEntry() override { enterTool(tool, kHome, 0.7f, true); }
    void touchBegan() override {
        if (pickUp(tool)) held = tool;
        for (engine::Sprite* piece : pieces)
            if (pickUp(piece)) held = piece;
    }
    void touchMoved() override {
        if (!toolPicked || !held) return;
        follow(held);
        if (meets(held, target)) {
            takeHit(held);
            ++hits;
        }
    }
    void touchEnded() override {
        if (held) sendHome(held, held == tool ? kHome : Vec2(500, 800));
    }
    using LevelScreen::nodeTimerExpired;

    engine::Sprite* tool = nullptr;
    engine::Sprite* target = nullptr;
    engine::Sprite* pieces[2] = {};
    engine::Sprite* held = nullptr;
    int hits = 0;
};

class DragTest : public LevelTest {
protected:
    TestDrag* open() {
        h().director().runWithScene(TestDrag::createScene());
        h().step();
        return runningScreen<TestDrag>();
    }
};

TEST_F(DragTest, APickDuringTheEntryStopsItAndALiftOnTheTargetWithoutAMoveSendsItHome) {
    TestDrag* s = open();
    ASSERT_NE(s, nullptr);
    s->TouchStatus(true);  // as after a story board: on while the tool slides in
    h().stepSeconds(0.3);
    const Vec2 sliding = s->tool->getPosition();
    ASSERT_EQ(s->tool->getTag(), 10);
    h().down(sliding.x, sliding.y);
    EXPECT_EQ(s->getToolPicked(), 1);
    h().step();
    h().move(300, 700);
    h().stepSeconds(0.6);  // the entry would have ended by now
    EXPECT_EQ(s->tool->getPosition(), Vec2(300, 700));
    h().up(300, 700);
    h().stepSeconds(0.8 + kFrame);
    EXPECT_EQ(s->tool->getPosition(), kHome);
    EXPECT_TRUE(s->isTouchOn());

    // Already over the target: lifting without a move is a release, not a hit.
    s->tool->setPosition(kTarget);
    h().down(kTarget.x, kTarget.y);
    h().step();
    h().up(kTarget.x, kTarget.y);
    EXPECT_EQ(s->hits, 0);
    h().stepSeconds(0.8 + kFrame);
    EXPECT_EQ(s->tool->getPosition(), kHome);
    EXPECT_EQ(s->tool->getTag(), 10);
}

TEST_F(DragTest, AHitComesOnAMoveAndAfterItTheFingerDoesNothing) {
    TestDrag* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    h().down(kHome.x, kHome.y);
    h().step();
    h().move(400, 450);
    EXPECT_EQ(s->hits, 0);
    h().step();
    h().move(kTarget.x, kTarget.y);
    EXPECT_EQ(s->hits, 1);
    EXPECT_EQ(s->tool->getTag(), 9);
    EXPECT_FALSE(s->isTouchOn());
    h().step();
    h().move(100, 100);
    h().step();
    h().up(100, 100);
    h().stepSeconds(1);
    EXPECT_EQ(s->tool->getPosition(), kTarget);  // not sent home
    EXPECT_EQ(s->hits, 1);
}

TEST_F(DragTest, PickingUpAgainWorksOnlyOnceTheToolIsBackAndArmed) {
    TestDrag* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    h().drag(kHome, {300, 800}, 0.2);  // let go away from the target
    EXPECT_EQ(s->getToolPicked(), 0);
    h().stepSeconds(0.6);
    h().tap(kHome.x, kHome.y);  // home, but touch still off
    EXPECT_EQ(s->getToolPicked(), 0);
    h().stepSeconds(0.25);
    h().down(kHome.x, kHome.y);
    EXPECT_EQ(s->getToolPicked(), 1);
}

TEST_F(DragTest, TheSecondOfTwoOverlappingPiecesIsHeld) {
    TestDrag* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 2), 0);
    h().down(510, 800);
    EXPECT_EQ(s->held, s->pieces[1]);
    h().step();
    h().move(480, 760);
    EXPECT_EQ(s->pieces[1]->getPosition(), Vec2(480, 760));
    EXPECT_EQ(s->pieces[0]->getPosition(), Vec2(500, 800));
}

TEST_F(DragTest, ANodeTimerAllowsOneStepPerWindow) {
    TestDrag* s = open();
    ASSERT_NE(s, nullptr);
    engine::Node* node = s->getBackground();
    int steps = 0;
    for (int frame = 0; frame < 150; ++frame) {  // 2.5 s of moves, one a frame
        steps += TestDrag::nodeTimerExpired(node, 1) ? 1 : 0;
        h().step();
    }
    EXPECT_EQ(steps, 3);  // at 0, 1 and 2 s
}

}  // namespace
