// Room songs/convert/: a song's chart as its file gives it (a tempo map over beats, notes
// at beats) and its conversion into the game's steps (chart/StepChart.h), with the figures
// of a converted chart: level, lane measures, content hash. The readers of every shared
// chart format (songs/fivefret/, and those that follow) fill a SourceChart; nothing here
// knows a file format. It uses chart/.
//
// A source's tempo map: where each beat falls in time.
#pragma once

#include <cstddef>
#include <vector>

inline constexpr double DefaultSourceBpm = 120.0;  // a chart that names no tempo

struct SourceTempo {
    double beat = 0.0;  // quarter notes from the chart's time zero
    double bpm = DefaultSourceBpm;
};

class TempoMap {
public:
    // `tempos` in any order; of two at one beat the later in the list holds. The first tempo
    // also holds before its beat (and before beat 0), and a map without any runs at 120 BPM.
    // Tempos must be finite and above 0 (the readers refuse others).
    explicit TempoMap(std::vector<SourceTempo> tempos = {});

    // Milliseconds from the chart's time zero (beat 0) to `beat`; negative before it.
    double MsAt(double beat) const;
    // The beat at `ms` milliseconds from the chart's time zero (the inverse of MsAt).
    double BeatAt(double ms) const;
    double BpmAt(double beat) const;
    // The segment holding `beat`: index into Tempos().
    size_t SegmentAt(double beat) const;

    struct Segment {
        double beat;  // where it starts (the first: 0)
        double bpm;
        double ms;  // MsAt(beat)
    };
    const std::vector<Segment>& Segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
};
