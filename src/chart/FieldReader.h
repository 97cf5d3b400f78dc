// The sequential field reader that chart text is read with, and the number rules of its
// fields: the numeric test, the value at the start of a field, and rounding to a 16-bit
// whole number with halves going to the even neighbour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reads fields separated by commas and line ends (CR LF, LF or CR). Leading blanks of a
// field are skipped; a field that begins with a double quote runs to the next double
// quote (or the line's end) and the rest of it up to the next comma or line end is
// skipped; an empty line, or nothing between two commas, is an empty field. Trailing
// blanks of an unquoted field are kept.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The next field; the empty text once the end is reached.
    std::string Next();

private:
    bool IsFieldEnd(char c) const { return c == ',' || c == '\r' || c == '\n'; }
    void SkipDelimiter();

    std::string_view text_;
    size_t pos_ = 0;
};

// Whether the whole field reads as a number: an optional sign, digits with at most one
// decimal point, an optional exponent, with blanks around it allowed.
bool IsNumericField(std::string_view field);
// The number at the start of a field (after blanks), 0 when it starts with none.
double LeadingNumber(std::string_view field);
// Rounds to the nearest whole number, halves to the even neighbour; nothing when the
// result lies outside -32768..32767.
std::optional<int16_t> RoundToInt16(double value);
