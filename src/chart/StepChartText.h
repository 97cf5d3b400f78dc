// The plain chart text of an own song's steps: the shipped charts' form (five header
// fields, then tempo entries "step,bpm" and note fields), with two differences that only
// own charts use. The fifth header field reads "own chart: step 0 at <ms> ms" (where the
// first step starts, from the audio's first sample), and tempos are decimal numbers
// written so that they read back to the same value. The shipped charts' loader reads the
// same text with its own rules and never sees this one's.
#pragma once

#include <string>
#include <string_view>

#include "chart/Chart.h"
#include "chart/StepChart.h"

inline constexpr std::string_view OwnChartMark = "own chart: step 0 at ";

enum class StepChartFault {
    None,
    FewerThanFiveFields,
    NotOwnChart,  // the fifth header field is not the own chart's mark
    TempoCutOff,
    BadTempoEntry,  // a step number that is not a whole number, a tempo out of bounds, out of order
    TooManySteps,
    NoTempo,
    NoNotes,
};

// A sentence on why the text was refused, for the chart `name`.
std::string StepChartFaultMessage(StepChartFault fault, const std::string& name);

// The chart text of `chart` with `header` (its ExtraLine is replaced by the mark). A header
// value holding a comma is written in double quotes; double quotes and line ends in one
// become blanks, since the field reader cannot carry them.
std::string WriteStepChartText(const ChartHeader& header, const StepChart& chart);

// Reads what WriteStepChartText writes (and the same text edited by hand: fields in any
// line layout, UTF-8 with or without a byte order mark). On a fault the outputs hold a
// partial result and must be thrown away.
StepChartFault ParseStepChartText(std::string_view text, ChartHeader& header, StepChart& chart);
