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

// The median of the taps' distances from their nearest beat (positive: after it), the
// audio offset that would put that median in the middle of the GREAT window at 120 BPM,
// within the offset's limits, and the spread of the taps: how far apart the quartiles lie,
// the width that holds the middle half of them.
struct CalibrationResult {
    int medianMs;
    int offsetMs;
    int spreadMs;
};
CalibrationResult SummariseTaps(std::vector<int> deviationsMs);

// Taps whose middle half spreads wider than the GREAT window at 120 BPM (70 ms) are too
// scattered to trust: the median of twenty such taps is then uncertain by about ±30 ms
// (95 % of the time), nearly half the window, so the offset could miss the window's middle
// by more than the player can feel; a steady player's taps spread over 20 to 50 ms.
int ScatterLimitMs();

// The folder of the beat files: TMPDIR, or /tmp.
std::string BeatFolder();
// Removes the beat files in `folder` that no running calibration uses: those of this
// user's whose process has ended (a calibration stopped by a signal while its beat was
// being loaded), and those named as earlier versions named them. Returns how many.
int RemoveStaleBeatFiles(const std::string& folder);

// A standard MIDI file of `beats` short clicks, one every CalibrationBeatMs from its very
// first sample.
std::string BeatMidi(int beats);

// Runs the calibration in the window; `report` gets the measurement and what became of
// it. Without a sound device (`soundDevice` false) there is no beat to tap along with: it
// says so and measures nothing. Taps too scattered to trust give no figure: the player
// may tap again. Returns the exit status: 0 when measured (stored or not), 1 when nothing
// was measured (no sound, too few taps, too scattered) or the offset could not be stored.
int RunCalibration(Io& io, const std::string& settingsFolder, std::FILE* report, bool soundDevice);
