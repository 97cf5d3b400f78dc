#pragma once

#include <cstdint>

struct Game;

// Offers the songs of game.SelectList; sets game.SelectedSong (or -1 when left with Z).
void SelectSong(Game& game);
void DrawSongInfo(Game& game, int16_t index);
