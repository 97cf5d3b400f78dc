// Fuzz target: the chart text of an own song's steps. What it accepts keeps the rules the
// play relies on and is written back as text that reads the same.
#include <cstdint>
#include <string_view>

#include "SongFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ChartHeader header;
    StepChart chart;
    if (ParseStepChartText(std::string_view(reinterpret_cast<const char*>(data), size), header, chart) !=
        StepChartFault::None)
        return 0;
    FUZZ_REQUIRE(IsWellFormed(chart));
    FUZZ_REQUIRE(NoteCountOf(chart) > 0);
    RequireSameAfterText(header, chart);
    return 0;
}
