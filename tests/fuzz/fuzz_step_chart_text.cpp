// Fuzz target: the chart text of an own song's steps. What it accepts keeps the rules the
// play relies on and is written back as text that reads the same.
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "chart/StepChartText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ChartHeader header;
    StepChart chart;
    if (ParseStepChartText(std::string_view(reinterpret_cast<const char*>(data), size), header, chart) !=
        StepChartFault::None)
        return 0;
    FUZZ_REQUIRE(IsWellFormed(chart));
    FUZZ_REQUIRE(NoteCountOf(chart) > 0);
    ChartHeader again;
    StepChart reread;
    FUZZ_REQUIRE(ParseStepChartText(WriteStepChartText(header, chart), again, reread) == StepChartFault::None);
    FUZZ_REQUIRE(reread.steps == chart.steps && reread.firstStepMs == chart.firstStepMs);
    FUZZ_REQUIRE(reread.tempos.size() == chart.tempos.size());
    for (size_t j = 0; j < chart.tempos.size(); ++j)
        FUZZ_REQUIRE(reread.tempos[j].step == chart.tempos[j].step && reread.tempos[j].bpm == chart.tempos[j].bpm);
    return 0;
}
