/*
 * Turns tempos in beats per minute into whole-millisecond step intervals and GREAT windows for the
 * play clock. A step's length is kept as whole milliseconds plus hundredths, and a fraction
 * counter spreads the hundredths over each hundred steps. StepStartTimes replays that arithmetic
 * over a whole chart. ApplyTempoChange updates a PlayState at each step: for a chart with Own
 * times it uses the rounded own times instead.
 */
#include "play/StepClock.h"

#include <algorithm>
#include <cmath>

StepLength StepLengthOf(int32_t bpm) {
    // 1500000 / bpm is 15000 / bpm in hundredths. For example, 128 gives 11718, so 117 ms and 18
    // hundredths; 120 gives 12500, so 125 ms and 0.
    const int32_t hundredths = 1500000 / std::max<int32_t>(bpm, 1);
    return {hundredths / 100, static_cast<int16_t>(hundredths % 100)};
}

int32_t IntervalAt(const StepLength& length, int16_t fractionCounter) {
    // With 117 and 18, counters 0..17 give 118 and 18..99 give 117. A hundred steps sum to 11718
    // ms, exactly 100 × 117.18.
    return fractionCounter < length.IntervalFraction ? length.BaseInterval + 1 : length.BaseInterval;
}

int16_t GreatWindowOf(int32_t stepInterval) {
    // Rounds 56 % to the nearest millisecond. For example, 125 gives (7000 + 50) / 100 = 70. The
    // cap of 75 is reached from an interval of 134 upward.
    const int32_t window = (stepInterval * 56 + 50) / 100;
    return static_cast<int16_t>(std::min<int32_t>(window, 75));
}

std::vector<int32_t> StepStartTimes(const LoadedChart& chart) {
    const int total = std::clamp<int>(chart.TotalSteps, 0, ChartArraySize);
    // Entry 0 holds the clock's start at 0, so the vector always has at least one element, even
    // when TotalSteps is 0 or below.
    std::vector<int32_t> start(static_cast<size_t>(total) + 1, 0);
    StepLength length = StepLengthOf(chart.TempoValues[0]);
    int16_t fraction = 0;
    int32_t interval = IntervalAt(length, 0);
    size_t nextTempo = 1;
    for (int step = 1; step <= total; ++step) {
        start[static_cast<size_t>(step)] = start[static_cast<size_t>(step) - 1] + interval;
        // The counter moves only while the current tempo has hundredths, so a whole-millisecond
        // tempo leaves it where it stood.
        if (length.IntervalFraction > 0) fraction = static_cast<int16_t>((fraction + 1) % 100);
        interval = IntervalAt(length, fraction);
        // Entry 0 is the opening tempo. Later entries are taken in order, each when its step is
        // reached, and replace the interval that begins at that step.
        if (nextTempo < chart.TempoSteps.size() && chart.TempoSteps[nextTempo] == step) {
            // An entry below 1 is consumed without changing the tempo, as ApplyTempoChange does.
            if (chart.TempoValues[nextTempo] >= 1) {
                length = StepLengthOf(chart.TempoValues[nextTempo]);
                interval = IntervalAt(length, fraction);
            }
            ++nextTempo;
        }
    }
    return start;
}

void SetTempo(PlayState& play, int32_t bpm) {
    play.Bpm = bpm;
    const StepLength length = StepLengthOf(bpm);
    play.BaseInterval = length.BaseInterval;
    play.IntervalFraction = length.IntervalFraction;
}

StepLength CurrentLength(const PlayState& play) {
    return {play.BaseInterval, play.IntervalFraction};
}

namespace {

int32_t RoundedBpm(double bpm) {
    // Rounds to the nearest whole tempo, so 127.6 becomes 128, and keeps it within 1..1000000.
    return static_cast<int32_t>(std::clamp(std::lround(bpm), 1L, 1000000L));
}

int StepsOfEntry(const StepChart& chart, size_t entry) {
    // An entry runs until the next entry's step, or to the end of the steps for the last one. With
    // entries at steps 0 and 2 of 100 steps, they span 2 and 98.
    const int end = entry + 1 < chart.tempos.size() ? chart.tempos[entry + 1].step
                                                    : static_cast<int>(chart.steps.size());
    return end - chart.tempos[entry].step;
}

}  // namespace

int32_t OpeningBpm(const StepChart& chart) {
    if (chart.tempos.empty()) return 1;
    for (size_t entry = 0; entry < chart.tempos.size(); ++entry)
        if (StepsOfEntry(chart, entry) >= ShownTempoSteps) return RoundedBpm(chart.tempos[entry].bpm);
    return RoundedBpm(chart.tempos.front().bpm);
}

void ApplyOwnStep(PlayState& play, const StepChart& chart) {
    const auto step = static_cast<size_t>(std::max<int>(play.StepCount, 0));
    // The last step has no following time to measure, so the clock is left as it was.
    if (step + 1 >= play.OwnStepMs.size()) return;
    const auto tick = [&](size_t n) { return static_cast<int32_t>(std::llround(play.OwnStepMs[n])); };
    // Each start is rounded before differencing, so the intervals telescope. For example, 0, 117.2
    // and 234.4 give 117 and 117, and step n always starts at its rounded own time.
    play.StepInterval = std::max<int32_t>(tick(step + 1) - tick(step), 1);
    play.GreatWindow = GreatWindowOf(play.StepInterval);
    // Advances to the last entry starting at or before the current step.
    while (play.OwnTempo + 1 < chart.tempos.size() && chart.tempos[play.OwnTempo + 1].step <= static_cast<int>(step))
        ++play.OwnTempo;
    if (play.OwnTempo < chart.tempos.size() && StepsOfEntry(chart, play.OwnTempo) >= ShownTempoSteps)
        play.Bpm = RoundedBpm(chart.tempos[play.OwnTempo].bpm);
}

void ApplyTempoChange(PlayState& play, const LoadedChart& chart) {
    if (chart.Own) {
        ApplyOwnStep(play, *chart.Own);
        return;
    }
    // Index 0 is the opening tempo, and an index at or past the arrays' size means no entries
    // remain.
    if (play.NextTempo < 1 || play.NextTempo >= ChartArraySize) return;
    const auto entry = static_cast<size_t>(play.NextTempo);
    if (play.StepCount != chart.TempoSteps[entry]) return;
    // The entry is consumed before its value is checked, so a rejected tempo does not stall the
    // entries after it.
    ++play.NextTempo;
    // A tempo below 1 cannot time a step: such an entry is passed over.
    if (chart.TempoValues[entry] < 1) return;
    SetTempo(play, chart.TempoValues[entry]);
    // The new interval keeps the fraction counter where it stood.
    play.StepInterval = IntervalAt(CurrentLength(play), play.FractionCounter);
    play.GreatWindow = GreatWindowOf(play.StepInterval);
}
