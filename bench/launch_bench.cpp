// Launch to the first drawn frame, as whole processes, against the bare SDL2 + OpenGL ES 2
// program (bare_gles2) in the same run: each repetition starts the bare program, then the game
// (tamberlux --headless --offline --log, with or without its JVM), and times from the start of
// the process to the line that says its first frame is drawn ("first frame after" from the bare
// program, "host: first frame drawn" from the game's log). Counters: bare_ms, game_ms and
// ratio = game_ms / bare_ms; read their median and min over the repetitions.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts argv with its stdout and stderr on a pipe, reads until a line holds marker and answers
// the milliseconds from the start to that line (negative when it never came); then the process
// is killed and reaped (what it does after its first frame is not timed).
double msToLine(const std::vector<std::string>& argv, const std::string& marker) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    double ms = -1;
    if (rc == 0) {
        std::string text;
        char buf[4096];
        for (;;) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
            if (text.find(marker) != std::string::npos) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return ms;
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
    const bool java = state.range(0) != 0;
    const std::string writable = std::filesystem::temp_directory_path().string() + "/tamberlux-launch-bench";
    std::vector<std::string> game = {TAMBERLUX_GAME, "--headless", "--offline", "--log", "--seconds", "1",
                                     "--writable", writable};
    if (!java) game.push_back("--no-java");
    msToLine(game, "host: first frame drawn");  // first run: settings written, files cached
    double bare = 0, ours = 0;
    for (auto _ : state) {
        bare = msToLine({TAMBERLUX_BARE_GLES2}, "first frame after");
        ours = msToLine(game, "host: first frame drawn");
        if (bare < 0 || ours < 0) {
            state.SkipWithError("a program did not report its first frame");
            break;
        }
        state.SetIterationTime(ours / 1000);
    }
    state.counters["bare_ms"] = bare;
    state.counters["game_ms"] = ours;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    std::filesystem::remove_all(writable);
}
BENCHMARK(BM_LaunchToFirstFrame)
    ->ArgName("java")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
