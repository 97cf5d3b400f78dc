// Numbers and texts laid out in fixed-width columns, shared by the save file and every
// screen that prints numbers. Texts are UTF-8 and are measured in characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The number as text with a leading blank for the sign (" 30000", "-5").
std::string SignBlank(int64_t number);
// The last `width` characters of `width` blanks followed by `text`: right-aligned, and
// cut from the left when too long.
std::string RightAligned(std::string_view text, size_t width);
// A number in a column of `width` characters: SignBlank right-aligned ("  30000" in 7).
inline std::string NumberColumn(int64_t number, size_t width) {
    return RightAligned(SignBlank(number), width);
}
// A number 0..99 in two digits, with a leading "0" below 10.
std::string TwoDigits(int number);

// Number of characters (code points) of a UTF-8 text.
size_t CharCount(std::string_view text);
// `count` characters starting at character `first` (0-based); shorter at the end.
std::string CharSlice(std::string_view text, size_t first, size_t count);

// Blanks removed from both ends.
std::string Trimmed(std::string_view text);
