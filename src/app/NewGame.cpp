// A new Game: its window and folders, the built-in chip sheets, and a clock-seeded random
// source. Kept in app/, which creates the Game; the state itself is declared in src/Game.h.
#include "Game.h"

#include <chrono>

#include "play/ChipSheets.h"

Game::Game(Platform& platform, const GameFolders& folders)
    : io(platform, folders),
      PicChip0(BuiltInChipSheet()),
      PicChipMask(BuiltInMaskSheet()),
      random(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())) {}

Game::Game(Platform& platform, const std::string& appPath) : Game(platform, PortableFolders(appPath)) {}
