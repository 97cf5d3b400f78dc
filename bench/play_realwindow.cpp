// Measurements of song play on the real SDL platform, through the song set-up as the
// game plays a song (run by bench/play_realwindow.sh under Xvfb; not a test). Every mode
// prints one line of key=value figures for the script to gather.
//   play_realwindow play <seconds> [music file]
//       plays a chart of that length at 120 BPM with a C note every beat, with the music
//       named (or none); a helper thread injects C presses near every note (and Z at the
//       end to leave the result screen). Reports the CPU share of one core from the first
//       to the last step (sound thread included), the lateness of judgement (the tick read
//       in JudgeInput minus the injected press's event time) and the frame hand-over.
//   play_realwindow music <file.mid|file.mp3> [<file.mp3 that begins the same>]
//       sets up a FREE MODE song with this music and leaves it with Escape after two
//       seconds. Reports the time from the end of the ready wait (the chart's caption) to
//       the step clock's start, and the music's start minus the clock's start: the music
//       starts when the mixer hands its first non-silent samples to the sound device
//       (seen by a post-mix callback, less the file's own leading silence, decoded from the
//       second file when given: a long MP3 need not be decoded whole for it). Also the
//       resident memory before the song, its peak during the song, and one second after;
//       the ready wait's length (from the music's preparation to the caption: 2500 ms when
//       nothing holds it up) and how long the preparation held the window still. The
//       player's audio offset (from the settings file in XDG_CONFIG_HOME, as the game reads
//       it) moves the clock's start: the music's start minus the clock's start is then the
//       offset's negative.
//   play_realwindow songs <index>...
//       plays these catalogue songs of the shipped game one after another (each left with
//       Escape after two seconds of play) and reports the resident memory after each.
//   play_realwindow load <file>...
//       times the platform's opening of each music file in turn (PlayMidi or Mp3Open).
//   play_realwindow own <song folder> <difficulty 0..3> <steps>
//       plays that chart of a player's own song folder the way FREE MODE's list does, with a
//       perfect player (every note's lane pressed 10 ms after its step starts, pushed as key
//       events from a thread of its own), and leaves it with Escape after `steps` steps (0:
//       plays it to the end and leaves the result screen with Z). Reports the music's first
//       sample minus where the chart puts it against the step clock (the first sound the
//       mixer hands to the device, less the stems' own leading silence, against step 0's
//       start less the chart's first step time and the audio offset: 0 when the music is
//       exactly where the clock has it), the judgements, and the resident memory before,
//       at its peak during the song and one second after.
//   play_realwindow typing <runs>
//       runs the song set-up on a chart that fails at once, and reports the intervals
//       between the frames that reach the window while "Are You Ready?" (one letter every
//       70 ms) and "FAILED..." (one every 150 ms) are typed.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/TestSupport.h"
#include "CpuTime.h"
#include "Game.h"
#include "MusicSilence.h"
#include "SdlKeys.h"
#include "chart/ChartLoader.h"
#include "play/OwnSongSetup.h"
#include "play/SongSetup.h"
#include "play/StepClock.h"
#include "records/Catalogue.h"
#include "sdl/SdlPlatform.h"
#include "sdl/sound/SdlSound.h"
#include "settings/SettingsFile.h"

namespace {

// Any sample that is not zero: the mixer hands exact zeros while nothing sounds.
constexpr int SilenceThreshold = 0;
constexpr int StepMs = 125;  // 120 BPM

double PerfMs(uint64_t from, uint64_t to) {
    return static_cast<double>(static_cast<int64_t>(to - from)) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Milliseconds from the start of tick `tick` to the counter value `counter`.
double SinceTick(const TickOnCounter& map, uint32_t tick, uint64_t counter) {
    return PerfMs(map.counter, counter) - static_cast<double>(static_cast<int32_t>(tick - map.tick));
}

double ResidentMiB() {
    return static_cast<double>(ProcessStatusKiB("VmRSS:")) / 1024.0;
}

// Every buffer the mixer hands to the sound device: when, and its first sample louder
// than the threshold (-1 for a silent buffer).
struct Capture {
    struct Buffer {
        uint64_t perf;
        int firstLoudFrame;
    };
    std::array<Buffer, 16384> buffers{};
    std::atomic<int> count{0};

    static void PostMix(void* self, Uint8* stream, int len) {
        auto& capture = *static_cast<Capture*>(self);
        const int n = capture.count.load(std::memory_order_relaxed);
        if (n >= static_cast<int>(capture.buffers.size())) return;
        const auto* samples = reinterpret_cast<const int16_t*>(stream);
        int first = -1;
        for (int i = 0; i < len / 2; ++i)
            if (std::abs(samples[i]) > SilenceThreshold) {
                first = i / 2;
                break;
            }
        capture.buffers[static_cast<size_t>(n)] = {SDL_GetPerformanceCounter(), first};
        capture.count.store(n + 1, std::memory_order_release);
    }
};

void SleepUntil(uint32_t tick) {
    while (TickDiff(tick, SDL_GetTicks()) > 0)
        SDL_Delay(static_cast<uint32_t>(std::min(TickDiff(tick, SDL_GetTicks()), 5)));
}

// Watches the song as the player sees it: the end of the ready wait (the chart's caption),
// every drawn step, the judgements and the time the window takes each frame.
class MeasuringPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;

    // The ready wait begins here; the window is not drawn while this call lasts.
    void PrepareMusic(const std::string& path, uint32_t startTick) override {
        prepareStartPerf = SDL_GetPerformanceCounter();
        SdlPlatform::PrepareMusic(path, startTick);
        prepareEndPerf = SDL_GetPerformanceCounter();
    }

    void SetCaption(const std::string& text) override {
        if (text != CaptionText && waitEndPerf == 0) waitEndPerf = SDL_GetPerformanceCounter();
        SdlPlatform::SetCaption(text);
    }

    void Present(const Surface& window) override {
        const uint64_t t0 = SDL_GetPerformanceCounter();
        SdlPlatform::Present(window);
        const uint64_t t1 = SDL_GetPerformanceCounter();
        if (!game || game->play.StepCount == 0 || game->play.StepCount == lastStep) return;
        lastStep = game->play.StepCount;
        presentMicros.push_back(PerfMs(t0, t1) * 1000.0);
        if (lastStep == 1) {
            firstStepPerf = t0;
            cpuAtFirstStep = CpuSeconds();
            const StepLength length = StepLengthOf(game->chart.TempoValues[0]);
            const int32_t firstInterval =
                game->chart.Own ? static_cast<int32_t>(std::llround(game->play.OwnStepMs[1])) : IntervalAt(length, 0);
            clockStart.store(game->play.StepStartTick - static_cast<uint32_t>(firstInterval));
        }
        if (lastStep == game->chart.TotalSteps) {
            lastStepPerf = t0;
            cpuAtLastStep = CpuSeconds();
        }
        if (escapeAtStep > 0 && lastStep == escapeAtStep) PushKey(SDL_SCANCODE_ESCAPE, true);
        if (!game->play.JudgeText.empty() && game->play.JudgeTick != lastJudgeTick) {
            lastJudgeTick = game->play.JudgeTick;
            const int lane = game->play.JudgeColumn;
            if (lane >= 0 && lane < 5) lateness.push_back(TickDiff(lastJudgeTick, LastPressTick(lane)));
        }
    }

    const Game* game = nullptr;
    int escapeAtStep = 0;
    int lastStep = 0;
    uint64_t prepareStartPerf = 0, prepareEndPerf = 0, waitEndPerf = 0, firstStepPerf = 0, lastStepPerf = 0;
    double cpuAtFirstStep = 0, cpuAtLastStep = 0;
    std::atomic<uint32_t> clockStart{0};
    uint32_t lastJudgeTick = 0;
    std::vector<int32_t> lateness;
    std::vector<double> presentMicros;
};

// When the music's first sample reached the device, in ms after the start of the clock's
// tick: the first sound the mixer handed over after the ready wait, less the music's own
// leading silence (`none` when it never sounded).
double MusicStart(const Capture& capture, const MeasuringPlatform& platform, const TickOnCounter& ticks,
                  uint32_t clockStart, long ownSilence, int frequency, double none) {
    for (int i = 0; i < capture.count.load(); ++i) {
        const Capture::Buffer& buffer = capture.buffers[static_cast<size_t>(i)];
        if (buffer.perf < platform.waitEndPerf - SDL_GetPerformanceFrequency() / 10 || buffer.firstLoudFrame < 0)
            continue;
        return SinceTick(ticks, clockStart, buffer.perf) + (buffer.firstLoudFrame - ownSilence) * 1000.0 / frequency;
    }
    return none;
}

std::string MakeAppFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(1);
    std::filesystem::create_directories(pattern + "/data");
    return pattern + "/";
}

// A FREE MODE song of `steps` steps at 120 BPM whose music is `music` (copied into the
// data folder), with a C note every beat from step 8 on when `notes` is set.
void PrepareSong(Game& game, const std::string& music, int steps, bool notes) {
    game.GameMode = FreeMode;
    game.SelectedSong = 0;
    game.chart = LoadedChart{};
    if (!music.empty()) {
        const std::string name = std::filesystem::path(music).filename().string();
        std::filesystem::copy_file(music, game.DataPath + name);
        game.chart.Header.MusicFile = name;
    }
    game.chart.ChartCaption = "Bench ";
    for (int s = 8; notes && s < steps - 8; s += 4) {
        game.chart.NoteSteps[static_cast<size_t>(s)] = 3;
        ++game.chart.NoteCount;
    }
    game.chart.TotalSteps = static_cast<int16_t>(steps);
    game.chart.TempoValues[0] = 120;
}

void RunSong(Game& game) {
    try {
        SetUpSong(game);
    } catch (const ProgramEnd&) {
    }
}

template <typename T>
T Percentile(std::vector<T> values, int percent) {
    if (values.empty()) return T{};
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<size_t>(percent) / 100)];
}

int Play(int seconds, const std::string& music) {
    const std::string folder = MakeAppFolder();
    {
        MeasuringPlatform platform(CaptionText, ProductTitle);
        Game game(platform, folder);
        platform.game = &game;
        const int steps = seconds * 1000 / StepMs;
        PrepareSong(game, music, steps, true);

        // Presses at varying offsets around each note (within its GOOD and GREAT windows),
        // so that they fall at every phase of the loop's naps.
        std::atomic<bool> stop{false};
        std::thread injector([&] {
            while (platform.clockStart.load() == 0 && !stop) SDL_Delay(1);
            const uint32_t start = platform.clockStart.load();
            int k = 0;
            for (int s = 8; s < steps - 8 && !stop; s += 4, ++k) {
                const uint32_t at = start + static_cast<uint32_t>(s * StepMs - 40 + (k * 37) % 100);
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
        RunSong(game);
        stop = true;
        injector.join();

        const double wall = PerfMs(platform.firstStepPerf, platform.lastStepPerf) / 1000.0;
        const double cpu = platform.cpuAtLastStep - platform.cpuAtFirstStep;
        std::printf(
            "play music=%s cpu_pct=%.2f lateness_p50=%d lateness_p99=%d lateness_max=%d handover_p50_us=%.0f "
            "handover_p99_us=%.0f presses=%zu great=%d good=%d ok=%d notes=%d rss_mib=%.1f\n",
            music.empty() ? "none" : std::filesystem::path(music).filename().c_str(), 100.0 * cpu / wall,
            Percentile(platform.lateness, 50), Percentile(platform.lateness, 99), Percentile(platform.lateness, 100),
            Percentile(platform.presentMicros, 50), Percentile(platform.presentMicros, 99), platform.lateness.size(),
            game.play.GreatCount, game.play.GoodCount, game.play.OkCount, game.chart.NoteCount, ResidentMiB());
    }
    std::filesystem::remove_all(folder);
    return 0;
}

// The index of the first frame louder than the threshold in the decoded file itself.
long OwnLeadingSilence(const std::string& music) {
    const bool mp3 = music.size() > 4 && music.substr(music.size() - 4) == ".mp3";
    if (!mp3) return 0;
    Mix_Chunk* chunk = Mix_LoadWAV(music.c_str());
    if (!chunk) return 0;
    const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    long first = 0;
    for (Uint32 i = 0; i < chunk->alen / 2; ++i)
        if (std::abs(samples[i]) > SilenceThreshold) {
            first = static_cast<long>(i / 2);
            break;
        }
    Mix_FreeChunk(chunk);
    return first;
}

int Music(const std::string& music, const std::string& sameStart) {
    const std::string folder = MakeAppFolder();
    int status = 0;
    {
        MeasuringPlatform platform(CaptionText, ProductTitle);
        if (!platform.HasAudio()) {
            std::printf("music: no audio device\n");
            return 1;
        }
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        Game game(platform, folder);
        // The player's audio offset, from the player's settings file as the game reads it.
        game.AudioOffsetMs = LoadSettings(CurrentSettingsFolder(), stderr).audioOffsetMs;
        platform.game = &game;
        platform.escapeAtStep = 16;
        PrepareSong(game, music, 64, false);
        const TickOnCounter ticks = MapTicksOntoCounter();
        static Capture capture;
        Mix_SetPostMix(&Capture::PostMix, &capture);
        const double rssBefore = ResidentMiB();
        RunSong(game);
        Mix_SetPostMix(nullptr, nullptr);
        const double rssPeak = static_cast<double>(ProcessStatusKiB("VmHWM:")) / 1024.0;
        SDL_Delay(1000);
        const double rssAfter = ResidentMiB();
        const long ownSilence = OwnLeadingSilence(sameStart.empty() ? music : sameStart);

        const uint32_t clockStart = platform.clockStart.load();
        const double musicStart = MusicStart(capture, platform, ticks, clockStart, ownSilence, frequency, -1);
        if (musicStart < -1e5 || platform.firstStepPerf == 0) status = 1;
        std::printf(
            "music file=%s offset_ms=%d wait_end_to_clock_ms=%.2f music_minus_clock_ms=%.2f "
            "wait_end_to_first_step_ms=%.2f "
            "ready_wait_ms=%.1f prepare_ms=%.2f rss_before_mib=%.1f rss_peak_mib=%.1f rss_after_mib=%.1f\n",
            std::filesystem::path(music).filename().c_str(), game.AudioOffsetMs,
            -SinceTick(ticks, clockStart, platform.waitEndPerf), musicStart,
            PerfMs(platform.waitEndPerf, platform.firstStepPerf),
            PerfMs(platform.prepareStartPerf, platform.waitEndPerf),
            PerfMs(platform.prepareStartPerf, platform.prepareEndPerf), rssBefore, rssPeak, rssAfter);
    }
    std::filesystem::remove_all(folder);
    return status;
}

int Own(const std::string& folder, int difficulty, int escapeAtStep) {
    const std::string app = MakeAppFolder();
    int status = 0;
    {
        MeasuringPlatform platform(CaptionText, ProductTitle);
        if (!platform.HasAudio()) {
            std::printf("own: no audio device\n");
            return 1;
        }
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        Game game(platform, app);
        game.GameMode = FreeMode;
        game.own.recordsFile = game.DataPath + OwnRecordsFileName;
        game.AudioOffsetMs = LoadSettings(CurrentSettingsFolder(), stderr).audioOffsetMs;
        platform.game = &game;
        platform.escapeAtStep = escapeAtStep;
        const std::string trimmed = std::filesystem::path(folder).lexically_normal().string();
        const std::string clean = trimmed.ends_with("/") ? trimmed.substr(0, trimmed.size() - 1) : trimmed;
        const SongCharts read = ReadSongCharts(clean, std::filesystem::path(clean).parent_path().filename().string());
        if (!read.charts[static_cast<size_t>(difficulty)]) {
            std::printf("own: no such chart in %s\n", folder.c_str());
            return 1;
        }
        const StepChart chart = read.charts[static_cast<size_t>(difficulty)]->chart;
        const std::vector<double> starts = StepStartsMs(chart);

        // The perfect player: each note's lane 10 ms after its step starts on the clock.
        std::atomic<bool> stop{false};
        std::vector<int32_t> sentLate;
        std::thread player([&] {
            static const SDL_Scancode lanes[] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
                                                 SDL_SCANCODE_B};
            while (platform.clockStart.load() == 0 && !stop) SDL_Delay(1);
            const uint32_t start = platform.clockStart.load();
            const int last = escapeAtStep > 0 ? std::min<int>(escapeAtStep, static_cast<int>(chart.steps.size()))
                                              : static_cast<int>(chart.steps.size());
            for (int step = 0; step < last && !stop; ++step) {
                if (chart.steps[static_cast<size_t>(step)] == 0) continue;
                const uint32_t at =
                    start + static_cast<uint32_t>(std::llround(starts[static_cast<size_t>(step)] - starts[0]) + 10);
                const SDL_Scancode key = lanes[chart.steps[static_cast<size_t>(step)] - 1];
                SleepUntil(at);
                PushKey(key, true);
                // How late this thread itself sent the press (a busy machine wakes it late).
                sentLate.push_back(TickDiff(SDL_GetTicks(), at));
                SleepUntil(at + 20);
                PushKey(key, false);
            }
            if (escapeAtStep > 0 || stop) return;
            SleepUntil(start + static_cast<uint32_t>(std::llround(starts.back() - starts[0]) + 2500));
            PushKey(SDL_SCANCODE_Z, true);
            SleepUntil(start + static_cast<uint32_t>(std::llround(starts.back() - starts[0]) + 2550));
            PushKey(SDL_SCANCODE_Z, false);
        });

        const TickOnCounter ticks = MapTicksOntoCounter();
        static Capture capture;
        capture.count.store(0);
        Mix_SetPostMix(&Capture::PostMix, &capture);
        const double rssBefore = ResidentMiB();
        try {
            PlayOwnChart(game, read.entry, read.entry.difficulties.empty() ? 0 : difficulty);
        } catch (const ProgramEnd&) {
        }
        stop = true;
        player.join();
        Mix_SetPostMix(nullptr, nullptr);
        const double rssPeak = static_cast<double>(ProcessStatusKiB("VmHWM:")) / 1024.0;
        SDL_Delay(1000);
        const double rssAfter = ResidentMiB();
        std::vector<std::string> stems;
        for (const std::string& stem : read.entry.stems) stems.push_back(clean + "/" + stem);
        const long ownSilence = LeadingSilenceFrames(stems, false, frequency, channels);

        const uint32_t clockStart = platform.clockStart.load();
        const double musicStart = MusicStart(capture, platform, ticks, clockStart, ownSilence, frequency, -1e9);
        // Where the chart puts the music's first sample against step 0's start.
        const double wanted = -chart.firstStepMs - game.AudioOffsetMs;
        if (musicStart < -1e8 || platform.firstStepPerf == 0) status = 1;
        std::printf(
            "own song=%s chart=%d played=%s first_step_ms=%.1f offset_ms=%d music_minus_clock_ms=%.2f great=%d good=%d "
            "ok=%d "
            "missed=%d notes=%d sent_late_over_20ms=%d sent_late_max_ms=%d rss_before_mib=%.1f rss_peak_mib=%.1f "
            "rss_after_mib=%.1f\n",
            std::filesystem::path(clean).filename().c_str(), difficulty,
            escapeAtStep > 0 ? ("steps-" + std::to_string(escapeAtStep)).c_str() : "whole", chart.firstStepMs,
            game.AudioOffsetMs, musicStart - wanted, game.play.GreatCount, game.play.GoodCount, game.play.OkCount,
            game.play.BadCount, game.chart.NoteCount,
            static_cast<int>(std::count_if(sentLate.begin(), sentLate.end(), [](int32_t late) { return late > 20; })),
            sentLate.empty() ? 0 : *std::max_element(sentLate.begin(), sentLate.end()), rssBefore, rssPeak, rssAfter);
    }
    std::filesystem::remove_all(app);
    return status;
}

int Songs(const std::vector<int>& songs) {
    const std::string folder = MakeAppFolder();
    std::filesystem::copy(std::string(VQ_GAME_DIR) + "/data", folder + "data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(folder + "data/savedata.dat");
    {
        MeasuringPlatform platform(CaptionText, ProductTitle);
        Game game(platform, folder);
        platform.game = &game;
        platform.escapeAtStep = 16;
        InitSongTable(game.catalogue);
        std::string line = "songs rss_mib=";
        std::string music = " music=";
        for (int song : songs) {
            const auto index = static_cast<size_t>(song);
            if (!LoadChart(game, game.catalogue.SongTable[index].ChartFile)) return 1;
            game.GameMode = FreeMode;
            game.SelectedSong = static_cast<int16_t>(song);
            platform.lastStep = 0;
            RunSong(game);
            PushKey(SDL_SCANCODE_ESCAPE, false);
            char figure[32];
            std::snprintf(figure, sizeof figure, "%s%.1f", line.back() == '=' ? "" : ",", ResidentMiB());
            line += figure;
            music += (music.back() == '=' ? "" : ",") + game.chart.Header.MusicFile;
        }
        SDL_Delay(1000);
        std::printf("%s%s rss_after_1s_mib=%.1f\n", line.c_str(), music.c_str(), ResidentMiB());
    }
    std::filesystem::remove_all(folder);
    return 0;
}

int Load(const std::vector<std::string>& files) {
    SdlPlatform platform(CaptionText, ProductTitle);
    std::string line = "load ms=";
    for (const std::string& file : files) {
        const bool mp3 = file.size() > 4 && file.substr(file.size() - 4) == ".mp3";
        const uint64_t t0 = SDL_GetPerformanceCounter();
        if (mp3) {
            platform.Mp3Open(file);
            platform.Mp3Play();
        } else {
            platform.PlayMidi(file);
        }
        const double ms = PerfMs(t0, SDL_GetPerformanceCounter());
        SDL_Delay(200);
        platform.PlayMidi("");
        platform.Mp3Stop();
        char figure[32];
        std::snprintf(figure, sizeof figure, "%s%.1f", line.back() == '=' ? "" : ",", ms);
        line += figure;
    }
    std::printf("%s rss_mib=%.1f\n", line.c_str(), ResidentMiB());
    return 0;
}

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

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "play") return Play(argc > 2 ? std::atoi(argv[2]) : 60, argc > 3 ? argv[3] : "");
    if (mode == "music" && argc > 2) return Music(argv[2], argc > 3 ? argv[3] : "");
    if (mode == "songs") {
        std::vector<int> songs;
        for (int i = 2; i < argc; ++i) songs.push_back(std::atoi(argv[i]));
        return Songs(songs);
    }
    if (mode == "load") return Load(std::vector<std::string>(argv + 2, argv + argc));
    if (mode == "own" && argc > 4) return Own(argv[2], std::clamp(std::atoi(argv[3]), 0, 3), std::atoi(argv[4]));
    if (mode == "typing") return Typing(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    std::fprintf(stderr,
                 "usage: play_realwindow play <seconds> [music] | music <file> [<same start>] | songs <index>... | "
                 "load <file>... | "
                 "own <song folder> <difficulty> <steps> | typing <runs>\n");
    return 2;
}
