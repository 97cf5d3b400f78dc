// Fuzz target: a beatmap read and its chart converted into steps (SongFuzzing.h).
#include <cstdint>
#include <string_view>

#include "SongFuzzing.h"
#include "songs/beatmap/Beatmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckSet(ReadBeatmap(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
