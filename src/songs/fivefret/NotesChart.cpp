/*
 * Reads a notes.chart text in one pass over its lines into FiveFretCharts. Section headers decide
 * what the following "key = value" lines mean: [Song] gives the resolution, offset and texts,
 * [SyncTrack] the tempo entries, and the four note sections the notes. Tempos and notes are
 * gathered in ticks, because Resolution may come anywhere in the file, and are divided by it only
 * after the last line. A tempo, note, Resolution or Offset line it cannot use refuses the whole
 * file with one sentence.
 */
#include "songs/fivefret/NotesChart.h"

#include <cmath>
#include <cstdint>

#include "chart/ChartText.h"
#include "chart/FieldReader.h"

namespace {

constexpr double MaxTick = 1099511627776.0;  // 2^40: far beyond any song
constexpr double MaxOffsetSeconds = 600.0;
constexpr const char* NoteSections[FiveFretDifficulties] = {"EasySingle", "MediumSingle", "HardSingle", "ExpertSingle"};

// The trailing '\r' goes too, so files with CRLF line ends read like LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string_view Unquoted(std::string_view value) {
    // Strips one pair of enclosing quotes; a lone quote mark stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

// The blank-separated words of `text`, at most `count`.
std::vector<std::string_view> Words(std::string_view text, size_t count) {
    std::vector<std::string_view> words;
    // Words beyond `count` stay unread; e.g. "N 2 0 x" with count 3 gives N, 2 and 0.
    while (words.size() < count) {
        text = Trim(text);
        if (text.empty()) break;
        const size_t end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    return words;
}

// A whole number of ticks 0..2^40.
bool Tick(std::string_view text, double& out) {
    if (!IsNumericField(text)) return false;
    out = LeadingNumber(text);
    // The floor check refuses fractions such as 192.5.
    return out >= 0 && out <= MaxTick && out == std::floor(out);
}

}  // namespace

FiveFretRead ReadNotesChart(std::string_view bytes) {
    const auto refuse = [](const std::string& why) { return FiveFretRead{std::nullopt, "its notes.chart " + why}; };
    if (bytes.size() > MaxNotesFileBytes) return refuse("is larger than any chart (over 4 MiB)");
    if (bytes.find('\0') != std::string_view::npos || !IsValidUtf8(bytes)) return refuse("is not UTF-8 text");
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // A leading UTF-8 byte order mark is dropped so that the first line's '[' is seen.
    if (bytes.substr(0, bom.size()) == bom) bytes.remove_prefix(bom.size());

    FiveFretRead read;
    read.charts.emplace();
    FiveFretCharts& charts = *read.charts;
    double resolution = 192;
    std::vector<SourceTempo> tempos;
    std::vector<std::pair<double, double>> tempoTicks;  // tick, BPM
    std::string section;
    bool sawSong = false, sawSync = false;
    size_t tempoCount = 0;

    for (std::string_view rest = bytes; !rest.empty();) {
        const size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line == "{" || line == "}") continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // Without a ']' the rest of the line names the section; e.g. "[Song" gives "Song".
            section = std::string(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            sawSong = sawSong || section == "Song";
            sawSync = sawSync || section == "SyncTrack";
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (section == "Song") {
            // Quotes are stripped and the text cut to 256 bytes, both for the stored texts and for
            // the refusal sentences.
            const std::string text(Unquoted(value).substr(0, 256));
            if (key == "Resolution") {
                if (!IsNumericField(value) || LeadingNumber(value) < 1 || LeadingNumber(value) > 1000000)
                    return refuse("gives a Resolution of \"" + text + "\", not 1 to 1000000 ticks per beat");
                // Fractions are floored, so 480.5 gives 480 ticks per beat; a later Resolution
                // line replaces an earlier one.
                resolution = std::floor(LeadingNumber(value));
            } else if (key == "Offset") {
                if (!IsNumericField(value) || std::abs(LeadingNumber(value)) > MaxOffsetSeconds)
                    return refuse("gives an Offset of \"" + text + "\", not a number of seconds within ±10 minutes");
                // Seconds to milliseconds: an Offset of 0.5 gives 500.
                charts.offsetMs = LeadingNumber(value) * 1000.0;
            } else if (key == "Name") {
                charts.title = text;
            } else if (key == "Artist") {
                charts.artist = text;
            } else if (key == "Charter") {
                charts.charter = text;
            }
            continue;
        }
        // Three words cover both "B value" and "N fret length"; anything after them is ignored.
        const std::vector<std::string_view> words = Words(value, 3);
        if (words.empty()) continue;
        if (section == "SyncTrack" && words[0] == "B") {
            double tick;
            if (!Tick(key, tick) || words.size() < 2 || !IsNumericField(words[1]))
                return refuse("has a tempo entry it cannot read: \"" + std::string(line.substr(0, 80)) + "\"");
            // The value is thousandths of a BPM: 120000 gives 120.
            const double bpm = LeadingNumber(words[1]) / 1000.0;
            if (!(bpm >= MinSourceBpm && bpm <= MaxSourceBpm)) return refuse("gives a tempo outside 1..10000 BPM");
            if (++tempoCount > MaxTempoChanges) return refuse("has more tempo changes than any song needs");
            tempoTicks.push_back({tick, bpm});
            continue;
        }
        // Lines of other sections, and SyncTrack entries other than B, match no difficulty and are
        // passed over.
        for (int d = 0; d < FiveFretDifficulties; ++d) {
            if (section != NoteSections[d] || words[0] != "N") continue;
            double tick, fret, length = 0;
            // The length is optional and stays 0 without a third word.
            if (!Tick(key, tick) || words.size() < 2 || !Tick(words[1], fret) ||
                (words.size() > 2 && !Tick(words[2], length)))
                return refuse("has a note it cannot read: \"" + std::string(line.substr(0, 80)) + "\"");
            if (fret > 4) continue;  // forced, tap and open marks are not notes here
            std::vector<SourceNote>& notes = charts.notes[static_cast<size_t>(d)];
            if (notes.size() >= MaxNotesPerDifficulty)
                return refuse("holds more than " + std::to_string(MaxNotesPerDifficulty) + " notes in one difficulty");
            // Fret 0 is lane 1 and fret 4 lane 5; beat and length hold ticks until the division
            // after the loop.
            notes.push_back({tick, static_cast<int>(fret) + 1, length});  // ticks for now
        }
    }
    if (!sawSong && !sawSync) return refuse("has neither a [Song] nor a [SyncTrack] section");
    // Ticks to beats: tick 768 at resolution 192 is beat 4. Without any tempo entry the map runs
    // at its default BPM.
    for (const auto& [tick, bpm] : tempoTicks) tempos.push_back({tick / resolution, bpm});
    charts.tempo = TempoMap(tempos);
    for (auto& notes : charts.notes)
        for (SourceNote& note : notes) {
            note.beat /= resolution;
            note.lengthBeats /= resolution;
        }
    return read;
}
