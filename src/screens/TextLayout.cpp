#include "screens/TextLayout.h"

#include <algorithm>
#include <limits>

#include "records/Catalogue.h"

namespace {
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset of character `index`, or the text's size when it has fewer characters.
size_t ByteOffsetOfChar(std::string_view text, size_t index) {
    size_t offset = 0;
    for (size_t seen = 0; offset < text.size(); ++offset) {
        if (IsContinuationByte(text[offset])) continue;
        if (seen++ == index) return offset;
    }
    return text.size();
}
}  // namespace

std::string SignBlank(int64_t number) {
    return number < 0 ? std::to_string(number) : " " + std::to_string(number);
}

std::string RightAligned(std::string_view text, size_t width) {
    std::string padded = std::string(width, ' ') + std::string(text);
    const size_t length = CharCount(padded);
    return CharSlice(padded, length - width, width);
}

int64_t LeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 10 - 1;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > limit) {
            value = std::numeric_limits<int64_t>::max();
            break;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

int64_t ResultPoints(std::string_view resultCode) {
    return resultCode.size() > 2 ? LeadingInteger(resultCode.substr(2)) : 0;
}

int32_t SaturatedSum(int32_t total, int64_t points) {
    constexpr int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{total} + points, low, high));
}

size_t CharCount(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if (!IsContinuationByte(c)) ++count;
    return count;
}

std::string CharSlice(std::string_view text, size_t first, size_t count) {
    const size_t begin = ByteOffsetOfChar(text, first);
    const std::string_view rest = text.substr(begin);
    return std::string(rest.substr(0, ByteOffsetOfChar(rest, count)));
}

std::string Trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return "";
    const size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(begin, end - begin + 1));
}

const std::string& RankLabel(int rankIndex) {
    static const std::string unknown = "   ";
    if (rankIndex < 0 || rankIndex >= static_cast<int>(RankNames.size())) return unknown;
    return RankNames[static_cast<size_t>(rankIndex)];
}
