// Frame animations on sprites: which picture shows when, and what stays at the end.
#include "support/harness.h"

#include <engine/actions.h>
#include <engine/animation.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <string>

using namespace engine;
using testing_support::Harness;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.runEmptyScene(&layer);
        sprite = Sprite::create("test_red.png");
        layer->addChild(sprite);
        green = h.director().getTextureCache().addImage("test_green.png");
        blue = h.director().getTextureCache().addImage("test_blue.png");
    }
    // Two frames, 0.1 s each: green 64 x 64, then blue 32 x 48.
    Animate* twoFrames() { return Animate::create(Animation::create({"test_green.png", "test_blue.png"}, 0.1f)); }
    // One letter per frame: g, b, or r for the starting picture.
    std::string watch(int frames) {
        std::string seen;
        for (int i = 0; i < frames; ++i) {
            h.step();
            Texture2D* t = sprite->getTexture();
            seen += t == green ? 'g' : t == blue ? 'b' : 'r';
        }
        return seen;
    }

    Harness h{768, 1024, false};
    Node* layer = nullptr;
    Sprite* sprite = nullptr;
    Texture2D* green = nullptr;
    Texture2D* blue = nullptr;
};

TEST_F(AnimationTest, EndsOnItsLastFrameWithThatPicturesSize) {
    Animate* a = twoFrames();
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->getDuration(), 0.2f * 1.0);
    sprite->runAction(a);
    EXPECT_EQ(watch(14), "gggggbbbbbbbbb");  // 6 frames of 1/60 s reach 0.1 s
    EXPECT_EQ(sprite->getContentSize(), Size(32, 48));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
    // Run again it starts from its first frame.
    sprite->runAction(twoFrames());
    EXPECT_EQ(watch(1), "g");
    EXPECT_EQ(sprite->getContentSize(), Size(64, 64));
}

TEST_F(AnimationTest, RepeatedAndForever) {
    sprite->runAction(Repeat::create(twoFrames(), 3));
    EXPECT_EQ(watch(40), "gggggbbbbbbggggggbbbbbbggggggbbbbbbbbbbb");
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);

    // The animation's own loops count the same way.
    auto* twice = Animation::create({"test_green.png", "test_blue.png"}, 0.1f, 2);
    sprite->runAction(Animate::create(twice));
    EXPECT_EQ(watch(26), "gggggbbbbbbggggggbbbbbbbbb");

    sprite->runAction(RepeatForever::create(twoFrames()));
    watch(600);  // 10 s
    EXPECT_EQ(watch(12), "gggggbbbbbbg");  // a round of 12 frames starts at frame 600
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1);
}

TEST(Animation, BadInput) {
    Harness h(768, 1024, false);
    EXPECT_EQ(Animation::create({}, 0.1f), nullptr);
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    // A node that is no sprite only lets the time pass.
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    layer->runAction(Animate::create(Animation::create({"test_green.png"}, 0.1f)));
    h.stepSeconds(0.2);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0);
}

}  // namespace
