// Fuzz target: the settings reader, and the audio offset's writer against it. Reading any
// text must end; and for any text the reader reads whole, the offset written into it must
// be the one the reader then takes, the keys and buttons unchanged, the other lines kept.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../SettingsRoundTrip.h"
#include "FuzzSupport.h"
#include "settings/PlayerSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<SettingsProblem> problems;
    (void)ParseSettings(text, problems);
    for (const int offset : {-300, 0, 67, 300}) {
        std::string why;
        if (!OffsetRoundTrips(text, offset, why)) {
            std::fprintf(stderr, "offset %d: %s\n", offset, why.c_str());
            FUZZ_REQUIRE(false);
        }
    }
    return 0;
}
