#include "songs/convert/TempoMap.h"

#include <algorithm>

TempoMap::TempoMap(std::vector<SourceTempo> tempos) {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const SourceTempo& a, const SourceTempo& b) { return a.beat < b.beat; });
    if (tempos.empty()) tempos.push_back({0.0, DefaultSourceBpm});
    // The first tempo reaches back to beat 0 (and before it).
    segments_.push_back({0.0, tempos.front().bpm, 0.0});
    for (const SourceTempo& tempo : tempos) {
        Segment& last = segments_.back();
        if (tempo.beat <= last.beat) {
            last.bpm = tempo.bpm;  // the later of two at one beat holds
            continue;
        }
        if (tempo.bpm == last.bpm) continue;
        segments_.push_back({tempo.beat, tempo.bpm, last.ms + (tempo.beat - last.beat) * 60000.0 / last.bpm});
    }
}

size_t TempoMap::SegmentAt(double beat) const {
    const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), beat,
                                        [](double b, const Segment& segment) { return b < segment.beat; });
    return static_cast<size_t>(after - segments_.begin()) - 1;
}

double TempoMap::MsAt(double beat) const {
    const Segment& segment = segments_[SegmentAt(beat)];
    return segment.ms + (beat - segment.beat) * 60000.0 / segment.bpm;
}

double TempoMap::BeatAt(double ms) const {
    const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), ms,
                                        [](double t, const Segment& segment) { return t < segment.ms; });
    const Segment& segment = *(after - 1);
    return segment.beat + (ms - segment.ms) * segment.bpm / 60000.0;
}

double TempoMap::BpmAt(double beat) const {
    return segments_[SegmentAt(beat)].bpm;
}
