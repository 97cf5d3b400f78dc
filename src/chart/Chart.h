// Room chart/: reading a song's chart: the field reader, the descrambler, the plain text
// form and the chart loader. It uses files/ and the Game state.
//
// The loaded chart: what one song's play reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "chart/StepChart.h"

constexpr int ChartArraySize = 2001;  // indexes 0..2000
constexpr int MaxChartSteps = 1984;   // the playfield looks 16 steps ahead

struct ChartHeader {
    std::string Title;
    std::string MusicFile;
    std::string BackgroundImage;
    std::string ObjectImage;
    std::string ExtraLine;
};

struct LoadedChart {
    std::string ChartName;  // empty before the first load and after a refused one
    ChartHeader Header;
    std::string ChartCaption;                         // Title followed by one blank
    std::array<uint8_t, ChartArraySize> NoteSteps{};  // 0 empty, 1..5 lane
    std::array<int16_t, ChartArraySize> TempoSteps{};
    std::array<int16_t, ChartArraySize> TempoValues{};
    int16_t TotalSteps = 0;
    int32_t NoteCount = 0;
    // A player's own chart, played in place of the arrays above (which stay empty): its
    // steps and real-valued tempos.
    std::optional<StepChart> Own;
};
