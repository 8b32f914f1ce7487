// Frame cost of particles, headless at 768x1024: three systems of 500 live particles each
// (rotating, shrinking, changing colour), a whole director frame (scheduler update, drawing)
// with the GPU work finished (glFinish); and the empty frame on its own for comparison.
#include <engine/director.h>
#include <engine/glview.h>
#include <engine/node.h>
#include <engine/particles.h>
#include <engine/renderer.h>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 768, kHeight = 1024;

engine::Director* director() {
    static engine::GLView* view = [] {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto v = engine::GLView::create("particles_bench", kWidth, kHeight, true);
        if (v) engine::Director::getInstance()->setGLView(v.get());
        std::atexit([] { engine::Director::destroyInstance(); });  // before the view's context goes
        return v.release();  // lives until the process ends
    }();
    return view ? engine::Director::getInstance() : nullptr;
}

engine::ParticleConfig fiveHundred() {
    engine::ParticleConfig c;
    c.maxParticles = 500;
    c.duration = -1;
    c.life = 2;
    c.emissionRate = 250;
    c.angle = 90;
    c.angleVar = 180;
    c.speed = 120;
    c.speedVar = 60;
    c.gravity = {0, -40};
    c.radialAccel = -10;
    c.tangentialAccel = 20;
    c.startSize = 24;
    c.startSizeVar = 8;
    c.endSize = 6;
    c.startSpinVar = 180;
    c.endSpin = 360;
    c.startColor = {1, 0.8f, 0.3f, 1};
    c.startColorVar = {0, 0.2f, 0.3f, 0};
    c.endColor = {1, 1, 1, 0};
    return c;
}

void run(benchmark::State& state, int systems) {
    engine::Director* d = director();
    if (!d) {
        state.SkipWithError("no GL view");
        return;
    }
    auto* scene = engine::Scene::create();
    std::vector<engine::ParticleSystem*> ps;
    for (int i = 0; i < systems; ++i) {
        auto* s = engine::ParticleSystem::createWithConfig(fiveHundred());
        s->setPosition(192.0f * float(i + 1), 512);
        scene->addChild(s);
        ps.push_back(s);
    }
    d->replaceScene(scene);
    const float dt = 1.0f / 60;
    for (int i = 0; i < 240; ++i) d->mainLoop(dt);  // fill every system up to its maximum
    int live = 0;
    for (auto* s : ps) live += s->getParticleCount();
    d->getRenderer().resetStats();
    for (auto _ : state) {
        d->mainLoop(dt);
        glFinish();
    }
    state.counters["particles"] = live;
    state.counters["draws/frame"] = double(d->getRenderer().stats().drawCalls) / double(state.iterations());
}

void BM_ThreeSystemsOf500(benchmark::State& state) { run(state, 3); }
void BM_EmptyFrame(benchmark::State& state) { run(state, 0); }

BENCHMARK(BM_ThreeSystemsOf500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
