// What notes.mid and notes.chart give: one tempo map and the guitar part's notes of each
// difficulty, with the chart's own texts where the file holds them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "songs/convert/StepConversion.h"

enum FiveFretDifficulty : int { Easy = 0, Medium = 1, Hard = 2, Expert = 3 };
inline constexpr int FiveFretDifficulties = 4;
inline constexpr const char* DifficultyNames[FiveFretDifficulties] = {"Easy", "Medium", "Hard", "Expert"};

// Bounds of a chart file and of what it may hold.
inline constexpr size_t MaxNotesFileBytes = 4 * 1024 * 1024;
inline constexpr size_t MaxNotesPerDifficulty = 100000;
inline constexpr size_t MaxTempoChanges = 100000;
inline constexpr double MinSourceBpm = 1.0;
inline constexpr double MaxSourceBpm = 10000.0;

struct FiveFretCharts {
    TempoMap tempo;
    std::array<std::vector<SourceNote>, FiveFretDifficulties> notes;
    std::optional<double> offsetMs;      // notes.chart's Offset
    std::string title, artist, charter;  // notes.chart's [Song] texts, when given
};

// A reader's outcome: the charts, or a sentence (starting lower case, without the file's
// folder) on why there are none.
struct FiveFretRead {
    std::optional<FiveFretCharts> charts;
    std::string fault;
};
