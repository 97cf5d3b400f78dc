// Fuzz target: an Ogg Vorbis stem through the game's decoder and converter, opened and
// decoded for a stretch of its music as it plays, a buffer at a time. Opening gives a stem
// within the bounds or a reason; decoding gives at most what was asked for, in a format
// within the bounds.
#include <cstdint>

#include "StemFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stem_fuzzing::Play(OpenVorbisStem, "stem.ogg", data, size);
    return 0;
}
