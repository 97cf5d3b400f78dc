// What SDL2_mixer hands to the sound device, taken by its post-mix hook while switched on:
// for the sound tests and the music render benchmark.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct MixCapture {
    std::mutex mutex;
    bool on = false;
    std::vector<int16_t> samples;

    // For Mix_SetPostMix, with the capture as its argument.
    static void PostMix(void* self, Uint8* stream, int len) {
        auto& capture = *static_cast<MixCapture*>(self);
        std::lock_guard lock(capture.mutex);
        if (capture.on) {
            const auto* data = reinterpret_cast<const int16_t*>(stream);
            capture.samples.insert(capture.samples.end(), data, data + len / 2);
        }
    }
    void Start() {
        std::lock_guard lock(mutex);
        samples.clear();
        on = true;
    }
    // The samples (16-bit stereo) from the first sound to the last.
    std::vector<int16_t> Stop() {
        std::lock_guard lock(mutex);
        on = false;
        return FirstSoundToLast(samples);
    }
    // 16-bit stereo samples from the first sound to the last.
    static std::vector<int16_t> FirstSoundToLast(const std::vector<int16_t>& samples) {
        size_t first = 0, last = samples.size();
        while (first < last && samples[first] == 0) ++first;
        while (last > first && samples[last - 1] == 0) --last;
        first -= first % 2;
        return {samples.begin() + static_cast<std::ptrdiff_t>(first),
                samples.begin() + static_cast<std::ptrdiff_t>(last)};
    }
};
