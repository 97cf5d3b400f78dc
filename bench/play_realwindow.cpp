// Measurements of song play on the real SDL platform (run by bench/play_realwindow.sh
// under Xvfb; not a test):
//   play_realwindow play <seconds>
//       plays a chart of that length at 120 BPM with a C note every beat; a helper
//       thread injects C presses near every note (and Z at the end to leave the result
//       screen). Reports the CPU share of one core during the play loop and the lateness
//       of judgement: the tick read in JudgeInput minus the injected press's event time.
//   play_realwindow music <file.mid|file.mp3> <disk audio file>
//       starts the music the way the song set-up does, starts the step clock, and reports
//       the offset from the clock's start to the first non-silent sample that SDL's disk
//       audio driver wrote (SDL_AUDIODRIVER=disk).
//   play_realwindow typing <runs>
//       runs the song set-up on a chart that fails at once, and reports the intervals
//       between the frames that reach the window while "Are You Ready?" (one letter every
//       70 ms) and "FAILED..." (one every 150 ms) are typed.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Game.h"
#include "platform/SdlPlatform.h"
#include "play/PlayLoop.h"
#include "play/Playfield.h"
#include "play/SongSetup.h"

namespace {

// Records, at every drawn frame, the lateness of a judgement made since the last one.
class MeasuringPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;
    void Present(const Surface& window) override {
        const uint64_t t0 = SDL_GetPerformanceCounter();
        SdlPlatform::Present(window);
        presentMicros.push_back(static_cast<double>(SDL_GetPerformanceCounter() - t0) * 1e6 /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
        if (!game || game->play.JudgeText.empty() || game->play.JudgeTick == lastJudgeTick) return;
        lastJudgeTick = game->play.JudgeTick;
        const int lane = game->play.JudgeColumn;
        if (lane >= 0 && lane < 5) lateness.push_back(TickDiff(lastJudgeTick, LastPressTick(lane)));
    }
    const Game* game = nullptr;
    uint32_t lastJudgeTick = 0;
    std::vector<int32_t> lateness;
    std::vector<double> presentMicros;  // time to hand one frame to the window
};

void PushKey(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

void SleepUntil(uint32_t tick) {
    while (TickDiff(tick, SDL_GetTicks()) > 0)
        SDL_Delay(static_cast<uint32_t>(std::min(TickDiff(tick, SDL_GetTicks()), 5)));
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string MakeAppFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(1);
    std::filesystem::create_directories(pattern + "/data");
    return pattern + "/";
}

int Play(int seconds) {
    const std::string folder = MakeAppFolder();
    MeasuringPlatform platform(CaptionText, ProductTitle);
    Game game(platform, folder);
    platform.game = &game;
    game.GameMode = NormalMode;

    const int steps = seconds * 8;  // 125 ms steps
    game.chart = LoadedChart{};
    for (int s = 8; s < steps - 8; s += 4) {
        game.chart.NoteSteps[static_cast<size_t>(s)] = 3;
        ++game.chart.NoteCount;
    }
    game.chart.TotalSteps = static_cast<int16_t>(steps);
    game.chart.TempoValues[0] = 120;
    game.play.PlayNotes = game.chart.NoteSteps;
    BltCopy(game.PicChip0, 0, 0, 352, 32, game.PicChip, 0, 0);
    WarmPlayfieldText(game.io);

    InitPlayState(game);
    const uint32_t start = game.play.StepStartTick;
    // Presses at varying offsets around each note (within its GOOD and GREAT windows), so
    // that they fall at every phase of the loop's naps.
    std::atomic<bool> stop{false};
    std::thread injector([&] {
        int k = 0;
        for (int s = 8; s < steps - 8 && !stop; s += 4, ++k) {
            const uint32_t at = start + static_cast<uint32_t>(s * 125 - 40 + (k * 37) % 100);
            SleepUntil(at);
            PushKey(SDL_SCANCODE_C, true);
            SleepUntil(at + 30);
            PushKey(SDL_SCANCODE_C, false);
        }
        SleepUntil(start + static_cast<uint32_t>(steps * 125 + 1500));
        PushKey(SDL_SCANCODE_Z, true);
        SleepUntil(start + static_cast<uint32_t>(steps * 125 + 1550));
        PushKey(SDL_SCANCODE_Z, false);
    });

    const double cpu0 = CpuSeconds();
    const uint32_t wall0 = SDL_GetTicks();
    try {
        RunPlayLoop(game);
    } catch (const ProgramEnd&) {
    }
    const double cpu = CpuSeconds() - cpu0;
    const double wall = (SDL_GetTicks() - wall0) / 1000.0;
    stop = true;
    injector.join();

    std::vector<int32_t> late = platform.lateness;
    std::sort(late.begin(), late.end());
    std::printf("play: %d s chart, %d steps drawn, loop + results %.1f s wall, %.3f s CPU: %.2f %% of one core\n",
                seconds, static_cast<int>(game.play.StepCount), wall, cpu, 100.0 * cpu / wall);
    if (!late.empty()) {
        std::printf("judgement lateness (ms) over %zu presses: min %d, median %d, p99 %d, max %d\n", late.size(),
                    late.front(), late[late.size() / 2], late[late.size() * 99 / 100], late.back());
    }
    std::vector<double> present = platform.presentMicros;
    std::sort(present.begin(), present.end());
    if (!present.empty())
        std::printf("frame hand-over to the window (us) over %zu frames: median %.0f, p99 %.0f, max %.0f\n",
                    present.size(), present[present.size() / 2], present[present.size() * 99 / 100], present.back());
    std::printf("judged: GREAT %d GOOD %d OK %d of %d notes\n", game.play.GreatCount, game.play.GoodCount,
                game.play.OkCount, game.chart.NoteCount);
    std::filesystem::remove_all(folder);
    return 0;
}

long FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

// Index of the first 16-bit stereo frame at or after `from` with a sample above the
// threshold; -1 when none.
long FirstSound(const std::vector<int16_t>& samples, long fromFrame, int threshold) {
    for (size_t i = static_cast<size_t>(std::max(fromFrame, 0L)) * 2; i < samples.size(); ++i)
        if (std::abs(samples[i]) > threshold) return static_cast<long>(i / 2);
    return -1;
}

int Music(const std::string& music, const std::string& diskFile) {
    const std::string folder = MakeAppFolder();
    {
        SdlPlatform platform(CaptionText, ProductTitle);
        if (!platform.HasAudio()) {
            std::printf("music: no audio device\n");
            return 1;
        }
        Game game(platform, folder);
        game.chart = LoadedChart{};
        game.chart.TotalSteps = 1;
        game.chart.TempoValues[0] = 120;
        SDL_Delay(300);  // the device runs silent for a while first

        // As the song set-up: start the music, then the clock (its last action).
        const bool mp3 = music.size() > 4 && music.substr(music.size() - 4) == ".mp3";
        if (mp3) {
            if (!platform.Mp3Open(music)) {
                std::printf("music: cannot open %s (%d)\n", music.c_str(), platform.Mp3LastError());
                return 1;
            }
            platform.Mp3Play();
            platform.Mp3SetVolume(100, 100);
        } else {
            platform.PlayMidi(music);
        }
        InitPlayState(game);
        const long framesAtClockStart = FileSize(diskFile) / 4;
        SDL_Delay(1500);
        platform.PlayMidi("");
        platform.Mp3Stop();

        std::vector<int16_t> pcm(static_cast<size_t>(FileSize(diskFile)) / 2);
        std::ifstream in(diskFile, std::ios::binary);
        in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
        const long first = FirstSound(pcm, framesAtClockStart, 64);
        if (first < 0) {
            std::printf("music: %s gave no sound\n", music.c_str());
            return 1;
        }
        // The file's own leading silence, as the mixer decodes it.
        long ownSilence = -1;
        if (mp3) {
            if (Mix_Chunk* chunk = Mix_LoadWAV(music.c_str())) {
                std::vector<int16_t> decoded(chunk->alen / 2);
                std::copy_n(reinterpret_cast<const int16_t*>(chunk->abuf), decoded.size(), decoded.begin());
                ownSilence = FirstSound(decoded, 0, 64);
                Mix_FreeChunk(chunk);
            }
        }
        std::printf("music: %s first sound %.1f ms after the clock's start", music.c_str(),
                    (first - framesAtClockStart) * 1000.0 / 44100.0);
        if (ownSilence >= 0)
            std::printf(" (the decoded file itself begins with %.1f ms of silence)", ownSilence * 1000.0 / 44100.0);
        std::printf("\n");
    }
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace

// Records when each frame has been handed to the window, and whether the failure
// sequence had begun by then.
class FrameClockPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;
    void Present(const Surface& window) override {
        SdlPlatform::Present(window);
        const double ms =
            static_cast<double>(SDL_GetPerformanceCounter()) * 1e3 / static_cast<double>(SDL_GetPerformanceFrequency());
        (game && game->ResultCode.starts_with("-1") ? failedFrames : frames).push_back(ms);
    }
    const Game* game = nullptr;
    std::vector<double> frames;
    std::vector<double> failedFrames;
};

void PrintIntervals(const char* what, std::vector<double> intervals) {
    if (std::getenv("VQ_RAW")) {
        for (double v : intervals) std::printf("%.1f ", v);
        std::printf("\n");
    }
    std::sort(intervals.begin(), intervals.end());
    if (intervals.empty()) return;
    std::printf("%s: %zu intervals (ms): min %.1f, median %.1f, max %.1f\n", what, intervals.size(), intervals.front(),
                intervals[intervals.size() / 2], intervals.back());
}

int Typing(int runs) {
    std::vector<double> ready;
    std::vector<double> failed;
    for (int run = 0; run < runs; ++run) {
        const std::string folder = MakeAppFolder();
        FrameClockPlatform platform(CaptionText, ProductTitle);
        Game game(platform, folder);
        platform.game = &game;
        game.GameMode = FreeMode;
        // A note on every step at a fast tempo, never played: the life gauge empties
        // within a second. No music and no pictures, so no message box.
        game.chart = LoadedChart{};
        game.chart.Header.MusicFile = "none";
        for (int s = 0; s < 400; ++s) game.chart.NoteSteps[static_cast<size_t>(s)] = 1;
        game.chart.NoteCount = 400;
        game.chart.TotalSteps = 400;
        game.chart.TempoValues[0] = 600;
        try {
            SetUpSong(game);
        } catch (const ProgramEnd&) {
        }
        // The first 14 frames are the ready text, one per letter.
        for (size_t k = 1; k < 14 && k < platform.frames.size(); ++k)
            ready.push_back(platform.frames[k] - platform.frames[k - 1]);
        for (size_t k = 1; k < platform.failedFrames.size(); ++k)
            failed.push_back(platform.failedFrames[k] - platform.failedFrames[k - 1]);
        std::filesystem::remove_all(folder);
    }
    PrintIntervals("\"Are You Ready?\" letters (70 ms each)", ready);
    PrintIntervals("\"FAILED...\" letters (150 ms each)", failed);
    return 0;
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "play") return Play(argc > 2 ? std::atoi(argv[2]) : 60);
    if (mode == "music" && argc > 3) return Music(argv[2], argv[3]);
    if (mode == "typing") return Typing(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    std::fprintf(stderr, "usage: play_realwindow play <seconds> | music <file> <disk audio file> | typing <runs>\n");
    return 2;
}
