#pragma once

struct Game;

void RunGameMode(Game& game);
// Loads and plays game.SelectedSong. Returns false when the song could not start (its
// chart was refused or its music could not be opened).
bool PlaySong(Game& game);
void ApplyStageResult(Game& game);
