// The plating screens' eating on real GL: the bite stamp through the alpha channel only, the two
// dish layers (the hole shows the empty dish), and the photo that replaces the one before or,
// when it cannot be written, leaves none.
#include "support/harness.h"
#include "support/pixels.h"

#include "decoration/Eating.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/render_texture.h>
#include <engine/renderer.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace engine;
using testing_support::Harness;

constexpr Color4B kTable{40, 120, 60, 255}, kPlate{230, 230, 220, 255}, kFood{220, 70, 40, 255};

Texture2D* solid(Color4B c, int w, int h) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return Texture2D::createWithData(px.data(), w, h);
}

// A sprite of one colour, w x h points, centred on (x, y).
Sprite* box(Color4B c, float x, float y, int w, int h) {
    Sprite* s = Sprite::createWithTexture(solid(c, w, h));
    s->setPosition(x, y);
    return s;
}

Color4B at(const Image& img, int x, int yFromBottom) { return testing_support::pixelAt(img, x, yFromBottom); }

::testing::AssertionResult near(Color4B got, Color4B want, int tol = 3) {
    return testing_support::colorNear(got, want, tol);
}

// A small table: a screen-sized table top, a plate and the food on it (a child of the plate).
struct Table {
    Node* layer = nullptr;
    Sprite* table = nullptr;
    Sprite* plate = nullptr;
    Sprite* food = nullptr;
    RenderTexture* empty = nullptr;
    RenderTexture* full = nullptr;
    Sprite* mask = nullptr;

    explicit Table(Harness& h) {
        h.runEmptyScene(&layer);
        table = box(kTable, 384, 512, 768, 1024);
        plate = box(kPlate, 380, 300, 400, 240);
        food = box(kFood, 200, 120, 240, 120);  // the plate's centre, in its own space
        plate->addChild(food);
        layer->addChild(table);
        layer->addChild(plate);
        mask = decoration::makeBiteMask(1.0f);
        layer->addChild(mask, decoration::kMaskZ);
        const Size visible = h.director().getVisibleSize();
        empty = decoration::makeDishLayer(visible, true);
        full = decoration::makeDishLayer(visible);
        layer->addChild(empty, 10);
        layer->addChild(full, 11);
        decoration::fillDishLayers(full, empty, {table, plate}, {food});
    }
};

TEST(Eating, TheDishLayersHoldTheDishWithAndWithoutItsFood) {
    Harness h;
    Table t(h);
    EXPECT_TRUE(t.full->isVisible());
    EXPECT_TRUE(t.empty->isVisible());
    EXPECT_EQ(t.full->getPixelsWide(), 768);
    EXPECT_EQ(t.full->getPixelsHigh(), 1024);
    EXPECT_EQ(t.full->getPosition(), Vec2(384, 512));
    EXPECT_FALSE(t.food->isVisible());
    RefPtr<Image> full(t.full->newImage()), empty(t.empty->newImage());
    EXPECT_TRUE(near(at(*full, 380, 300), kFood));
    EXPECT_TRUE(near(at(*empty, 380, 300), kPlate));
    EXPECT_TRUE(near(at(*full, 380, 200), kPlate));
    EXPECT_TRUE(near(at(*full, 50, 900), kTable));
    EXPECT_TRUE(near(at(*empty, 50, 900), kTable));
    h.step();
    EXPECT_TRUE(near(h.pixel(380, 300), kFood));  // the full layer covers the live, now foodless, plate
}

// The stamp keeps the colour and leaves alpha 1 - a under mask alpha a, through the soft edge of
// "eating.png"; a normal draw afterwards writes colour again; on screen the hole shows the empty dish.
TEST(Eating, ABiteCutsTheMaskShapeOutOfTheFullDishOnly) {
    Harness h;
    Table t(h);
    RefPtr<Image> maskPicture(Image::createFromFile(files::fullPathForAsset(decoration::kBiteMaskFile)));
    ASSERT_TRUE(maskPicture);
    const int mw = maskPicture->getWidth(), mh = maskPicture->getHeight();
    ASSERT_EQ(int(t.mask->getContentSize().width), mw);

    const Vec2 bite(380, 300);
    decoration::stampBite(t.full, t.mask, bite);
    EXPECT_EQ(t.mask->getPosition(), bite);

    RefPtr<Image> full(t.full->newImage());
    // Along a row through the mask's middle: the opaque centre, the soft edge, the outside.
    int soft = 0;
    for (int dx = 0; dx < mw / 2 + 8; dx += 2) {
        const int px = int(bite.x) - mw / 2 + dx, py = int(bite.y);
        const int maskAlpha = dx < mw ? at(*maskPicture, dx, mh / 2).a : 0;
        if (maskAlpha > 20 && maskAlpha < 235) ++soft;
        SCOPED_TRACE(testing::Message() << "x " << px << ", mask alpha " << maskAlpha);
        const Color4B got = at(*full, px, py);
        EXPECT_NEAR(got.a, 255 - maskAlpha, 6);
        EXPECT_TRUE(near({got.r, got.g, got.b, 255}, kFood)) << "the colour is kept";
    }
    EXPECT_GE(soft, 2) << "the mask has a soft edge";
    EXPECT_EQ(at(*full, int(bite.x), int(bite.y)).a, 0);
    EXPECT_EQ(at(*full, int(bite.x) + mw, int(bite.y)).a, 255);

    // On screen the hole shows the plate of the empty layer, the rest the food.
    h.step();
    EXPECT_TRUE(near(h.pixel(int(bite.x), int(bite.y)), kPlate));
    EXPECT_TRUE(near(h.pixel(int(bite.x) + mw / 2 + 20, int(bite.y)), kFood));

    // A normal draw into the layer after the stamp writes colour (and alpha) again.
    RefPtr<Sprite> patch(box({10, 20, 200, 255}, bite.x, bite.y, 8, 8));
    t.full->begin();
    t.full->visitNode(patch.get());
    t.full->end();
    full = t.full->newImage();
    EXPECT_TRUE(near(at(*full, int(bite.x), int(bite.y)), {10, 20, 200, 255}));
    h.step();
    EXPECT_TRUE(near(h.pixel(int(bite.x), int(bite.y)), {10, 20, 200, 255}));
}

// The empty dish is opaque: drawn replacing what lies under it, it lets the renderer leave out the
// live table under the layers, and the screen looks the same as with everything drawn and blended.
TEST(Eating, TheOpaqueEmptyDishHidesTheTableUnderItWithoutChangingAPixel) {
    Harness h;
    Table t(h);
    decoration::stampBite(t.full, t.mask, {380, 300});
    Renderer& renderer = h.director().getRenderer();
    h.step();
    renderer.resetStats();
    h.step();
    EXPECT_GE(renderer.stats().hiddenQuads, 2u);  // the table and the plate
    const std::vector<uint8_t> saved = h.frame();
    renderer.setFillOptimizations(false);
    h.step();
    EXPECT_TRUE(h.frame() == saved);
    renderer.setFillOptimizations(true);
}

class PhotoTest : public ::testing::Test {
protected:
    std::string photoPath() { return h.writablePath(decoration::kPhotoFile); }
    // The frame that takes it and those until its save has answered.
    static int saveSteps() { return 1 + RenderTexture::saveFrames(768, 1024); }
    Harness h;
};

TEST_F(PhotoTest, ThePhotoOfTheSceneReplacesTheOneBefore) {
    Table t(h);
    ASSERT_TRUE(files::writeAll(photoPath(), std::string("an earlier dish")));
    int calls = 0;
    bool ok = false;
    ASSERT_TRUE(decoration::takePhoto(t.layer->getParent(), h.director().getVisibleSize(), [&](bool saved) {
        ++calls;
        ok = saved;
    }));
    EXPECT_FALSE(files::exists(photoPath()));  // the old photo goes first
    h.step(saveSteps());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ok);
    RefPtr<Image> photo(Image::createFromFile(photoPath()));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->getWidth(), 768);
    EXPECT_EQ(photo->getHeight(), 1024);
    EXPECT_TRUE(near(at(*photo, 380, 300), kFood, 12));
    EXPECT_TRUE(near(at(*photo, 50, 900), kTable, 12));
}

TEST_F(PhotoTest, APhotoThatCannotBeWrittenLeavesNoneBehind) {
    Table t(h);
    ASSERT_TRUE(files::writeAll(photoPath(), std::string("an earlier dish")));
    int calls = 0;
    bool ok = true;
    {
        testing_support::FileSizeLimit limit(64);  // the save fails midway
        decoration::takePhoto(t.layer->getParent(), h.director().getVisibleSize(), [&](bool saved) {
            ++calls;
            ok = saved;
        });
        h.step(saveSteps());
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(files::exists(photoPath()));
}

}  // namespace
