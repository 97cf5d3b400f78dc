// Room play/: one song from set-up to results: the step clock, the play loop, judgement,
// the playfield and its chip sheets. It uses chart/, pictures/, platform/, files/ and the
// Game state.
//
// The state of one song's play.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/Chart.h"
#include "play/PressTiming.h"
#include "play/FrameClock.h"

struct PlayState {
    // Clock and tempo
    int16_t StepCount = 0;
    uint32_t StepStartTick = 0;
    int32_t StepInterval = 0;
    int32_t BaseInterval = 0;
    int16_t IntervalFraction = 0;
    int16_t FractionCounter = 0;
    int16_t GreatWindow = 0;
    int32_t Bpm = 0;
    int16_t NextTempo = 1;

    // Notes and keys
    std::array<uint8_t, ChartArraySize> PlayNotes{};
    // An own chart's notes, in place of PlayNotes (empty for the sixteen songs), and the
    // start of each of its steps (and of the end) in ms from the start of step 0.
    std::vector<uint8_t> OwnNotes;
    std::vector<double> OwnStepMs;
    size_t OwnTempo = 0;  // the own chart's tempo entry of the current step
    std::array<uint8_t, 5> KeyLatch{};
    int16_t PressedLane = 0;

    // Score and counts
    int32_t Score = 0;
    int32_t DisplayScore = 0;
    int32_t Combo = 0;
    int32_t MaxCombo = 0;
    int16_t GreatCount = 0;
    int16_t GoodCount = 0;
    int16_t OkCount = 0;
    int16_t BadCount = 0;

    // Life and outcome
    int16_t Life = 24;
    int16_t LifeCharge = 0;
    int16_t AbortState = 0;  // 0 playing or finished, 1 left with Escape, 2 failed

    // Judgement display
    std::string JudgeText;
    uint32_t JudgeTick = 0;
    int16_t JudgeColumn = -1;

    // Drawing constants
    int32_t DrawFirstOffset = 16;
    int32_t DrawLastOffset = -3;
    int32_t ShiftBase = 12;
    int32_t ShiftStep = 4;
    int32_t RowPitch = 16;

    // Where the judged presses fell (the timing marks), and whether the gauge was emptied
    // in a song played on past it.
    PressTimings Timings;
    bool GaugeEmptied = false;
    // The frames drawn between steps (smooth motion).
    FrameClock Frames;
};

// The lane code of a step, 0 for a step outside PlayNotes: the drawing looks 16 steps
// ahead and the judgement one step ahead and three back, so a chart near the arrays' end
// would otherwise read past them.
inline uint8_t NoteAt(const PlayState& play, int step) {
    if (!play.OwnNotes.empty())
        return step >= 0 && static_cast<size_t>(step) < play.OwnNotes.size() ? play.OwnNotes[static_cast<size_t>(step)]
                                                                              : 0;
    return step >= 0 && step < ChartArraySize ? play.PlayNotes[static_cast<size_t>(step)] : 0;
}
inline void ClearNote(PlayState& play, int step) {
    if (!play.OwnNotes.empty()) {
        if (step >= 0 && static_cast<size_t>(step) < play.OwnNotes.size()) play.OwnNotes[static_cast<size_t>(step)] = 0;
        return;
    }
    if (step >= 0 && step < ChartArraySize) play.PlayNotes[static_cast<size_t>(step)] = 0;
}
