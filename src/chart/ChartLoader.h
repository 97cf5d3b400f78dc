// Loads a chart file (scrambled ".sdx" or plain text) into the game's loaded chart.
#pragma once

#include <cstddef>
#include <string>

#include "chart/Chart.h"
#include "chart/ChartText.h"

struct Game;

// The largest chart file read. The biggest valid plain chart holds five header fields
// (file names of up to 4096 bytes each), 2001 tempo entries of up to 15 bytes
// ("-32768,-32768" and a line end) and 1984 steps of up to 4 bytes, each on its own line:
// about 62 KB. A larger file is refused unread, so a huge one costs no more than a valid
// one. A scrambled file holds two digits for each byte of its text.
inline constexpr size_t MaxPlainChartBytes = 256 * 1024;
inline constexpr size_t MaxScrambledChartBytes = 2 * MaxPlainChartBytes + 16;

// Loads `name` (relative to the data folder). Returns true when the chart was loaded;
// a refused chart shows a message box naming the file and the fault, empties ChartName
// and leaves the previously loaded chart in place.
bool LoadChart(Game& game, const std::string& name);

// LoadChart without the message box: reads `dataPath` + `name` into `chart` (ChartName
// included) and returns ChartFault::None, or empties chart.ChartName, leaves the rest of
// `chart` as it was and returns the fault. Reads the file and writes nothing, so loads
// may run side by side on one folder. `encoding`, when given, tells how the text was read.
ChartFault ReadChartFile(const std::string& dataPath, const std::string& name, LoadedChart& chart,
                         ChartEncoding* encoding = nullptr);
