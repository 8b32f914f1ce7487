// Cost of the Java bridge in a real JVM with tamberlux.jar: starting the VM (once, printed), a
// static void call and a boolean call as the game makes them (lookup by name at each call, a
// local frame, the exception check), a call with a string argument, a lookup of a missing class,
// and the host's per-frame work: the fetch of the recorded calls when there are none, and moving
// the Java side's clock on when nothing is due, or when one banner answer is.
#include <engine/jni.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

namespace jni = engine::jni;
constexpr const char* kActivity = "com/quorvane/tamberlux/AppActivity";

void BM_CallStaticVoid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(jni::callStaticVoid(kActivity, "showAd", "()V"));
    jni::drainJavaCalls();
}
BENCHMARK(BM_CallStaticVoid);

void BM_CallStaticVoidWithString(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            jni::callStaticVoid(kActivity, "setValueForCheckScreen", "(Ljava/lang/String;)V", {"closeApp"}));
    jni::drainJavaCalls();
}
BENCHMARK(BM_CallStaticVoidWithString);

void BM_IsConnected(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(jni::callStaticBoolean("com/quorvane/tamberlux/Connectivity", "isConnected", "()Z"));
    jni::drainJavaCalls();
}
BENCHMARK(BM_IsConnected);

void BM_MissingClass(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(jni::callStaticVoid("com/quorvane/tamberlux/Missing", "showAd", "()V"));
}
BENCHMARK(BM_MissingClass);

void BM_DrainNothing(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(jni::drainJavaCalls());
}
BENCHMARK(BM_DrainNothing);

void BM_AdvanceNothingDue(benchmark::State& state) {
    double t = 0;
    for (auto _ : state) jni::advanceJavaSide(t += 1.0 / 60);
}
BENCHMARK(BM_AdvanceNothingDue);

// The hand-over to the worker thread and back, for one answer whose handler does nothing.
void BM_AdvanceWithABannerAnswer(benchmark::State& state) {
    jni::configureJavaSide("networkBanner", "false");  // every showAd answers HideBannerAd
    jni::setNativeHandler("HideBannerAd", [] {});
    double t = 1e6;
    for (auto _ : state) {
        jni::callStaticVoid(kActivity, "showAd", "()V");
        jni::advanceJavaSide(t += 1.0 / 60);
    }
    jni::drainJavaCalls();
    jni::setNativeHandler("HideBannerAd", nullptr);
    jni::configureJavaSide("networkBanner", "true");
}
BENCHMARK(BM_AdvanceWithABannerAnswer);

void BM_OneCallAndDrain(benchmark::State& state) {
    for (auto _ : state) {
        jni::callStaticVoid(kActivity, "showAd", "()V");
        benchmark::DoNotOptimize(jni::drainJavaCalls());
    }
}
BENCHMARK(BM_OneCallAndDrain);

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!jni::startJavaVM(TAMBERLUX_JAVA_JAR, &error)) {
        std::fprintf(stderr, "no JVM: %s\n", error.c_str());
        return 1;
    }
    const auto vm = std::chrono::steady_clock::now();
    jni::configureJavaSide("log", "false");
    if (!jni::launchJavaSide(&error)) {
        std::fprintf(stderr, "no Java side: %s\n", error.c_str());
        return 1;
    }
    const auto launched = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    std::printf("JVM start %.1f ms, Java side launch %.1f ms\n", ms(vm - start).count(), ms(launched - vm).count());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    jni::stopJavaSide();
    return 0;
}
