// Frame cost of drawing sprites, headless at 768x1024: our renderer (a Scene of Sprites, visited
// and flushed) against two peers on SDL2's own SDL_Renderer (OpenGL ES 2 backend, batching on),
// in one run: SDL_RenderCopyExF per sprite, and SDL_RenderGeometry with the quads transformed on
// the CPU each frame. All draw the same sprites (32x32 pictures with soft alpha edges, each at
// its own place and angle, from one texture or from ten taken in turn, filtered linearly) in the
// same order, and finish the GPU work (glFinish) every frame. The sprites overlap and blend, so
// their order shows in the pixels: ours keeps it (it only batches what no pixel can tell apart),
// and so does the geometry peer, which draws each run of consecutive sprites that share a texture
// with one SDL_RenderGeometry call (one call in all with one texture; one per sprite with ten
// taken in turn). At the end a table gives the times per frame and our ratio to each peer.
//
// Each peer's frame is a function of its own (oursFrame, copyFrame, geometryFrame), so an
// instruction count of one frame can be taken apart from the setup, load-immune, e.g.
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --toggle-collect='*Frame*' frame_bench ...
// (LP_NUM_THREADS=0 keeps the software rasteriser's work on the calling thread, in the frame).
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
#include <utility>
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

[[gnu::noinline]] void oursFrame(engine::Renderer& r, engine::Scene& scene) {
    r.clear({0.1f, 0.1f, 0.1f, 1});
    scene.visit(r, engine::Affine::identity());
    glFinish();
}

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
    oursFrame(r, *scene);  // warm-up: shaders compiled, buffers sized
    r.resetStats();
    for (auto _ : state) oursFrame(r, *scene);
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

[[gnu::noinline]] void copyFrame(const std::vector<SDL_Texture*>& tex, const std::vector<Placement>& places) {
    SDL_SetRenderDrawColor(gSdl, 25, 25, 25, 255);
    SDL_RenderClear(gSdl);
    for (const Placement& p : places) {
        SDL_FRect dst{p.x - kSide / 2.0f, p.y - kSide / 2.0f, float(kSide), float(kSide)};
        SDL_RenderCopyExF(gSdl, tex[size_t(p.texture)], nullptr, &dst, p.angle, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderFlush(gSdl);
    glFinish();
}

void BM_SDLRenderer(benchmark::State& state) {
    const int count = int(state.range(0)), textures = int(state.range(1));
    std::vector<SDL_Texture*> tex = sdlTextures(textures);
    const auto places = placements(count, textures);
    copyFrame(tex, places);  // warm-up
    for (auto _ : state) copyFrame(tex, places);
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
}

// Consecutive sprites of one texture: one SDL_RenderGeometry call.
struct Run {
    int texture, firstSprite, sprites;
};

[[gnu::noinline]] void geometryFrame(const std::vector<SDL_Texture*>& tex, const std::vector<Placement>& places,
                                     const std::vector<Run>& runs, std::vector<SDL_Vertex>& vertices,
                                     const std::vector<int>& indices) {
    SDL_SetRenderDrawColor(gSdl, 25, 25, 25, 255);
    SDL_RenderClear(gSdl);
    for (size_t i = 0; i < places.size(); ++i) {
        // The corners turned about the centre (clockwise on screen, as SDL_RenderCopyEx).
        const Placement& p = places[i];
        const float r = p.angle * float(M_PI) / 180, c = std::cos(r), sn = std::sin(r), h = kSide / 2.0f;
        SDL_Vertex* v = &vertices[i * 4];
        const float corner[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
        for (int k = 0; k < 4; ++k) {
            const float x = corner[k][0], y = corner[k][1];
            v[k].position = {p.x + x * c - y * sn, p.y + x * sn + y * c};
            v[k].color = {255, 255, 255, 255};
            v[k].tex_coord = {k & 1 ? 1.0f : 0.0f, k & 2 ? 1.0f : 0.0f};
        }
    }
    for (const Run& run : runs)
        SDL_RenderGeometry(gSdl, tex[size_t(run.texture)], &vertices[size_t(run.firstSprite) * 4], run.sprites * 4,
                           indices.data(), run.sprites * 6);
    SDL_RenderFlush(gSdl);
    glFinish();
}

void BM_SDLGeometry(benchmark::State& state) {
    const int count = int(state.range(0)), textures = int(state.range(1));
    std::vector<SDL_Texture*> tex = sdlTextures(textures);
    const auto places = placements(count, textures);
    std::vector<Run> runs;
    for (int i = 0; i < count; ++i) {
        if (runs.empty() || runs.back().texture != places[size_t(i)].texture) runs.push_back({places[size_t(i)].texture, i, 0});
        ++runs.back().sprites;
    }
    std::vector<SDL_Vertex> vertices(size_t(count) * 4);
    std::vector<int> indices;  // the same pattern serves every run, from its first vertex
    for (int i = 0; i < count; ++i)
        for (int k : {0, 1, 2, 2, 1, 3}) indices.push_back(i * 4 + k);
    geometryFrame(tex, places, runs, vertices, indices);  // warm-up
    for (auto _ : state) geometryFrame(tex, places, runs, vertices, indices);
    state.counters["draws/frame"] = double(runs.size());
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
}

// Case by case, the three side by side, so that each ratio compares runs made close together
// in time (the load of a busy machine drifts). On a busy machine, repetitions in a shuffled
// order give steadier medians: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
void registerAll() {
    for (int count : {1000, 10000})
        for (int textures : {1, 10})
            for (auto [name, fn] : {std::pair{"BM_Ours", &BM_Ours}, std::pair{"BM_SDLRenderer", &BM_SDLRenderer},
                                    std::pair{"BM_SDLGeometry", &BM_SDLGeometry}})
                benchmark::RegisterBenchmark(name, fn)
                    ->Args({count, textures})
                    ->ArgNames({"sprites", "textures"})
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
}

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
    registerAll();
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
