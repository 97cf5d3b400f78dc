// Plain chart text: five header fields, then tempo entries and note fields. This turns
// the text into a loaded chart, or names the fault that makes it unplayable.
#pragma once

#include <string>
#include <string_view>

#include "chart/Chart.h"

enum class ChartFault {
    None,
    CannotOpen,
    MixedCaseExtension,
    EmptyScrambledFile,
    ChecksumMismatch,
    EmptyDecodedText,  // refused without a message
    TemporaryFile,
    FewerThanFiveFields,
    TempoCutOff,
    NumberOutOfRange,
    TooManySteps,
    NoTempo,
    TempoNotPositive,  // any stored entry: the step clock divides by the tempo
    NoNotes,
};

// The message box text for a refused chart `name`; empty for a fault shown without one.
std::string ChartFaultMessage(ChartFault fault, const std::string& name);

// Reads plain chart text (UTF-8) into `chart`: header, caption, note steps, tempo table,
// step and note counts; ChartName is not touched. On a fault `chart` holds a partial
// result and must be thrown away.
ChartFault ParseChartText(std::string_view text, LoadedChart& chart);
