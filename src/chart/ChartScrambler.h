// The scrambled chart line: a seed byte, the plain bytes each XORed with a key that
// depends on its position, and a checksum, all as hexadecimal digit pairs. Also the
// Shift-JIS (code page 932) conversion of the plain bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The multiplier of the position key: key(p) = (S + p * M) mod 256.
constexpr int ChartKeyMultiplier = 73;
// The key of the pair whose first digit is at 1-based character position p.
uint8_t ChartKey(uint8_t seed, size_t p);

// The scrambled line of some plain bytes, upper-case digits, without a line end.
std::string ScrambleChart(std::string_view plainBytes, uint8_t seed);

struct DescrambledBytes {
    bool checksumMatches = false;
    std::string bytes;  // the plain bytes (meaningless when the checksum does not match)
};
// Reads the pairs of a scrambled line and tests its checksum (digits of either case).
DescrambledBytes DescrambleBytes(std::string_view line);

struct DescrambledChart {
    bool checksumMatches = false;
    std::string text;  // UTF-8; empty when the checksum does not match
};
// The decoded chart text of a scrambled line.
DescrambledChart DescrambleChart(std::string_view line);

// Code page 932 bytes to UTF-8. A byte of 129..160 or 224..255 is a lead byte and takes
// the next byte with it as one character; every other byte is one character. A pair or
// byte that has no character in the code page (or a lead byte with no byte after it)
// becomes one "・".
std::string DecodeShiftJis(std::string_view bytes);
// UTF-8 to code page 932 bytes; nothing when the text holds a character the code page
// lacks (or is not valid UTF-8).
std::optional<std::string> EncodeShiftJis(std::string_view text);
