/*
 * Splits chart text into fields and judges them as numbers. Next moves one cursor through the
 * text, reading a quoted or unquoted field and then consuming one delimiter, so callers alternate
 * AtEnd and Next. IsNumericField and LeadingNumber share one grammar, NumberPrefixLength, and
 * NumberValue converts only text that grammar accepted.
 */
#include "chart/FieldReader.h"

#include <charconv>
#include <cmath>

std::string FieldReader::Next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;

    std::string value;
    // A quoted value stops at the closing quote or at the line's end, and whatever follows it up
    // to the delimiter is dropped, so a quoted a,b followed by x and a comma gives a,b.
    if (pos_ < text_.size() && text_[pos_] == '"') {
        const size_t start = ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
        value.assign(text_.substr(start, pos_ - start));
        while (pos_ < text_.size() && !IsFieldEnd(text_[pos_])) ++pos_;
    } else {
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsFieldEnd(text_[pos_])) ++pos_;
        value.assign(text_.substr(start, pos_ - start));
    }
    SkipDelimiter();
    return value;
}

void FieldReader::SkipDelimiter() {
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_++];
    // CR LF counts as one line end, so a, CR LF, CR LF, b reads as a, then an empty field, then b.
    if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view SkipLeadingBlanks(std::string_view s) {
    size_t start = 0;
    while (start < s.size() && IsBlank(s[start])) ++start;
    return s.substr(start);
}

std::string_view TrimBlanks(std::string_view s) {
    s = SkipLeadingBlanks(s);
    size_t end = s.size();
    while (end > 0 && IsBlank(s[end - 1])) --end;
    return s.substr(0, end);
}

// Length of the longest number at the start of s: [+-] digits [. digits] [e [+-] digits],
// with at least one digit before the exponent. 0 when s starts with no number.
size_t NumberPrefixLength(std::string_view s) {
    size_t p = 0;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    size_t digits = 0;
    while (p < s.size() && IsDigit(s[p])) ++p, ++digits;
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (p < s.size() && IsDigit(s[p])) ++p, ++digits;
    }
    // A sign or a point alone gives 0. An exponent without digits is left out, so "1.5e" gives 3
    // and "2e+" gives 1.
    if (digits == 0) return 0;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
        const size_t exponentStart = q;
        while (q < s.size() && IsDigit(s[q])) ++q;
        if (q > exponentStart) p = q;
    }
    return p;
}

// Converts a text that NumberPrefixLength accepted whole. A value too small for a double
// reads as 0; one too large as infinity (and so out of every range).
double NumberValue(std::string_view number) {
    bool negative = false;
    // The sign is applied at the end because from_chars accepts no leading plus.
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // On this error from_chars leaves value untouched. So a negative exponent reads as 0
    // ("1e-400") and any other overflow reads as infinity ("1e400").
    if (error == std::errc::result_out_of_range) {
        const size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

}  // namespace

bool IsNumericField(std::string_view field) {
    const std::string_view trimmed = TrimBlanks(field);
    // Blanks on both sides are trimmed first, so " 12 " is numeric while "12x" and an empty or
    // all-blank field are not.
    return !trimmed.empty() && NumberPrefixLength(trimmed) == trimmed.size();
}

double LeadingNumber(std::string_view field) {
    const std::string_view s = SkipLeadingBlanks(field);
    const size_t length = NumberPrefixLength(s);
    return length == 0 ? 0.0 : NumberValue(s.substr(0, length));
}

std::optional<int16_t> RoundToInt16(double value) {
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    // The negated test refuses NaN as well. 2.5 gives 2 and 3.5 gives 4, while 32767.5 gives
    // 32768, which is refused.
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
    return static_cast<int16_t>(rounded);
}
