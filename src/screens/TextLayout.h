// Room screens/: the screens around the songs: song select, ranking and records, name entry,
// game over and the endings. It uses records/, pictures/, platform/ and the Game state.
//
// Small text helpers of the screens: numbers read back from texts and grade labels.
// The column layouts themselves live in platform/TextFormat.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TextFormat.h"

// The number that a text begins with: leading blanks skipped, an optional sign, then
// digits up to the first other character; 0 when there are none. Saturates instead of
// overflowing.
int64_t LeadingInteger(std::string_view text);

// The points a song's ResultCode carries: the number from its third character on.
int64_t ResultPoints(std::string_view resultCode);
// total + points, kept within 32 bits.
int32_t SaturatedSum(int32_t total, int64_t points);

// RankNames of a grade number, three blanks for a number outside 0..11 (which only a
// damaged save file could give).
const std::string& RankLabel(int rankIndex);
