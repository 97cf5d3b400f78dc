// From a loaded chart to a running song: ready screen, pictures, music, play.
#pragma once

struct Game;

// Runs the whole song (ready screen, play, results or failure). Returns false when the
// song's play never started (its MP3 music could not be opened).
bool SetUpSong(Game& game);
