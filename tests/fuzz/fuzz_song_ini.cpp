// Fuzz target: song.ini. Its texts are bounded and valid UTF-8, a delay it takes is within
// ±10 minutes, and a value it refuses is named in a sentence.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "chart/ChartText.h"
#include "songs/fivefret/SongIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SongIni ini = ParseSongIni(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string* text : {&ini.name, &ini.artist, &ini.charter, &ini.genre}) {
        FUZZ_REQUIRE(IsValidUtf8(*text));
        FUZZ_REQUIRE(text->size() <= 4 * MaxSongIniValue);
    }
    if (ini.delayMs) FUZZ_REQUIRE(std::isfinite(*ini.delayMs) && std::abs(*ini.delayMs) <= 600000.0);
    if (!ini.fault.empty()) FUZZ_REQUIRE(ini.fault.find("delay") != std::string::npos);
    return 0;
}
