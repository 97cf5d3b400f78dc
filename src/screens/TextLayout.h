// Small text layouts shared by the screens: numbers in fixed-width columns, numbers read
// back from texts, and cutting texts by characters (UTF-8 code points) rather than bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The number as the platform's conversion writes it, with a leading blank for the sign
// (" 30000", "-5").
std::string SignBlank(int64_t number);
// The last `width` characters of `width` blanks followed by `text`: right-aligned, and
// cut from the left when too long.
std::string RightAligned(std::string_view text, size_t width);
// A number in a column of `width` characters: SignBlank right-aligned ("  30000" in 7).
inline std::string NumberColumn(int64_t number, size_t width) {
    return RightAligned(SignBlank(number), width);
}

// The number that a text begins with: leading blanks skipped, an optional sign, then
// digits up to the first other character; 0 when there are none. Saturates instead of
// overflowing.
int64_t LeadingInteger(std::string_view text);

// The points a song's ResultCode carries: the number from its third character on.
int64_t ResultPoints(std::string_view resultCode);
// total + points, kept within 32 bits.
int32_t SaturatedSum(int32_t total, int64_t points);

// Number of characters (code points) of a UTF-8 text.
size_t CharCount(std::string_view text);
// `count` characters starting at character `first` (0-based); shorter at the end.
std::string CharSlice(std::string_view text, size_t first, size_t count);

// Blanks removed from both ends.
std::string Trimmed(std::string_view text);

// RankNames of a grade number, three blanks for a number outside 0..11 (which only a
// damaged save file could give).
const std::string& RankLabel(int rankIndex);
