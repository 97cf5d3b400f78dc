// Fuzz target: the chart loader's text path. The input is read both as plain chart text
// and as a scrambled line; a chart that is accepted must keep every invariant the play
// relies on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "chart/ChartScrambler.h"
#include "chart/ChartText.h"
#include "chart/FieldReader.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckAccepted(const LoadedChart& chart) {
    Require(chart.TotalSteps >= 0 && chart.TotalSteps <= MaxChartSteps);
    Require(chart.TempoValues[0] > 0);
    Require(chart.NoteCount > 0);
    const auto notes = std::count_if(chart.NoteSteps.begin(), chart.NoteSteps.end(), [](uint8_t n) { return n != 0; });
    Require(notes == chart.NoteCount);
    for (int i = 0; i < ChartArraySize; ++i) {
        Require(chart.NoteSteps[i] <= 5);
        if (i >= chart.TotalSteps) Require(chart.NoteSteps[i] == 0);
    }
    Require(chart.ChartCaption == chart.Header.Title + " ");
}

void Parse(std::string_view text) {
    auto chart = std::make_unique<LoadedChart>();
    if (ParseChartText(text, *chart) == ChartFault::None) CheckAccepted(*chart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Parse(input);

    const std::string line = FieldReader(input).Next();
    const DescrambledChart plain = DescrambleChart(line);
    if (plain.checksumMatches) Parse(plain.text + "\r\n");
    return 0;
}
