// Plain chart text: five header fields, then tempo entries and note fields. This turns
// the text into a loaded chart, or names the fault that makes it unplayable.
#pragma once

#include <cstddef>
#include <cstdint>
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
    TooLarge,
    FewerThanFiveFields,
    TempoCutOff,
    NumberOutOfRange,
    TooManySteps,
    NoTempo,
    TempoNotPositive,  // any stored entry: the step clock divides by the tempo
    NoNotes,
};

// How the bytes of a chart's text were read. Plain text is UTF-8 when its bytes are valid
// UTF-8 and Shift-JIS (code page 932) otherwise; a scrambled chart is always Shift-JIS.
enum class ChartEncoding { Utf8, ShiftJis };
const char* ChartEncodingName(ChartEncoding encoding);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The plain chart file's bytes as UTF-8 text: themselves when they are valid UTF-8,
// otherwise decoded from Shift-JIS. `encoding` tells which.
std::string PlainChartText(std::string_view bytes, ChartEncoding& encoding);

// Bytes of the UTF-8 character at `pos`; a byte that does not start a valid character
// counts as a character of its own (one step of a note field).
size_t Utf8CharacterLength(std::string_view s, size_t pos);
// The lane of a note field's character: "ZXCVB" in either case give 1..5, any other 0.
uint8_t LaneOfCharacter(char c);

// The message box text for a refused chart `name`; empty for a fault shown without one.
std::string ChartFaultMessage(ChartFault fault, const std::string& name);

// Reads plain chart text (UTF-8) into `chart`: header, caption, note steps, tempo table,
// step and note counts; ChartName is not touched. On a fault `chart` holds a partial
// result and must be thrown away.
ChartFault ParseChartText(std::string_view text, LoadedChart& chart);
