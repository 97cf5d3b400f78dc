// What a set of stems should sound like, made the slow way: each file decoded whole into
// memory, converted to the device's rate and channels in one go, added up and turned into
// samples by MixedStemSample. The stem tests compare the game's streamed mix with it.
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "sdl/sound/SdlSound.h"
#include "sdl/sound/StemDecoders.h"
#include "sdl/sound/StemResampler.h"

namespace stem_reference {

// The whole stem as the device's floats (deviceChannels interleaved at deviceRate).
inline std::vector<float> DecodedWhole(const std::string& path, int deviceRate, int deviceChannels) {
    std::string reason;
    auto decoder = OpenStem(path, reason);
    if (!decoder) return {};
    // Each stretch of one format decoded whole, then converted in one go.
    std::vector<float> converted, decoded, block(4096 * 2);
    long rate = decoder->Rate();
    int channels = decoder->Channels();
    const auto convert = [&] {
        StemResampler converter(rate, channels, deviceRate, deviceChannels);
        converter.Put(decoded.data(), static_cast<int>(decoded.size() / static_cast<size_t>(channels)));
        converter.End();
        const size_t at = converted.size();
        converted.resize(at + converter.Available());
        converter.Get(converted.data() + at, converted.size() - at);
        decoded.clear();
    };
    for (int got; (got = decoder->Read(block.data(), 4096)) > 0;) {
        if (decoder->Rate() != rate || decoder->Channels() != channels) {
            convert();
            rate = decoder->Rate();
            channels = decoder->Channels();
        }
        decoded.insert(decoded.end(), block.begin(), block.begin() + got * channels);
    }
    convert();
    return converted;
}

// The stems added up and played at `volume` (0..1), as 16-bit samples.
inline std::vector<int16_t> Mixed(const std::vector<std::string>& paths, int deviceRate, int deviceChannels,
                                  float volume) {
    std::vector<float> sum;
    for (const std::string& path : paths) {
        const std::vector<float> stem = DecodedWhole(path, deviceRate, deviceChannels);
        if (stem.size() > sum.size()) sum.resize(stem.size());
        for (size_t i = 0; i < stem.size(); ++i) sum[i] += stem[i];
    }
    std::vector<int16_t> out(sum.size());
    for (size_t i = 0; i < sum.size(); ++i) out[i] = MixedStemSample(sum[i], paths.size() > 1, volume);
    return out;
}

}  // namespace stem_reference
