/*
 * Writes an own chart's header and steps as chart text and reads that text back.
 * WriteStepChartText emits four header values, the mark line with the first step's time, then
 * tempo entries on lines of their own between note lines of up to sixteen characters.
 * ParseStepChartText reads the fields in order through FieldReader, taking a numeric field as the
 * start of a tempo entry and anything else as notes, and stops at the first broken rule.
 */
#include "chart/StepChartText.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "chart/ChartText.h"
#include "chart/FieldReader.h"

namespace {

constexpr int StepsPerLine = 16;

// The shortest decimal text that reads back as the same double.
std::string ExactDecimal(double value) {
    char buffer[400];
    // Fixed notation without a precision gives the shortest digits that read back the same, and
    // never an exponent: 120.0 is written 120 and 0.1 is written 0.1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string HeaderValue(std::string value) {
    for (char& c : value)
        if (c == '"' || c == '\r' || c == '\n') c = ' ';
    // Quotes keep a comma inside the value, and they keep a leading blank that the reader would
    // skip in an unquoted field. An empty value writes an empty line, which reads back as an empty
    // field.
    if (value.find(',') != std::string::npos || (!value.empty() && value.front() == ' ')) return '"' + value + '"';
    return value;
}

// The milliseconds after the mark, or nothing when `field` is not the mark.
std::optional<double> MarkedFirstStep(std::string_view field) {
    if (field.substr(0, OwnChartMark.size()) != OwnChartMark) return std::nullopt;
    std::string_view rest = field.substr(OwnChartMark.size());
    constexpr std::string_view unit = " ms";
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    if (rest.size() < unit.size() || rest.substr(rest.size() - unit.size()) != unit) return std::nullopt;
    rest.remove_suffix(unit.size());
    if (!IsNumericField(rest)) return std::nullopt;
    const double ms = LeadingNumber(rest);
    if (!std::isfinite(ms)) return std::nullopt;
    return ms;
}

}  // namespace

std::string StepChartFaultMessage(StepChartFault fault, const std::string& name) {
    const std::string file = "The chart \"" + name + "\"";
    switch (fault) {
        case StepChartFault::None: return "";
        case StepChartFault::FewerThanFiveFields: return file + " has fewer than the five header fields.";
        case StepChartFault::NotOwnChart:
            return file + " is not an own song's chart (its fifth line does not say where step 0 starts).";
        case StepChartFault::TempoCutOff: return file + " ends with a tempo entry that has no tempo.";
        case StepChartFault::BadTempoEntry:
            return file + " has a tempo entry that is out of order, not on a whole step, or not a tempo.";
        case StepChartFault::TooManySteps:
            return file + " has more than " + std::to_string(MaxStepChartSteps) + " steps.";
        case StepChartFault::NoTempo: return file + " has no tempo entry at step 0.";
        case StepChartFault::NoNotes: return file + " has no notes.";
    }
    return file + " could not be read.";
}

std::string WriteStepChartText(const ChartHeader& header, const StepChart& chart) {
    std::string text;
    for (const std::string* field : {&header.Title, &header.MusicFile, &header.BackgroundImage, &header.ObjectImage})
        text += HeaderValue(*field) + "\r\n";
    // The header's ExtraLine is never written; the mark line takes its place.
    text += std::string(OwnChartMark) + ExactDecimal(chart.firstStepMs) + " ms\r\n";

    size_t nextTempo = 0;
    std::string line;
    const auto endLine = [&] {
        if (!line.empty()) text += line + "\r\n";
        line.clear();
    };
    // The loop runs one past the last step so that an entry at step steps.size() is still written.
    // Only the next unwritten entry is compared, so this relies on the tempos ascending.
    for (size_t step = 0; step <= chart.steps.size(); ++step) {
        if (nextTempo < chart.tempos.size() && chart.tempos[nextTempo].step == static_cast<int>(step)) {
            endLine();
            text += std::to_string(step) + "," + ExactDecimal(chart.tempos[nextTempo].bpm) + "\r\n";
            ++nextTempo;
        }
        if (step == chart.steps.size()) break;
        const uint8_t lane = chart.steps[step];
        // Codes 1..5 become Z, X, C, V and B, and any other code becomes a point. A line of points
        // never reads as a number, since the grammar needs a digit. Steps 1,0,0,3 under one entry
        // 0,120 write "0,120" and then "Z..C".
        line += lane >= 1 && lane <= 5 ? "ZXCVB"[lane - 1] : '.';
        if (line.size() == StepsPerLine) endLine();
    }
    endLine();
    return text;
}

StepChartFault ParseStepChartText(std::string_view text, ChartHeader& header, StepChart& chart) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    FieldReader reader(text);
    for (std::string* field :
         {&header.Title, &header.MusicFile, &header.BackgroundImage, &header.ObjectImage, &header.ExtraLine}) {
        if (reader.AtEnd()) return StepChartFault::FewerThanFiveFields;
        *field = reader.Next();
    }
    const std::optional<double> firstStep = MarkedFirstStep(header.ExtraLine);
    if (!firstStep) return StepChartFault::NotOwnChart;
    chart = StepChart{};
    chart.firstStepMs = *firstStep;

    while (!reader.AtEnd()) {
        const std::string field = reader.Next();
        // A numeric field starts a tempo entry and always takes the next field as its tempo, even
        // when that field is on the next line.
        if (IsNumericField(field)) {
            if (reader.AtEnd()) return StepChartFault::TempoCutOff;
            const double step = LeadingNumber(field);
            const std::string tempo = reader.Next();
            if (!IsNumericField(tempo)) return StepChartFault::BadTempoEntry;
            const double bpm = LeadingNumber(tempo);
            // The step must be whole and within 0..MaxStepChartSteps, so the casts below cannot
            // overflow; "4.5" or "-1" is refused.
            if (!(step >= 0 && step <= MaxStepChartSteps && step == std::floor(step)))
                return StepChartFault::BadTempoEntry;
            if (!(bpm >= MinStepChartBpm && bpm <= MaxStepChartBpm)) return StepChartFault::BadTempoEntry;
            if (!chart.tempos.empty() && static_cast<int>(step) <= chart.tempos.back().step)
                return StepChartFault::BadTempoEntry;
            chart.tempos.push_back({static_cast<int>(step), bpm});
            continue;
        }
        // Each character, stepped by Utf8CharacterLength, becomes one step with the lane
        // LaneOfCharacter gives for its first byte. An empty field adds none, and a blank kept at
        // a field's end is a step too.
        for (size_t pos = 0; pos < field.size(); pos += Utf8CharacterLength(field, pos)) {
            if (static_cast<int>(chart.steps.size()) >= MaxStepChartSteps) return StepChartFault::TooManySteps;
            chart.steps.push_back(LaneOfCharacter(field[pos]));
        }
    }
    if (chart.tempos.empty() || chart.tempos.front().step != 0) return StepChartFault::NoTempo;
    // An entry written after the last step would name a step the chart does not have.
    if (chart.tempos.back().step >= static_cast<int>(chart.steps.size()) && chart.tempos.size() > 1)
        return StepChartFault::BadTempoEntry;
    if (NoteCountOf(chart) == 0) return StepChartFault::NoNotes;
    return StepChartFault::None;
}
