/*
 * Reads one five-key beatmap's text line by line, with each line going to the section named by the
 * last bracketed header seen. Metadata keys fill the ChartSet, timing points of their own tempo
 * gather as times and beat lengths, and notes and hold notes gather as times and lanes. Mode, keys
 * and the presence of a timing point and a note are checked only after the whole text is read.
 * Then the points are sorted, TempoOf makes a tempo map of them, and each hit's time, measured
 * from the first point, becomes a beat. A fault returns a read that holds only a sentence and no
 * set.
 */
#include "songs/beatmap/Beatmap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "songs/ChartText.h"
#include "songs/fivefret/FiveFretCharts.h"

namespace {

using chart_text::Number;
using chart_text::Split;
using chart_text::Trimmed;

// A timing point's time, and its beat length in milliseconds.
struct TimingPoint {
    double ms, beatMs;
};

struct Hit {
    double ms;
    // The column 1..5, worked out from the hit object's x.
    int lane;
    double endMs;  // a hold note's end; its start for a note
};

// The tempo map of the uninherited timing points (in order, at least one), beat 0 on the first.
TempoMap TempoOf(const std::vector<TimingPoint>& points) {
    // Beat 0 takes the first point's tempo: a beat length of 500 ms gives 60000 / 500 = 120 BPM.
    std::vector<SourceTempo> tempos{{0.0, 60000.0 / points.front().beatMs}};
    double beat = 0, ms = points.front().ms, beatMs = points.front().beatMs;
    for (size_t k = 1; k < points.size(); ++k) {
        const TimingPoint& point = points[k];
        // Points under a millisecond apart make no entry of their own. The later one's tempo
        // replaces the last entry's, so after the stable sort the one later in the file wins.
        if (point.ms - ms < 1.0) {  // at the same moment: the later holds
            tempos.back().bpm = 60000.0 / point.beatMs;
            beatMs = point.beatMs;
            continue;
        }
        const double exact = beat + (point.ms - ms) / beatMs;
        // The point lands on the nearest sixteenth, but at least one sixteenth past the previous
        // point. Example: with the previous point at beat 0, 0 ms and 500 ms a beat, a point at
        // 1130 ms sits at exact beat 2.26 and is placed at 2.25.
        const double placed = std::max(beat + 0.25, std::round(exact * 4.0) / 4.0);
        if (placed != exact) {
            // The sixteenth before the point lasts what is left up to it.
            const double before = placed - 0.25;
            // In that example the sixteenth from beat 2.0 starts at 1000 ms and lasts 130 ms
            // instead of 125. Its tempo is 15000 / 130, about 115.4 BPM, so beat 2.25 falls
            // exactly at 1130 ms.
            const double sixteenthMs = point.ms - (ms + (before - beat) * beatMs);
            tempos.push_back({before, 15000.0 / sixteenthMs});
        }
        tempos.push_back({placed, 60000.0 / point.beatMs});
        // The next point is measured from this one's placed beat and true time, so the rounding
        // does not add up over many points.
        beat = placed, ms = point.ms, beatMs = point.beatMs;
    }
    return TempoMap(tempos);
}

}  // namespace

ChartSetRead ReadBeatmap(std::string_view bytes) {
    ChartSetRead read;
    // Sets the fault and returns the read with no set; each refusal ends the whole read.
    const auto refuse = [&](std::string sentence) {
        read.fault = std::move(sentence);
        return read;
    };
    if (bytes.size() > MaxBeatmapBytes) return refuse("is larger than any beatmap");
    // A leading UTF-8 byte order mark is dropped so the first header is recognised.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

    ChartSet set;
    std::string version;
    std::optional<double> mode, keys;
    std::vector<TimingPoint> points;
    std::vector<Hit> hits;
    std::string section;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = Trimmed(bytes.substr(pos, end - pos));
        pos = end + 1;
        // Blank lines and lines starting with // are skipped in every section. Lines before the
        // first header fall through every branch below.
        if (line.empty() || line.substr(0, 2) == "//") continue;
        if (line.front() == '[' && line.back() == ']') {
            section = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        if (section == "General" || section == "Metadata" || section == "Difficulty") {
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            // Only the key is trimmed here; SongText trims the text values. A key given twice
            // keeps its last value.
            const std::string_view key = Trimmed(line.substr(0, colon)), value = line.substr(colon + 1);
            if (key == "AudioFilename")
                set.music = SongText(value);
            else if (key == "Mode")
                mode = Number(value);
            else if (key == "Title")
                set.title = SongText(value);
            else if (key == "Artist")
                set.artist = SongText(value);
            else if (key == "Creator")
                set.charter = SongText(value);
            else if (key == "Version")
                version = SongText(value);
            else if (key == "CircleSize")
                keys = Number(value);
        } else if (section == "Events") {
            // The background: 0,0,"file",x,y
            const std::vector<std::string_view> fields = Split(line, ',', 3);
            // Only the first background event is kept.
            if (fields.size() == 3 && Trimmed(fields[0]) == "0" && set.background.empty()) {
                std::string_view file = Trimmed(fields[2]);
                // Without a closing quote, find gives npos and the name runs to the end of the
                // field.
                if (file.size() >= 2 && file.front() == '"') file = file.substr(1, file.find('"', 1) - 1);
                set.background = SongText(file);
            }
        } else if (section == "TimingPoints") {
            const std::vector<std::string_view> fields = Split(line, ',', 8);
            if (fields.size() < 2) continue;
            const std::optional<double> ms = Number(fields[0]), beatMs = Number(fields[1]);
            // A short line is skipped, but a point whose time or beat length does not read refuses
            // the whole file.
            if (!ms || !beatMs) return refuse("holds a timing point that is not a time and a beat length");
            if (std::abs(*ms) > MaxBeatmapMs) return refuse("holds a timing point beyond a day");
            // Without the field, a point of its own tempo is told by its positive beat length.
            const std::optional<double> uninherited = fields.size() >= 7 ? Number(fields[6]) : std::nullopt;
            // When the seventh field is present, only a value of exactly 1 makes a point of its
            // own tempo.
            if (uninherited ? *uninherited != 1 : *beatMs <= 0) continue;
            // The range is written negated, so a beat length that compares false both ways is
            // refused too.
            if (!(*beatMs >= 60000.0 / MaxSourceBpm && *beatMs <= 60000.0 / MinSourceBpm))
                return refuse("holds a tempo that is not between 1 and 10000 BPM");
            if (points.size() >= MaxTempoChanges)
                return refuse("holds more than " + std::to_string(MaxTempoChanges) + " tempos");
            points.push_back({*ms, *beatMs});
        } else if (section == "HitObjects") {
            const std::vector<std::string_view> fields = Split(line, ',', 6);
            if (fields.size() < 4) continue;
            const std::optional<double> x = Number(fields[0]), ms = Number(fields[2]), type = Number(fields[3]);
            // The type is bounded so that the cast below to long long is defined.
            if (!x || !ms || !type || *type < 0 || *type > 1e9)
                return refuse("holds a hit object that is not x, y, time and type");
            if (std::abs(*ms) > MaxBeatmapMs) return refuse("holds a hit object beyond a day");
            const long long kind = static_cast<long long>(*type);
            // Other types are skipped and do not count toward the note limit.
            if (!(kind & 1) && !(kind & 128)) continue;  // neither a note nor a hold note
            if (hits.size() >= MaxNotesPerDifficulty)
                return refuse("holds more than " + std::to_string(MaxNotesPerDifficulty) + " notes");
            // x from 0 to 511 maps to columns 0..4, then to lanes 1..5. x = 256 gives floor(2.5) =
            // 2, which is lane 3. An x beyond 511 is clamped to lane 5, and one below 0 to lane 1.
            const int lane =
                static_cast<int>(std::clamp(std::floor(*x * BeatmapKeys / 512.0), 0.0, BeatmapKeys - 1.0)) + 1;
            double endMs = *ms;
            // The end is the first ':'-separated part of the sixth field. When it is missing,
            // unreadable, not after the start or beyond a day, the hold note stays a plain note.
            if ((kind & 128) && fields.size() >= 6)
                if (const std::optional<double> end = Number(Split(fields[5], ':', 1).front());
                    end && *end > *ms && *end <= MaxBeatmapMs)
                    endMs = *end;
            hits.push_back({*ms, lane, endMs});
        }
    }
    if (!mode || *mode != 3)
        return refuse("is not a beatmap of keys (Mode 3)" + std::string(mode ? "" : ", it names no Mode"));
    if (!keys) return refuse("names no number of keys (CircleSize)");
    // For example, CircleSize 7 reads "is a beatmap of 7 keys, not five", while 4.5 gets the
    // general sentence.
    if (*keys != BeatmapKeys) {
        // A count of keys as a whole number when it is one a beatmap could have.
        const bool whole = *keys == std::floor(*keys) && *keys >= 1 && *keys <= 100;
        return refuse(whole ? "is a beatmap of " + std::to_string(static_cast<int>(*keys)) + " keys, not five"
                            : "is not a beatmap of five keys (CircleSize 5)");
    }
    if (points.empty()) return refuse("has no timing point of its own tempo");
    if (hits.empty()) return refuse("has no notes");

    // The sort is stable, so points at the same time keep their file order for TempoOf's "later
    // holds".
    std::stable_sort(points.begin(), points.end(),
                     [](const TimingPoint& a, const TimingPoint& b) { return a.ms < b.ms; });
    NamedChart chart;
    chart.name = version.empty() ? "Beatmap" : version;
    chart.source.tempo = TempoOf(points);
    // Beat 0 of the tempo map is at the first point's time, so each hit time below is taken
    // relative to it.
    chart.source.zeroMs = points.front().ms;
    for (const Hit& hit : hits) {
        const double beat = chart.source.tempo.BeatAt(hit.ms - points.front().ms);
        const double endBeat = chart.source.tempo.BeatAt(hit.endMs - points.front().ms);
        // A plain note's end equals its start, which gives a length of 0 beats.
        chart.source.notes.push_back({beat, hit.lane, endBeat - beat});
    }
    set.charts.push_back(std::move(chart));
    read.set = std::move(set);
    return read;
}
