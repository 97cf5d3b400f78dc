#pragma once

#include <string>

class Platform;

// Runs the game on this platform with this application folder, from start-up to the
// end of the program; returns the exit code.
int RunProgram(Platform& platform, const std::string& appPath);
