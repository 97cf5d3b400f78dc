// Time of one playfield frame (RenderStep) over a long, dense chart: every frame of a
// 1984-step chart is timed, and the median and worst frame are reported as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "Game.h"
#include "headless/HeadlessPlatform.h"
#include "play/PlayLoop.h"
#include "play/Playfield.h"

namespace {

// CPU time of this thread, so a frame that was preempted by other work on a shared
// machine can be told from a slow one.
double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void FillLongChart(LoadedChart& chart) {
    chart = LoadedChart{};
    for (int i = 0; i < MaxChartSteps; ++i) chart.NoteSteps[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 6);
    chart.TotalSteps = MaxChartSteps;
    chart.TempoValues[0] = 150;
}

void RenderStepPerFrame(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "vq-bench-renderstep";
    std::filesystem::create_directories(folder / "data");
    HeadlessPlatform platform;
    Game game(platform, folder.string());
    BltCopy(game.PicChip0, 0, 0, 352, 32, game.PicChip, 0, 0);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) game.PicBG.Set(x, y, (x ^ y) & 0x3F3F3F);
    FillLongChart(game.chart);
    // As the song set-up does before the clock starts.
    WarmPlayfieldText(game.io);

    std::vector<double> frames, cpu;
    frames.reserve(static_cast<size_t>(MaxChartSteps) * 4);
    cpu.reserve(frames.capacity());
    for (auto _ : state) {
        game.play.PlayNotes = game.chart.NoteSteps;
        InitPlayState(game);
        game.play.JudgeText = "GREAT!";
        game.play.JudgeColumn = 2;
        for (int step = 1; step <= MaxChartSteps; ++step) {
            game.play.StepCount = static_cast<int16_t>(step);
            game.play.JudgeTick = platform.Now();
            const double c0 = ThreadCpuMicros();
            const auto t0 = std::chrono::steady_clock::now();
            RenderStep(game);
            const auto t1 = std::chrono::steady_clock::now();
            cpu.push_back(ThreadCpuMicros() - c0);
            frames.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    state.counters["first_frame_us"] = frames.front();
    std::sort(frames.begin(), frames.end());
    state.counters["median_us"] = frames[frames.size() / 2];
    state.counters["p99_us"] = frames[frames.size() * 99 / 100];
    state.counters["worst_us"] = frames.back();
    state.counters["worst_cpu_us"] = *std::max_element(cpu.begin(), cpu.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(RenderStepPerFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
