// Drawing, textures and images on real GL (SDL's offscreen driver): pixels are read back.
#include "support/harness.h"
#include "support/pictures.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/log.h>
#include <engine/renderer.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

std::vector<uint8_t> fill(int w, int h, Color4B c) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return px;
}

Texture2D* solid(Color4B c, int w = 8, int h = 8) { return Texture2D::createWithData(fill(w, h, c).data(), w, h); }

Sprite* square(Texture2D* t, float x, float y, float side) {
    auto* s = Sprite::createWithTexture(t);
    s->setScale(side / float(t->getPixelsWide()), side / float(t->getPixelsHigh()));
    s->setPosition(x, y);
    return s;
}

void writePicture(const std::string& path, Color4B c, bool jpeg = false, int w = 8, int h = 8) {
    RefPtr<Image> img(Image::createFromPixels(w, h, fill(w, h, c).data()));
    ASSERT_TRUE(img);
    auto bytes = jpeg ? img->encodeJPEG(95) : img->encodePNG();
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(files::writeAll(path, bytes));
}

bool near(Color4B a, Color4B b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

::testing::AssertionResult pixelIs(const Harness& h, int x, int y, Color4B want, int tol = 2) {
    Color4B got = h.pixel(x, y);
    if (near(got, want, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(got.r) << "," << int(got.g)
                                         << "," << int(got.b) << "," << int(got.a) << ", want " << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

// An axis-aligned square with the whole texture, lower-left corner at (x, y).
Quad quadAt(float x, float y, float side, Color4B c) {
    Quad q{};
    q.bl = {x, y, 0, 1, c};
    q.br = {x + side, y, 1, 1, c};
    q.tl = {x, y + side, 0, 0, c};
    q.tr = {x + side, y + side, 1, 0, c};
    return q;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

// --- draw order -------------------------------------------------------------------------------

TEST(Render, LocalZArrivalAndGlobalZOrder) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    // Left column: local z beats arrival; equal z goes by arrival; a later z change is a new arrival.
    layer->addChild(square(solid(kBlue), 8, 56, 12), 2);
    layer->addChild(square(solid(kGreen), 8, 56, 12), 1);
    layer->addChild(square(solid(kRed), 8, 40, 12), 0);
    layer->addChild(square(solid(kGreen), 8, 40, 12), 0);
    auto* relabelled = square(solid(kBlue), 8, 24, 12);
    layer->addChild(relabelled, 3);
    layer->addChild(square(solid(kRed), 8, 24, 12), 3);
    relabelled->setLocalZOrder(3);
    // Right: a global-z 1 sprite added first stays above a later sibling subtree of higher local z,
    // and above a global-z 0 LayerColor added after everything.
    auto* popup = square(solid(kRed), 48, 48, 16);
    popup->setGlobalZOrder(1);
    layer->addChild(popup, 0);
    auto* subtree = Node::create();
    subtree->addChild(square(solid(kGreen), 52, 52, 16));
    layer->addChild(subtree, 10);
    auto* dim = LayerColor::create(kBlue, 8, 8);
    dim->setPosition(44, 44);
    layer->addChild(dim, 20);
    h.step();
    EXPECT_TRUE(pixelIs(h, 8, 56, kBlue));
    EXPECT_TRUE(pixelIs(h, 8, 40, kGreen));
    EXPECT_TRUE(pixelIs(h, 8, 24, kBlue));
    EXPECT_TRUE(pixelIs(h, 48, 48, kRed));
    EXPECT_TRUE(pixelIs(h, 58, 58, kGreen));  // the subtree shows where the popup is not
}

TEST(Render, ChildrenDrawInTheirParentsTransform) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* parent = Node::create();
    parent->setPosition(20, 30);
    parent->setScale(2);
    parent->setRotation(90);  // clockwise: the child's +x points down the screen
    parent->addChild(square(solid(kRed), 5, 0, 4));
    layer->addChild(parent);
    h.step();
    EXPECT_TRUE(pixelIs(h, 20, 20, kRed));        // (5,0) * 2, turned: 10 below the parent
    EXPECT_TRUE(pixelIs(h, 30, 30, kBlack));      // where it would be unrotated
    EXPECT_TRUE(pixelIs(h, 20 + 3, 20, kRed));    // 8 x 8 on screen after the scale of 2
    EXPECT_TRUE(pixelIs(h, 20 + 5, 20, kBlack));
}

// --- blending and alpha -----------------------------------------------------------------------

TEST(Render, BatchRunRespectsEachSpritesBlend) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    layer->addChild(LayerColor::create({255, 255, 255, 255}, 64, 64));
    Texture2D* red = solid(kRed);
    // Same texture all along: only the blend state splits the run.
    layer->addChild(square(red, 8, 32, 12));
    auto* cutter = square(red, 24, 32, 12);
    cutter->setBlendFunc({GL_ZERO, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(cutter);
    layer->addChild(square(red, 40, 32, 12));
    auto* adder = square(red, 56, 32, 12);
    adder->setBlendFunc({GL_ONE, GL_ONE});
    adder->setColor({0, 0, 0});  // adds nothing to the white
    layer->addChild(adder);
    h.director().getRenderer().resetStats();
    h.step();
    EXPECT_TRUE(pixelIs(h, 8, 32, kRed));
    EXPECT_TRUE(pixelIs(h, 24, 32, {0, 0, 0, 0}));  // colour and alpha cut for all four channels
    EXPECT_TRUE(pixelIs(h, 40, 32, kRed));
    EXPECT_TRUE(pixelIs(h, 56, 32, {255, 255, 255, 255}));
    // White; both plain reds in one call (they do not overlap the cut between them); cut; add.
    EXPECT_EQ(h.director().getRenderer().stats().drawCalls, 4u);
}

// Straight alpha: a half-transparent sprite over a transparent target leaves coverage 1/2 in
// the alpha channel (so the target, drawn back later, shows what lies under it).
TEST(Render, StraightAlphaBlendKeepsCoverageInAlpha) {
    Harness h(16, 16);
    Renderer& r = h.director().getRenderer();
    struct Case {
        Color4F clear;
        Color4B tint;
        Color4B want;
    } cases[] = {
        {{0, 0, 0, 0}, {255, 0, 0, 128}, {128, 0, 0, 128}},
        {{0, 0, 1, 1}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}},
    };
    RefPtr<Texture2D> white(solid({255, 255, 255, 255}));
    for (const Case& c : cases) {
        RefPtr<Sprite> s(square(white.get(), 8, 8, 16));
        s->setColor({c.tint.r, c.tint.g, c.tint.b});
        s->setOpacity(c.tint.a);
        r.clear(c.clear);
        s->visit(r, Affine::identity());
        EXPECT_TRUE(pixelIs(h, 8, 8, c.want)) << "tint alpha " << int(c.tint.a);
    }
}

// --- sprite pictures --------------------------------------------------------------------------

TEST(Render, FlipsAndTextureRect) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    // 2 x 2 picture, top row red | green, bottom row blue | black (rows top first).
    const uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255};
    Texture2D* quad = Texture2D::createWithData(px, 2, 2);
    struct Case {
        bool fx, fy;
        Color4B topLeft;
    } cases[] = {{false, false, kRed}, {true, false, kGreen}, {false, true, kBlue}, {true, true, kBlack}};
    float x = 8;
    for (const Case& c : cases) {
        auto* s = square(quad, x, 40, 16);
        s->setFlippedX(c.fx);
        s->setFlippedY(c.fy);
        layer->addChild(s);
        x += 16;
    }
    auto* part = Sprite::createWithTexture(quad, Rect(1, 0, 1, 1));  // the green texel
    EXPECT_EQ(part->getContentSize(), Size(1, 1));
    part->setScale(8);
    part->setPosition(32, 12);
    layer->addChild(part);
    h.step();
    x = 8;
    for (const Case& c : cases) {
        EXPECT_TRUE(pixelIs(h, int(x) - 7, 46, c.topLeft)) << "flip x " << c.fx << " y " << c.fy;
        x += 16;
    }
    // Away from the texel edges that linear filtering blends.
    EXPECT_TRUE(pixelIs(h, 33, 15, kGreen));
    EXPECT_TRUE(pixelIs(h, 35, 15, kGreen));
}

TEST(Render, SetTextureResizesAndKeepRectDoesNot) {
    Harness h(64, 64);
    auto& cache = h.director().getTextureCache();
    writePicture(h.writablePath("small.png"), kRed, false, 10, 6);
    writePicture(h.writablePath("big.png"), kGreen, false, 40, 30);
    auto* s = Sprite::create(h.writablePath("small.png"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(10, 6));
    s->setTexture(h.writablePath("big.png"));
    EXPECT_EQ(s->getContentSize(), Size(40, 30));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 40, 30));
    RefPtr<Image> img(Image::createFromPixels(4, 4, fill(4, 4, kBlue).data()));
    Texture2D* fromImage = cache.addImage(img.get(), "made-from-image");
    s->setTextureKeepRect(fromImage);
    EXPECT_EQ(s->getTexture(), fromImage);
    EXPECT_EQ(s->getContentSize(), Size(40, 30));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(cache.addImage("made-from-image"), fromImage);
}

// --- renderer ---------------------------------------------------------------------------------

// A run longer than one 16-bit index range is drawn in slices; quads on both sides of the
// boundary land where they belong.
TEST(Render, LongRunsAreDrawnInSlices) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    r.setFillOptimizations(false);  // every quad drawn, though most lie under later ones
    r.clear({0, 0, 0, 1});
    r.resetStats();
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        Color4B c = i == 16383 ? kRed : i == 16384 ? kGreen : i == n - 1 ? kBlue : Color4B{0, 0, 0, 255};
        float x = i == 16383 ? 4 : i == 16384 ? 20 : i == n - 1 ? 36 : 52;
        r.addQuad(quadAt(x, 30, 4, c), nullptr, BlendFunc::normal(), 0);
    }
    r.flush();
    EXPECT_TRUE(pixelIs(h, 6, 32, kRed));
    EXPECT_TRUE(pixelIs(h, 22, 32, kGreen));
    EXPECT_TRUE(pixelIs(h, 38, 32, kBlue));
    EXPECT_EQ(r.stats().quads, unsigned(n));
    EXPECT_EQ(r.stats().drawCalls, 3u);
}

// Sorting by global z keeps submission order within each z.
TEST(Render, GlobalZSortKeepsSubmissionOrderWithinEachZ) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    RefPtr<Texture2D> red(solid(kRed)), green(solid(kGreen));
    const Color4B white{255, 255, 255, 255};
    r.clear({0, 0, 0, 1});
    r.addQuad(quadAt(0, 0, 16, white), green.get(), {}, 2);
    r.addQuad(quadAt(0, 0, 16, white), red.get(), {}, 1);    // under the green despite coming later
    r.addQuad(quadAt(24, 0, 16, white), red.get(), {}, 1);
    r.addQuad(quadAt(24, 0, 16, white), green.get(), {}, 1); // same z: after the red
    r.addQuad(quadAt(48, 0, 16, white), green.get(), {}, 1);
    r.addQuad(quadAt(48, 0, 16, white), red.get(), {}, 1);
    r.flush();
    EXPECT_TRUE(pixelIs(h, 8, 8, kGreen));
    EXPECT_TRUE(pixelIs(h, 32, 8, kGreen));
    EXPECT_TRUE(pixelIs(h, 56, 8, kRed));
}

// Interleaved pictures batch where their quads do not overlap, and keep their order where they do.
TEST(Render, InterleavedTexturesBatchUnlessTheyOverlap) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    RefPtr<Texture2D> red(solid(kRed)), green(solid(kGreen));
    const Color4B white{255, 255, 255, 255};
    r.clear({0, 0, 0, 1});
    r.resetStats();
    for (int i = 0; i < 4; ++i) {  // a red and a green in each corner, apart
        float x = float(i % 2) * 40, y = float(i / 2) * 40;
        r.addQuad(quadAt(x, y, 8, white), red.get(), {}, 0);
        r.addQuad(quadAt(x + 16, y, 8, white), green.get(), {}, 0);
    }
    r.flush();
    EXPECT_EQ(r.stats().drawCalls, 2u);
    EXPECT_TRUE(pixelIs(h, 44, 44, kRed));
    EXPECT_TRUE(pixelIs(h, 60, 44, kGreen));

    r.resetStats();
    r.addQuad(quadAt(20, 20, 16, white), red.get(), {}, 0);
    r.addQuad(quadAt(26, 20, 16, white), green.get(), {}, 0);
    r.addQuad(quadAt(32, 20, 16, white), red.get(), {}, 0);
    r.addQuad(quadAt(0, 0, 4, white), green.get(), {}, 0);  // apart: joins the green run
    r.flush();
    EXPECT_EQ(r.stats().drawCalls, 3u);
    EXPECT_TRUE(pixelIs(h, 23, 28, kRed));
    EXPECT_TRUE(pixelIs(h, 29, 28, kGreen));
    EXPECT_TRUE(pixelIs(h, 40, 28, kRed));
    EXPECT_TRUE(pixelIs(h, 1, 1, kGreen));
}

// Turned quads are judged by their shape, not their box: diamonds along the diagonal whose boxes
// overlap but whose shapes stay apart batch across one another; one that does overlap keeps its
// place above.
TEST(Render, TurnedQuadsBatchWhereOnlyTheirBoxesOverlap) {
    Harness h(128, 128);
    Renderer& r = h.director().getRenderer();
    RefPtr<Texture2D> red(solid(kRed)), green(solid(kGreen));
    const Color4B white{255, 255, 255, 255};
    auto diamond = [&](float cx, float cy, float d) {
        Quad q{};
        q.bl = {cx, cy - d, 0, 1, white};
        q.br = {cx + d, cy, 1, 1, white};
        q.tl = {cx - d, cy, 0, 0, white};
        q.tr = {cx, cy + d, 1, 0, white};
        return q;
    };
    r.clear({0, 0, 0, 1});
    r.resetStats();
    r.addQuad(diamond(20, 20, 20), red.get(), {}, 0);
    r.addQuad(diamond(50, 50, 20), green.get(), {}, 0);
    r.addQuad(diamond(80, 80, 20), red.get(), {}, 0);  // box over the green one's: joins the first
    r.flush();
    EXPECT_EQ(r.stats().drawCalls, 2u);
    EXPECT_TRUE(pixelIs(h, 20, 20, kRed));
    EXPECT_TRUE(pixelIs(h, 50, 50, kGreen));
    EXPECT_TRUE(pixelIs(h, 80, 80, kRed));

    r.clear({0, 0, 0, 1});
    r.resetStats();
    r.addQuad(diamond(20, 20, 20), red.get(), {}, 0);
    r.addQuad(diamond(50, 50, 20), green.get(), {}, 0);
    r.addQuad(diamond(64, 64, 20), red.get(), {}, 0);  // over the green one
    r.flush();
    EXPECT_EQ(r.stats().drawCalls, 3u);
    EXPECT_TRUE(pixelIs(h, 50, 50, kGreen));
    EXPECT_TRUE(pixelIs(h, 58, 58, kRed));
}

// Regrouping never changes a pixel: random overlapping quads of interleaved pictures and blends
// come out exactly as when each is drawn on its own.
TEST(Render, RegroupedFrameEqualsOneDrawPerQuad) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    RefPtr<Texture2D> tex[3] = {solid({255, 0, 0, 160}), solid({0, 255, 0, 200}), solid({0, 0, 255, 120})};
    const BlendFunc blends[2] = {BlendFunc::normal(), {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}};
    struct Item {
        Quad q;
        int tex, blend;
    };
    std::vector<Item> items;
    uint32_t seed = 7;
    auto rnd = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 300; ++i) {
        float cx = rnd(-8, 72), cy = rnd(-8, 72), half = rnd(1, 10), a = rnd(0, 6.283f);
        float ux = std::cos(a) * half, uy = std::sin(a) * half;
        Color4B c{255, 255, 255, uint8_t(rnd(60, 255))};
        Item it{{}, int(rnd(0, 2.99f)), int(rnd(0, 1.99f))};
        it.q.bl = {cx - ux + uy, cy - uy - ux, 0, 1, c};
        it.q.br = {cx + ux + uy, cy + uy - ux, 1, 1, c};
        it.q.tl = {cx - ux - uy, cy - uy + ux, 0, 0, c};
        it.q.tr = {cx + ux - uy, cy + uy + ux, 1, 0, c};
        items.push_back(it);
    }
    r.clear({0, 0, 0, 1});
    for (const Item& it : items) {
        r.addQuad(it.q, tex[it.tex].get(), blends[it.blend], 0);
        r.flush();
    }
    auto oneByOne = h.frame();
    r.clear({0, 0, 0, 1});
    r.resetStats();
    for (const Item& it : items) r.addQuad(it.q, tex[it.tex].get(), blends[it.blend], 0);
    r.flush();
    EXPECT_LT(r.stats().drawCalls, 200u);
    EXPECT_TRUE(h.frame() == oneByOne);
}

// The fill savings never change a pixel: random quads of opaque and see-through pictures,
// straight and turned, at fractional places, some clipped, some tinted, some sorted under the
// rest by global z, with triangle lists among them, come out the same with the savings on and
// off; and the savings did leave work out.
TEST(Render, FillSavingsChangeNoPixel) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    std::vector<uint8_t> holed = fill(8, 8, kGreen);
    holed[3 * 8 * 4 + 3 * 4 + 3] = 0;  // one see-through texel: not opaque
    RefPtr<Texture2D> tex[4] = {solid(kRed), solid({0, 0, 255, 120}), Texture2D::createWithData(holed.data(), 8, 8),
                                solid({250, 250, 0, 255})};
    ASSERT_TRUE(tex[0]->isOpaque());
    ASSERT_FALSE(tex[1]->isOpaque());
    ASSERT_FALSE(tex[2]->isOpaque());
    uint32_t seed = 11;
    auto rnd = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1 << 24);
    };
    struct Item {
        Quad q;
        int tex;
        bool clip, mesh;
        Rect clipRect;
        float z = 0;
    };
    std::vector<Item> items;
    auto add = [&](float x, float y, float w, float hgt, int t, uint8_t alpha = 255) {
        Item it{quadAt(x, y, 0, {255, 255, 255, alpha}), t, false, false, {}};
        it.q.br.x = it.q.tr.x = x + w;
        it.q.tl.y = it.q.tr.y = y + hgt;
        items.push_back(it);
    };
    for (int i = 0; i < 400; ++i) {
        const float cx = rnd(-8, 72), cy = rnd(-8, 72), half = rnd(1, i % 10 == 0 ? 24 : 8);
        const bool turned = rnd(0, 1) < 0.3f;
        const float a = turned ? rnd(0, 6.283f) : 0;
        const float ux = std::cos(a) * half, uy = std::sin(a) * half;
        const uint8_t alpha = rnd(0, 1) < 0.8f ? 255 : uint8_t(rnd(60, 254));
        Item it{{}, int(rnd(0, 3.99f)), rnd(0, 1) < 0.15f, rnd(0, 1) < 0.05f, Rect(rnd(0, 40), rnd(0, 40), 24, 24)};
        const Color4B c = rnd(0, 1) < 0.1f ? Color4B{255, 200, 120, alpha} : Color4B{255, 255, 255, alpha};
        it.z = rnd(0, 1) < 0.2f ? -1.0f : 0.0f;
        it.q.bl = {cx - ux + uy, cy - uy - ux, 0, 1, c};
        it.q.br = {cx + ux + uy, cy + uy - ux, 1, 1, c};
        it.q.tl = {cx - ux - uy, cy - uy + ux, 0, 0, c};
        it.q.tr = {cx + ux - uy, cy + uy + ux, 1, 0, c};
        items.push_back(it);
    }
    // Last, over all of them: exactly under a later cover (left out), and one pixel beyond it on
    // each side (drawn).
    add(2.5f, 2.5f, 12, 12, 1);
    add(2.5f, 2.5f, 12, 12, 0);
    add(23, 24, 21, 20, 2);
    add(24, 24, 21, 20, 1);
    add(24, 23, 20, 21, 2);
    add(24, 24, 20, 21, 1);
    add(24, 24, 20, 20, 3);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    auto draw = [&](bool savings) {
        r.setFillOptimizations(savings);
        r.clear({0, 0, 0, 1});
        r.resetStats();
        for (const Item& it : items) {
            if (it.clip) r.pushClip(it.clipRect);
            if (it.mesh) r.addTriangles(&it.q.bl, 4, indices, 6, tex[it.tex].get(), BlendFunc::normal(), it.z);
            else r.addQuad(it.q, tex[it.tex].get(), BlendFunc::normal(), it.z);
            if (it.clip) r.popClip();
        }
        r.flush();
        return h.frame();
    };
    const std::vector<uint8_t> saved = draw(true);
    const RendererStats stats = r.stats();
    EXPECT_TRUE(saved == draw(false));
    EXPECT_GT(stats.hiddenQuads, 10u);
    EXPECT_GT(stats.unblendedQuads, 50u);
    EXPECT_EQ(r.stats().hiddenQuads + r.stats().unblendedQuads, 0u);  // off: none
    EXPECT_TRUE(pixelIs(h, 23, 30, {0, 255, 0, 255}));  // a column left of the cover
    r.setFillOptimizations(true);
}

// Depth and stencil are cleared only while something says it uses them.
TEST(Render, DepthAndStencilAreClearedOnlyWhenUsed) {
    Harness h(16, 16);
    Renderer& r = h.director().getRenderer();
    const Color4B white{255, 255, 255, 255};
    for (bool used : {false, true}) {
        r.setUsesDepthStencil(used);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        // Mark the left half 1 in the stencil buffer.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        r.addQuad(quadAt(0, 0, 8, white), nullptr, BlendFunc::normal(), 0);
        r.addQuad(quadAt(0, 8, 8, white), nullptr, BlendFunc::normal(), 0);
        r.flush();
        r.clear({0, 0, 0, 1});
        // Green only where the stencil holds 0.
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        r.addQuad(quadAt(0, 0, 16, kGreen), nullptr, BlendFunc::normal(), 0);
        r.flush();
        glDisable(GL_STENCIL_TEST);
        EXPECT_TRUE(pixelIs(h, 12, 8, kGreen)) << used;
        EXPECT_TRUE(pixelIs(h, 4, 8, used ? kGreen : kBlack)) << used;
    }
    r.setUsesDepthStencil(false);
}

// Quads wholly outside the target are not drawn (a sprite parked far away costs nothing).
TEST(Render, QuadsOutsideTheTargetAreSkipped) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    RefPtr<Texture2D> red(solid(kRed)), green(solid(kGreen));
    const Color4B white{255, 255, 255, 255};
    r.clear({0, 0, 0, 1});
    r.resetStats();
    r.addQuad(quadAt(100000, 100000, 16, white), red.get(), {}, 0);
    r.addQuad(quadAt(60, 60, 16, white), green.get(), {}, 0);  // partly inside
    r.addQuad(quadAt(-40, 0, 16, white), red.get(), {}, 0);
    r.flush();
    EXPECT_EQ(r.stats().drawCalls, 1u);
    EXPECT_EQ(r.stats().quads, 1u);
    EXPECT_TRUE(pixelIs(h, 62, 62, kGreen));
}

// --- texture cache ----------------------------------------------------------------------------

TEST(TextureCache, PurgeDropsOnlyUnusedTextures) {
    Harness h(16, 16);
    auto& cache = h.director().getTextureCache();
    writePicture(h.writablePath("used.png"), kRed);
    writePicture(h.writablePath("unused.png"), kGreen);
    RefPtr<Sprite> holder(Sprite::create(h.writablePath("used.png")));
    cache.addImage(h.writablePath("unused.png"));
    EXPECT_EQ(cache.addImage(h.writablePath("used.png")), holder->getTexture());  // cache hit
    drainAutoreleasePool();
    EXPECT_EQ(cache.size(), 2u);
    h.director().purgeUnusedTextures();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.addImage(h.writablePath("used.png")), holder->getTexture());
    EXPECT_NE(cache.addImage(h.writablePath("unused.png")), nullptr);  // reloaded on demand
}

// A screen change asks for the purge while the screen it leaves still runs and holds its
// pictures: they go once that scene has gone, at the end of the frame it went in.
TEST(TextureCache, PurgeWithAScreenChangeFreesTheLeftScreensPictures) {
    struct Case { const char* name; Transition t; int framesUntilOldGone; };
    for (const Case& c : {Case{"none", Transition::none(), 1}, Case{"fade", Transition::fade(0.5f), 30}}) {
        Harness h(16, 16);
        auto& cache = h.director().getTextureCache();
        writePicture(h.writablePath("old.png"), kRed);
        writePicture(h.writablePath("new.png"), kGreen);
        Scene* a = Scene::create();
        a->addChild(Sprite::create(h.writablePath("old.png")));
        h.director().runWithScene(a);
        h.step();
        Scene* b = Scene::create();
        b->addChild(Sprite::create(h.writablePath("new.png")));
        h.director().purgeUnusedTextures();
        h.director().replaceScene(b, c.t);
        EXPECT_EQ(cache.size(), 2u) << c.name;  // the old screen still runs
        h.step(c.framesUntilOldGone);
        EXPECT_EQ(cache.size(), 1u) << c.name;
        EXPECT_EQ(cache.addImage(h.writablePath("new.png")), static_cast<Sprite*>(b->getChildren()[0])->getTexture())
            << c.name;
        // A later change without a purge of its own keeps what is cached.
        cache.addImage(h.writablePath("old.png"));
        h.director().replaceScene(Scene::create());
        h.step(2);
        EXPECT_EQ(cache.size(), 2u) << c.name;
    }
}

TEST(TextureCache, RewrittenFileIsReloaded) {
    for (bool jpeg : {false, true}) {
        Harness h(16, 16);
        auto& cache = h.director().getTextureCache();
        const std::string path = h.writablePath(jpeg ? "RenderedImage.jpg" : "webPoster1.png");
        writePicture(path, kRed, jpeg);
        RefPtr<Sprite> first(Sprite::create(path));
        EXPECT_EQ(cache.addImage(path), first->getTexture());
        // Rewritten within one tick of the file system's clock, at the same size: the stat alone
        // cannot tell (the old modification time is put back to make sure).
        auto stamp = std::filesystem::last_write_time(path);
        auto size = std::filesystem::file_size(path);
        writePicture(path, kGreen, jpeg);
        std::filesystem::last_write_time(path, stamp);
        ASSERT_EQ(std::filesystem::file_size(path), size);
        RefPtr<Sprite> second(Sprite::create(path));
        EXPECT_NE(second->getTexture(), first->getTexture()) << (jpeg ? "jpeg" : "png");
        second->setPosition(8, 8);
        second->setScale(2);
        Renderer& r = h.director().getRenderer();
        r.clear({0, 0, 0, 1});
        second->visit(r, Affine::identity());
        EXPECT_TRUE(pixelIs(h, 8, 8, kGreen, 6)) << (jpeg ? "jpeg" : "png");
        // The old sprite keeps the picture it was given.
        first->setPosition(8, 8);
        first->setScale(2);
        r.clear({0, 0, 0, 1});
        first->visit(r, Affine::identity());
        EXPECT_TRUE(pixelIs(h, 8, 8, kRed, 6)) << (jpeg ? "jpeg" : "png");
    }
}

TEST(TextureCache, BadPicturesGiveThePlaceholderAndOneLogLine) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    writePicture(h.writablePath("whole.png"), kRed);
    auto whole = files::readAll(h.writablePath("whole.png"));
    files::writeAll(h.writablePath("garbage.png"), std::string_view("not a picture at all"));
    files::writeAll(h.writablePath("truncated.png"), whole.data(), whole.size() / 2);
    const std::string names[] = {"no_such_picture.png", h.writablePath("garbage.png"), h.writablePath("truncated.png")};
    for (const std::string& name : names) {
        testing::internal::CaptureStderr();
        auto* a = Sprite::create(name);
        auto* b = Sprite::create(name);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(a, nullptr) << name;
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(a->getContentSize(), Size(kPlaceholderSide, kPlaceholderSide)) << name;
        EXPECT_EQ(countOf(err, name.substr(name.rfind('/') + 1)), 1) << name << ": " << err;
    }
    // The checker: magenta and black squares of 8 pixels.
    auto* shown = Sprite::create("no_such_picture.png");
    shown->setPosition(32, 32);
    layer->addChild(shown);
    h.step();
    EXPECT_TRUE(pixelIs(h, 4, 60, {255, 0, 255, 255}));
    EXPECT_TRUE(pixelIs(h, 12, 60, kBlack));
    EXPECT_TRUE(pixelIs(h, 12, 52, {255, 0, 255, 255}));
    layer->removeAllChildren();

    // A good header over a body that does not decode: the size is the header's from the start
    // (what boxes were laid out with); drawn, it is the checker stretched over that size, and
    // the failure is logged once, by the frame that finds it.
    const std::string path = h.writablePath("damaged.png");
    ASSERT_TRUE(files::writeAll(path, testing_support::truncatedPng(testing_support::blankPng(32, 4096))));
    testing::internal::CaptureStderr();
    auto* first = Sprite::create(path);
    auto* second = Sprite::create(path);
    EXPECT_EQ(first->getContentSize(), Size(32, 4096));
    EXPECT_EQ(second->getTexture(), first->getTexture());
    first->setScale(64.0f / 32, 64.0f / 4096);  // the whole checker on the 64 x 64 screen
    first->setPosition(32, 32);
    layer->addChild(first);
    h.step(2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(err, "damaged.png"), 1) << err;
    EXPECT_EQ(first->getContentSize(), Size(32, 4096));
    EXPECT_TRUE(pixelIs(h, 4, 60, {255, 0, 255, 255}));
    EXPECT_TRUE(pixelIs(h, 12, 60, kBlack));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Sprite::create(path)->getTexture(), first->getTexture());  // the same file: no new line
    h.step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A damaged copy in an asset folder searched first (a player's own art over the build's) keeps
// the size of the picture it hides, so that boxes and touch areas laid out from it stay as they
// were, and is named once on stderr also without the debug log.
TEST(TextureCache, ADamagedPictureKeepsTheSizeOfTheCopyItHides) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"junk", std::string(300, 'J')},
        {"cut inside the header", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        Harness h(16, 16);
        const std::string first = h.writablePath("first/");
        ASSERT_TRUE(std::filesystem::create_directories(first));
        files::setAssetPaths({first, TAMBERLUX_TEST_ASSETS "/"});
        ASSERT_TRUE(files::writeAll(first + "test_blue.png", bytes));
        setLogEnabled(false);
        testing::internal::CaptureStderr();
        RefPtr<Sprite> a(Sprite::create("test_blue.png"));
        RefPtr<Sprite> b(Sprite::create("test_blue.png"));
        h.step();
        const std::string err = testing::internal::GetCapturedStderr();
        setLogEnabled(true);
        EXPECT_EQ(a->getContentSize(), Size(32, 48));  // the build's test_blue.png
        EXPECT_EQ(b->getTexture(), a->getTexture());
        EXPECT_EQ(countOf(err, "test_blue.png"), 1) << err;
        EXPECT_EQ(countOf(err, "\n"), 1) << err;
    }
}

// Pictures decode on the picture workers while the scene is built: a sprite knows its size at
// once, and the first frame that draws it shows the picture, never a blank.
TEST(TextureCache, PicturesDecodeInTheBackgroundAndShowInTheirFirstFrame) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    constexpr int kCount = 16;
    std::vector<Color4B> colours;
    for (int i = 0; i < kCount; ++i) {
        const Color4B c{uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i % 2 * 255), 255};
        colours.push_back(c);
        writePicture(h.writablePath("p" + std::to_string(i) + (i % 4 == 3 ? ".jpg" : ".png")), c, i % 4 == 3,
                     512 + i, 256);
    }
    std::vector<Sprite*> sprites;
    for (int i = 0; i < kCount; ++i) {
        Sprite* s = Sprite::create(h.writablePath("p" + std::to_string(i) + (i % 4 == 3 ? ".jpg" : ".png")));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getContentSize(), Size(float(512 + i), 256)) << i;
        s->setScale(16.0f / float(512 + i), 16.0f / 256);  // 16 x 16 points, four to a row
        s->setPosition(float(i % 4) * 16 + 8, float(i / 4) * 16 + 8);
        layer->addChild(s);
        sprites.push_back(s);
    }
    h.step();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_FALSE(sprites[size_t(i)]->getTexture()->isDecoding()) << i;
        EXPECT_TRUE(pixelIs(h, (i % 4) * 16 + 8, (i / 4) * 16 + 8, colours[size_t(i)], 6)) << i;
    }
}

// Pictures a new screen loads but does not draw yet go to GL a budget a frame (2 MB of pixels),
// so the frame that builds the screen does not upload them all; each is uploaded soon after,
// and one that is drawn meanwhile shows in that frame.
TEST(TextureCache, UndrawnPicturesGoToGLABudgetAFrame) {
    Harness h(16, 16);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto& cache = h.director().getTextureCache();
    constexpr int kCount = 6;
    auto colour = [](int i) { return Color4B{uint8_t(40 * i), 0, 0, 255}; };
    std::vector<RefPtr<Texture2D>> textures;
    for (int i = 0; i < kCount; ++i) {
        const std::string path = h.writablePath("big" + std::to_string(i) + ".png");
        writePicture(path, colour(i), false, 1024, 1024);  // 4 MB of pixels each
        textures.emplace_back(cache.addImage(path));
    }
    int decoding = kCount, frames = 0, drawn = -1;
    while (decoding > 0 && frames < 600) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the workers decode meanwhile
        if (frames == 3) {
            // Drawn before its turn has come: it shows at once.
            for (int i = kCount; i-- > 0 && drawn < 0;)
                if (textures[size_t(i)]->isDecoding()) drawn = i;
            if (drawn >= 0) {
                Sprite* s = Sprite::createWithTexture(textures[size_t(drawn)].get());
                s->setScale(16.0f / 1024);
                s->setPosition(8, 8);
                layer->addChild(s);
            }
        }
        h.step();
        ++frames;
        if (frames == 4 && drawn >= 0) {
            EXPECT_TRUE(pixelIs(h, 8, 8, colour(drawn), 6));
        }
        int now = 0;
        for (const auto& t : textures) now += t->isDecoding() ? 1 : 0;
        EXPECT_LE(decoding - now, 1) << "frame " << frames;  // what a draw uploads counts too
        decoding = now;
    }
    EXPECT_EQ(decoding, 0);
    EXPECT_GE(drawn, 0);
}

TEST(TextureCache, APictureThatAppearsLaterIsLoaded) {
    Harness h(16, 16);
    auto& cache = h.director().getTextureCache();
    const std::string path = h.writablePath("webPoster2.png");
    testing::internal::CaptureStderr();
    Texture2D* before = cache.addImage(path);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(before->getPixelsWide(), kPlaceholderSide);
    writePicture(path, kBlue, false, 20, 10);
    Texture2D* after = cache.addImage(path);
    EXPECT_EQ(after->getPixelsWide(), 20);
    EXPECT_EQ(after->getPixelsHigh(), 10);
}

// --- images -----------------------------------------------------------------------------------

TEST(Image, EncodeAndDecodeRoundTrips) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) px.insert(px.end(), {uint8_t(x * 10), uint8_t(y * 15), 200, uint8_t(x * y)});
    RefPtr<Image> img(Image::createFromPixels(24, 16, px.data()));
    ASSERT_TRUE(img);

    auto png = img->encodePNG();
    RefPtr<Image> back(Image::createFromBytes(png.data(), png.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getWidth(), 24);
    EXPECT_EQ(back->getHeight(), 16);
    EXPECT_EQ(std::vector<uint8_t>(back->getData(), back->getData() + back->getDataSize()), px);

    auto jpg = img->encodeJPEG(100);
    RefPtr<Image> fromJpeg(Image::createFromBytes(jpg.data(), jpg.size()));
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->getWidth(), 24);
    EXPECT_EQ(fromJpeg->getHeight(), 16);
    const uint8_t* p = fromJpeg->getData() + (5 * 24 + 7) * 4;  // x 7, y 5
    EXPECT_NEAR(p[0], 70, 12);
    EXPECT_NEAR(p[1], 75, 12);
    EXPECT_NEAR(p[2], 200, 12);
    EXPECT_EQ(p[3], 255);  // no alpha in a JPEG

    // Truncated or foreign bytes are no picture.
    EXPECT_EQ(Image::createFromBytes(png.data(), png.size() - 20), nullptr);
    EXPECT_EQ(Image::createFromBytes(jpg.data(), jpg.size() / 2), nullptr);
    EXPECT_EQ(Image::createFromBytes(png.data() + 1, png.size() - 1), nullptr);
    EXPECT_EQ(Image::createFromPixels(kMaxImageSide + 1, 1, px.data()), nullptr);
    drainAutoreleasePool();  // no frame runs here to release them
}

// The build's placeholder art is ordinary PNG, read by the same decoder as real art.
TEST(Image, GeneratedPlaceholderArtLoads) {
    Harness h(16, 16, false);
    RefPtr<Image> red(Image::createFromFile("test_red.png"));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->getWidth(), 64);
    EXPECT_EQ(red->getHeight(), 64);
    auto at = [&](int x, int y) {
        const uint8_t* p = red->getData() + (size_t(y) * 64 + x) * 4;
        return Color4B{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(0, 0), (Color4B{153, 0, 0, 255}));  // darker border
    EXPECT_EQ(at(4, 4), kRed);                       // the box
    int text = 0;                                    // the name, in white on red
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) text += at(x, y).g > 128;
    EXPECT_GT(text, 30);
    RefPtr<Image> nested(Image::createFromFile("test/sub_folder_picture.png"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->getWidth(), 200);
    EXPECT_EQ(nested->getHeight(), 80);
}
