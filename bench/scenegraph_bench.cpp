// One frame of action updates, scheduler and scene visit for a 500-node scene, without drawing
// (the renderer's queue is dropped instead of drawn).
#include <engine/actions.h>
#include <engine/director.h>
#include <engine/node.h>
#include <engine/renderer.h>
#include <engine/scheduler.h>

#include <benchmark/benchmark.h>

namespace {

void BM_SceneGraphFrame(benchmark::State& state) {
    auto* d = engine::Director::getInstance();
    d->setVisibleSize({768, 1024});
    auto* scene = engine::Scene::create();
    auto* layer = engine::Layer::create();
    scene->addChild(layer);
    const int nodes = int(state.range(0));
    for (int i = 0; i < nodes; ++i) {
        auto* n = engine::Node::create();
        n->setContentSize({40, 40});
        n->setPosition(float(i % 20) * 38, float(i / 20) * 40);
        n->setRotation(float(i));
        // Every node moves; half of them also pulse forever, as the game's buttons do.
        n->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::MoveBy::create(0.5f, {10, 0}), engine::MoveBy::create(0.5f, {-10, 0}))));
        if (i % 2) {
            n->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::ScaleTo::create(0.5f, 0.95f), engine::ScaleTo::create(0.5f, 1.05f))));
        }
        layer->addChild(n, i % 7);
    }
    layer->schedule([](float) {}, "check");
    d->runWithScene(scene);
    d->mainLoop(1 / 60.0f);
    engine::Renderer& r = d->getRenderer();
    for (auto _ : state) {
        d->getScheduler().update(1 / 60.0f);
        d->getActionManager().update(1 / 60.0f);
        scene->visit(r, engine::Affine::identity());
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = nodes;
    engine::Director::destroyInstance();
}
BENCHMARK(BM_SceneGraphFrame)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
