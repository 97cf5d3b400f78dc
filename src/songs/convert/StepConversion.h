// A source chart into the game's steps: sixteenth-note steps, one note per step, each step
// starting where the source's tempo map puts it, a lead-in before the first note.
#pragma once

#include <optional>
#include <vector>

#include "chart/StepChart.h"
#include "songs/convert/ChartFigures.h"
#include "songs/convert/ChordRule.h"
#include "songs/convert/TempoMap.h"

struct SourceNote {
    double beat = 0.0;         // quarter notes from the chart's time zero
    int lane = 1;              // 1..5
    double lengthBeats = 0.0;  // how long it is held; 0 for a plain note
};

struct SourceChart {
    TempoMap tempo;
    std::vector<SourceNote> notes;
    double zeroMs = 0.0;  // where beat 0 falls, from the audio's first sample (the delay or offset)
};

// The playfield shows notes this many steps ahead: the first note has at least as many
// steps before it. The chart also ends this many steps after its last note.
inline constexpr int LeadSteps = 16;
// A note held longer than a step is a long note; it becomes its start.
inline constexpr double LongNoteBeats = 0.25;
// Moves of more than this many milliseconds are reported.
inline constexpr double ReportedMoveMs = 15.0;

struct ConversionReport {
    int sourceNotes = 0;       // notes the source chart holds for this difficulty
    int kept = 0;              // notes of the converted chart
    int snapped = 0;           // notes that moved to reach a sixteenth
    double largestMoveMs = 0;  // the largest of those moves
    int movedOver15Ms = 0;
    int chords = 0;             // moments of two or more lanes, each kept as one note
    int chordNotesDropped = 0;  // the other notes of those chords
    int longNotes = 0;          // held notes, each kept as its start
    int merged = 0;             // notes that landed on a step another note already had
    int leftOut = 0;            // notes past the last step a chart may have
    int leadInSteps = 0;        // steps added before the chart's time zero
    int moves = 0;              // pairs of successive notes or chords
    int movesFollowed = 0;      // of those, pairs whose lanes go the way the source's mean lanes go
    LaneFigures before;         // lane measures with each chord at its mean lane
    LaneFigures after;          // lane measures of the converted chart
};

struct ConvertedChart {
    StepChart chart;
    ConversionReport report;
};

// Nothing when the source holds no note (such a difficulty is not offered).
std::optional<ConvertedChart> ConvertToSteps(const SourceChart& source, ChordRule rule = ChordRule::FollowMovement);
