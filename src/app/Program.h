#pragma once

#include <string>

class Platform;
struct Game;

// Runs the game on this platform with this application folder, from start-up to the
// end of the program; returns the exit code.
int RunProgram(Platform& platform, const std::string& appPath);
// The same on a game made by the caller, who can then watch its state as it runs.
int RunProgram(Game& game);
