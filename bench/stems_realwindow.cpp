// Measurements of an own song's stems on the real SDL platform (its window open, the game's
// own sound path), against a shipped MP3 song played the way the song set-up plays it (run
// by bench/stems_realwindow.sh under Xvfb with SDL's disk audio driver at a real device's
// pace; not a test). Every mode prints lines of key=value figures for the script to gather.
//   stems_realwindow start <rounds> <lead ms> mp3|stems <file>...
//       makes the music ready to start `lead` ms ahead, as the song set-up does at the start
//       of its ready wait, and reports for each round the music's first sample minus the
//       tick asked for: the moment the mixer hands its first sound to the device (seen by a
//       post-mix callback), less the files' own leading silence; and the start tick the
//       platform tells minus the tick asked for.
//   stems_realwindow play <seconds> mp3|stems <file>...
//       plays the music for that long and reports the resident memory before, its median and
//       peak during play, and the share of one core taken by the mixer's thread and by the
//       whole process.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CpuTime.h"
#include "../tests/TestSupport.h"
#include "MusicSilence.h"
#include "Game.h"
#include "platform/Platform.h"
#include "sdl/SdlPlatform.h"
#include "sdl/sound/SdlSound.h"
#include "sdl/sound/StemDecoders.h"
#include "sdl/sound/StemResampler.h"

namespace {

double PerfMs(uint64_t from, uint64_t to) {
    return static_cast<double>(static_cast<int64_t>(to - from)) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

double SinceTick(const TickOnCounter& map, uint32_t tick, uint64_t counter) {
    return PerfMs(map.counter, counter) - static_cast<double>(static_cast<int32_t>(tick - map.tick));
}

double ResidentMiB() {
    return static_cast<double>(ProcessStatusKiB("VmRSS:")) / 1024.0;
}

// CPU seconds of this process's threads whose name begins with `prefix` (SDL's audio thread
// is "SDLAudioP" followed by the device's number).
double ThreadCpuSeconds(const std::string& prefix) {
    double total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        if (name.rfind(prefix, 0) != 0) continue;
        std::string stat;
        std::getline(std::ifstream(task + "/stat"), stat);
        // Fields after the name in parentheses: state is the 3rd field, utime the 14th.
        const size_t close = stat.rfind(')');
        std::vector<std::string> fields;
        size_t at = close + 2;
        while (at < stat.size()) {
            const size_t end = stat.find(' ', at);
            fields.push_back(stat.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        if (fields.size() > 12)
            total += static_cast<double>(std::atol(fields[11].c_str()) + std::atol(fields[12].c_str())) /
                     static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    closedir(tasks);
    return total;
}

// Every buffer the mixer hands to the sound device: when, and its first sound (-1 for a
// silent buffer).
struct Capture {
    struct Buffer {
        uint64_t perf;
        int firstLoudFrame;
    };
    std::array<Buffer, 4096> buffers{};
    std::atomic<int> count{0};
    std::atomic<bool> on{false};

    static void PostMix(void* self, Uint8* stream, int len) {
        auto& capture = *static_cast<Capture*>(self);
        if (!capture.on.load()) return;
        const int n = capture.count.load(std::memory_order_relaxed);
        if (n >= static_cast<int>(capture.buffers.size())) return;
        const auto* samples = reinterpret_cast<const int16_t*>(stream);
        int first = -1;
        for (int i = 0; i < len / 2; ++i)
            if (samples[i] != 0) {
                first = i / 2;
                break;
            }
        capture.buffers[static_cast<size_t>(n)] = {SDL_GetPerformanceCounter(), first};
        capture.count.store(n + 1, std::memory_order_release);
    }
};

// Starts the music at `tick` the way the game does: made ready ahead, then taken.
bool StartMusic(Platform& platform, bool mp3, const std::vector<std::string>& files, uint32_t tick, bool waitFirst) {
    if (mp3)
        platform.PrepareMusic(files[0], tick);
    else
        platform.PrepareStems(files, tick);
    // The ready wait: the game takes the music when it ends.
    if (waitFirst)
        while (TickDiff(tick, SDL_GetTicks()) > 0) SDL_Delay(std::min<uint32_t>(5, TickDiff(tick, SDL_GetTicks())));
    if (mp3) {
        if (!platform.Mp3Open(files[0])) return false;
        platform.Mp3Play();
        platform.Mp3SetVolume(100, 100);
        return true;
    }
    const StemsReport report = platform.StemsReady();
    for (const auto& problem : report.problems)
        std::fprintf(stderr, "%s: %s\n", problem.path.c_str(), problem.reason.c_str());
    platform.StemsSetVolume(100);
    return report.playing > 0;
}

void StopMusic(Platform& platform, bool mp3) {
    if (mp3)
        platform.Mp3Stop();
    else
        platform.StemsStop();
}

int Start(int rounds, int lead, bool mp3, const std::vector<std::string>& files) {
    SdlPlatform platform(CaptionText, ProductTitle);
    if (!platform.HasAudio()) return 1;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    const long ownSilence = LeadingSilenceFrames(files, mp3, rate, channels);
    static Capture capture;
    Mix_SetPostMix(&Capture::PostMix, &capture);
    std::string starts, told;
    for (int round = 0; round < rounds; ++round) {
        const TickOnCounter ticks = MapTicksOntoCounter();
        capture.count = 0;
        capture.on = true;
        const uint32_t tick = SDL_GetTicks() + static_cast<uint32_t>(lead);
        if (!StartMusic(platform, mp3, files, tick, true)) return 1;
        const uint32_t started = platform.MusicStartTick();
        SDL_Delay(300);
        capture.on = false;
        StopMusic(platform, mp3);
        double first = 1e9;
        for (int i = 0; i < capture.count.load(); ++i) {
            const Capture::Buffer& buffer = capture.buffers[static_cast<size_t>(i)];
            if (buffer.firstLoudFrame < 0) continue;
            first = SinceTick(ticks, tick, buffer.perf) + (buffer.firstLoudFrame - ownSilence) * 1000.0 / rate;
            break;
        }
        char figure[64];
        std::snprintf(figure, sizeof figure, "%s%.2f", starts.empty() ? "" : ",", first);
        starts += figure;
        std::snprintf(figure, sizeof figure, "%s%d", told.empty() ? "" : ",", TickDiff(started, tick));
        told += figure;
        SDL_Delay(200);
    }
    Mix_SetPostMix(nullptr, nullptr);
    std::printf("start music=%s first_sound_minus_tick_ms=%s told_minus_tick_ms=%s\n", mp3 ? "mp3" : "stems",
                starts.c_str(), told.c_str());
    return 0;
}

int Play(int seconds, bool mp3, const std::vector<std::string>& files) {
    SdlPlatform platform(CaptionText, ProductTitle);
    if (!platform.HasAudio()) return 1;
    SDL_Delay(500);
    const double before = ResidentMiB();
    if (!StartMusic(platform, mp3, files, SDL_GetTicks(), false)) return 1;
    platform.MusicStartTick();
    const double mixerStart = ThreadCpuSeconds("SDLAudio"), processStart = CpuSeconds();
    const uint64_t t0 = SDL_GetPerformanceCounter();
    std::vector<double> resident;
    while (PerfMs(t0, SDL_GetPerformanceCounter()) < seconds * 1000.0) {
        platform.PumpEvents();
        SDL_Delay(100);
        resident.push_back(ResidentMiB());
    }
    const double wall = PerfMs(t0, SDL_GetPerformanceCounter()) / 1000.0;
    const double mixer = ThreadCpuSeconds("SDLAudio") - mixerStart, process = CpuSeconds() - processStart;
    StopMusic(platform, mp3);
    std::sort(resident.begin(), resident.end());
    std::printf(
        "play music=%s rss_before_mib=%.1f rss_median_mib=%.1f rss_peak_mib=%.1f mixer_cpu_pct=%.2f "
        "process_cpu_pct=%.2f\n",
        mp3 ? "mp3" : "stems", before, resident[resident.size() / 2], resident.back(), 100 * mixer / wall,
        100 * process / wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start" && argc > 5)
        return Start(std::atoi(argv[2]), std::atoi(argv[3]), std::string(argv[4]) == "mp3",
                     std::vector<std::string>(argv + 5, argv + argc));
    if (mode == "play" && argc > 4)
        return Play(std::atoi(argv[2]), std::string(argv[3]) == "mp3", std::vector<std::string>(argv + 4, argv + argc));
    std::fprintf(stderr,
                 "usage: stems_realwindow start <rounds> <lead ms> mp3|stems <file>... | "
                 "play <seconds> mp3|stems <file>...\n");
    return 2;
}
