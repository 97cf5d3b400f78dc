// The player's settings file: `settings.txt` in $XDG_CONFIG_HOME/vellquillonde/ (or
// ~/.config/vellquillonde/), beside an optional `gamecontrollerdb.txt` of controller
// mappings. The game reads it at start and never writes it, except for the audio offset
// that --calibrate stores when the player confirms it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "settings/PlayerSettings.h"

inline constexpr const char* SettingsFileName = "settings.txt";
inline constexpr const char* ControllerMappingsFileName = "gamecontrollerdb.txt";

// The settings folder, one trailing separator: $XDG_CONFIG_HOME/vellquillonde/ when that
// is an absolute path, else $HOME/.config/vellquillonde/; empty when neither is known.
std::string SettingsFolder(const std::string& xdgConfigHome, const std::string& home);
// The same from this process's environment.
std::string CurrentSettingsFolder();

// The settings in `folder`'s settings file: the defaults when there is none. Every line
// not taken is reported on `errors` as "<file>:<line>: <why>", one line each, as is a
// file that cannot be read, or only in part. `notes`, when given, gets the same sentences
// with the file named without its folder ("settings.txt:4: ..."), for the window.
PlayerSettings LoadSettings(const std::string& folder, std::FILE* errors, std::vector<std::string>* notes = nullptr);

// Sets the audio offset in `folder`'s settings file, keeping every other line as it is
// (the file and the folder are made when missing). False, with the reason in `why`, when
// it could not be written.
bool StoreAudioOffset(const std::string& folder, int offsetMs, std::string& why);
