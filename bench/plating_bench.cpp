// Cost of eating on the plating screen, headless at 768x1024 with the placeholder art (no JVM:
// the calls into Java are skipped). The screen is dressed (one item of each category) and Next
// pressed, as a player would:
//  - Bite: one bite stamped into the full dish layer and the frame that composites it (the
//    director's frame plus glFinish); its peers: EatingFrame, the same frame without a bite,
//    EatingFrameAllDrawn, that frame with the renderer's fill savings off, and DressingFrame, a
//    frame of the dressed screen before Next (no dish layers yet).
//  - PhotoSave: the photo as eating starts takes it: the scene rendered into a new texture and the
//    save asked (engine thread), the frame that reads it back at its end (engine thread), and the
//    JPEG encode and write on the save worker, waited for (counters give the three parts).
//  - EatingPhase: a whole eating phase, from the Next press through the hint, six bites by touch,
//    the camera's reveal and press, to the final screen; each frame timed, the longest of each
//    part reported: the Next frame (dish layers, photo, read-back), the hint, the bites, the
//    camera and the fade to the final screen (the first run apart: it also pays for what a
//    process does once).
// A frame at 60 Hz has 16.7 ms.
#include "decoration/Decoration.h"
#include "shell/GameState.h"
#include "shell/ScreenManager.h"

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/files.h>
#include <engine/glview.h>
#include <engine/input.h>
#include <engine/render_texture.h>
#include <engine/renderer.h>
#include <engine/settings.h>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60;

std::unique_ptr<engine::GLView> gView;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// One frame as the headless host runs it, with the GPU work finished; its milliseconds.
double runFrame() {
    const Clock::time_point start = Clock::now();
    engine::Director::getInstance()->mainLoop(kFrame);
    glFinish();
    return msSince(start);
}

void runSeconds(double seconds) {
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) runFrame();
}

Plating* runningPlating() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene && !scene->getChildren().empty() ? dynamic_cast<Plating*>(scene->getChildren().front()) : nullptr;
}

// A sushi plating screen, dressed, its finish over; nullptr if it cannot be made.
Plating* dressedPlating() {
    FoodIndex = 1;
    ScreenManager::onDecoration();
    runSeconds(6.5);  // the fade, the story board, the buttons rising
    Plating* s = runningPlating();
    if (!s) return nullptr;
    for (int category = 1; category <= 4; ++category) {
        s->btnAction(s->getCategoryButton(category));
        runSeconds(1.1);
        engine::ui::Button* free = s->getThumbnail(100 * category + 2);
        if (category == 1) s->PlateChange(free);
        else if (category == 2) s->FoodChange(free);
        else if (category == 3) s->SouceChange(free);
        else s->ChopStickChange(free);
        runSeconds(0.1);
    }
    runSeconds(10);  // the finish, the ribbons gone
    return s;
}

// One dressed screen for the frame benchmarks, made once; eatingPlating() then presses its Next
// once and waits until the hint has gone.
Plating* gDressed = nullptr;
bool gEating = false;

Plating* sharedDressedPlating() {
    if (!gDressed) gDressed = dressedPlating();
    return gDressed;
}

Plating* eatingPlating() {
    Plating* s = sharedDressedPlating();
    if (!s || gEating) return s;
    gEating = true;
    s->onNextLevel(s->getNextButton());
    runSeconds(5);
    return s;
}

void tap(engine::Vec2 p) {
    engine::EventDispatcher& input = engine::Director::getInstance()->getEventDispatcher();
    input.touchBegan(0, p);
    runFrame();
    input.touchEnded(0, p);
}

void BM_DressingFrame(benchmark::State& state) {
    if (!sharedDressedPlating() || gEating) {
        state.SkipWithError("no plating screen");
        return;
    }
    for (auto _ : state) runFrame();
}
BENCHMARK(BM_DressingFrame)->Name("DressingFrame")->Unit(benchmark::kMillisecond);

void BM_Bite(benchmark::State& state) {
    Plating* s = eatingPlating();
    if (!s) {
        state.SkipWithError("no plating screen");
        return;
    }
    float x = 200;
    for (auto _ : state) {
        s->getBiteMask()->setPosition(x, 300);
        s->drawTextureRendering();
        runFrame();
        x = x >= 560 ? 200 : x + 40;
    }
}
BENCHMARK(BM_Bite)->Name("Bite")->Unit(benchmark::kMillisecond);

void BM_EatingFrame(benchmark::State& state) {
    if (!eatingPlating()) {
        state.SkipWithError("no plating screen");
        return;
    }
    for (auto _ : state) runFrame();
}
BENCHMARK(BM_EatingFrame)->Name("EatingFrame")->Unit(benchmark::kMillisecond);

// The same frame with the renderer's fill savings off: everything under the opaque empty dish is
// drawn and every quad blended.
void BM_EatingFrameAllDrawn(benchmark::State& state) {
    if (!eatingPlating()) {
        state.SkipWithError("no plating screen");
        return;
    }
    engine::Renderer& renderer = engine::Director::getInstance()->getRenderer();
    renderer.setFillOptimizations(false);
    for (auto _ : state) runFrame();
    renderer.setFillOptimizations(true);
}
BENCHMARK(BM_EatingFrameAllDrawn)->Name("EatingFrameAllDrawn")->Unit(benchmark::kMillisecond);


void BM_PhotoSave(benchmark::State& state) {
    Plating* s = eatingPlating();
    if (!s) {
        state.SkipWithError("no plating screen");
        return;
    }
    double render = 0, frame = 0, worker = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        s->GeneratingRenderTexture2();
        render += msSince(start);
        frame += runFrame();  // read back at its end, handed to the worker
        start = Clock::now();
        engine::RenderTexture::waitForSaves();
        worker += msSince(start);
        runFrame();  // the save's completion
    }
    const double n = double(state.iterations());
    state.counters["render_ms"] = render / n;
    state.counters["frame_with_readback_ms"] = frame / n;
    state.counters["worker_wait_ms"] = worker / n;
    if (s->photo() != Plating::Photo::Saved) state.SkipWithError("the photo was not written");
}
BENCHMARK(BM_PhotoSave)->Name("PhotoSave")->Unit(benchmark::kMillisecond);

void BM_EatingPhase(benchmark::State& state) {
    // The longest frame of each part of the phase, over the runs after the first.
    enum Part { kNext, kHint, kBites, kCamera, kParts };
    static const char* const kNames[kParts] = {"next_frame_ms", "hint_max_ms", "bites_max_ms", "camera_max_ms"};
    double longest[kParts] = {}, total = 0, firstRunLongest = 0;
    long frames = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Plating* s = dressedPlating();
        state.ResumeTiming();
        if (!s) {
            state.SkipWithError("no plating screen");
            return;
        }
        double runLongest = 0;
        auto timed = [&](Part part, double ms) {
            runLongest = std::max(runLongest, ms);
            if (runs > 0) longest[part] = std::max(longest[part], ms);
            total += ms;
            ++frames;
        };
        tap(s->getNextButton()->getPosition());  // Next: layers, photo, hint
        timed(kNext, runFrame());
        for (int i = 0; i < 5 * 60; ++i) timed(kHint, runFrame());
        const engine::Vec2 bites[] = {{380, 300}, {300, 250}, {460, 350}, {380, 300}, {200, 200}, {560, 300}};
        for (engine::Vec2 b : bites) {
            tap(b);
            for (int i = 0; i < 10; ++i) timed(kBites, runFrame());
        }
        for (int i = 0; i < 2 * 60; ++i) timed(kBites, runFrame());  // the camera's reveal
        tap(s->getNextButton()->getPosition());  // the camera: to the final screen
        for (int i = 0; i < 60; ++i) timed(kCamera, runFrame());
        if (runs++ == 0) firstRunLongest = runLongest;
    }
    state.counters["first_run_max_frame_ms"] = firstRunLongest;
    state.counters["mean_frame_ms"] = frames ? total / double(frames) : 0;
    for (int part = 0; part < kParts; ++part) state.counters[kNames[part]] = longest[part];
}
BENCHMARK(BM_EatingPhase)->Name("EatingPhase")->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string writable =
        (std::filesystem::temp_directory_path() / ("tamberlux-plating-bench-" + std::to_string(getpid()))).string();
    engine::files::setWritablePath(writable);
    engine::files::setAssetPaths({TAMBERLUX_BENCH_ASSETS "/"});
    engine::Settings::getInstance().reload();
    engine::Settings::getInstance().setBool("isSound", true);
    engine::Audio::getInstance().useRecordingBackend();
    deviceOrientation = 2;
    gView = engine::GLView::create("plating_bench", 768, 1024, true);
    if (!gView) {
        std::fprintf(stderr, "no GL view\n");
        return 1;
    }
    engine::Director::getInstance()->setGLView(gView.get());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    engine::Director::destroyInstance();
    gView.reset();
    std::error_code ec;
    std::filesystem::remove_all(writable, ec);
    return 0;
}
