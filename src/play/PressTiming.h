// Where the judged presses of a song fell against their steps, as the judgement sees them:
// the FAST and SLOW marks beside a judgement, and the median shown on the results with
// the audio offset that would centre it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "chart/Chart.h"

struct PressTimings {
    // The latest judged press: -1 before its step's start (FAST), 1 after the middle of the
    // GREAT window (SLOW), 0 between.
    int16_t latest = 0;
    int16_t count = 0;
    // Each judged press: milliseconds after its step's start (negative: before it), and the
    // middle of the GREAT window at the time.
    std::array<int16_t, ChartArraySize> offsets{};
    std::array<int16_t, ChartArraySize> middles{};
};

// A judged press `offsetMs` after its step's start with a GREAT window of `greatWindow` ms.
void NotePress(PressTimings& timings, int32_t offsetMs, int16_t greatWindow);

struct PressSummary {
    int medianMs;  // of the presses against their steps' starts
    // The audio offset that would put the median in the middle of the GREAT window, as
    // the calibration computes it from `currentOffsetMs`; set when the median lies more than
    // a quarter of the window from its middle.
    std::optional<int> betterOffsetMs;
};
// Nothing when no press was judged.
std::optional<PressSummary> SummarisePresses(const PressTimings& timings, int currentOffsetMs);
