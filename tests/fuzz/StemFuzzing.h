// Shared by the stem fuzz targets: the input written to a file, opened by one decoder, and
// a stretch of it decoded, converted to the sound device's usual rate and mixed as the
// mixer's thread does it, with the checks that hold for any input.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "sdl/sound/SdlSound.h"
#include "sdl/sound/StemDecoders.h"
#include "sdl/sound/StemResampler.h"

namespace stem_fuzzing {

// Buffers decoded for each input: a few seconds of music at most.
constexpr int Reads = 64;
constexpr int Frames = 512;

inline void Play(std::unique_ptr<StemDecoder> (*open)(const std::string&, std::string&), const std::string& name,
                 const uint8_t* data, size_t size) {
    const std::string path = FuzzDataFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const std::unique_ptr<StemDecoder> stem = open(path, reason);
    if (!stem) {
        FUZZ_REQUIRE(!reason.empty());
        return;
    }
    std::unique_ptr<StemResampler> converter;
    long rate = 0;
    int channels = 0;
    std::vector<float> decoded(Frames * 2), converted(Frames * 4);
    for (int i = 0; i < Reads; ++i) {
        const int got = stem->Read(decoded.data(), Frames);
        FUZZ_REQUIRE(got >= 0 && got <= Frames);
        if (got == 0) break;
        FUZZ_REQUIRE(stem->Rate() >= MinStemRate && stem->Rate() <= MaxStemRate);
        FUZZ_REQUIRE(stem->Channels() == 1 || stem->Channels() == 2);
        if (stem->Rate() != rate || stem->Channels() != channels) {
            rate = stem->Rate();
            channels = stem->Channels();
            converter = std::make_unique<StemResampler>(rate, channels, 44100, 2);
        }
        converter->Put(decoded.data(), got);
        while (converter->Available() > 0) {
            const size_t n = converter->Get(converted.data(), converted.size());
            for (size_t k = 0; k < n; ++k) (void)MixedStemSample(converted[k], true, 1.0f);
        }
    }
}

}  // namespace stem_fuzzing
