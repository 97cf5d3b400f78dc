/*
 * Reads a step file into a ChartSet of five-panel charts. The comments are stripped and the text
 * is cut into "#NAME:value;" tags. Each tag then goes to the song's texts, to the song's timing,
 * or to a chart: a #NOTEDATA section in .ssc, or the six colon fields of one #NOTES tag in .sm.
 * TimingOf turns timing tags into a TempoMap plus warp and fake spans, and NotesOf uses that
 * timing to place a pump-single chart's rows as SourceNotes at beats with the warped beats taken
 * out. Tag values and chart data are views into the comment-free text, which must outlive them.
 */
#include "songs/stepfile/StepFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "songs/ChartText.h"
#include "songs/fivefret/FiveFretCharts.h"

namespace {

using chart_text::Number;
using chart_text::Split;
using chart_text::Trimmed;

// TagsOf stops collecting once this many tags are read; the rest of the file is ignored.
constexpr size_t MaxTags = 100000;
// Only the first five characters of a row are panels; they become lanes 1 to 5.
constexpr int Panels = 5;

// ASCII-only: bytes outside a to z are kept, so tag names compare case-insensitively only for
// plain letters.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

struct Tag {
    std::string name;  // upper case
    // A view into the text given to TagsOf; left empty when the tag has no ":".
    std::string_view value;
};

// The file's text without its "//" comments (each up to its line's end).
std::string WithoutComments(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // The newline ending a comment is kept (k stops on it and it is appended), so the row and tag
    // structure that depends on lines survives.
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '/' && k + 1 < bytes.size() && bytes[k + 1] == '/') {
            while (k < bytes.size() && bytes[k] != '\n') ++k;
            // A comment running to the end of the text leaves nothing more to append.
            if (k == bytes.size()) break;
        }
        text += bytes[k];
    }
    return text;
}

// "#NAME:value;" tags. A value ends at its ";", or where a line starts with "#" when the
// ";" was left out.
std::vector<Tag> TagsOf(std::string_view text) {
    std::vector<Tag> tags;
    size_t pos = text.find('#');
    while (pos != std::string_view::npos && tags.size() < MaxTags) {
        size_t end = pos + 1;
        size_t colon = std::string_view::npos;
        // Scans to the ";"; the first ":" marks where the name ends, and later colons stay in the
        // value.
        for (; end < text.size() && text[end] != ';'; ++end) {
            if (text[end] == ':' && colon == std::string_view::npos) colon = end;
            if (text[end] == '\n') {
                size_t next = end + 1;
                while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r')) ++next;
                // A missing ";" is recovered here: "#TITLE:A\n#ARTIST:B;" ends TITLE at the
                // newline, giving the value "A", and the search goes on from there to find
                // #ARTIST.
                if (next < text.size() && text[next] == '#') break;
            }
        }
        // A tag with no ":" takes everything up to its end as its name and keeps an empty value.
        const size_t nameEnd = colon == std::string_view::npos ? end : colon;
        Tag tag{Upper(Trimmed(text.substr(pos + 1, nameEnd - pos - 1))), {}};
        if (colon != std::string_view::npos) tag.value = text.substr(colon + 1, end - colon - 1);
        tags.push_back(std::move(tag));
        // Searching from `end` means any later "#" starts the next tag, whether or not a ";"
        // closed this one.
        pos = end < text.size() ? text.find('#', end) : std::string_view::npos;
    }
    return tags;
}

struct Pair {
    double beat, value;
};

// "beat=value,beat=value" (other fields after a second "=" passed over); a sentence when
// an entry is no such pair.
std::optional<std::vector<Pair>> Pairs(std::string_view text, const char* tag, std::string& fault) {
    std::vector<Pair> pairs;
    // A blank list is empty rather than a fault.
    if (Trimmed(text).empty()) return pairs;
    for (std::string_view entry : Split(text, ',')) {
        // Empty entries, such as one after a trailing comma, are passed over.
        if (Trimmed(entry).empty()) continue;
        const std::vector<std::string_view> parts = Split(entry, '=');
        const std::optional<double> beat = Number(parts[0]);
        const std::optional<double> value = parts.size() >= 2 ? Number(parts[1]) : std::nullopt;
        // A beat beyond a million either way refuses the whole list.
        if (!beat || !value || std::abs(*beat) > 1e6) {
            fault = std::string("its ") + tag + " hold an entry that is not a beat and a number";
            return std::nullopt;
        }
        // The same cap holds for every list read through this, not only #BPMS.
        if (pairs.size() >= MaxTempoChanges) {
            fault = std::string("its ") + tag + " hold more than " + std::to_string(MaxTempoChanges) + " entries";
            return std::nullopt;
        }
        pairs.push_back({*beat, *value});
    }
    return pairs;
}

// The timing tags of the song or of one chart, as given.
struct TimingTags {
    // Set means the tag was present, even with an empty value.
    std::optional<std::string_view> offset, bpms, stops, delays, warps, fakes;
    bool Any() const { return offset || bpms || stops || delays || warps || fakes; }
    // A later tag of the same name replaces an earlier one; #STOPS and #FREEZES share one slot.
    // Returns false for any other tag, which callers then ignore.
    bool Take(const Tag& tag) {
        std::optional<std::string_view>* slot = tag.name == "OFFSET"                           ? &offset
                                                : tag.name == "BPMS"                           ? &bpms
                                                : tag.name == "STOPS" || tag.name == "FREEZES" ? &stops
                                                : tag.name == "DELAYS"                         ? &delays
                                                : tag.name == "WARPS"                          ? &warps
                                                : tag.name == "FAKES"                          ? &fakes
                                                                                               : nullptr;
        if (!slot) return false;
        *slot = tag.value;
        return true;
    }
};

// Spans of beats, [start, end) each, merged where they touch, kept in order with the sum
// of the lengths before each, so a note's question is a binary search.
struct Spans {
    struct Span {
        double start, end, before;
    };
    std::vector<Span> spans;

    explicit Spans(std::vector<std::pair<double, double>> given = {}) {
        std::sort(given.begin(), given.end());
        for (const auto& [start, end] : given) {
            // A span starting at or before the last one's end is merged into it, so spans that
            // only touch become one.
            if (!spans.empty() && start <= spans.back().end) {
                spans.back().end = std::max(spans.back().end, end);
            } else {
                // `before` is the total length of the earlier spans. Given (4,6), (5,8) and
                // (10,11), the first two merge into (4,8) with before 0, and (10,11) gets before
                // 4.
                const double before =
                    spans.empty() ? 0.0 : spans.back().before + (spans.back().end - spans.back().start);
                spans.push_back({start, end, before});
            }
        }
    }
    // The last span starting at or before `beat`; null when none does.
    const Span* From(double beat) const {
        // upper_bound finds the first span starting after `beat`; the one before it is the last
        // that starts at or before.
        const auto after = std::upper_bound(spans.begin(), spans.end(), beat,
                                            [](double b, const Span& span) { return b < span.start; });
        return after == spans.begin() ? nullptr : &*(after - 1);
    }
    bool Holds(double beat) const {
        const Span* span = From(beat);
        return span && beat < span->end;
    }
    // Where `beat` falls once the spans' beats are taken out (warps); nothing for a beat
    // inside one but not at its start, unless `insideToo` (then the span's start).
    std::optional<double> Place(double beat, bool insideToo) const {
        const Span* span = From(beat);
        if (!span) return beat;
        if (beat < span->end) {
            if (beat > span->start && !insideToo) return std::nullopt;
            // With the single span (4,8): beat 4 maps to 4, and beat 6 maps to 4 when insideToo is
            // set, otherwise to nothing.
            return span->start - span->before;
        }
        // A beat past its span moves back by every span length up to it: beat 10 with (4,8) maps
        // to 6.
        return beat - span->before - (span->end - span->start);
    }
};

struct Timing {
    TempoMap tempo;
    // Milliseconds of audio at beat 0.
    double zeroMs = 0;
    Spans warps;
    Spans fakes;  // in the file's own beats
};

std::optional<Timing> TimingOf(const TimingTags& tags, std::string& fault) {
    Timing timing;
    // A blank #OFFSET is treated like a missing one, leaving zeroMs at 0.
    if (tags.offset && !Trimmed(*tags.offset).empty()) {
        const std::optional<double> offset = Number(*tags.offset);
        if (!offset || std::abs(*offset) > MaxStepOffsetSeconds) {
            fault = "its #OFFSET is not a number of seconds within ten minutes";
            return std::nullopt;
        }
        // An offset of 0.1 s gives zeroMs -100.
        timing.zeroMs = -*offset * 1000.0 + 0.0;  // no "-0"
    }
    std::vector<Pair> bpms, stops, delays, warps, fakes;
    // Pairs each tag with its list; `names` must follow the same order, because the fault text is
    // taken from it.
    const std::pair<const std::optional<std::string_view>*, std::vector<Pair>*> lists[] = {{&tags.bpms, &bpms},
                                                                                           {&tags.stops, &stops},
                                                                                           {&tags.delays, &delays},
                                                                                           {&tags.warps, &warps},
                                                                                           {&tags.fakes, &fakes}};
    const char* names[] = {"#BPMS", "#STOPS", "#DELAYS", "#WARPS", "#FAKES"};
    for (size_t k = 0; k < std::size(lists); ++k) {
        if (!*lists[k].first) continue;
        std::optional<std::vector<Pair>> pairs = Pairs(**lists[k].first, names[k], fault);
        if (!pairs) return std::nullopt;
        *lists[k].second = std::move(*pairs);
    }
    std::vector<SourceTempo> tempos;
    for (const Pair& bpm : bpms) {
        // Any tempo out of range refuses the whole timing.
        if (bpm.value < MinSourceBpm || bpm.value > MaxSourceBpm) {
            fault = "its #BPMS hold a tempo that is not between 1 and 10000 BPM";
            return std::nullopt;
        }
        tempos.push_back({bpm.beat, bpm.value});
    }
    // The tempo map on the file's own beats, used only to turn negative stops into beat lengths.
    const TempoMap plain(tempos);

    // A negative stop skips the beats its seconds take at its beat's tempo: a warp.
    std::vector<std::pair<double, double>> warpSpans;
    for (const Pair& warp : warps)
        if (warp.value > 0) warpSpans.push_back({warp.beat, warp.beat + std::min(warp.value, 1e6)});
    for (const Pair& stop : stops)
        if (stop.value < 0)
            warpSpans.push_back(
                {stop.beat, stop.beat + std::min(-stop.value, MaxStepPauseSeconds) * plain.BpmAt(stop.beat) / 60.0});
    timing.warps = Spans(warpSpans);
    std::vector<std::pair<double, double>> fakeSpans;
    for (const Pair& fake : fakes)
        if (fake.value > 0) fakeSpans.push_back({fake.beat, fake.beat + std::min(fake.value, 1e6)});
    timing.fakes = Spans(fakeSpans);

    // The tempos and pauses with the warped beats taken out (a tempo inside a warp holds
    // from its end; a pause inside one is passed over).
    std::vector<SourceTempo> placedTempos;
    // Stable, so tempos on the same beat keep their file order.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const SourceTempo& a, const SourceTempo& b) { return a.beat < b.beat; });
    // insideToo makes Place never empty here, so the dereference holds; a tempo inside a warp
    // lands at the warp's placed start.
    for (const SourceTempo& tempo : tempos) placedTempos.push_back({*timing.warps.Place(tempo.beat, true), tempo.bpm});
    std::vector<SourcePause> pauses;
    // Stops pause after the notes of their beat and delays before them, as the flag says.
    for (const auto& [list, beforeNotes] : {std::pair{&stops, false}, std::pair{&delays, true}})
        for (const Pair& pause : *list) {
            // Zero and negative pauses make no pause; negative stops already became warps above.
            if (pause.value <= 0) continue;
            if (pause.value > MaxStepPauseSeconds) {
                fault = std::string("its ") + (beforeNotes ? "#DELAYS" : "#STOPS") +
                        " hold a pause of more than ten minutes";
                return std::nullopt;
            }
            // A pause strictly inside a warp is dropped; one at the warp's first beat is kept.
            if (const std::optional<double> beat = timing.warps.Place(pause.beat, false))
                pauses.push_back({*beat, pause.value * 1000.0, beforeNotes});
        }
    timing.tempo = TempoMap(placedTempos, pauses);
    return timing;
}

// Skips a note's keysound or attack attachment ("{...}" or "[...]") after position `k`.
size_t AfterAttachments(std::string_view data, size_t k) {
    while (k < data.size() && (data[k] == '{' || data[k] == '[')) {
        const char close = data[k] == '{' ? '}' : ']';
        const size_t end = data.find(close, k);
        k = end == std::string_view::npos ? data.size() : end + 1;
    }
    return k;
}

struct ChartNotes {
    std::vector<SourceNote> notes;
    // Notes dropped for falling inside a warp or a fake span.
    int passedOver = 0;
};

// The note rows of a chart, at beats of the file's own timing: measures split by ",",
// rows by lines.
std::optional<ChartNotes> NotesOf(std::string_view data, const Timing& timing, std::string& fault) {
    ChartNotes out;
    std::vector<std::string> rows;
    std::string row;
    int measure = 0;
    std::array<std::optional<size_t>, Panels> heads{};  // the hold head awaiting its tail, per panel
    // Places one measure's rows and clears them. It runs at each "," and once more after the last
    // row.
    const auto endMeasure = [&]() -> bool {
        if (rows.size() > static_cast<size_t>(MaxRowsPerMeasure)) {
            fault = "a measure of its notes has more than " + std::to_string(MaxRowsPerMeasure) + " rows";
            return false;
        }
        const double rowCount = static_cast<double>(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            // Rows split the measure's four beats evenly: row 3 of 8 in measure 2 is at 8 + 4 * 3
            // / 8 = 9.5.
            const double beat = 4.0 * measure + 4.0 * static_cast<double>(r) / rowCount;
            for (size_t panel = 0; panel < Panels && panel < rows[r].size(); ++panel) {
                const char step = rows[r][panel];
                if (step == '3') {  // a hold's or roll's tail
                    if (heads[panel]) {
                        SourceNote& head = out.notes[*heads[panel]];
                        // The length is measured on placed beats; a tail inside a warp snaps to
                        // the warp's start, and the max keeps it from going negative. A tail with
                        // no open head is ignored.
                        head.lengthBeats = std::max(0.0, *timing.warps.Place(beat, true) - head.beat);
                        heads[panel].reset();
                    }
                    continue;
                }
                // Only '1', '2' and '4' make notes; '0' and every other character are skipped.
                if (step != '1' && step != '2' && step != '4') continue;
                const std::optional<double> placed = timing.warps.Place(beat, false);
                // Fakes are tested on the file's own beat, since their spans were never placed.
                if (!placed || timing.fakes.Holds(beat)) {
                    ++out.passedOver;
                    continue;
                }
                if (out.notes.size() >= MaxNotesPerDifficulty) {
                    fault = "a chart holds more than " + std::to_string(MaxNotesPerDifficulty) + " notes";
                    return false;
                }
                // A hold or roll head waits for its tail; a second head on the same panel replaces
                // the first, leaving the first with length 0.
                if (step != '1') heads[panel] = out.notes.size();
                out.notes.push_back({*placed, static_cast<int>(panel) + 1, 0.0});
            }
        }
        rows.clear();
        ++measure;
        return true;
    };
    for (size_t k = 0; k < data.size();) {
        const char c = data[k];
        // A newline or "," ends a row, but only "," ends the measure; blank lines add no rows.
        if (c == ',' || c == '\n') {
            if (!row.empty()) {
                if (rows.size() > static_cast<size_t>(MaxRowsPerMeasure)) {
                    fault = "a measure of its notes has more than " + std::to_string(MaxRowsPerMeasure) + " rows";
                    return std::nullopt;
                }
                rows.push_back(std::move(row));
                row.clear();
            }
            if (c == ',' && !endMeasure()) return std::nullopt;
            ++k;
            continue;
        }
        // Spaces, carriage returns and control bytes inside a row are ignored.
        if (static_cast<unsigned char>(c) <= ' ') {
            ++k;
            continue;
        }
        // Characters past 64 are dropped, but their attachments are still skipped.
        if (row.size() < 64) row += c;
        k = AfterAttachments(data, k + 1);
    }
    // A last measure without a closing "," is still placed; when the data ends in ",", `rows` is
    // empty and no extra measure is added.
    if (!row.empty()) rows.push_back(std::move(row));
    if (!rows.empty() && !endMeasure()) return std::nullopt;
    return out;
}

// Beginner, Easy, Medium, Hard, Challenge, Edit in that order; others after.
int DifficultyRank(const std::string& name) {
    const std::string upper = Upper(name);
    const char* order[] = {"BEGINNER", "EASY", "MEDIUM", "HARD", "CHALLENGE", "EDIT"};
    for (int k = 0; k < 6; ++k)
        if (upper == order[k]) return k;
    // Any other name sorts after all six.
    return 6;
}

// First ASCII letter upper, the rest lower: "hARD" gives "Hard".
std::string Capitalised(std::string text) {
    for (size_t k = 0; k < text.size(); ++k)
        if (k == 0 && text[k] >= 'a' && text[k] <= 'z')
            text[k] = static_cast<char>(text[k] - 'a' + 'A');
        else if (k > 0 && text[k] >= 'A' && text[k] <= 'Z')
            text[k] = static_cast<char>(text[k] - 'A' + 'a');
    return text;
}

// One chart as the file gives it.
struct ChartTags {
    std::string type, description, difficulty, meter;
    std::string_view data;
    TimingTags timing;
    // Set only by a #NOTES tag; charts without one are skipped without a fault.
    bool hasData = false;
};

struct Ranked {
    // Offered charts are ordered by rank, then by meter.
    int rank;
    double meter;
    NamedChart chart;
};

}  // namespace

// Fills `fault` and no set whenever no chart can be offered.
ChartSetRead ReadStepFile(std::string_view bytes, bool ssc) {
    ChartSetRead read;
    if (bytes.size() > MaxStepFileBytes) {
        read.fault = "its step file is larger than any step file";
        return read;
    }
    // Kept alive for the whole read, since every tag value views it.
    const std::string text = WithoutComments(bytes);
    const std::vector<Tag> tags = TagsOf(text);

    ChartSet set;
    TimingTags songTiming;
    std::vector<ChartTags> charts;
    bool inChart = false;
    for (const Tag& tag : tags) {
        if (ssc && tag.name == "NOTEDATA") {
            charts.emplace_back();
            // inChart never turns off, so in .ssc every tag after the first #NOTEDATA, #TITLE
            // included, belongs to the latest chart.
            inChart = true;
            continue;
        }
        if (inChart) {
            ChartTags& chart = charts.back();
            if (tag.name == "STEPSTYPE")
                chart.type = std::string(Trimmed(tag.value));
            else if (tag.name == "DESCRIPTION")
                chart.description = SongText(tag.value);
            else if (tag.name == "DIFFICULTY")
                chart.difficulty = SongText(tag.value);
            else if (tag.name == "METER")
                chart.meter = SongText(tag.value);
            else if (tag.name == "NOTES")
                chart.data = tag.value, chart.hasData = true;
            else
                chart.timing.Take(tag);
            continue;
        }
        if (tag.name == "TITLE")
            set.title = SongText(tag.value);
        else if (tag.name == "ARTIST")
            set.artist = SongText(tag.value);
        else if (tag.name == "CREDIT")
            set.charter = SongText(tag.value);
        else if (tag.name == "MUSIC")
            set.music = SongText(tag.value);
        else if (tag.name == "BANNER")
            set.banner = SongText(tag.value);
        else if (tag.name == "BACKGROUND")
            set.background = SongText(tag.value);
        else if (!ssc && tag.name == "NOTES") {
            // steps type : description : difficulty : meter : radar values : notes
            const std::vector<std::string_view> fields = Split(tag.value, ':');
            // A #NOTES tag with fewer than six fields is skipped silently.
            if (fields.size() < 6) continue;
            ChartTags chart;
            chart.type = std::string(Trimmed(fields[0]));
            chart.description = SongText(fields[1]);
            chart.difficulty = SongText(fields[2]);
            chart.meter = SongText(fields[3]);
            // The notes run from the sixth field to the value's end, so any colons inside them are
            // kept.
            const size_t dataStart = static_cast<size_t>(fields[5].data() - tag.value.data());
            chart.data = tag.value.substr(dataStart);
            chart.hasData = true;
            charts.push_back(chart);
        } else
            songTiming.Take(tag);
    }
    if (charts.size() > MaxChartsPerSong * 4) charts.resize(MaxChartsPerSong * 4);

    std::string songFault;
    // Computed once, even when every chart has its own timing; its fault serves the charts that
    // have none.
    const std::optional<Timing> songTimed = TimingOf(songTiming, songFault);
    std::map<std::string, int> otherKinds;
    std::vector<std::string> refused;
    std::vector<Ranked> offered;
    for (const ChartTags& chart : charts) {
        // Steps types compare case-insensitively; every other kind is only counted, for the
        // notOffered sentence.
        if (Upper(chart.type) != "PUMP-SINGLE") {
            ++otherKinds[chart.type.empty() ? "untyped" : SongText(chart.type)];
            continue;
        }
        if (!chart.hasData) continue;
        // Difficulty "hard" with meter "9" is named "Hard 9"; a chart with no difficulty is named
        // as an Edit.
        std::string name = chart.difficulty.empty() ? "Edit" : Capitalised(chart.difficulty);
        if (!chart.meter.empty()) name += " " + chart.meter;
        // Only Edit charts carry their description in the name, for example "Edit 12 (mine)".
        if (DifficultyRank(name.substr(0, name.find(' '))) == 5 && !chart.description.empty())
            name += " (" + chart.description + ")";
        std::string fault;
        std::optional<Timing> own;
        if (chart.timing.Any()) {
            // A chart's #BPMS make its timing its own; without them its tags change the song's.
            TimingTags merged = chart.timing.bpms ? TimingTags{} : songTiming;
            if (chart.timing.bpms) merged.offset = songTiming.offset;
            for (auto [mine, given] : {std::pair{&merged.offset, &chart.timing.offset},
                                       {&merged.bpms, &chart.timing.bpms},
                                       {&merged.stops, &chart.timing.stops},
                                       {&merged.delays, &chart.timing.delays},
                                       {&merged.warps, &chart.timing.warps},
                                       {&merged.fakes, &chart.timing.fakes}})
                if (*given) *mine = *given;
            own = TimingOf(merged, fault);
        } else if (songTimed) {
            own = songTimed;
        } else {
            fault = songFault;
        }
        // With no timing, `fault` already holds the reason and the chart is refused.
        std::optional<ChartNotes> notes = own ? NotesOf(chart.data, *own, fault) : std::nullopt;
        if (!notes) {
            refused.push_back(name + ": " + fault);
            continue;
        }
        // A chart that parses but has no playable notes is dropped without a fault.
        if (notes->notes.empty()) continue;
        // Charts past the cap are left out silently.
        if (offered.size() >= MaxChartsPerSong) break;
        // A meter that is no number sorts as 0.
        const std::optional<double> meter = Number(chart.meter);
        offered.push_back(
            {DifficultyRank(Capitalised(chart.difficulty)), meter.value_or(0.0),
             NamedChart{name, SourceChart{own->tempo, std::move(notes->notes), own->zeroMs}, notes->passedOver}});
    }
    // Stable, so charts of equal rank and meter keep their file order.
    std::stable_sort(offered.begin(), offered.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank < b.rank || (a.rank == b.rank && a.meter < b.meter);
    });
    for (Ranked& ranked : offered) set.charts.push_back(std::move(ranked.chart));

    if (!otherKinds.empty()) {
        std::string kinds;
        size_t k = 0;
        for (const auto& [kind, count] : otherKinds) {
            // Joins the kinds as "a, b and c", in the map's alphabetical order.
            kinds += (k == 0 ? "" : k + 1 == otherKinds.size() ? " and " : ", ") + kind;
            ++k;
        }
        // The singular is used only for one kind seen exactly once.
        set.notOffered = "its " + kinds +
                         (otherKinds.size() == 1 && otherKinds.begin()->second == 1 ? " chart is" : " charts are") +
                         " not of five panels and not offered";
    }
    for (const std::string& why : refused)
        set.notOffered += (set.notOffered.empty() ? "its chart " : "; its chart ") + why;

    // The fault is the song timing's fault when that failed. Next is the first refusal when all
    // charts were pump-single, and otherwise a general sentence holding notOffered.
    if (set.charts.empty()) {
        if (!songTimed)
            read.fault = songFault;
        else if (!refused.empty() && otherKinds.empty())
            read.fault = "its chart " + refused.front();
        else
            read.fault = "it has no five-panel (pump-single) chart with notes" +
                         (set.notOffered.empty() ? std::string() : " (" + set.notOffered + ")");
        return read;
    }
    read.set = std::move(set);
    return read;
}
