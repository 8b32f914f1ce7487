// The knife: every row of the knife table played cut by cut on a bare cutting screen (arming,
// positions, tags, the hint's opacity, the sounds, the codes at the bottom and at the end), taps
// while the knife moves or beside it ignored; and a cut that ends under the exit pop-up keeps
// touch off until the pop-up closes.
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace level_test;
using engine::Vec2;

// Equal within a hair: a sequence hands its leftover time on to the next step.
bool near(Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

const char* pendingName = "";
int pendingRun = 0;

// A cutting screen with a food and the knife, under the name and run of a knife row.
class TestKnife : public KnifeScreen {
public:
    static engine::Scene* createScene() { return sceneWith<TestKnife>(); }
    static TestKnife* create() { return makeZeroFilled<TestKnife>(); }
    TestKnife() : KnifeScreen(pendingName, pendingRun) {}

    void addSprites() override {
        foodSprite = addGameSprite("sushi1_fish.png", -363, 337);
        addKnife();
    }
    void ToolEntry() override {
        ++stepCounter;
        ++toolEntries;
        if (!knifeRow().halving) subStepCounter = 0;
        knife->setPosition(at(1184, 361));
        enterKnife();
    }
    void DelayTask(int code) override {
        codes.push_back(code);
        KnifeScreen::DelayTask(code);
    }
    int toolEntries = 0;
    std::vector<int> codes;
};

class KnifeTest : public LevelTest {
protected:
    TestKnife* open(const KnifeRow& row) {
        pendingName = row.screen;
        pendingRun = row.run;
        h().director().runWithScene(TestKnife::createScene());
        h().step();
        return runningScreen<TestKnife>();
    }
    void tapKnife(TestKnife* s) { tapAt(popup_test::worldCentre(s->getKnife())); }
};

class KnifeRowTest : public KnifeTest, public testing::WithParamInterface<int> {};

TEST_P(KnifeRowTest, CutsByItsRow) {
    {
        const KnifeRow& k = knifeRows(nullptr)[GetParam()];
        SCOPED_TRACE(testing::Message() << k.screen << " run " << k.run);
        TestKnife* s = open(k);
        ASSERT_NE(s, nullptr);
        engine::Sprite* knife = s->getKnife();
        EXPECT_PRED2(near, knife->getPosition(), Vec2(1184, 361));
        EXPECT_NE(knife->getTag(), 10);
        EXPECT_EQ(s->getKnifeHint()->getPosition(),
                  Vec2(knife->getContentSize().width / 2 + k.hintDx, knife->getContentSize().height / 2));
        const int rounds = k.halving ? 2 : 1;
        for (int round = 1; round <= rounds; ++round) {
            // Entering: taps on the moving knife are ignored; armed at the rest point.
            ASSERT_GT(stepUntil([&] { return knife->getNumberOfRunningActions() > 0; }, 8), 0);
            s->codes.clear();  // the story board's, where there is one
            s->TouchStatus(true);
            tapKnife(s);
            EXPECT_TRUE(s->codes.empty());  // no cut from a tap on the moving knife
            ASSERT_GT(stepUntil([&] { return knife->getTag() == 10; }, 2), 0);
            EXPECT_PRED2(near, knife->getPosition(), Vec2(k.rest.x, k.rest.y));
            EXPECT_EQ(s->getKnifeHint()->getOpacity(), 255);
            h().stepSeconds(0.35);
            tapAt({60, 60});  // beside the knife
            EXPECT_EQ(knife->getTag(), 10);

            const int cuts = k.halving ? 1 : k.cuts;
            for (int c = 1; c <= cuts; ++c) {
                SCOPED_TRACE(testing::Message() << "cut " << c);
                const size_t mark = h().soundFiles().size();
                s->codes.clear();
                const double tapped = h().time();
                tapKnife(s);
                EXPECT_EQ(knife->getTag(), 9);
                EXPECT_EQ(s->getKnifeHint()->getOpacity(), 0);
                const std::vector<std::string> atTap = soundsSince(mark);
                EXPECT_EQ(atTap.front(), k.tapSound);
                EXPECT_EQ(countOf(atTap, std::string("knife_cut.mp3")), k.loopedCut ? 0 : 1);
                tapKnife(s);  // going down: ignored
                stepTo(tapped + 0.4);
                EXPECT_EQ(countOf(soundsSince(mark), std::string("knife_cut.mp3")), 1);
                stepTo(tapped + 1.5);
                const Vec2 cut = k.cutPoints[c - 1];
                EXPECT_PRED2(near, knife->getPosition(), Vec2(cut.x, cut.y));
                if (k.halving) {
                    EXPECT_EQ(s->codes, std::vector<int>{round == 1 ? k.pictureCode : 2});
                } else {
                    EXPECT_EQ(s->codes, (std::vector<int>{k.pictureCode, 2}));
                }
                stepTo(tapped + 2.5);
                if (c < cuts) {
                    const Vec2 lift = k.liftPoints[c - 1];
                    EXPECT_PRED2(near, knife->getPosition(), Vec2(lift.x, lift.y));
                    EXPECT_EQ(knife->getTag(), 10);
                    EXPECT_EQ(s->getKnifeHint()->getOpacity(), 255);
                }
            }
            if (!k.halving) {
                EXPECT_PRED2(near, knife->getPosition(), Vec2(k.exit.x, k.exit.y));
                EXPECT_EQ(s->codes.back(), k.endCode);
                EXPECT_EQ(knife->getTag(), 9);
                tapKnife(s);
                EXPECT_EQ(s->getSubStepCounter(), k.cuts);
            } else {
                EXPECT_EQ(s->toolEntries, round + 1);  // the next vegetable
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KnifeTable, KnifeRowTest, testing::Range(0, 10), [](const testing::TestParamInfo<int>& p) {
    const KnifeRow& k = knifeRows(nullptr)[p.param];
    return std::string(k.screen) + (k.run ? "_run" + std::to_string(k.run) : "");
});

TEST_F(KnifeTest, ACutEndingUnderTheExitPopupLeavesTouchOffUntilItCloses) {
    TestKnife* s = open(*knifeRow("Sushi_Level3_1", 1));
    ASSERT_NE(s, nullptr);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 3), 0);
    tapKnife(s);
    h().stepSeconds(2.2);
    h().keyBack();  // just before the knife is armed again
    ASSERT_EQ(popupsOn(s), 1);
    h().stepSeconds(1.0);  // the cut's hand-back came 0.6 s ago
    EXPECT_EQ(s->getKnife()->getTag(), 10);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_FALSE(s->getMenu()->isEnabled());
    h().keyBack();
    EXPECT_EQ(popupsOn(s), 1);
    for (engine::Node* child : s->getChildren())
        if (auto* popup = dynamic_cast<RingAlertExtra*>(child)) popup->someDelayToSet();
    h().step(2);
    EXPECT_TRUE(s->isTouchOn());
    EXPECT_TRUE(s->getMenu()->isEnabled());
}

}  // namespace
