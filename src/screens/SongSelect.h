#pragma once

#include <cstdint>

struct Game;

// What SelectSong leaves in game.SelectedSong when FREE MODE's B asks for the player's own
// songs.
inline constexpr int16_t OwnSongsChosen = -2;

// Offers the songs of game.SelectList; sets game.SelectedSong (or -1 when left with Z, or
// OwnSongsChosen).
void SelectSong(Game& game);
void DrawSongInfo(Game& game, int16_t index);
