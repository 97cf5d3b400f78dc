// How long a key press's effect takes to reach the sound device, through the game's own
// sound path (SdlSound): from the PlayEffect call to the moment the mixer hands the first
// buffer holding the effect's first non-silent sample to the device (seen by a post-mix
// callback, timed with the performance counter). The presses come `gap` milliseconds
// apart, plus a random part of a buffer so that they fall anywhere in the device's cycle;
// a gap longer than the sound's quiet time shows the cost of a device that has to start
// again. Prints every press, then the median and the maximum.
// Usage: effect_latency [-n presses] [-g gap ms] effect.wav   (default 40 presses, 500 ms)
// Run it with the sound driver under test (bench/effect_latency.sh sets the disk driver).
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sdl/sound/SdlSound.h"

namespace {

std::atomic<uint64_t> pressed{0};  // performance counter at the press; 0 once heard
std::atomic<uint64_t> heard{0};

void PostMix(void*, Uint8* stream, int len) {
    if (pressed.load() == 0 || heard.load() != 0) return;
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    for (int i = 0; i < len / 2; ++i) {
        if (samples[i] != 0) {
            heard.store(SDL_GetPerformanceCounter());
            return;
        }
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int presses = 40, gapMs = 500, opt;
    while ((opt = getopt(argc, argv, "n:g:")) != -1) {
        if (opt == 'n')
            presses = std::max(1, std::atoi(optarg));
        else if (opt == 'g')
            gapMs = std::max(0, std::atoi(optarg));
        else
            return 2;
    }
    if (optind >= argc) {
        std::fprintf(stderr, "usage: effect_latency [-n presses] [-g gap ms] effect.wav\n");
        return 2;
    }
    const std::string effect = argv[optind];
    SdlSound sound;
    if (!sound.Available()) {
        std::fprintf(stderr, "effect_latency: no sound device\n");
        return 1;
    }
    std::printf("driver=%s\n", SDL_GetCurrentAudioDriver());
    Mix_SetPostMix(&PostMix, nullptr);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> jitter(0, 11600);  // microseconds: one 512-frame buffer
    std::vector<double> latencies;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    for (int i = 0; i < presses; ++i) {
        SDL_Delay(static_cast<Uint32>(gapMs));
        usleep(static_cast<useconds_t>(jitter(random)));
        heard.store(0);
        const uint64_t t0 = SDL_GetPerformanceCounter();
        pressed.store(t0);
        sound.PlayEffect(effect);
        const uint64_t called = SDL_GetPerformanceCounter();
        while (heard.load() == 0 && (SDL_GetPerformanceCounter() - t0) / frequency < 5) SDL_Delay(1);
        pressed.store(0);
        const uint64_t t1 = heard.load();
        const double ms = t1 ? (static_cast<double>(t1 - t0) * 1000 / frequency) : -1;
        latencies.push_back(ms < 0 ? 5000 : ms);
        std::printf("press=%d latency_ms=%.2f call_ms=%.3f\n", i + 1, ms,
                    static_cast<double>(called - t0) * 1000 / frequency);
        std::fflush(stdout);
    }
    std::printf("effect latency over %d presses %d ms apart: median %.2f ms, max %.2f ms\n", presses, gapMs,
                Median(latencies), *std::max_element(latencies.begin(), latencies.end()));
    Mix_SetPostMix(nullptr, nullptr);
}
