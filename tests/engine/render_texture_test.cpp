// Render textures on real GL: drawing passes, colour masks, showing one as a node, saving it.
#include "support/harness.h"
#include "support/pixels.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/render_texture.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

Texture2D* solid(Color4B c, int w = 4, int h = 4) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return Texture2D::createWithData(px.data(), w, h);
}

// A sprite covering the rectangle (x, y, w, h) in world points.
Sprite* rectSprite(Texture2D* t, float x, float y, float w, float h) {
    auto* s = Sprite::createWithTexture(t);
    s->setAnchorPoint({0, 0});
    s->setPosition(x, y);
    s->setScale(w / float(t->getPixelsWide()), h / float(t->getPixelsHigh()));
    return s;
}

Color4B at(const Image& img, int x, int yFromBottom) { return testing_support::pixelAt(img, x, yFromBottom); }

::testing::AssertionResult near(Color4B got, Color4B want, int tol = 2) {
    return testing_support::colorNear(got, want, tol);
}

struct SaveResult {
    int calls = 0;
    bool ok = false;
    std::string path;
};

RenderTexture::SaveCallback recordInto(SaveResult& r) {
    return [&r](bool ok, const std::string& path) {
        ++r.calls;
        r.ok = ok;
        r.path = path;
    };
}

}  // namespace

// The alpha stamp with the erase blend: alpha scaled by (1 - stamp alpha), colour kept, the
// stamp's own colour never written; the next pass writes colour again.
TEST(RenderTexture, AlphaStampCutsAlphaAndKeepsColour) {
    Harness h(64, 64);
    RefPtr<RenderTexture> rt(RenderTexture::create(32, 32));
    ASSERT_TRUE(rt);
    RefPtr<Sprite> dish(rectSprite(solid(kRed), 0, 0, 32, 32));
    RefPtr<Node> stamp(Node::create());
    Sprite* mask = rectSprite(solid({255, 255, 255, 255}), 0, 0, 16, 16);
    Sprite* halfMask = rectSprite(solid({0, 0, 255, 128}), 16, 0, 16, 16);
    RefPtr<Sprite> later(rectSprite(solid(kGreen), 0, 16, 16, 16));
    for (Sprite* m : {mask, halfMask}) {
        m->setBlendFunc(BlendFunc::erase());
        stamp->addChild(m);
    }

    rt->beginWithClear(0, 0, 0, 1);
    rt->visitNode(dish.get());
    rt->end();
    rt->stampAlpha(stamp.get());
    stamp->setPosition(100, 100);  // moved away after the stamp: what was drawn stays
    rt->stampAlpha(nullptr);       // nothing to stamp: nothing changes
    rt->begin();
    rt->visitNode(later.get());
    rt->end();

    RefPtr<Image> img(rt->newImage());
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(at(*img, 4, 4), {255, 0, 0, 0}));      // under the opaque mask: colour kept, alpha 0
    EXPECT_TRUE(near(at(*img, 20, 4), {255, 0, 0, 127}));   // alpha x (1 - 128/255)
    EXPECT_TRUE(near(at(*img, 4, 20), kGreen));             // colour written again
    EXPECT_TRUE(near(at(*img, 20, 20), kRed));              // untouched
}

// Shown as a node: upright, centred on its position, transparent where its alpha is 0, hidden
// when invisible, and drawn by its z among its siblings.
TEST(RenderTexture, ShowsUprightAndTransparentPixelsShowWhatLiesUnder) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    layer->addChild(LayerColor::create(kGreen, 64, 64), 0);
    RefPtr<RenderTexture> rt(RenderTexture::create(32, 32));
    ASSERT_TRUE(rt);
    RefPtr<Sprite> corner(rectSprite(solid(kBlue), 0, 16, 16, 16));  // top-left quarter
    rt->beginWithClear(1, 0, 0, 0);  // red, but fully transparent
    rt->visitNode(corner.get());
    rt->end();
    rt->setPosition(32, 32);
    layer->addChild(rt.get(), 1);
    h.step();
    EXPECT_TRUE(near(h.pixel(20, 44), kBlue));
    EXPECT_TRUE(near(h.pixel(44, 20), kGreen));  // alpha 0 there
    EXPECT_TRUE(near(h.pixel(20, 20), kGreen));
    EXPECT_TRUE(near(h.pixel(4, 60), kGreen));   // outside
    rt->setLocalZOrder(-1);                       // under the green layer now
    h.step();
    EXPECT_TRUE(near(h.pixel(20, 44), kGreen));
    rt->setLocalZOrder(2);
    rt->setVisible(false);
    h.step();
    EXPECT_TRUE(near(h.pixel(20, 44), kGreen));
}

// A JPEG save holds what the texture shows at the end of the frame in which it was asked
// (drawing after the request still counts), without alpha; the callback hears of it on the next
// frame, and the texture cache does not serve the old picture after a rewrite.
TEST(RenderTexture, SavedJpegDecodesToTheDrawnPicture) {
    Harness h(64, 64);
    RefPtr<RenderTexture> rt(RenderTexture::create(48, 40));
    ASSERT_TRUE(rt);
    RefPtr<Sprite> top(rectSprite(solid(kRed), 0, 20, 48, 20));
    RefPtr<Sprite> bottom(rectSprite(solid(kBlue), 0, 0, 48, 20));
    rt->beginWithClear(0, 1, 0, 0.5f);
    rt->visitNode(top.get());
    rt->end();
    SaveResult result;
    EXPECT_TRUE(rt->saveToFile("RenderedImage.jpg", RenderTexture::Format::JPEG, recordInto(result)));
    rt->begin();
    rt->visitNode(bottom.get());
    rt->end();
    h.step();
    EXPECT_EQ(result.calls, 0);  // written while the next frame is prepared
    h.step();
    ASSERT_EQ(result.calls, 1);
    EXPECT_TRUE(result.ok);
    const std::string path = h.writablePath("RenderedImage.jpg");
    EXPECT_EQ(result.path, path);
    RefPtr<Image> img(Image::createFromFile(path));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->getWidth(), 48);
    EXPECT_EQ(img->getHeight(), 40);
    EXPECT_TRUE(near(at(*img, 10, 34), kRed, 12));
    EXPECT_TRUE(near(at(*img, 40, 4), kBlue, 12));
    EXPECT_TRUE(near(at(*img, 24, 30), kRed, 12));
    EXPECT_FALSE(files::exists(path + ".tmp"));

    TextureCache& cache = h.director().getTextureCache();
    RefPtr<Texture2D> first(cache.addImage(path));
    rt->clear(0, 1, 0, 1);
    rt->saveToFile("RenderedImage.jpg", RenderTexture::Format::JPEG);
    h.step(2);
    Texture2D* second = cache.addImage(path);
    EXPECT_NE(second, first.get());
    RefPtr<Image> again(Image::createFromFile(path));
    ASSERT_TRUE(again);
    EXPECT_TRUE(near(at(*again, 10, 34), kGreen, 12));
}

// A large texture is read back a strip a frame; its save answers after saveFrames frames and
// holds the picture asked for, also when the texture is drawn into again while it is being read.
TEST(RenderTexture, LargeSaveIsReadInStripsAndKeepsThePictureAskedFor) {
    Harness h(64, 64);
    constexpr int kW = 768, kH = 600;
    const int frames = RenderTexture::saveFrames(kW, kH);
    ASSERT_GT(frames, 2);
    EXPECT_EQ(RenderTexture::saveFrames(48, 40), 1);
    RefPtr<RenderTexture> rt(RenderTexture::create(kW, kH));
    ASSERT_TRUE(rt);
    RefPtr<Sprite> half(rectSprite(solid(kRed), 0, kH / 2, kW, kH / 2));
    rt->beginWithClear(0, 0, 1, 1);
    rt->visitNode(half.get());
    rt->end();
    for (bool redrawn : {false, true}) {
        SCOPED_TRACE(redrawn ? "drawn into while read" : "left alone");
        SaveResult result;
        ASSERT_TRUE(rt->saveToFile("webPoster2.png", RenderTexture::Format::PNG, recordInto(result)));
        h.step(2);  // the asking frame and the first strip's
        if (redrawn) rt->clear(0, 1, 0, 1);
        h.step(frames - 2);
        EXPECT_EQ(result.calls, 0);
        h.step();
        ASSERT_EQ(result.calls, 1);
        EXPECT_TRUE(result.ok);
        RefPtr<Image> img(Image::createFromFile(h.writablePath("webPoster2.png")));
        ASSERT_TRUE(img);
        for (int y : {0, kH / 2 - 1}) EXPECT_EQ(at(*img, kW - 10, y), kBlue) << y;
        for (int y : {kH / 2, kH - 1}) EXPECT_EQ(at(*img, 10, y), kRed) << y;
        rt->beginWithClear(0, 0, 1, 1);  // the picture again for the next round
        rt->visitNode(half.get());
        rt->end();
    }
}

TEST(RenderTexture, SavedPngKeepsAlpha) {
    Harness h(64, 64);
    RefPtr<RenderTexture> rt(RenderTexture::create(16, 16));
    ASSERT_TRUE(rt);
    RefPtr<Sprite> left(rectSprite(solid(kRed), 0, 0, 8, 16));
    rt->beginWithClear(0, 0, 1, 128.0f / 255);
    rt->visitNode(left.get());
    rt->end();
    SaveResult result;
    rt->saveToFile("webPoster1.png", RenderTexture::Format::PNG, recordInto(result));
    h.step(2);
    ASSERT_EQ(result.calls, 1);
    EXPECT_TRUE(result.ok);
    RefPtr<Image> img(Image::createFromFile(h.writablePath("webPoster1.png")));
    ASSERT_TRUE(img);
    EXPECT_EQ(at(*img, 2, 2), kRed);
    EXPECT_EQ(at(*img, 12, 12), (Color4B{0, 0, 255, 128}));
}

// A save that cannot be written reports false and leaves what was there as it was.
TEST(RenderTexture, FailingSaveReportsFailureAndKeepsTheOldFile) {
    Harness h(64, 64);
    RefPtr<RenderTexture> rt(RenderTexture::create(16, 16));
    ASSERT_TRUE(rt);
    rt->clear(1, 0, 0, 1);
    namespace fs = std::filesystem;
    const std::string old = "the old picture";
    struct Case {
        const char* name;
        bool midway;  // true: the write fails midway (the file may not grow); false: the target is a folder
    } cases[] = {{"RenderedImage.jpg", true}, {"webPoster3.png", false}};
    for (const Case& c : cases) {
        const std::string path = h.writablePath(c.name);
        if (c.midway) {
            ASSERT_TRUE(files::writeAll(path, std::string_view(old)));
        } else {
            fs::create_directory(path);
        }
        SaveResult result;
        testing::internal::CaptureStderr();
        {
            std::optional<testing_support::FileSizeLimit> limit;
            if (c.midway) limit.emplace(64);
            rt->saveToFile(c.name, c.name[0] == 'R' ? RenderTexture::Format::JPEG : RenderTexture::Format::PNG,
                           recordInto(result));
            h.step(2);
        }
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(result.calls, 1) << c.name;
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_NE(err.find(c.name), std::string::npos) << err;
        if (c.midway) {
            EXPECT_EQ(files::readText(path), old);
            EXPECT_FALSE(fs::exists(path + ".tmp"));
        } else {
            EXPECT_TRUE(fs::is_directory(path));
            EXPECT_FALSE(fs::exists(path + ".tmp"));
        }
    }
    // Nothing to save without a name: the callback still hears of it, once, next frame.
    SaveResult none;
    EXPECT_FALSE(rt->saveToFile("", RenderTexture::Format::PNG, recordInto(none)));
    h.step();
    EXPECT_EQ(none.calls, 1);
    EXPECT_FALSE(none.ok);
}

// Rewrites go through a temporary file and a rename: a reader polling the file meanwhile only
// ever finds a whole picture, and once the file is there it never finds it missing or empty.
TEST(RenderTexture, NoReaderSeesHalfAFile) {
    Harness h(64, 64);
    RefPtr<RenderTexture> rt(RenderTexture::create(256, 256));
    ASSERT_TRUE(rt);
    std::vector<uint8_t> noise(256 * 256 * 4);
    uint32_t seed = 1;
    for (uint8_t& b : noise) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    RefPtr<Texture2D> tex(Texture2D::createWithData(noise.data(), 256, 256));
    RefPtr<Sprite> picture(rectSprite(tex.get(), 0, 0, 256, 256));
    const std::string path = h.writablePath("webPoster0.png");
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, broken{0};
    std::thread reader([&] {
        while (!stop) {
            std::vector<uint8_t> bytes = files::readAll(path);
            if (bytes.empty()) {
                if (reads > 0) ++broken;
                continue;
            }
            ++reads;
            Image img;  // not through the factory: the autorelease pool is the engine thread's
            if (!img.init(bytes.data(), bytes.size())) ++broken;
        }
    });
    int saved = 0;
    for (int i = 0; i < 12; ++i) {
        picture->setRotation(float(i) * 30);
        picture->setPosition(i % 2 ? 256 : 0, 0);
        rt->beginWithClear(0, 0, 0, 0);
        rt->visitNode(picture.get());
        rt->end();
        rt->saveToFile("webPoster0.png", RenderTexture::Format::PNG, [&saved](bool ok, const std::string&) { saved += ok; });
        h.step(2);
    }
    RenderTexture::waitForSaves();
    stop = true;
    reader.join();
    EXPECT_EQ(saved, 12);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0);
}

// Frames whose scene is not drawn (the harness's and the host's skipped draws): the screen is
// left alone, a render texture the game draws into in such a frame is still drawn, and a pixel
// read draws the latest state first.
TEST(RenderTexture, GameDrawingHappensInFramesWhoseSceneIsNotDrawn) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* back = LayerColor::create(kRed, 64, 64);
    layer->addChild(back);
    RefPtr<RenderTexture> rt(RenderTexture::create(16, 16));
    ASSERT_TRUE(rt);
    RefPtr<Sprite> paint(rectSprite(solid(kGreen), 0, 0, 16, 16));
    layer->scheduleOnce([&](float) {
        rt->beginWithClear(0, 0, 0, 0);
        rt->visitNode(paint.get());
        rt->end();
    }, 0.05f, "paint");

    h.skipDraws();
    Renderer& r = h.director().getRenderer();
    r.resetStats();
    h.step(6);
    RefPtr<Image> img(rt->newImage());
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(at(*img, 8, 8), kGreen));
    EXPECT_EQ(r.stats().quads, 1u);  // the render texture's only: the scene was not drawn

    EXPECT_TRUE(near(h.pixel(32, 32), kRed));
    back->setColor({0, 0, 255});
    h.step();
    EXPECT_TRUE(near(h.pixel(32, 32), kBlue));
}
