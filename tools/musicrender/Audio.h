// Measurements of a rendered tune: integrated loudness (ITU-R BS.1770-4 / EBU R128),
// sample peak, clipped samples and note onsets.
#pragma once

#include <vector>

#include "Render.h"

// Integrated loudness in LUFS of frames [from, to) (all when `to` is 0): K-weighted,
// 400 ms blocks overlapping by 75 %, an absolute gate at -70 LUFS and a relative gate
// 10 LU under the loudness of the blocks above the absolute gate. -inf when every block is
// gated out.
double IntegratedLoudness(const Pcm& pcm, size_t from = 0, size_t to = 0);

// The largest sample magnitude in dBFS (full scale = 32768).
double PeakDbfs(const Pcm& pcm);

// Samples at either end of the 16-bit range, where the mixer clamps.
long ClippedSamples(const Pcm& pcm);

// Times in milliseconds from the first frame at which a new sound starts: peaks of the
// spectral flux (where new partials come in), each placed at the first sample where the
// high-passed signal rises out of what the 5 ms before it held.
std::vector<double> Onsets(const Pcm& pcm);
