// From a loaded chart to a running song: ready screen, pictures, music, play.
#pragma once

struct Game;
struct Io;

// The ready screen's wait before a song's clock starts.
inline constexpr int ReadyWaitMs = 2500;

// Runs the whole song (ready screen, play, results or failure). Returns false when the
// song's play never started (its MP3 music could not be opened).
bool SetUpSong(Game& game);

// The set-up that every song shares: the menu's keys let go, "Are You Ready?" typed, the
// built-in chip sheet as the working one.
void WaitForSongKeysUp(Io& io);
void TypeReadyText(Io& io);
void PrepareBuiltInChips(Game& game);
