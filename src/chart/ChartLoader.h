// Loads a chart file (scrambled ".sdx" or plain text) into the game's loaded chart.
#pragma once

#include <string>

struct Game;

// Loads `name` (relative to the data folder). Returns true when the chart was loaded;
// a refused chart shows a message box naming the file and the fault, empties ChartName
// and leaves the previously loaded chart in place.
bool LoadChart(Game& game, const std::string& name);
