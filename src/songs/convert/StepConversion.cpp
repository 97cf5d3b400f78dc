#include "songs/convert/StepConversion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long long MaxLeadSteps = 4096;

// The notes struck at one beat.
struct Event {
    double beat;
    LaneSet lanes;
};

std::vector<Event> EventsOf(std::vector<SourceNote> notes, ConversionReport& report) {
    std::sort(notes.begin(), notes.end(), [](const SourceNote& a, const SourceNote& b) {
        return a.beat < b.beat || (a.beat == b.beat && a.lane < b.lane);
    });
    std::vector<Event> events;
    for (const SourceNote& note : notes) {
        report.longNotes += note.lengthBeats > LongNoteBeats;
        if (events.empty() || events.back().beat != note.beat) events.push_back({note.beat, {}});
        LaneSet& lanes = events.back().lanes;
        if (lanes.empty() || lanes.back() != note.lane) {
            lanes.push_back(note.lane);
        } else {
            ++report.merged;  // the same lane twice at one beat
        }
    }
    for (const Event& event : events)
        if (event.lanes.size() > 1) {
            ++report.chords;
            report.chordNotesDropped += static_cast<int>(event.lanes.size()) - 1;
        }
    return events;
}

// The sixteenth nearest to `beat` in time: the step before it or the one after.
long long NearestSixteenth(const TempoMap& tempo, double beat) {
    const double quarterBeats = std::floor(beat * 4.0);
    const double early = tempo.MsAt(quarterBeats / 4.0);
    const double late = tempo.MsAt((quarterBeats + 1.0) / 4.0);
    const double at = tempo.MsAt(beat);
    return static_cast<long long>(quarterBeats) + (late - at < at - early ? 1 : 0);
}

// Tempo entries for steps 0..total-1, step s being the source's sixteenth s - lead. A step
// that straddles a tempo change gets a tempo of its own that gives it its exact length.
std::vector<StepTempo> TempoEntries(const TempoMap& tempo, int lead, int total) {
    std::vector<StepTempo> entries;
    const auto& segments = tempo.Segments();
    for (int step = 0; step < total; ++step) {
        const double begin = (step - lead) / 4.0;
        const double end = (step - lead + 1) / 4.0;
        const size_t segment = tempo.SegmentAt(begin);
        // A step holding a pause gets a tempo of its own too: its length is the pause's and
        // its beats', so every step after it keeps its time.
        const bool straddles = (segment + 1 < segments.size() && segments[segment + 1].beat < end) ||
                               (tempo.HasPauses() && tempo.PausedMsAt(end) != tempo.PausedMsAt(begin));
        const double bpm = straddles ? 15000.0 / (tempo.MsAt(end) - tempo.MsAt(begin)) : segments[segment].bpm;
        if (entries.empty() || entries.back().bpm != bpm) entries.push_back({step, bpm});
    }
    return entries;
}

}  // namespace

std::optional<ConvertedChart> ConvertToSteps(const SourceChart& source, ChordRule rule) {
    ConvertedChart converted;
    ConversionReport& report = converted.report;
    report.sourceNotes = static_cast<int>(source.notes.size());
    const std::vector<Event> events = EventsOf(source.notes, report);
    if (events.empty()) return std::nullopt;

    std::vector<LaneSet> laneSets;
    for (const Event& event : events) laneSets.push_back(event.lanes);
    const std::vector<int> lanes = ReduceChords(laneSets, rule);
    const auto sign = [](double x) { return (x > 0) - (x < 0); };
    for (size_t i = 1; i < events.size(); ++i) {
        ++report.moves;
        report.movesFollowed +=
            sign(lanes[i] - lanes[i - 1]) == sign(MeanLane(laneSets[i]) - MeanLane(laneSets[i - 1]));
    }

    // Each event on its nearest sixteenth, counted from the chart's time zero.
    std::vector<long long> sixteenths;
    for (const Event& event : events) sixteenths.push_back(NearestSixteenth(source.tempo, event.beat));
    const long long first = sixteenths.front();
    // Notes before the chart's time zero lengthen the lead-in, up to a bound; any earlier
    // ones are left out.
    const int lead = static_cast<int>(std::clamp<long long>(LeadSteps - first, 0, MaxLeadSteps));
    report.leadInSteps = lead;

    // Place the events; the one nearer to a step keeps it.
    std::vector<uint8_t> steps;
    std::vector<double> placedMove;
    std::vector<LanedStep> before;
    for (size_t i = 0; i < events.size(); ++i) {
        const long long step = sixteenths[i] + lead;
        if (step < 0 || step >= MaxStepChartSteps - LeadSteps) {
            ++report.leftOut;
            continue;
        }
        const auto s = static_cast<size_t>(step);
        const double move = std::abs(source.tempo.MsAt(sixteenths[i] / 4.0) - source.tempo.MsAt(events[i].beat));
        if (s >= steps.size()) {
            steps.resize(s + 1, 0);
            placedMove.resize(s + 1, 0.0);
        }
        before.push_back({static_cast<int>(step), MeanLane(events[i].lanes)});
        if (steps[s] != 0) {
            ++report.merged;
            if (move >= placedMove[s]) continue;
        }
        steps[s] = static_cast<uint8_t>(lanes[i]);
        placedMove[s] = move;
    }
    if (steps.empty()) return std::nullopt;

    for (size_t s = 0; s < steps.size(); ++s) {
        if (!steps[s]) continue;
        ++report.kept;
        if (placedMove[s] > 1e-6) {
            ++report.snapped;
            report.largestMoveMs = std::max(report.largestMoveMs, placedMove[s]);
        }
        report.movedOver15Ms += placedMove[s] > ReportedMoveMs;
    }
    steps.resize(steps.size() + LeadSteps, 0);

    StepChart& chart = converted.chart;
    chart.steps = std::move(steps);
    const int total = static_cast<int>(chart.steps.size());
    chart.tempos = TempoEntries(source.tempo, lead, total);
    chart.firstStepMs = source.zeroMs + source.tempo.MsAt(-lead / 4.0);
    report.before = MeasureLanes(before);
    report.after = MeasureLanes(LanedSteps(chart.steps));
    return converted;
}
