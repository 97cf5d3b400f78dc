/*
 * Works on a chart as one lane per step. MeasureLanes counts neighbouring pairs and three-note
 * groups, and DifficultyFigure blends note density, the densest two seconds and the longest run.
 * LevelOf places a figure among LevelBounds, and ContentHash hashes the chart's text written with
 * an empty header.
 */
#include "songs/convert/ChartFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/Chart.h"
#include "chart/StepChartText.h"

LaneFigures MeasureLanes(const std::vector<LanedStep>& notes) {
    LaneFigures figures;
    for (size_t i = 1; i < notes.size(); ++i) {
        // Steps one apart form a pair; a jump is a lane change of three or more, such as lane 1 to
        // lane 4.
        if (notes[i].step - notes[i - 1].step == 1) {
            ++figures.pairs;
            figures.jumps += std::abs(notes[i].lane - notes[i - 1].lane) >= 3;
        }
        if (i >= 2 && notes[i].step - notes[i - 1].step <= 2 && notes[i - 1].step - notes[i - 2].step <= 2) {
            ++figures.groups;
            // The group turns when its two lane changes have opposite signs: lanes 1, 3, 2 give 2
            // × −1 < 0. A repeated lane gives 0 and is no turn.
            figures.turns += (notes[i - 1].lane - notes[i - 2].lane) * (notes[i].lane - notes[i - 1].lane) < 0;
        }
    }
    return figures;
}

std::vector<LanedStep> LanedSteps(const std::vector<uint8_t>& steps) {
    std::vector<LanedStep> notes;
    for (size_t s = 0; s < steps.size(); ++s)
        if (steps[s]) notes.push_back({static_cast<int>(s), static_cast<double>(steps[s])});
    return notes;
}

double DifficultyFigure(const std::vector<uint8_t>& steps, const std::vector<double>& startsMs) {
    std::vector<double> times;
    std::vector<size_t> noteSteps;
    for (size_t s = 0; s < steps.size() && s < startsMs.size(); ++s)
        if (steps[s]) {
            times.push_back(startsMs[s]);
            noteSteps.push_back(s);
        }
    if (times.empty()) return 0.0;
    // A single note counts over one second, so its mean is 1.
    const double span = times.size() > 1 ? (times.back() - times.front()) / 1000.0 : 1.0;
    const double mean = static_cast<double>(times.size()) / span;
    size_t peak = 0;
    // j trails i so that every note from j to i lies within two seconds. peak is the largest such
    // count, halved below into notes per second.
    for (size_t i = 0, j = 0; i < times.size(); ++i) {
        while (times[i] - times[j] >= 2000.0) ++j;
        peak = std::max(peak, i - j + 1);
    }
    int run = 1, longest = 1;
    for (size_t i = 1; i < noteSteps.size(); ++i) {
        run = noteSteps[i] - noteSteps[i - 1] == 1 ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return 0.6 * mean + 0.4 * (static_cast<double>(peak) / 2.0) + 0.08 * longest;
}

int LevelOf(double figure) {
    int level = 1;
    // The level is one more than the number of bounds reached: a figure of 3.0 reaches 2.00 and
    // 2.85, so it is level 3.
    for (double bound : LevelBounds) level += figure >= bound;
    return level;
}

int LevelOf(const StepChart& chart) {
    return LevelOf(DifficultyFigure(chart.steps, StepStartsMs(chart)));
}

std::string ContentHash(const StepChart& chart) {
    // The empty header keeps the title and files out of the hash.
    const std::string text = WriteStepChartText(ChartHeader{}, chart);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    // Room for sixteen hexadecimal digits and the terminating zero.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}
