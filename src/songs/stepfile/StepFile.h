// Room songs/stepfile/: the reader of step files (.ssc, and the older .sm): the song's
// texts and files and its five-panel charts (steps type pump-single: down-left, up-left,
// centre, up-right, down-right as lanes 1 to 5), each with its timing (tempos, stops,
// delays, warps, fakes) as the conversion needs it. It uses songs/convert/.
#pragma once

#include <cstddef>
#include <string_view>

#include "songs/convert/ChartSet.h"

inline constexpr size_t MaxStepFileBytes = 4 * 1024 * 1024;
inline constexpr int MaxRowsPerMeasure = 768;         // four times the finest measure in use (192 rows)
inline constexpr double MaxStepPauseSeconds = 600.0;  // a stop or delay
inline constexpr double MaxStepOffsetSeconds = 600.0;

// Reads a step file's bytes; `ssc` for the newer kind, whose charts are #NOTEDATA sections
// with tags of their own (a chart's #BPMS make its timing its own; its #OFFSET its own).
//
// Timing: #OFFSET s puts beat 0 at -s seconds of the audio; #BPMS beat=bpm; #STOPS (or
// #FREEZES) beat=s pause after the notes of their beat, #DELAYS beat=s before them; #WARPS
// beat=length skip the beats after their beat (a negative stop skips the beats its seconds
// take), the notes in them not played; #FAKES beat=length make the notes from their beat on
// fakes. Notes: measures of any number of rows; 1 (tap), 2 (hold head) and 4 (roll head)
// are notes; mines, lifts, fakes and tails are not.
ChartSetRead ReadStepFile(std::string_view bytes, bool ssc);
