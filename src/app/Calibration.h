// `vellquillonde --calibrate`: the player taps any lane key or button along with a
// steady beat played through the game's own music path; the median of the taps against
// the beat gives the audio offset that puts it in the middle of the GREAT window, which
// is stored in the settings file only when the player confirms it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Io;

inline constexpr int CalibrationTaps = 20;
inline constexpr int CalibrationBeatMs = 500;  // 120 BPM

// The median of the taps' distances from their nearest beat (positive: after it), and
// the audio offset that would put that median in the middle of the GREAT window at
// 120 BPM, within the offset's limits.
struct CalibrationResult {
    int medianMs;
    int offsetMs;
};
CalibrationResult SummariseTaps(std::vector<int> deviationsMs);

// A standard MIDI file of `beats` short clicks, one every CalibrationBeatMs from its very
// first sample.
std::string BeatMidi(int beats);

// Runs the calibration in the window; `report` gets the measurement and what became of
// it. Returns the exit status: 0 when measured (stored or not), 1 when too few taps came
// or the offset could not be stored.
int RunCalibration(Io& io, const std::string& settingsFolder, std::FILE* report);
