// The frame of a song's first sound in its files themselves, as the game mixes them: the
// benchmarks subtract it from the first sound the mixer hands to the device, to find where
// the music's first sample went.
#pragma once

#include <SDL2/SDL_mixer.h>

#include <string>
#include <vector>

#include "sdl/sound/SdlSound.h"
#include "sdl/sound/StemDecoders.h"
#include "sdl/sound/StemResampler.h"

// The frame of the music's first sound in the files themselves, as the game mixes them (the
// first 20 seconds decoded).
inline long LeadingSilenceFrames(const std::vector<std::string>& files, bool mp3, int rate, int channels) {
    if (mp3) {
        Mix_Chunk* chunk = Mix_LoadWAV(files[0].c_str());
        if (!chunk) return 0;
        const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
        long first = 0;
        for (Uint32 i = 0; i < chunk->alen / 2; ++i)
            if (samples[i] != 0) {
                first = static_cast<long>(i / 2);
                break;
            }
        Mix_FreeChunk(chunk);
        return first;
    }
    std::vector<float> sum;
    for (const std::string& file : files) {
        std::string reason;
        auto stem = OpenStem(file, reason);
        if (!stem) continue;
        StemResampler converter(stem->Rate(), stem->Channels(), rate, channels);
        std::vector<float> block(4096 * 2);
        for (int got, total = 0; total < stem->Rate() * 20 && (got = stem->Read(block.data(), 4096)) > 0; total += got)
            converter.Put(block.data(), got);
        std::vector<float> out(converter.Available());
        converter.Get(out.data(), out.size());
        if (out.size() > sum.size()) sum.resize(out.size());
        for (size_t i = 0; i < out.size(); ++i) sum[i] += out[i];
    }
    for (size_t i = 0; i < sum.size(); ++i)
        if (MixedStemSample(sum[i], files.size() > 1, 1.0f) != 0) return static_cast<long>(i) / channels;
    return 0;
}

