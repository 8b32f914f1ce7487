// The grid node and the wave effect on real GL.
#include "support/harness.h"

#include <engine/actions.h>
#include <engine/grid.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <cmath>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

// Vertical and horizontal stripes of 4 pixels over the whole 64 x 64 screen: any displacement
// shows.
Sprite* checker() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool on = ((x / 4) + (y / 4)) % 2 == 0;
            px.insert(px.end(), {uint8_t(on ? 255 : 0), 0, uint8_t(on ? 0 : 255), 255});
        }
    auto* s = Sprite::createWithTexture(Texture2D::createWithData(px.data(), 64, 64));
    s->setPosition(32, 32);
    return s;
}

}  // namespace

// A wave moves the drawn picture; stopping it freezes the picture where it was (the next frames
// are alike, and not the flat picture).
TEST(Grid, WaveChangesPixelsAndStoppingFreezesIt) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* grid = NodeGrid::create();
    grid->addChild(checker());
    layer->addChild(grid);
    h.step();
    const auto flat = h.frame();

    grid->runAction(Waves::create(2, Size(8, 8), 2, 6, true, true));
    h.step(5);
    const auto waving = h.frame();
    EXPECT_NE(waving, flat);
    h.step(3);
    EXPECT_NE(h.frame(), waving);  // it moves on

    grid->stopAllActions();
    h.step();
    const auto frozen = h.frame();
    h.step();
    EXPECT_EQ(h.frame(), frozen);
    EXPECT_NE(frozen, flat);
    EXPECT_TRUE(grid->isGridActive());
}

// Waves on one grid add up: a repeated short wave and a long one together move every vertex by
// the sum of what each moves it alone, also after the repeat has started its later rounds.
// A wave run on a plain node does nothing.
TEST(Grid, SeveralWavesAddUp) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    NodeGrid* both = NodeGrid::create();
    NodeGrid* shortOnly = NodeGrid::create();
    NodeGrid* longOnly = NodeGrid::create();
    for (NodeGrid* g : {both, shortOnly, longOnly}) layer->addChild(g);
    auto shortWave = [] { return RepeatForever::create(Waves::create(0.5f, Size(5, 4), 1, 3, true, false)); };
    auto longWave = [] { return Waves::create(4, Size(5, 4), 3, 5, true, true); };
    both->runAction(shortWave());
    both->runAction(longWave());
    shortOnly->runAction(shortWave());
    longOnly->runAction(longWave());
    auto* plain = Node::create();
    layer->addChild(plain);
    testing::internal::CaptureStderr();
    plain->runAction(longWave());
    h.step();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("NodeGrid"), std::string::npos);

    for (int frames : {7, 40, 50}) {  // within the first round, and after two restarts
        h.step(frames);
        EXPECT_EQ(both->getGridWidth(), 5);
        EXPECT_EQ(both->getGridHeight(), 4);
        float largest = 0;
        for (int j = 0; j <= 4; ++j)
            for (int i = 0; i <= 5; ++i) {
                Vec2 sum = shortOnly->getDisplacement(i, j) + longOnly->getDisplacement(i, j);
                Vec2 got = both->getDisplacement(i, j);
                EXPECT_NEAR(got.x, sum.x, 1e-3) << i << "," << j << " after " << frames;
                EXPECT_NEAR(got.y, sum.y, 1e-3) << i << "," << j << " after " << frames;
                largest = std::max(largest, std::fabs(got.x));
            }
        EXPECT_GT(largest, 0.5f);
    }
}
