// From a chosen own chart to a running song: its folder read again, ready screen,
// pictures, stems, play and results, all through the play loop of the sixteen songs.
#pragma once

#include <cstdint>
#include <string>

#include "songs/SongFolder.h"

struct Game;

// An own chart longer than this many steps is not played (an hour at 136 BPM).
inline constexpr int MaxOwnPlaySteps = 32000;

// Plays difficulty `difficulty` (a FiveFretDifficulty) of the song. False when its play
// never started (the folder changed or can no longer be read, the chart is too long, no
// stem could be opened); the player has been told why.
bool PlayOwnChart(Game& game, const SongEntry& song, int difficulty);

// "pack / title / Expert": how the records file names a chart for a person reading it.
std::string OwnChartLabel(const SongEntry& song, int difficulty);
