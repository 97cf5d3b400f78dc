// Start-up and the two normal ways the program ends.
#pragma once

struct Game;

// Prepares the tables and the saved records, and wires the window's close box to
// CloseWindow. The window and its caption already exist.
void StartUp(Game& game);
// The title menu's EXIT: save, free the MP3 player, end (throws ProgramEnd).
[[noreturn]] void ExitProgram(Game& game);
// The window's close box: stop MIDI, save, free the MP3 player, end (throws ProgramEnd).
[[noreturn]] void CloseWindow(Game& game);
