// What `vqchart check` prints about a loaded chart.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "chart/Chart.h"
#include "chart/ChartText.h"

// Milliseconds from the start of the step clock until it reaches the chart's last step,
// following the clock's carried hundredths and the tempo entries.
int64_t ChartLengthMs(const LoadedChart& chart);
// The score of a play that hits every note GREAT (the note of step 0 can only be OK).
int64_t AllGreatScore(const LoadedChart& chart);
// The chart's tempo entries, the starting one included (the loader refuses a tempo of 0).
int TempoEntryCount(const LoadedChart& chart);
// One warning for each tempo entry that play never applies, in the file's order, saying why:
// its step is below 1, beyond the chart's last step, or already passed when play comes to
// it (out of order), or play never gets past an earlier such entry.
std::vector<std::string> UnappliedTempoWarnings(const LoadedChart& chart);
void PrintChartSummary(std::ostream& out, const std::string& file, const LoadedChart& chart, ChartEncoding encoding);
