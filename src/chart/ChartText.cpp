#include "chart/ChartText.h"

#include <optional>

#include "chart/FieldReader.h"

std::string ChartFaultMessage(ChartFault fault, const std::string& name) {
    const std::string file = "The chart file \"" + name + "\"";
    switch (fault) {
        case ChartFault::None:
        case ChartFault::EmptyDecodedText: return "";
        case ChartFault::ChecksumMismatch: return "これはQuillonde用のファイルではありません。";
        case ChartFault::CannotOpen: return file + " could not be opened.";
        case ChartFault::MixedCaseExtension: return file + " must end in \".sdx\" written in lower case.";
        case ChartFault::EmptyScrambledFile: return file + " is empty or begins with an empty line.";
        case ChartFault::TemporaryFile:
            return file + " could not be read because the temporary file \"sdata.dat\" could not be written.";
        case ChartFault::FewerThanFiveFields: return file + " has fewer than the five header fields.";
        case ChartFault::TempoCutOff: return file + " ends with a tempo entry that has no tempo.";
        case ChartFault::NumberOutOfRange: return file + " holds a number outside -32768..32767.";
        case ChartFault::TooManySteps: return file + " has more than 1984 steps.";
        case ChartFault::NoTempo: return file + " has no tempo entry.";
        case ChartFault::TempoNotPositive: return file + " has a tempo of 0 or less.";
        case ChartFault::NoNotes: return file + " has no notes.";
    }
    return file + " could not be loaded.";
}

namespace {

// Bytes of the UTF-8 character at `pos`; a byte that does not start a valid character
// counts as a character of its own.
size_t CharacterLength(std::string_view s, size_t pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 1;
    if (pos + length > s.size()) return 1;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[pos + k]) & 0xC0) != 0x80) return 1;
    return length;
}

uint8_t LaneOf(char c) {
    switch (c) {
        case 'Z':
        case 'z': return 1;
        case 'X':
        case 'x': return 2;
        case 'C':
        case 'c': return 3;
        case 'V':
        case 'v': return 4;
        case 'B':
        case 'b': return 5;
        default: return 0;
    }
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    return text;
}

ChartFault ReadHeader(FieldReader& reader, ChartHeader& header) {
    for (std::string* field :
         {&header.Title, &header.MusicFile, &header.BackgroundImage, &header.ObjectImage, &header.ExtraLine}) {
        if (reader.AtEnd()) return ChartFault::FewerThanFiveFields;
        *field = reader.Next();
    }
    return ChartFault::None;
}

// A tempo entry whose step-number field `stepField` has just been read.
ChartFault ReadTempoEntry(FieldReader& reader, const std::string& stepField, LoadedChart& chart, int& j) {
    if (reader.AtEnd()) return ChartFault::TempoCutOff;
    const std::optional<int16_t> step = RoundToInt16(LeadingNumber(stepField));
    const std::optional<int16_t> tempo = RoundToInt16(LeadingNumber(reader.Next()));
    if (!step || !tempo) return ChartFault::NumberOutOfRange;
    if (j < ChartArraySize) {  // entries after the 2001st are read and dropped
        chart.TempoSteps[j] = *step;
        chart.TempoValues[j] = *tempo;
        ++j;
    }
    return ChartFault::None;
}

ChartFault ReadNoteField(std::string_view field, LoadedChart& chart, int& i) {
    for (size_t pos = 0; pos < field.size(); pos += CharacterLength(field, pos)) {
        if (i >= MaxChartSteps) return ChartFault::TooManySteps;
        const uint8_t lane = LaneOf(field[pos]);
        chart.NoteSteps[i] = lane;
        if (lane != 0) ++chart.NoteCount;
        ++i;
    }
    return ChartFault::None;
}

ChartFault CheckPlayable(const LoadedChart& chart, int tempoEntries) {
    if (tempoEntries == 0) return ChartFault::NoTempo;
    for (int j = 0; j < tempoEntries; ++j)
        if (chart.TempoValues[j] <= 0) return ChartFault::TempoNotPositive;
    if (chart.NoteCount == 0) return ChartFault::NoNotes;
    return ChartFault::None;
}

}  // namespace

ChartFault ParseChartText(std::string_view text, LoadedChart& chart) {
    FieldReader reader(WithoutByteOrderMark(text));
    if (ChartFault fault = ReadHeader(reader, chart.Header); fault != ChartFault::None) return fault;

    chart.NoteSteps.fill(0);
    chart.TempoSteps.fill(0);
    chart.TempoValues.fill(0);
    chart.ChartCaption = chart.Header.Title + " ";
    chart.NoteCount = 0;
    int i = 0;
    int j = 0;

    while (!reader.AtEnd()) {
        const std::string field = reader.Next();
        const ChartFault fault =
            IsNumericField(field) ? ReadTempoEntry(reader, field, chart, j) : ReadNoteField(field, chart, i);
        if (fault != ChartFault::None) return fault;
    }

    chart.TotalSteps = static_cast<int16_t>(i);
    return CheckPlayable(chart, j);
}
