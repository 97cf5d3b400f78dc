// Room app/: the program from main() to its end: start-up, the title menu and the game
// modes. It may use every other room; main() alone picks the desktop's platform (sdl/).
#pragma once

#include <string>
#include <vector>

#include "Game.h"
#include "files/GameFolders.h"
#include "songs/SongRoots.h"

class Platform;
struct Game;

// Runs the game on this platform with these folders (and the player's audio offset, what
// was said on standard error before, for the title screen, and the player's choices), from
// start-up to the end of the program, the player's own songs looked for in `songPlaces`;
// returns the exit code.
int RunProgram(Platform& platform, const GameFolders& folders, int audioOffsetMs = 0,
               std::vector<std::string> notices = {}, SongPlaces songPlaces = {}, const GameOptions& options = {});
// The same for the portable folder at `appPath`, records beside the data.
int RunProgram(Platform& platform, const std::string& appPath);
// The same on a game made by the caller, who can then watch its state as it runs.
int RunProgram(Game& game);
