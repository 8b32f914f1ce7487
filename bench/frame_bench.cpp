// Frame cost of drawing sprites, headless at 768x1024: our renderer (a Scene of Sprites, visited
// and flushed) against two peers on SDL2's own SDL_Renderer (OpenGL ES 2 backend, batching on),
// in one run: SDL_RenderCopyExF per sprite, and the stronger SDL_RenderGeometry with the quads
// transformed on the CPU each frame, one call for all sprites of a texture (so with ten
// textures it draws them grouped by texture, not in their order). All draw the same sprites
// (32x32 pictures with soft alpha edges, each at its own place and angle, from one texture or
// from ten taken in turn, filtered linearly) and finish the GPU work (glFinish) every frame. At
// the end a table gives the times per frame and our ratio to each peer.
#include <engine/director.h>
#include <engine/glview.h>
#include <engine/node.h>
#include <engine/renderer.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <GLES2/gl2.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 768, kHeight = 1024, kSide = 32;

struct Placement {
    float x, y, angle;
    int texture;
};

std::vector<Placement> placements(int count, int textures) {
    std::vector<Placement> out;
    uint32_t s = 12345;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1 << 24);
    };
    for (int i = 0; i < count; ++i) out.push_back({next() * kWidth, next() * kHeight, next() * 360, i % textures});
    return out;
}

// A disc with a soft edge, tinted by index.
std::vector<uint8_t> picture(int index) {
    std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float dx = x + 0.5f - kSide / 2.0f, dy = y + 0.5f - kSide / 2.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::fmin(1.0f, std::fmax(0.0f, kSide / 2.0f - d));
            uint8_t* p = &px[(size_t(y) * kSide + x) * 4];
            p[0] = uint8_t(40 + index * 20);
            p[1] = uint8_t(200 - index * 15);
            p[2] = uint8_t(x * 8);
            p[3] = uint8_t(a * 255);
        }
    return px;
}

// --- ours -------------------------------------------------------------------------------------

std::unique_ptr<engine::GLView> gView;

void BM_Ours(benchmark::State& state) {
    const int count = int(state.range(0)), textures = int(state.range(1));
    gView->makeCurrent();
    auto* director = engine::Director::getInstance();
    engine::Renderer& r = director->getRenderer();
    std::vector<engine::RefPtr<engine::Texture2D>> tex;
    for (int i = 0; i < textures; ++i) {
        auto px = picture(i);
        tex.emplace_back(engine::Texture2D::createWithData(px.data(), kSide, kSide));
    }
    engine::RefPtr<engine::Scene> scene(engine::Scene::create());
    for (const Placement& p : placements(count, textures)) {
        auto* s = engine::Sprite::createWithTexture(tex[size_t(p.texture)].get());
        s->setPosition(p.x, p.y);
        s->setRotation(p.angle);
        scene->addChild(s);
    }
    engine::drainAutoreleasePool();
    r.resetStats();
    for (auto _ : state) {
        r.clear({0.1f, 0.1f, 0.1f, 1});
        scene->visit(r, engine::Affine::identity());
        glFinish();
    }
    state.counters["draws/frame"] = double(r.stats().drawCalls) / double(state.iterations());
}

// --- SDL_Renderer -----------------------------------------------------------------------------

SDL_Window* gSdlWindow = nullptr;
SDL_Renderer* gSdl = nullptr;

// The benchmark's pictures as SDL textures, blended.
std::vector<SDL_Texture*> sdlTextures(int textures) {
    std::vector<SDL_Texture*> tex;
    for (int i = 0; i < textures; ++i) {
        auto px = picture(i);
        SDL_Texture* t = SDL_CreateTexture(gSdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        SDL_UpdateTexture(t, nullptr, px.data(), kSide * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        tex.push_back(t);
    }
    return tex;
}

void BM_SDLRenderer(benchmark::State& state) {
    const int count = int(state.range(0)), textures = int(state.range(1));
    std::vector<SDL_Texture*> tex = sdlTextures(textures);
    const auto places = placements(count, textures);
    for (auto _ : state) {
        SDL_SetRenderDrawColor(gSdl, 25, 25, 25, 255);
        SDL_RenderClear(gSdl);
        for (const Placement& p : places) {
            SDL_FRect dst{p.x - kSide / 2.0f, p.y - kSide / 2.0f, float(kSide), float(kSide)};
            SDL_RenderCopyExF(gSdl, tex[size_t(p.texture)], nullptr, &dst, p.angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(gSdl);
        glFinish();
    }
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
}

void BM_SDLGeometry(benchmark::State& state) {
    const int count = int(state.range(0)), textures = int(state.range(1));
    std::vector<SDL_Texture*> tex = sdlTextures(textures);
    const auto places = placements(count, textures);
    std::vector<std::vector<SDL_Vertex>> vertices(static_cast<size_t>(textures));
    std::vector<std::vector<int>> indices(static_cast<size_t>(textures));
    for (const Placement& p : places) {
        const int base = int(vertices[size_t(p.texture)].size());
        for (int k : {0, 1, 2, 2, 1, 3}) indices[size_t(p.texture)].push_back(base + k);
        vertices[size_t(p.texture)].resize(size_t(base) + 4);
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(gSdl, 25, 25, 25, 255);
        SDL_RenderClear(gSdl);
        std::vector<size_t> used(static_cast<size_t>(textures), 0);
        for (const Placement& p : places) {
            // The corners turned about the centre (clockwise on screen, as SDL_RenderCopyEx).
            const float r = p.angle * float(M_PI) / 180, c = std::cos(r), sn = std::sin(r), h = kSide / 2.0f;
            SDL_Vertex* v = &vertices[size_t(p.texture)][used[size_t(p.texture)]];
            used[size_t(p.texture)] += 4;
            const float corner[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
            for (int k = 0; k < 4; ++k) {
                const float x = corner[k][0], y = corner[k][1];
                v[k].position = {p.x + x * c - y * sn, p.y + x * sn + y * c};
                v[k].color = {255, 255, 255, 255};
                v[k].tex_coord = {k & 1 ? 1.0f : 0.0f, k & 2 ? 1.0f : 0.0f};
            }
        }
        for (int t = 0; t < textures; ++t)
            SDL_RenderGeometry(gSdl, tex[size_t(t)], vertices[size_t(t)].data(), int(vertices[size_t(t)].size()),
                               indices[size_t(t)].data(), int(indices[size_t(t)].size()));
        SDL_RenderFlush(gSdl);
        glFinish();
    }
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
}

void args(benchmark::internal::Benchmark* b) {
    for (int count : {1000, 10000})
        for (int textures : {1, 10}) b->Args({count, textures});
    b->ArgNames({"sprites", "textures"})->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Ours)->Apply(args);
BENCHMARK(BM_SDLRenderer)->Apply(args);
BENCHMARK(BM_SDLGeometry)->Apply(args);

// Keeps the time per frame of every run, for the closing table.
class Recorder : public benchmark::ConsoleReporter {
public:
    // "sprites:N/textures:T" -> ms per frame, for each renderer
    std::map<std::string, double> ms, sdl, geometry;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // One time per case: the run itself, or with --benchmark_repetitions the median.
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.benchmark_name();
            double t = run.GetAdjustedRealTime();  // in the run's time unit (ms)
            std::string key = name.substr(name.find('/') + 1);
            key = key.substr(0, key.find("/real_time"));
            (name.rfind("BM_Ours", 0) == 0 ? ms : name.rfind("BM_SDLGeometry", 0) == 0 ? geometry : sdl)[key] = t;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&argc, argv);

    gView = engine::GLView::create("frame_bench", kWidth, kHeight, true);
    if (!gView) return 1;
    engine::Director::getInstance()->setGLView(gView.get());

    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // filter like our textures do
    gSdlWindow = SDL_CreateWindow("sdl_renderer", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    gSdl = gSdlWindow ? SDL_CreateRenderer(gSdlWindow, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info{};
    if (!gSdl || SDL_GetRendererInfo(gSdl, &info) != 0 || std::string(info.name) != "opengles2") {
        std::fprintf(stderr, "frame_bench: no SDL_Renderer on OpenGL ES 2: %s\n", SDL_GetError());
        return 1;
    }

    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    std::printf("\n%-22s %10s %14s %8s %14s %8s\n", "sprites/textures", "ours ms", "RenderCopy ms", "ratio",
                "Geometry ms", "ratio");
    for (const auto& [key, ours] : rec.ms) {
        auto copy = rec.sdl.find(key);
        auto geometry = rec.geometry.find(key);
        if (copy == rec.sdl.end() || geometry == rec.geometry.end()) continue;
        std::printf("%-22s %10.3f %14.3f %8.2f %14.3f %8.2f\n", key.c_str(), ours, copy->second, ours / copy->second,
                    geometry->second, ours / geometry->second);
    }

    SDL_DestroyRenderer(gSdl);
    SDL_DestroyWindow(gSdlWindow);
    gView->makeCurrent();
    engine::Director::destroyInstance();
    gView.reset();
    benchmark::Shutdown();
    return 0;
}
