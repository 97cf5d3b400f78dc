// Room songs/convert/: a song's chart as its file gives it (a tempo map over beats, notes
// at beats) and its conversion into the game's steps (chart/StepChart.h), with the figures
// of a converted chart: level, lane measures, content hash. The readers of every shared
// chart format (songs/fivefret/, and those that follow) fill a SourceChart; nothing here
// knows a file format. It uses chart/.
//
// A source's tempo map: where each beat falls in time, with the pauses some formats put
// between beats (a stop: time passes after the notes of its beat; a delay: before them).
#pragma once

#include <cstddef>
#include <vector>

inline constexpr double DefaultSourceBpm = 120.0;  // a chart that names no tempo
// The pauses within any quarter beat add up to at most this (a step of the game's chart
// holding them stays within its bounds).
inline constexpr double MaxPausesPerStepMs = 600000.0;

struct SourceTempo {
    double beat = 0.0;  // quarter notes from the chart's time zero
    double bpm = DefaultSourceBpm;
};

struct SourcePause {
    double beat = 0.0;
    double ms = 0.0;           // how long the beats stand still; above 0
    bool beforeNotes = false;  // a delay (the notes at `beat` come after it); else a stop
};

class TempoMap {
public:
    // `tempos` in any order; of two at one beat the later in the list holds. The first tempo
    // also holds before its beat (and before beat 0), and a map without any runs at 120 BPM.
    // Tempos must be finite and above 0 (the readers refuse others).
    // Pauses in any order; those of 0 ms or less, or not finite, are passed over, and so
    // is one that would take the pauses of a quarter beat over MaxPausesPerStepMs.
    explicit TempoMap(std::vector<SourceTempo> tempos = {}, std::vector<SourcePause> pauses = {});

    // Milliseconds from the chart's time zero (beat 0) to `beat`, the pauses before it
    // included; negative before it.
    double MsAt(double beat) const;
    // The beat at `ms` milliseconds from the chart's time zero (the inverse of MsAt; in a
    // pause, the pause's beat).
    double BeatAt(double ms) const;
    // Milliseconds of the pauses that MsAt(beat) counts.
    double PausedMsAt(double beat) const;
    bool HasPauses() const { return !stops_.empty() || !delays_.empty(); }
    double BpmAt(double beat) const;
    // The segment holding `beat`: index into Tempos().
    size_t SegmentAt(double beat) const;

    struct Segment {
        double beat;  // where it starts (the first: 0)
        double bpm;
        double ms;  // MsAt(beat) without the pauses
    };
    const std::vector<Segment>& Segments() const { return segments_; }

private:
    double TempoMsAt(double beat) const;
    double TempoBeatAt(double ms) const;

    std::vector<Segment> segments_;
    // Each list by beat, with the sum of the pauses up to and including each one.
    struct Pause {
        double beat;
        double sumMs;
    };
    std::vector<Pause> stops_, delays_;
};
