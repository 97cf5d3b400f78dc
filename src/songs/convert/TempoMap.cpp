/*
 * Maps a chart's beats to milliseconds and back. The constructor sorts the tempos and pauses,
 * keeps the accepted pauses as running sums in two beat-ordered lists, and folds the tempos into
 * segments that store their tempo-only start time. MsAt adds a segment's linear time to pause sums
 * found by binary search. BeatAt inverts the segments directly, or halves an interval when pauses
 * are present.
 */
#include "songs/convert/TempoMap.h"

#include <algorithm>
#include <cmath>

namespace {

// The sum of the pauses at beats before `beat` (or at it too, when `atToo`).
template <typename Pauses>
double SumBefore(const Pauses& pauses, double beat, bool atToo) {
    // upper_bound counts the pauses at `beat`, while lower_bound leaves them out; the pause just
    // before the found point holds the running total. E.g. sums of 100 at beat 1 and 150 at beat 2
    // give 100 at beat 2 without atToo and 150 with it.
    const auto after = atToo ? std::upper_bound(pauses.begin(), pauses.end(), beat,
                                                [](double b, const auto& pause) { return b < pause.beat; })
                             : std::lower_bound(pauses.begin(), pauses.end(), beat,
                                                [](const auto& pause, double b) { return pause.beat < b; });
    return after == pauses.begin() ? 0.0 : (after - 1)->sumMs;
}

}  // namespace

TempoMap::TempoMap(std::vector<SourceTempo> tempos, std::vector<SourcePause> pauses) {
    std::stable_sort(pauses.begin(), pauses.end(),
                     [](const SourcePause& a, const SourcePause& b) { return a.beat < b.beat; });
    std::vector<SourcePause> window;  // those taken, the quarter beat before the latest
    size_t windowStart = 0;
    double windowMs = 0.0;
    for (const SourcePause& pause : pauses) {
        if (!(pause.ms > 0.0) || !std::isfinite(pause.ms) || !std::isfinite(pause.beat)) continue;
        // Drops accepted pauses at least a quarter beat back: at a pause on beat 1.3, one at 1.0
        // leaves (1.0 <= 1.05) and one at 1.1 stays.
        while (windowStart < window.size() && window[windowStart].beat <= pause.beat - 0.25)
            windowMs -= window[windowStart++].ms;
        if (windowMs + pause.ms > MaxPausesPerStepMs) continue;
        window.push_back(pause);
        windowMs += pause.ms;
        auto& list = pause.beforeNotes ? delays_ : stops_;
        list.push_back({pause.beat, (list.empty() ? 0.0 : list.back().sumMs) + pause.ms});
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const SourceTempo& a, const SourceTempo& b) { return a.beat < b.beat; });
    if (tempos.empty()) tempos.push_back({0.0, DefaultSourceBpm});
    // The first tempo reaches back to beat 0 (and before it).
    segments_.push_back({0.0, tempos.front().bpm, 0.0});
    for (const SourceTempo& tempo : tempos) {
        Segment& last = segments_.back();
        // Tempos at or before the latest segment's start, every one at or before beat 0 among
        // them, only replace its BPM.
        if (tempo.beat <= last.beat) {
            last.bpm = tempo.bpm;  // the later of two at one beat holds
            continue;
        }
        if (tempo.bpm == last.bpm) continue;
        // 4 beats at 120 BPM: 4 × 60000 / 120 = 2000 ms.
        segments_.push_back({tempo.beat, tempo.bpm, last.ms + (tempo.beat - last.beat) * 60000.0 / last.bpm});
    }
}

size_t TempoMap::SegmentAt(double beat) const {
    // Starting at the second segment maps beats before it, negative ones too, to index 0.
    const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), beat,
                                        [](double b, const Segment& segment) { return b < segment.beat; });
    return static_cast<size_t>(after - segments_.begin()) - 1;
}

double TempoMap::TempoMsAt(double beat) const {
    const Segment& segment = segments_[SegmentAt(beat)];
    return segment.ms + (beat - segment.beat) * 60000.0 / segment.bpm;
}

double TempoMap::PausedMsAt(double beat) const {
    return SumBefore(stops_, beat, false) + SumBefore(delays_, beat, true);
}

double TempoMap::MsAt(double beat) const {
    if (!HasPauses()) return TempoMsAt(beat);
    return TempoMsAt(beat) + PausedMsAt(beat);
}

double TempoMap::BeatAt(double ms) const {
    if (!HasPauses()) return TempoBeatAt(ms);
    // MsAt rises with the beat and stands still in no interval of beats, so halving an
    // interval that holds the answer finds it.
    double low = TempoBeatAt(ms - PausedMsAt(1e300)), high = TempoBeatAt(ms);
    // With every pause counted in PausedMsAt(1e300), MsAt(low) <= ms, while MsAt(high) >= ms;
    // equality at high means no pause lies before it.
    if (MsAt(high) <= ms) return high;
    // Halving keeps MsAt(low) <= ms < MsAt(high) until 100 rounds pass or no double lies between
    // them.
    for (int k = 0; k < 100 && low < high; ++k) {
        const double middle = low + (high - low) / 2;
        if (middle <= low || middle >= high) break;
        (MsAt(middle) <= ms ? low : high) = middle;
    }
    return low;
}

double TempoMap::TempoBeatAt(double ms) const {
    const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), ms,
                                        [](double t, const Segment& segment) { return t < segment.ms; });
    const Segment& segment = *(after - 1);
    return segment.beat + (ms - segment.ms) * segment.bpm / 60000.0;
}

double TempoMap::BpmAt(double beat) const {
    return segments_[SegmentAt(beat)].bpm;
}
