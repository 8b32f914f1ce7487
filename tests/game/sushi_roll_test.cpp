// The rolling screen: its shortest route from the story board to Next (nori, three scoops and
// spoonfuls, the rub, six strips, nine taps on the mat), the rub's 51 steps at most one per
// 0.2 s with its throttled sound and releases, and the strips: each home picks its own strip,
// slots fill only in order, and a placed (hidden) strip can't be picked again.
#include "level_fixture.h"

#include "courses/sushi/Sushi_Level4.h"

#include <engine/texture.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kNext{710, 880};
constexpr Vec2 kNoriHome{370, 734};
constexpr Vec2 kSpoonHome{439, 849};
constexpr Vec2 kPile{381, 294};
constexpr Vec2 kSlots[7] = {{}, {284, 134}, {475, 134}, {289, 164}, {484, 164}, {292, 187}, {479, 187}};

// The rolling screen started at a later phase: the story board's close starts `phase`.
class RollingFrom : public Sushi_Level4 {
public:
    static engine::Scene* createScene() { return sceneWith<RollingFrom>(); }
    static RollingFrom* create() { return makeZeroFilled<RollingFrom>(); }
    void startAt(int phase) { stepCounter = phase - 1; }
};

class SushiRollTest : public LevelTest {
protected:
    Sushi_Level4* open() {
        ScreenManager::onSushi_Level4();
        return runningScreen<Sushi_Level4>();
    }
    RollingFrom* openAt(int phase) {
        h().director().runWithScene(RollingFrom::createScene());
        RollingFrom* s = runningScreen<RollingFrom>();
        if (s) s->startAt(phase);
        return s;
    }
    // Steps until the node is armed and touch is on; the time, or -1.

    void nori(Sushi_Level4* s) {
        ASSERT_GT(armed(s, s->getPlateNori(), std::nullopt, 8), 0);
        h().down(kNoriHome.x, kNoriHome.y);
        h().step();
        h().move(378, 420);
    }
    // A scoop (tap on the empty spoon), then the full spoon onto the nori once the scoop's hint
    // has run out: the time of the drop.
    double spoonful(Sushi_Level4* s) {
        if (armed(s, s->getRiceSpoon(), std::nullopt, 6) < 0) return -1;
        tapAt(kSpoonHome);
        if (armed(s, s->getRiceSpoon(), std::nullopt, 2) < 0) return -1;
        h().stepSeconds(0.3);
        h().down(kSpoonHome.x, kSpoonHome.y);
        h().step();
        h().move(432, 470);
        return h().time();
    }
    // Moves a frame apart across the pile until it is flat (at most `seconds`).
    void rubFlat(Sushi_Level4* s, double seconds = 12) {
        h().down(kPile.x, kPile.y);
        h().step();
        for (int i = 0; s->getRicePile()->getTag() == 10 && i < int(seconds * 60); ++i) {
            h().move(i % 2 ? 320.f : 440.f, kPile.y);
            h().step();
        }
    }
    // Strip i from its home straight onto slot c.
    void placeOn(Sushi_Level4* s, int i, int c) {
        ASSERT_GT(armed(s, s->getPlate(), std::nullopt, 8), 0);
        h().drag(s->getStripHome(i), kSlots[c], 0.3);
    }
};

TEST_F(SushiRollTest, ShortestRouteNoriRiceRubStripsAndRolling) {
    Sushi_Level4* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popupsOn(s), 1);
    EXPECT_EQ(LevelNumber, 3);
    EXPECT_TRUE(AdManage);
    const std::vector<std::string> calls = javaMethods();
    EXPECT_EQ(countOf(calls, std::string("hideAd")), 1);
    EXPECT_EQ(countOf(calls, std::string("loadAdmob")), 1);
    engine::TextureCache& cache = h().director().getTextureCache();
    EXPECT_EQ(s->getBackground()->getTexture(), cache.addImage("sushi_bg_scene4.png"));

    // 1. The nori onto the mat.
    nori(s);
    EXPECT_FALSE(s->getPlateNori()->isVisible());
    EXPECT_TRUE(s->getMatNori()->isVisible());
    EXPECT_FALSE(s->isTouchOn());

    // 2. Three scoops and spoonfuls: the bowl's rice 1, 0.9, 0.8, 0; the pile 0.4, 0.7, 1.
    const float bowl[4] = {1, 0.9f, 0.8f, 0};
    const float pile[4] = {0, 0.4f, 0.7f, 1};
    EXPECT_FLOAT_EQ(s->getBowlRice()->getScale(), bowl[0]);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const double dropped = spoonful(s);
        ASSERT_GT(dropped, 0);
        EXPECT_EQ(s->getScoopCount(), n);
        EXPECT_EQ(s->getRiceSpoon()->getPosition(), Vec2(432, 394));
        EXPECT_EQ(s->getRiceSpoon()->getOpacity(), 255);
        EXPECT_FLOAT_EQ(s->getBowlRice()->getScale(), bowl[n]);
        stepTo(dropped + 3.45);  // tilted where it dropped, touch off
        EXPECT_EQ(s->getRiceSpoon()->getPosition(), Vec2(432, 394));
        EXPECT_FLOAT_EQ(s->getRiceSpoon()->getRotation(), -5);
        EXPECT_FALSE(s->isTouchOn());
        EXPECT_FLOAT_EQ(s->getRicePile()->getScale(), pile[n]);
        EXPECT_EQ(s->getSpoonRice()->getOpacity(), 0);
    }
    EXPECT_EQ(s->getStepCounter(), 2);

    // 3. The rub, until the pile is gone and the flat rice shows.
    ASSERT_GT(armed(s, s->getRicePile(), std::nullopt, 8), 0);
    EXPECT_EQ(s->getStepCounter(), 3);
    rubFlat(s);
    EXPECT_EQ(s->getRicePile()->getOpacity(), 0);
    EXPECT_EQ(s->getRiceLayer()->getOpacity(), 255);
    EXPECT_EQ(s->getRubbingHand()->getPosition(), Vec2(5000, 104));

    // 4 to 6. Two strips of each filling, in slot order.
    const char* fillings[3] = {"sushi3_plate_cucu.png", "sushi3_plate_fish.png", "sushi3_plate_avocado.png"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_GT(armed(s, s->getPlate(), std::nullopt, 8), 0);
        EXPECT_EQ(s->getStepCounter(), 4 + kind);
        EXPECT_EQ(s->getStrip(1)->getTexture(), cache.addImage(fillings[kind]));
        placeOn(s, 1, 2 * kind + 1);
        placeOn(s, 2, 2 * kind + 2);
        EXPECT_EQ(s->getPlacedCount(), 2 * kind + 2);
        EXPECT_TRUE(s->getStripSlot(2 * kind + 2)->isVisible());
    }

    // 7. Nine taps on the mat: the rolled edge goes up and back down, the ninth shows the roll.
    const float heights[10] = {104, 104, 288, 367, 449, 367, 288, 189, 104, 104};  // after tap s
    ASSERT_GT(armed(s, s->getMatRoll(), std::nullopt, 8), 0);
    EXPECT_EQ(s->getMatRollHint()->getOpacity(), 255);
    for (int tap = 1; tap <= 9; ++tap) {
        SCOPED_TRACE(tap);
        ASSERT_GT(armed(s, s->getMatRoll(), std::nullopt, 1), 0);
        const int bursts = sounds("particle.mp3");
        tapAt({376, heights[tap - 1]});
        EXPECT_EQ(s->getSubStepCounter(), tap);
        EXPECT_EQ(s->getBambooMat()->getTexture(),
                  cache.addImage("sushi4_bamboo_ani" + std::to_string(tap) + ".png"));
        if (tap < 9) {
            EXPECT_FLOAT_EQ(s->getMatRoll()->getPositionY(), heights[tap]);
            tapAt({376, heights[tap]});  // within 0.3 s: ignored
            EXPECT_EQ(s->getSubStepCounter(), tap);
        }
        if (tap == 1) {
            EXPECT_FALSE(s->getMatNori()->isVisible());
        }
        if (tap == 4) {
            h().stepSeconds(0.55);
            EXPECT_EQ(sounds("particle.mp3"), bursts + 1);
        }
    }
    EXPECT_TRUE(s->getSushiRoll()->isVisible());
    EXPECT_EQ(s->getMatRoll()->getOpacity(), 0);
    EXPECT_FALSE(s->isTouchOn());
    const double shown = stepUntil([&] { return s->getNextButton()->isVisible(); }, 2);
    EXPECT_GT(shown, 0);
    EXPECT_FLOAT_EQ(s->getSushiRoll()->getPositionY(), 287);
    h().step();
    EXPECT_TRUE(s->isTouchOn());

    tapAt(kNext);
    h().stepSeconds(0.45);
    EXPECT_TRUE(s->isLeaving());  // Next_Wait(1) has asked for cutting the roll
}

TEST_F(SushiRollTest, TheRubTakes51StepsAtMostOneEveryFifthOfASecondAndKeepsWhatWasRubbed) {
    RollingFrom* s = openAt(3);
    ASSERT_NE(s, nullptr);
    s->getRicePile()->setScale(1);  // as the three spoonfuls leave it
    ASSERT_GT(armed(s, s->getRicePile(), std::nullopt, 8), 0);

    std::vector<double> steps;
    std::vector<double> wipes;
    int opacity = 255;
    auto watch = [&] {
        if (s->getRicePile()->getOpacity() != opacity) {
            EXPECT_EQ(opacity - s->getRicePile()->getOpacity(), 5);
            opacity = s->getRicePile()->getOpacity();
            steps.push_back(h().time());
            EXPECT_EQ(s->getRiceLayer()->getOpacity(), 255 - opacity);
        }
    };
    int wipesSeen = sounds("wipe.mp3");
    auto moveTo = [&](Vec2 p) {
        h().move(p.x, p.y);
        watch();
        if (sounds("wipe.mp3") > wipesSeen) {
            wipesSeen = sounds("wipe.mp3");
            wipes.push_back(h().time());
        }
        h().step();
    };

    // Touching and holding still rubs nothing; moving outside the pile moves only the hand.
    h().down(kPile.x, kPile.y);
    h().stepSeconds(0.5);
    EXPECT_EQ(s->getRicePile()->getOpacity(), 255);
    moveTo({600, 600});
    EXPECT_EQ(s->getRubbingHand()->getPosition(), Vec2(600, 600));
    EXPECT_EQ(s->getRicePile()->getOpacity(), 255);

    // Rub for 3 s, let go (the hand leaves, what was rubbed stays), come back and finish.
    for (int i = 0; i < 180; ++i) moveTo({i % 2 ? 320.f : 440.f, kPile.y});
    h().up(320, kPile.y);
    const int reached = s->getRicePile()->getOpacity();
    EXPECT_LT(reached, 255);
    EXPECT_EQ(s->getRubbingHand()->getPosition(), Vec2(5000, 104));
    EXPECT_EQ(s->getRicePile()->getTag(), 10);
    ASSERT_GT(stepUntil([&] { return s->isTouchOn(); }, 1), 0);
    EXPECT_EQ(s->getRicePile()->getOpacity(), reached);
    h().down(kPile.x, kPile.y);
    h().step();
    for (int i = 0; s->getRicePile()->getTag() == 10 && i < 900; ++i) moveTo({i % 2 ? 320.f : 440.f, kPile.y});

    ASSERT_EQ(steps.size(), 51u);
    EXPECT_EQ(s->getRicePile()->getOpacity(), 0);
    EXPECT_EQ(s->getRiceLayer()->getOpacity(), 255);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i] - steps[i - 1], 0.2 - 1e-6) << i;
    ASSERT_GE(wipes.size(), 2u);
    for (size_t i = 1; i < wipes.size(); ++i) EXPECT_GE(wipes[i] - wipes[i - 1], 1.4 - 1e-6) << i;
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_EQ(s->getRicePile()->getTag(), 9);
    // The flat rice: a praise at once, the burst and a second praise 0.2 s later, then phase 4.
    ASSERT_GT(armed(s, s->getPlate(), std::nullopt, 3), 0);
    EXPECT_EQ(s->getStepCounter(), 4);
}

TEST_F(SushiRollTest, StripsFillTheirSlotsOnlyInOrderAndAPlacedStripCannotBePicked) {
    RollingFrom* s = openAt(4);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(armed(s, s->getPlate(), std::nullopt, 8), 0);
    EXPECT_EQ(s->getStrip(1)->getPosition(), s->getStripHome(1));

    // Each home picks its own strip; one let go away from the slots goes home, back at z 5.
    const Vec2 home2 = s->getStripHome(2);
    h().down(home2.x, home2.y);
    EXPECT_EQ(s->getHeldStrip(), 2);
    EXPECT_EQ(s->getStrip(2)->getLocalZOrder(), 6);
    h().step();
    h().move(600, 500);
    h().step();
    h().up(600, 500);
    h().stepSeconds(0.5 + kFrame);
    EXPECT_EQ(s->getStrip(2)->getPosition(), home2);
    EXPECT_EQ(s->getStrip(2)->getLocalZOrder(), 5);
    ASSERT_GT(armed(s, s->getPlate(), std::nullopt, 1), 0);

    // Over slot 2 first: nothing; then onto slot 1, the armed one.
    const Vec2 home1 = s->getStripHome(1);
    h().down(home1.x, home1.y);
    EXPECT_EQ(s->getHeldStrip(), 1);
    h().step();
    h().move(kSlots[2].x, kSlots[2].y);
    EXPECT_EQ(s->getPlacedCount(), 0);
    EXPECT_EQ(s->getStrip(1)->getPosition(), kSlots[2]);
    h().step();
    h().move(kSlots[1].x, kSlots[1].y);
    EXPECT_EQ(s->getPlacedCount(), 1);
    EXPECT_TRUE(s->getStripSlot(1)->isVisible());
    EXPECT_FALSE(s->getStrip(1)->isVisible());
    EXPECT_EQ(s->getStripSlot(2)->getTag(), 10);
    h().up(kSlots[1].x, kSlots[1].y);

    // The placed strip lies hidden over slot 1: a touch there picks nothing.
    ASSERT_GT(armed(s, s->getPlate(), std::nullopt, 3), 0);
    const int picks = sounds("button.mp3");
    h().down(kSlots[1].x, kSlots[1].y);
    EXPECT_EQ(s->getToolPicked(), 0);
    EXPECT_EQ(sounds("button.mp3"), picks);
    h().step();
    h().move(kSlots[2].x, kSlots[2].y);
    h().step();
    h().up(kSlots[2].x, kSlots[2].y);
    EXPECT_EQ(s->getPlacedCount(), 1);

    // The second strip goes to slot 2, and the fish come in for slots 3 and 4.
    placeOn(s, 2, 2);
    EXPECT_EQ(s->getPlacedCount(), 2);
    ASSERT_GT(armed(s, s->getPlate(), std::nullopt, 4), 0);
    EXPECT_EQ(s->getStepCounter(), 5);
    EXPECT_TRUE(s->getStrip(1)->isVisible());
    EXPECT_TRUE(s->getStrip(2)->isVisible());
    placeOn(s, 1, 4);  // not the next slot: it follows the finger and goes home
    EXPECT_EQ(s->getPlacedCount(), 2);
    placeOn(s, 1, 3);
    EXPECT_EQ(s->getPlacedCount(), 3);
    EXPECT_TRUE(s->getStripSlot(3)->isVisible());
}

}  // namespace
