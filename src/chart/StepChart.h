// The steps of a player's own song, converted from the chart its folder holds: one lane
// code per sixteenth-note step and tempo entries with real-valued tempos, timed in
// milliseconds from the first sample of the song's audio. A tempo entry may cover a single
// step (a step that straddles a tempo change of the source, a lead-in, a stop), so that
// every step starts where the source's tempo map puts it. The sixteen shipped charts keep
// their own form (Chart.h) and clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bounds of an own chart: far above a 15-minute song at any tempo a chart is written in.
inline constexpr int MaxStepChartSteps = 65536;
inline constexpr double MinStepChartBpm = 0.01;  // one step of 25 minutes
inline constexpr double MaxStepChartBpm = 1e6;   // one step of 15 microseconds

struct StepTempo {
    int step = 0;      // the first step at this tempo
    double bpm = 0.0;  // a step lasts 15000 / bpm milliseconds
};

struct StepChart {
    std::vector<uint8_t> steps;     // 0 empty, 1..5 a note in that lane
    std::vector<StepTempo> tempos;  // the first at step 0, then strictly increasing steps
    double firstStepMs = 0.0;       // start of step 0 from the audio's first sample; may be negative
};

// Start of steps 0..steps.size() (the last: where the chart ends) in milliseconds from the
// audio's first sample. Each entry's steps are counted from the entry's own start, so no
// rounding accumulates along the song.
std::vector<double> StepStartsMs(const StepChart& chart);

// How many steps hold a note.
int NoteCountOf(const StepChart& chart);

// Whether the chart keeps the rules above (a tempo entry at step 0, steps in order and
// inside the chart, tempos within the bounds, lane codes 0..5, at most MaxStepChartSteps).
bool IsWellFormed(const StepChart& chart);
