// Triangle lists and clip rectangles of the renderer, on real GL; pixels are read back.
#include "support/harness.h"

#include <engine/render_texture.h>
#include <engine/renderer.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <cmath>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

bool near(Color4B a, Color4B b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

::testing::AssertionResult pixelIs(const Harness& h, int x, int y, Color4B want) {
    Color4B got = h.pixel(x, y);
    if (near(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(got.r) << "," << int(got.g)
                                         << "," << int(got.b) << "," << int(got.a);
}

Quad quadAt(float x, float y, float w, float h, Color4B c) {
    Quad q{};
    q.bl = {x, y, 0, 1, c};
    q.br = {x + w, y, 1, 1, c};
    q.tl = {x, y + h, 0, 0, c};
    q.tr = {x + w, y + h, 1, 0, c};
    return q;
}

// A plain-colour fan of n triangles around (cx, cy): n + 1 rim vertices plus the centre last.
struct Fan {
    std::vector<Vertex> v;
    std::vector<uint16_t> i;
};
Fan fan(float cx, float cy, float r, int n, Color4B c) {
    Fan f;
    for (int k = 0; k <= n; ++k) {
        float a = 6.2831853f * float(k) / float(n);
        f.v.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0, 0, c});
    }
    f.v.push_back({cx, cy, 0, 0, c});
    for (int k = 0; k < n; ++k) f.i.insert(f.i.end(), {uint16_t(n + 1), uint16_t(k), uint16_t(k + 1)});
    return f;
}

void add(Renderer& r, const Fan& f, float z = 0, Texture2D* t = nullptr) {
    r.addTriangles(f.v.data(), f.v.size(), f.i.data(), f.i.size(), t, BlendFunc::normal(), z);
}

}  // namespace

// Triangle lists sit in the same order as quads: global z first, then submission; lists of one
// state share a draw call with their indices rebased; bad lists are not drawn.
TEST(Mesh, TriangleListsOrderWithQuadsAndBatch) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    r.clear({0, 0, 0, 1});
    r.resetStats();
    r.addQuad(quadAt(0, 0, 32, 32, kRed), nullptr, {}, 0);
    add(r, fan(16, 16, 8, 12, kGreen));          // over the red square: came later
    add(r, fan(48, 48, 8, 12, kGreen));          // same state: joins the list above
    r.addQuad(quadAt(40, 40, 16, 16, kBlue), nullptr, {}, -1);  // under the second fan
    add(r, fan(48, 16, 8, 12, kBlue), 1);
    r.addQuad(quadAt(40, 8, 16, 16, kRed), nullptr, {}, 0);      // under the fan of z 1
    const uint16_t bad[3] = {0, 1, 99};
    const Vertex three[3] = {{0, 40, 0, 0, kRed}, {20, 40, 0, 0, kRed}, {0, 60, 0, 0, kRed}};
    testing::internal::CaptureStderr();
    r.addTriangles(three, 3, bad, 3, nullptr, {}, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not drawn"), std::string::npos);
    r.flush();
    EXPECT_TRUE(pixelIs(h, 16, 16, kGreen));
    EXPECT_TRUE(pixelIs(h, 2, 2, kRed));
    EXPECT_TRUE(pixelIs(h, 48, 48, kGreen));
    EXPECT_TRUE(pixelIs(h, 41, 41, kBlue));
    EXPECT_TRUE(pixelIs(h, 48, 16, kBlue));
    EXPECT_TRUE(pixelIs(h, 41, 9, kRed));
    EXPECT_TRUE(pixelIs(h, 3, 43, kBlack));
    // Plain-colour quads share a state: the blue one (z -1) and the first red one (apart from
    // it) in one call; both green fans in one; the second red quad after them (it overlaps the
    // fans' list); the blue fan (z 1).
    EXPECT_EQ(r.stats().drawCalls, 4u);
}

// What is queued between pushClip and popClip is cut to the rectangle intersected with the
// enclosing clips, and stays cut when global z sorting moves it.
TEST(Clip, NestsAndSurvivesGlobalZSorting) {
    Harness h(64, 64);
    Renderer& r = h.director().getRenderer();
    r.clear({0, 0, 0, 1});
    r.pushClip(Rect(8, 8, 32, 32));
    r.addQuad(quadAt(0, 0, 64, 64, kRed), nullptr, {}, 2);  // drawn last, still clipped
    r.pushClip(Rect(24, 24, 40, 40));                       // the part inside the outer clip
    r.addQuad(quadAt(0, 0, 64, 64, kGreen), nullptr, {}, 3);
    add(r, fan(32, 32, 40, 16, kBlue), 3);
    r.popClip();
    r.popClip();
    r.addQuad(quadAt(40, 0, 24, 24, kGreen), nullptr, {}, 1);  // unclipped
    r.flush();
    EXPECT_TRUE(pixelIs(h, 4, 4, kBlack));
    EXPECT_TRUE(pixelIs(h, 10, 10, kRed));
    EXPECT_TRUE(pixelIs(h, 30, 30, kBlue));
    EXPECT_TRUE(pixelIs(h, 44, 30, kBlack));  // inside the inner rect, outside the outer one
    EXPECT_TRUE(pixelIs(h, 50, 10, kGreen));
    EXPECT_TRUE(pixelIs(h, 50, 50, kBlack));
}

// A clip opened around a render-texture pass applies in the pass's own pixels and is back for
// the screen afterwards.
TEST(Clip, WorksInsideARenderTexturePass) {
    Harness h(64, 64);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    Renderer& r = h.director().getRenderer();
    RefPtr<RenderTexture> rt(RenderTexture::create(32, 32));
    ASSERT_TRUE(rt);
    RefPtr<Texture2D> white(Texture2D::createWithData(std::vector<uint8_t>(4 * 4 * 4, 255).data(), 4, 4));
    RefPtr<Sprite> big(Sprite::createWithTexture(white.get()));
    big->setScale(16);
    big->setPosition(16, 16);
    r.pushClip(Rect(0, 0, 64, 8));  // the screen's clip: not in force inside the pass
    rt->beginWithClear(0, 0, 0, 1);
    r.pushClip(Rect(4, 4, 8, 8));
    big->visit(r, Affine::identity());
    r.popClip();
    rt->end();
    r.popClip();
    rt->setPosition(32, 32);
    layer->addChild(rt.get());
    h.step();
    // The texture (32 x 32) is shown centred at (32, 32): its pixel (x, y) lands at (16 + x, 16 + y).
    EXPECT_TRUE(pixelIs(h, 16 + 8, 16 + 8, {255, 255, 255, 255}));
    EXPECT_TRUE(pixelIs(h, 16 + 2, 16 + 8, kBlack));
    EXPECT_TRUE(pixelIs(h, 16 + 20, 16 + 20, kBlack));
}
