// Fuzz target: a step file read as .ssc and as .sm, every five-panel chart converted into
// steps (SongFuzzing.h).
#include <cstdint>
#include <string_view>

#include "SongFuzzing.h"
#include "songs/stepfile/StepFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckSet(ReadStepFile(bytes, true));
    CheckSet(ReadStepFile(bytes, false));
    return 0;
}
