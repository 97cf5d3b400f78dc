/*
 * Builds a Game with its Io, the built-in chip and mask sheets, and a clock-seeded random engine.
 */
#include "Game.h"

#include <chrono>

#include "play/ChipSheets.h"

Game::Game(Platform& platform, std::string appPath)
    : io(platform, std::move(appPath)),
      PicChip0(BuiltInChipSheet()),
      PicChipMask(BuiltInMaskSheet()),
      random(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())) {}
