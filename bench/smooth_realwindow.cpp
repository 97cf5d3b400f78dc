// Smooth motion against step-wise motion on the real SDL window (run by
// bench/smooth_realwindow.sh under Xvfb; not a test).
//   smooth_realwindow <steps|smooth> <seconds> [music file]
// plays a FREE MODE song of that length at 120 BPM through the song set-up, with a C note
// every beat and its music (the shipped MP3 by default) played through the game's own sound
// path; a helper thread presses C near every note and Z at the end. Between the first and
// the last step it reports the frames shown a second, the gaps between frames (median, p99,
// longest, in ms), the display's refresh rate as the platform tells it (0: unknown), and
// the processor time of the whole process (sound thread included) as a share of one core.
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CpuTime.h"
#include "Game.h"
#include "SdlKeys.h"
#include "play/SongSetup.h"
#include "sdl/SdlPlatform.h"

namespace {

constexpr int StepMs = 125;  // 120 BPM

double Seconds(uint64_t counter) {
    return static_cast<double>(counter) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SleepUntil(uint32_t tick) {
    while (TickDiff(tick, SDL_GetTicks()) > 0)
        SDL_Delay(static_cast<uint32_t>(std::min(TickDiff(tick, SDL_GetTicks()), 5)));
}

// Every frame handed to the window while the song's steps run.
class FrameWatch : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;
    void Present(const Surface& window) override {
        SdlPlatform::Present(window);
        if (!game) return;
        const int step = game->play.StepCount;
        if (step < 1 || step >= game->chart.TotalSteps || game->play.AbortState != 0) return;
        const uint64_t now = SDL_GetPerformanceCounter();
        if (frames.empty()) {
            cpuAtFirst = CpuSeconds();
            clockStart.store(game->play.StepStartTick - StepMs);
        }
        frames.push_back(now);
        cpuAtLast = CpuSeconds();
    }
    const Game* game = nullptr;
    std::vector<uint64_t> frames;
    double cpuAtFirst = 0, cpuAtLast = 0;
    std::atomic<uint32_t> clockStart{0};
};

double Percentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<size_t>(percent) / 100)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: smooth_realwindow <steps|smooth> <seconds> [music file]\n");
        return 2;
    }
    const bool smooth = std::string(argv[1]) == "smooth";
    const int steps = std::atoi(argv[2]) * 1000 / StepMs;
    const std::string music = argc > 3 ? argv[3] : std::string(VQ_GAME_DIR) + "/data/aia.mp3";

    std::string folder = (std::filesystem::temp_directory_path() / "vq-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    folder += "/";
    std::filesystem::create_directories(folder + "data");
    {
        FrameWatch platform(CaptionText, ProductTitle);
        Game game(platform, folder);
        platform.game = &game;
        game.GameMode = FreeMode;
        game.SelectedSong = 0;
        game.Options.smoothMotion = smooth;
        const std::string name = std::filesystem::path(music).filename().string();
        std::filesystem::copy_file(music, game.DataPath + name);
        game.chart.Header.MusicFile = name;
        game.chart.ChartCaption = "Bench ";
        for (int s = 8; s < steps - 8; s += 4) {
            game.chart.NoteSteps[static_cast<size_t>(s)] = 3;
            ++game.chart.NoteCount;
        }
        game.chart.TotalSteps = static_cast<int16_t>(steps);
        game.chart.TempoValues[0] = 120;

        std::atomic<bool> stop{false};
        std::thread presser([&] {
            while (platform.clockStart.load() == 0 && !stop) SDL_Delay(1);
            const uint32_t start = platform.clockStart.load();
            for (int s = 8, k = 0; s < steps - 8 && !stop; s += 4, ++k) {
                const uint32_t at = start + static_cast<uint32_t>(s * StepMs - 20 + (k * 37) % 60);
                SleepUntil(at);
                PushKey(SDL_SCANCODE_C, true);
                SleepUntil(at + 30);
                PushKey(SDL_SCANCODE_C, false);
            }
            SleepUntil(start + static_cast<uint32_t>(steps * StepMs + 1500));
            PushKey(SDL_SCANCODE_Z, true);
            SleepUntil(start + static_cast<uint32_t>(steps * StepMs + 1550));
            PushKey(SDL_SCANCODE_Z, false);
        });
        try {
            SetUpSong(game);
        } catch (const ProgramEnd&) {
        }
        stop = true;
        presser.join();

        std::vector<double> gaps;
        for (size_t i = 1; i < platform.frames.size(); ++i)
            gaps.push_back(1000.0 * Seconds(platform.frames[i] - platform.frames[i - 1]));
        const double wall =
            platform.frames.size() > 1 ? Seconds(platform.frames.back() - platform.frames.front()) : 1.0;
        std::printf(
            "motion=%s fps=%.1f gap_p50_ms=%.1f gap_p99_ms=%.1f gap_max_ms=%.1f cpu_pct=%.2f refresh_hz=%d "
            "great=%d good=%d ok=%d notes=%d\n",
            smooth ? "smooth" : "steps", static_cast<double>(gaps.size()) / wall, Percentile(gaps, 50),
            Percentile(gaps, 99), Percentile(gaps, 100), 100.0 * (platform.cpuAtLast - platform.cpuAtFirst) / wall,
            platform.RefreshRate(), game.play.GreatCount, game.play.GoodCount, game.play.OkCount, game.chart.NoteCount);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
