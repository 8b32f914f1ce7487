// Saving a 768x1024 frame as JPEG, headless: our render-texture save path against libjpeg-turbo's
// own tjCompress2 of the same pixels (RGBA, 4:2:0, quality 90), in one run.
//  - TjCompress2: the encode alone, from pixels already in memory.
//  - ReadBackAndEncode: what a save does with the frame: read the texture back from GL, flip its
//    rows, encode (RenderTexture::newImage + Image::encodeJPEG, the steps of the save worker).
//  - SaveToFile: the whole save as the game asks for it: saveToFile, the frames that read the
//    pixels back, the one that waits for the worker, the atomic write and its fsync.
//  - SaveFrames: the longest frame of such a save against reading the whole picture at once.
// The picture is a photo-like mix of gradients, shapes and fine noise. ReadBackAndEncode also
// reports its time as a multiple of tjCompress2's, measured in the same iterations (x_tj).
#include <engine/director.h>
#include <engine/files.h>
#include <engine/glview.h>
#include <engine/image.h>
#include <engine/node.h>
#include <engine/render_texture.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 768, kHeight = 1024;

std::vector<uint8_t> photoLike() {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
    uint32_t s = 99;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            const int noise = int(s >> 28) - 8;
            const float dx = float(x - 384), dy = float(y - 600);
            const bool plate = dx * dx + dy * dy < 250.0f * 250.0f;
            const bool food = std::fabs(dx) < 120 && std::fabs(dy) < 60 + 20 * std::sin(float(x) * 0.05f);
            int r = food ? 220 : plate ? 235 : 120 + x / 8, g = food ? 120 : plate ? 235 : 80 + y / 10,
                b = food ? 60 : plate ? 230 : 60;
            uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t(std::clamp(r + noise, 0, 255));
            p[1] = uint8_t(std::clamp(g + noise, 0, 255));
            p[2] = uint8_t(std::clamp(b + noise, 0, 255));
            p[3] = 255;
        }
    return px;
}

struct World {
    std::unique_ptr<engine::GLView> view;
    engine::RefPtr<engine::RenderTexture> rt;
    std::vector<uint8_t> pixels;  // what the texture holds, top row first
    std::string folder;

    World() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        folder = std::filesystem::temp_directory_path().string() + "/tamberlux-jpeg-bench/";
        std::filesystem::create_directories(folder);
        engine::files::setWritablePath(folder);
        view = engine::GLView::create("bench", kWidth, kHeight, true);
        if (!view) {
            std::fprintf(stderr, "no GL view\n");
            std::exit(1);
        }
        auto* d = engine::Director::getInstance();
        d->setGLView(view.get());
        d->runWithScene(engine::Scene::create());
        rt = engine::RenderTexture::create(kWidth, kHeight);
        std::vector<uint8_t> px = photoLike();
        engine::RefPtr<engine::Sprite> photo(
            engine::Sprite::createWithTexture(engine::Texture2D::createWithData(px.data(), kWidth, kHeight)));
        photo->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        rt->beginWithClear(0, 0, 0, 1);
        rt->visitNode(photo.get());
        rt->end();
        engine::RefPtr<engine::Image> img(rt->newImage());
        pixels.assign(img->getData(), img->getData() + img->getDataSize());
        engine::drainAutoreleasePool();
    }
    ~World() {
        engine::RenderTexture::waitForSaves();
        rt = engine::RefPtr<engine::RenderTexture>();
        engine::Director::destroyInstance();
        view.reset();
        std::filesystem::remove_all(folder);
    }
};

World& world() {
    static World w;
    return w;
}

void BM_TjCompress2(benchmark::State& state) {
    World& w = world();
    tjhandle tj = tjInitCompress();
    size_t bytes = 0;
    for (auto _ : state) {
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, w.pixels.data(), kWidth, kWidth * 4, kHeight, TJPF_RGBA, &buf, &size, TJSAMP_420, 90, 0);
        bytes = size;
        tjFree(buf);
    }
    tjDestroy(tj);
    state.counters["jpeg_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_TjCompress2)->Unit(benchmark::kMillisecond);

// Also times tjCompress2 of the same pixels in every iteration (outside the measured time) and
// reports our time as a multiple of it: "x_tj".
void BM_ReadBackAndEncode(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    World& w = world();
    tjhandle tj = tjInitCompress();
    size_t bytes = 0;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine::RefPtr<engine::Image> img(w.rt->newImage());
        std::vector<uint8_t> jpeg = img->encodeJPEG(90);
        ours += Clock::now() - t0;
        bytes = jpeg.size();
        benchmark::DoNotOptimize(jpeg.data());
        state.PauseTiming();
        engine::drainAutoreleasePool();
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        auto t1 = Clock::now();
        tjCompress2(tj, w.pixels.data(), kWidth, kWidth * 4, kHeight, TJPF_RGBA, &buf, &size, TJSAMP_420, 90, 0);
        theirs += Clock::now() - t1;
        tjFree(buf);
        state.ResumeTiming();
    }
    tjDestroy(tj);
    state.counters["jpeg_kB"] = double(bytes) / 1024;
    state.counters["x_tj"] = theirs.count() > 0 ? double(ours.count()) / double(theirs.count()) : 0;
}
BENCHMARK(BM_ReadBackAndEncode)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state) {
    World& w = world();
    auto* d = engine::Director::getInstance();
    int saved = 0;
    for (auto _ : state) {
        w.rt->saveToFile("RenderedImage.jpg", engine::RenderTexture::Format::JPEG, [&saved](bool ok, const std::string&) {
            saved += ok;
        });
        // The asking frame, the read-back's frames, then the one that waits for the worker.
        for (int f = 0; f <= engine::RenderTexture::saveFrames(kWidth, kHeight); ++f) d->mainLoop(1.0 / 60);
    }
    if (saved != int(state.iterations())) state.SkipWithError("a save failed");
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The frames of a save as the photo is taken: the picture is drawn into the texture, the save
// asked, and frames run until it answers. Counters, per iteration's worst: frame_ms and
// frame_cpu_ms, the longest of those frames (wall, engine-thread CPU), medians over the
// iterations; beside them, in the same
// iterations, whole_ms and whole_cpu_ms, the whole picture read back at once right after it was
// drawn (what one frame paid when the save read it all in the asking frame). Frames are paced
// at 60 a second, as in a window.
void BM_SaveFrames(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    World& w = world();
    auto* d = engine::Director::getInstance();
    std::vector<uint8_t> px = photoLike();
    engine::RefPtr<engine::Sprite> photo(
        engine::Sprite::createWithTexture(engine::Texture2D::createWithData(px.data(), kWidth, kHeight)));
    photo->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    auto draw = [&] {
        w.rt->beginWithClear(0, 0, 0, 1);
        w.rt->visitNode(photo.get());
        w.rt->end();
    };
    std::vector<double> frameMs, frameCpu, wholeMs, wholeCpu;  // per iteration
    int saved = 0;
    for (auto _ : state) {
        draw();
        auto t0 = Clock::now();
        const double c0 = threadCpuMs();
        engine::RefPtr<engine::Image> img(w.rt->newImage());
        wholeCpu.push_back(threadCpuMs() - c0);
        wholeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        d->mainLoop(1.0 / 60);
        draw();
        w.rt->saveToFile("RenderedImage.jpg", engine::RenderTexture::Format::JPEG, [&saved](bool ok, const std::string&) {
            saved += ok;
        });
        double worst = 0, worstCpu = 0;
        for (int f = 0; f <= engine::RenderTexture::saveFrames(kWidth, kHeight); ++f) {
            auto f0 = Clock::now();
            const double fc = threadCpuMs();
            d->mainLoop(1.0 / 60);
            worstCpu = std::max(worstCpu, threadCpuMs() - fc);
            worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
            std::this_thread::sleep_until(f0 + std::chrono::microseconds(16667));  // paced as in a window
        }
        frameMs.push_back(worst);
        frameCpu.push_back(worstCpu);
    }
    if (saved != int(state.iterations())) state.SkipWithError("a save failed");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["frame_ms"] = median(frameMs);
    state.counters["frame_cpu_ms"] = median(frameCpu);
    state.counters["whole_ms"] = median(wholeMs);
    state.counters["whole_cpu_ms"] = median(wholeCpu);
}
BENCHMARK(BM_SaveFrames)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
