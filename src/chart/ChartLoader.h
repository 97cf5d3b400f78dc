// Loads a chart file (scrambled ".sdx" or plain text) into the game's loaded chart.
#pragma once

#include <string>

#include "chart/Chart.h"
#include "chart/ChartText.h"

struct Game;

// The temporary file a scrambled chart's text passes through, in the data folder.
inline constexpr const char* ChartTempFileName = "sdata.dat";

// Loads `name` (relative to the data folder). Returns true when the chart was loaded;
// a refused chart shows a message box naming the file and the fault, empties ChartName
// and leaves the previously loaded chart in place.
bool LoadChart(Game& game, const std::string& name);

// LoadChart without the message box: reads `dataPath` + `name` into `chart` (ChartName
// included) and returns ChartFault::None, or empties chart.ChartName, leaves the rest of
// `chart` as it was and returns the fault. A scrambled chart passes through the
// temporary file in `dataPath`.
ChartFault ReadChartFile(const std::string& dataPath, const std::string& name, LoadedChart& chart);
