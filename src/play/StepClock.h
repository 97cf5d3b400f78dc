// The step clock's arithmetic: a step is a quarter beat, 15000 / Bpm milliseconds, kept
// in hundredths of a millisecond so that rounding to whole ticks never drifts.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/Chart.h"
#include "play/PlayState.h"

struct StepLength {
    int32_t BaseInterval;      // whole milliseconds
    int16_t IntervalFraction;  // hundredths left over, 0..99
};

// 1500000 / bpm hundredths of a millisecond, rounded down. A tempo below 1 cannot time a
// step; it is taken as 1.
StepLength StepLengthOf(int32_t bpm);

// The length of the interval beginning now: one millisecond longer for the first
// IntervalFraction of every hundred steps.
int32_t IntervalAt(const StepLength& length, int16_t fractionCounter);

// Milliseconds from a step's start within which its note is GREAT: 56 % of the step,
// rounded, at most 75.
int16_t GreatWindowOf(int32_t stepInterval);

// The start of steps 0..TotalSteps of a chart, in milliseconds from the clock's start, as
// RunPlayLoop times them: each interval carries the hundredths by the fraction counter,
// and a tempo entry replaces the interval of the step it names. Tools that line the music
// up with the clock, and the tests of that, read the clock from here.
std::vector<int32_t> StepStartTimes(const LoadedChart& chart);

// Sets the tempo of the play state's clock: its Bpm and the step length that follows.
void SetTempo(PlayState& play, int32_t bpm);
// The step length of the play state's current tempo.
StepLength CurrentLength(const PlayState& play);
// An own chart's clock for the current step: its interval (whole ticks, so that the steps'
// starts, rounded from the chart's own times, never drift), its GREAT window, and the tempo
// shown. A tempo entry shorter than ShownTempoSteps (a step straddling a tempo change, a
// lead-in, a stop) leaves the shown tempo as it was.
inline constexpr int ShownTempoSteps = 4;
void ApplyOwnStep(PlayState& play, const StepChart& chart);
// The tempo an own chart shows at its start: that of its first entry of ShownTempoSteps or
// more steps (of the first entry when none is), rounded, at least 1.
int32_t OpeningBpm(const StepChart& chart);

// Applies the chart's next tempo entry when it names the current step: the step interval
// and the GREAT window follow it at once.
void ApplyTempoChange(PlayState& play, const LoadedChart& chart);
