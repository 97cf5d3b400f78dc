// Figures of a chart in steps: the lane measures of the content report, the difficulty
// figure and the level (♪ marks) calibrated on the sixteen shipped charts, and the content
// hash that keys an own chart's records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/StepChart.h"

// One note of a chart for the lane measures: its step and its lane (a chord's mean lane
// may lie between two lanes).
struct LanedStep {
    int step;
    double lane;
};

struct LaneFigures {
    int pairs = 0;   // notes on back-to-back steps
    int jumps = 0;   // of those, pairs three lanes or more apart
    int groups = 0;  // three notes in a row with gaps of at most two steps
    int turns = 0;   // of those, groups that change direction
    double JumpShare() const { return pairs ? static_cast<double>(jumps) / pairs : 0.0; }
    double TurnShare() const { return groups ? static_cast<double>(turns) / groups : 0.0; }
};
LaneFigures MeasureLanes(const std::vector<LanedStep>& notes);
std::vector<LanedStep> LanedSteps(const std::vector<uint8_t>& steps);

// 0.6 × notes per second (first note to last) + 0.4 × notes per second in the densest two
// seconds + 0.08 × the longest run of notes on back-to-back steps: the content report's
// difficulty figure. `startsMs` holds the start of every step (at least steps.size()).
double DifficultyFigure(const std::vector<uint8_t>& steps, const std::vector<double>& startsMs);

// The level 1..7 of a difficulty figure. The bounds lie halfway between the figures of the
// shipped charts of neighbouring levels (the test that keeps them reads those charts).
inline constexpr double LevelBounds[6] = {2.00, 2.85, 3.27, 4.08, 5.04, 6.05};
int LevelOf(double figure);
int LevelOf(const StepChart& chart);

// A hash of the steps, tempo entries and first step's time (not of the title or files):
// the same chart from any folder gets the same key. 16 hexadecimal digits.
std::string ContentHash(const StepChart& chart);
