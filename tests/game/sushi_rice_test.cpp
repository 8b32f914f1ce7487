// The rice screen: its shortest route from the story board to Next (salt, five vinegar drops,
// stirring through its four stages, the spoon's exit and the reveal, with the timings of each
// chain), and the stirring stages across releases: no step without a move, the stage kept by a
// release, a window that ran out while the spoon was down advancing at the first step after the
// pick-up, and steps going on with the finger outside the spoon's rectangle.
#include "level_fixture.h"

#include "courses/sushi/Sushi_Level2.h"

#include <engine/files.h>
#include <engine/grid.h>
#include <engine/particles.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace level_test;
using engine::Vec2;

constexpr Vec2 kNext{710, 880};

class SushiRiceTest : public LevelTest {
protected:
    Sushi_Level2* open() {
        ScreenManager::onSushi_Level2();
        return runningScreen<Sushi_Level2>();
    }
    // Steps until the phase's tool is home, armed and touch is on; the time, or -1.
    double armed(Sushi_Level2* s, int phase, double seconds = 12) {
        engine::Sprite* tool = s->getTool(phase);
        return stepUntil([&] { return tool->getTag() == 10 && tool->getPosition() == s->getHome(phase) && s->isTouchOn(); },
                         seconds);
    }
    // Picks the tool up at its home and moves it once to `to`: the time of the move.
    double pickAndMove(Sushi_Level2* s, int phase, Vec2 to) {
        const Vec2 home = s->getHome(phase);
        h().down(home.x, home.y);
        h().step();
        h().move(to.x, to.y);
        return h().time();
    }
    // Steps until `file` has been played once more than now; the time, or -1.
    double nextSound(const std::string& file, double seconds) {
        const int before = countOf(h().soundFiles(), file);
        return stepUntil([&] { return countOf(h().soundFiles(), file) > before; }, seconds);
    }
    bool shows(engine::Sprite* sprite, const char* file) {
        return sprite->getTexture() == h().director().getTextureCache().addImage(file);
    }
    // Salt and vinegar played straight through, then the spoon armed at its home.
    void reachSpoon(Sushi_Level2* s) {
        ASSERT_GT(armed(s, Sushi_Level2::Shaker, 8), 0);
        pickAndMove(s, Sushi_Level2::Shaker, {388, 480});
        ASSERT_GT(armed(s, Sushi_Level2::Bottle, 6), 0);
        pickAndMove(s, Sushi_Level2::Bottle, {380, 500});
        ASSERT_GT(armed(s, Sushi_Level2::Spoon, 12), 0);
    }
    // One move a frame between x 340 and 440 at y 400 (inside the spoon's rectangle, over the
    // bowl) until `until`, calling watch after each move.
    template <class W>
    void stirUntil(double until, W watch) {
        for (int i = 0; h().time() + kFrame / 2 < until; ++i) {
            h().move(i % 2 ? 340.f : 440.f, 400);
            watch();
            h().step();
        }
    }
};

TEST_F(SushiRiceTest, ShortestRouteSaltVinegarStirringAndNext) {
    Sushi_Level2* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popupsOn(s), 1);  // the story board, card 1
    EXPECT_EQ(LevelNumber, 1);
    EXPECT_FALSE(AdManage);
    EXPECT_FALSE(s->isTouchOn());
    for (int phase = 1; phase <= 3; ++phase) EXPECT_NE(s->getTool(phase)->getTag(), 10);

    // The board closes, touch comes on and the shaker is armed as it starts sliding in.
    const double on = stepUntil([&] { return s->isTouchOn(); }, 8);
    EXPECT_GT(on, 5.0);
    h().step(2);
    EXPECT_EQ(s->getTool(Sushi_Level2::Shaker)->getTag(), 10);
    EXPECT_NE(s->getTool(Sushi_Level2::Shaker)->getPosition(), s->getHome(Sushi_Level2::Shaker));
    ASSERT_GT(armed(s, Sushi_Level2::Shaker, 2), 0);
    h().step(20);
    EXPECT_TRUE(s->getHandHint(1)->isVisible());
    EXPECT_EQ(s->getHandHint(1)->getRotation(), 210);

    // Salt: the shaker's box meets the target on the first move that brings it over the bowl.
    const double salted = pickAndMove(s, Sushi_Level2::Shaker, {388, 480});
    EXPECT_EQ(s->getTool(Sushi_Level2::Shaker)->getTag(), 9);
    EXPECT_FALSE(s->isTouchOn());
    EXPECT_EQ(s->getToolPicked(), 0);
    EXPECT_NEAR(nextSound("add_powder.mp3", 3) - salted, 1.6, kFrame * 1.5);
    EXPECT_TRUE(s->getSaltParticle()->isVisible());
    stepTo(salted + 2.0);
    EXPECT_FALSE(s->getSaltParticle()->isVisible());
    stepTo(salted + 2.75);
    EXPECT_EQ(s->getSaltLayer()->getOpacity(), 255);
    EXPECT_NEAR(nextSound("particle.mp3", 1) - salted, 3.0, kFrame * 1.5);
    stepTo(salted + 3.95);
    EXPECT_EQ(s->getTool(Sushi_Level2::Bottle)->getPosition(), Vec2(1180, 738));
    ASSERT_GT(armed(s, Sushi_Level2::Bottle, 2), 0);
    EXPECT_EQ(s->getStepCounter(), 2);

    // Vinegar: five drops a second apart (each sounds once it has faded in, 0.1 s), the layer
    // darkening by 50 each 1.1 s after its drop.
    const double poured = pickAndMove(s, Sushi_Level2::Bottle, {380, 500});
    EXPECT_EQ(s->getTool(Sushi_Level2::Bottle)->getTag(), 9);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(nextSound("Water_drop.mp3", 1.5) - poured, n + 0.1, kFrame * 1.5);
        EXPECT_EQ(s->getSubStepCounter(), n);
        EXPECT_EQ(s->getVinegarLayer()->getOpacity(), 50 * (n - 1));
    }
    stepTo(poured + 6.15);
    EXPECT_EQ(s->getVinegarLayer()->getOpacity(), 250);
    EXPECT_NEAR(nextSound("particle.mp3", 1) - poured, 6.2, kFrame * 1.5);
    stepTo(poured + 8.95);
    EXPECT_EQ(s->getTool(Sushi_Level2::Spoon)->getPosition(), Vec2(1184, 637));
    const double spoonArmed = armed(s, Sushi_Level2::Spoon, 2);
    EXPECT_NEAR(spoonArmed - poured, 9 + 1.2 + 0.3, kFrame * 2);

    // Stirring continuously: the stages come at the first step and every 3 s after it.
    const Vec2 home = s->getHome(Sushi_Level2::Spoon);
    h().down(home.x, home.y);
    EXPECT_EQ(s->getToolPicked(), 1);
    EXPECT_FALSE(s->getHandHint(1)->isVisible());  // no drop hint for the spoon
    h().step();
    const double start = h().time();
    const int yogurtBefore = countOf(h().soundFiles(), std::string("yogurt.mp3"));
    std::vector<double> stages;
    std::vector<bool> pictures;
    stirUntil(start + 9.2, [&] {
        if (s->getStirStage() > int(stages.size())) {
            stages.push_back(h().time() - start);
            const char* expected[5] = {"", "sushi2_bowl_ani1.png", "sushi2_bowl_ani1.png", "sushi2_bowl_ani2.png",
                                       "sushi2_bowl_ani3.png"};
            pictures.push_back(shows(s->getMixedRice(), expected[s->getStirStage()]));
        }
    });
    ASSERT_EQ(stages.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(stages[i], 3 * i, kFrame * 1.5) << i;
        EXPECT_TRUE(pictures[i]) << i;
    }
    EXPECT_FALSE(s->getPlainRice()->isVisible());
    EXPECT_FALSE(s->getVinegarLayer()->isVisible());
    EXPECT_TRUE(s->getMixedRice()->isVisible());
    // The sound restarts at most once a second: at 0, 1, ... 9 s.
    EXPECT_EQ(countOf(h().soundFiles(), std::string("yogurt.mp3")) - yogurtBefore, 10);

    // Mixed: the spoon is spent and leaves, the wave stands still, ribbons and Next.
    EXPECT_EQ(s->getTool(Sushi_Level2::Spoon)->getTag(), 9);
    EXPECT_EQ(s->getWaveGrid()->getNumberOfRunningActions(), 0);
    h().up(400, 400);
    const double mixed = start + stages[3];
    const double shown = stepUntil([&] { return s->getNextButton()->isVisible(); }, 2);
    EXPECT_NEAR(shown - mixed, 1.2, kFrame * 2);
    EXPECT_GT(s->getTool(Sushi_Level2::Spoon)->getPositionX(), 768);
    h().step();
    EXPECT_TRUE(s->isTouchOn());

    tapAt(kNext);
    EXPECT_FALSE(s->isTouchOn());
    h().stepSeconds(0.35);
    EXPECT_FALSE(s->isLeaving());
    h().stepSeconds(0.1);
    EXPECT_TRUE(s->isLeaving());  // Next_Wait(2) has asked for the cucumber
}

TEST_F(SushiRiceTest, StirringStagesKeptAcrossReleasesAndStepsOnlyOnMoves) {
    Sushi_Level2* s = open();
    ASSERT_NE(s, nullptr);
    reachSpoon(s);
    engine::Sprite* spoon = s->getTool(Sushi_Level2::Spoon);
    const Vec2 home = s->getHome(Sushi_Level2::Spoon);

    // Held still over the bowl: nothing.
    h().down(home.x, home.y);
    h().stepSeconds(1);
    EXPECT_EQ(s->getStirStage(), 0);
    const double start = h().time();
    stirUntil(start + 4, [] {});
    EXPECT_EQ(s->getStirStage(), 2);

    // A release stops the wave and the wobble, sends the spoon home and keeps the stage.
    h().up(340, 400);
    EXPECT_EQ(s->getWaveGrid()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(s->getMixedRice()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(spoon->getTag(), 10);
    h().stepSeconds(0.5 + kFrame);
    EXPECT_EQ(spoon->getPosition(), home);
    stepUntil([&] { return s->isTouchOn(); }, 1);
    stepTo(start + 5);
    EXPECT_EQ(s->getStirStage(), 2);

    // Picked again within the window: stage 3 still comes 6 s after the first step.
    h().down(home.x, home.y);
    h().step();
    double third = -1;
    stirUntil(start + 6.5, [&] {
        if (third < 0 && s->getStirStage() == 3) third = h().time() - start;
    });
    EXPECT_NEAR(third, 6, kFrame * 1.5);
    h().up(340, 400);

    // Down again long after the window ran out: the first step advances at once, here with the
    // finger outside the spoon's rectangle, so the spoon stays home over the bowl.
    stepTo(start + 10);
    h().down(home.x, home.y);
    h().step();
    h().move(600, 400);
    EXPECT_EQ(spoon->getPosition(), home);
    EXPECT_EQ(s->getStirStage(), 4);
    EXPECT_EQ(spoon->getTag(), 9);
}

// A salt stream file that cannot be read: the stand-in is endless like the shipped stream, so it
// is still on the shaker when the salt hit shows it 1.6 s later (a finite stand-in would have
// gone after 0.3 s), and the screen goes on to the bottle.
TEST_F(SushiRiceTest, UnreadableSaltStreamStillPoursAndTheBottleFollows) {
    const std::string dir = testing_support::makeTempDir("tamberlux-salt");
    std::ofstream(dir + "sw_salt_d1.plist") << "garbage\n";
    const std::vector<std::string> paths = engine::files::getAssetPaths();
    std::vector<std::string> first = paths;
    first.insert(first.begin(), dir);
    engine::files::setAssetPaths(first);

    Sushi_Level2* s = open();
    ASSERT_NE(s, nullptr);
    engine::ParticleSystem* stream = s->getSaltParticle();
    ASSERT_NE(stream, nullptr);
    EXPECT_LT(stream->getConfig().duration, 0);
    ASSERT_GT(armed(s, Sushi_Level2::Shaker, 8), 0);
    EXPECT_EQ(stream->getParent(), s->getTool(Sushi_Level2::Shaker));

    const double salted = pickAndMove(s, Sushi_Level2::Shaker, {388, 480});
    stepTo(salted + 1.7);
    EXPECT_TRUE(stream->isVisible());
    EXPECT_EQ(stream->getParent(), s->getTool(Sushi_Level2::Shaker));
    EXPECT_GT(stream->getParticleCount(), 0);
    stepTo(salted + 2.75);
    EXPECT_EQ(s->getSaltLayer()->getOpacity(), 255);
    ASSERT_GT(armed(s, Sushi_Level2::Bottle, 3), 0);
    EXPECT_EQ(s->getStepCounter(), 2);

    engine::files::setAssetPaths(paths);
    testing_support::removeTree(dir);
}

}  // namespace
