/*
 * Turns a plain chart file's bytes into a LoadedChart. PlainChartText keeps bytes that pass
 * IsValidUtf8 and otherwise decodes them from code page 932. ParseChartText drops a leading byte
 * order mark and reads five header fields through FieldReader. It then walks the remaining fields:
 * a numeric field opens a tempo entry that takes the next field as its tempo, and any other field
 * adds one step per character. CheckPlayable runs last on the filled arrays, and ChartFaultMessage
 * gives each fault the text the loader shows.
 */
#include "chart/ChartText.h"

#include <optional>

#include "chart/ChartScrambler.h"
#include "chart/FieldReader.h"

const char* ChartEncodingName(ChartEncoding encoding) {
    return encoding == ChartEncoding::Utf8 ? "UTF-8" : "Shift-JIS (code page 932)";
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        size_t length;
        unsigned min;  // the smallest code point that needs this many bytes
        uint32_t value;
        if (lead < 0x80) {
            ++pos;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, min = 0x80, value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, min = 0x800, value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, min = 0x10000, value = lead & 0x07;
        } else {
            return false;
        }
        if (pos + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto trail = static_cast<unsigned char>(bytes[pos + k]);
            if ((trail & 0xC0) != 0x80) return false;
            value = (value << 6) | (trail & 0x3F);
        }
        // E0 80 80 gives 0, below the 0x800 minimum; F4 90 80 80 gives 0x110000, above the limit;
        // ED A0 80 gives 0xD800, a surrogate. All three are refused.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        pos += length;
    }
    return true;
}

std::string PlainChartText(std::string_view bytes, ChartEncoding& encoding) {
    encoding = IsValidUtf8(bytes) ? ChartEncoding::Utf8 : ChartEncoding::ShiftJis;
    return encoding == ChartEncoding::Utf8 ? std::string(bytes) : DecodeShiftJis(bytes);
}

std::string ChartFaultMessage(ChartFault fault, const std::string& name) {
    const std::string file = "The chart file \"" + name + "\"";
    switch (fault) {
        case ChartFault::None:
        case ChartFault::EmptyDecodedText: return "";
        case ChartFault::ChecksumMismatch: return "これはQuillonde用のファイルではありません。";
        case ChartFault::CannotOpen: return file + " could not be opened.";
        case ChartFault::MixedCaseExtension: return file + " must end in \".sdx\" written in lower case.";
        case ChartFault::EmptyScrambledFile: return file + " is empty or begins with an empty line.";
        case ChartFault::TooLarge: return file + " is too large to be a chart.";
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

size_t Utf8CharacterLength(std::string_view s, size_t pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    // Only the lead pattern and the trail bytes are checked, not overlong forms, so this can
    // accept bytes that IsValidUtf8 refuses. A stray trail byte, or a lead of 0xF8 or above,
    // counts as one byte.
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

uint8_t LaneOfCharacter(char c) {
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

namespace {

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    return text;
}

ChartFault ReadHeader(FieldReader& reader, ChartHeader& header) {
    // A file that ends before the fifth field is refused. The note and tempo fields after the
    // header may all be absent; CheckPlayable then reports NoTempo.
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
    // Both numbers are range-checked even for entries that will be dropped, so an out-of-range
    // value in any entry refuses the whole chart.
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
    // Each character is one step, lane letter or not. "Zé" gives two steps: lane 1, then 0,
    // because é is two bytes read as one character whose first byte names no lane.
    for (size_t pos = 0; pos < field.size(); pos += Utf8CharacterLength(field, pos)) {
        // The limit is tested before writing, so the 1985th step refuses the chart and NoteSteps
        // is never written past index 1983.
        if (i >= MaxChartSteps) return ChartFault::TooManySteps;
        const uint8_t lane = LaneOfCharacter(field[pos]);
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

    // These are cleared only after the header reads in full, so a header fault leaves them
    // untouched; any fault still means the chart must be discarded.
    chart.NoteSteps.fill(0);
    chart.TempoSteps.fill(0);
    chart.TempoValues.fill(0);
    chart.ChartCaption = chart.Header.Title + " ";
    chart.NoteCount = 0;
    int i = 0;
    int j = 0;

    // A numeric field consumes the field after it as its tempo, so the next note field starts
    // after both.
    while (!reader.AtEnd()) {
        const std::string field = reader.Next();
        const ChartFault fault =
            IsNumericField(field) ? ReadTempoEntry(reader, field, chart, j) : ReadNoteField(field, chart, i);
        if (fault != ChartFault::None) return fault;
    }

    // i is at most 1984 here, so the cast keeps its value.
    chart.TotalSteps = static_cast<int16_t>(i);
    return CheckPlayable(chart, j);
}
