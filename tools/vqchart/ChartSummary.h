// What `vqchart check` prints about a loaded chart.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "chart/Chart.h"
#include "chart/ChartText.h"

// Milliseconds from the start of the step clock until it reaches the chart's last step,
// following the clock's carried hundredths and the tempo entries.
int64_t ChartLengthMs(const LoadedChart& chart);
// The score of a play that hits every note GREAT (the note of step 0 can only be OK).
int64_t AllGreatScore(const LoadedChart& chart);
void PrintChartSummary(std::ostream& out, const std::string& file, const LoadedChart& chart, ChartEncoding encoding);
