// Progress bars drawn on real GL and filled by actions.
#include "support/harness.h"

#include <engine/progress.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};

// 100 x 20: the left half red, the right half green.
Sprite* twoColourBar() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            Color4B c = x < 50 ? kRed : kGreen;
            px.insert(px.end(), {c.r, c.g, c.b, c.a});
        }
    return Sprite::createWithTexture(Texture2D::createWithData(px.data(), 100, 20));
}

TEST(ProgressTimer, DrawsTheShownPartOfThePictureInPlace) {
    Harness h;
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* bar = ProgressTimer::create(twoColourBar());
    ASSERT_TRUE(bar);
    bar->setPosition(200, 200);  // box x 150..250, y 190..210
    layer->addChild(bar);
    EXPECT_EQ(bar->getContentSize(), Size(100, 20));

    struct Case {
        Vec2 midpoint, rate;
        float percent;
        Color4B at155, at195, at205, at245;  // along the bar's middle row
    };
    const Case cases[] = {
        // From the left edge, only the width changes: the left half shows red.
        {{0, 1}, {1, 0}, 50, kRed, kRed, kBlack, kBlack},
        // From the right edge: the right half shows green, in its own place (not stretched).
        {{1, 0}, {1, 0}, 50, kBlack, kBlack, kGreen, kGreen},
        {{0, 1}, {1, 0}, 0, kBlack, kBlack, kBlack, kBlack},
        {{0, 1}, {1, 0}, 100, kRed, kRed, kGreen, kGreen},
        // Growing from the centre on both axes.
        {{0.5f, 0.5f}, {1, 1}, 20, kBlack, kRed, kGreen, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.midpoint.x << "," << c.midpoint.y << " " << c.percent << "%");
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percent);
        h.step();
        EXPECT_EQ(h.pixel(155, 200), c.at155);
        EXPECT_EQ(h.pixel(195, 200), c.at195);
        EXPECT_EQ(h.pixel(205, 200), c.at205);
        EXPECT_EQ(h.pixel(245, 200), c.at245);
    }
    // The centre case keeps 20 % of the height too: rows 2 points off the middle are empty.
    EXPECT_EQ(h.pixel(198, 203), kBlack);
    EXPECT_EQ(h.pixel(198, 201), kRed);

    bar->setPercentage(140);
    EXPECT_EQ(bar->getPercentage(), 100);
    bar->setPercentage(-3);
    EXPECT_EQ(bar->getPercentage(), 0);
}

TEST(ProgressTimer, ProgressActionsReachTheirEndAfterTheirDuration) {
    Harness h(768, 1024, false);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* bar = ProgressTimer::create(Sprite::create("test_red.png"));
    layer->addChild(bar);
    bar->setPercentage(20);
    bar->runAction(ProgressTo::create(0.5f, 80));
    h.stepSeconds(0.25);
    EXPECT_NEAR(bar->getPercentage(), 50, 0.01);
    h.stepSeconds(0.25);
    EXPECT_EQ(bar->getPercentage(), 80);
    EXPECT_EQ(bar->getNumberOfRunningActions(), 0);

    bar->runAction(ProgressFromTo::create(1, 0, 100));
    h.step();
    EXPECT_NEAR(bar->getPercentage(), 100.0 / 60, 0.01);
    h.stepSeconds(1);
    EXPECT_EQ(bar->getPercentage(), 100);
}

}  // namespace
