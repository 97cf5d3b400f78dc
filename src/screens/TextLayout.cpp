/*
 * Implements the number and grade text helpers declared in TextLayout.h.
 */
#include "screens/TextLayout.h"

#include <algorithm>
#include <limits>

#include "records/Catalogue.h"

int64_t LeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The check comes before multiplying: a value not above limit stays within int64 after *10
    // plus a digit, and a larger one saturates, to the negative maximum when a minus sign was
    // read.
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
    // Codes of two characters or fewer carry no points.
    return resultCode.size() > 2 ? LeadingInteger(resultCode.substr(2)) : 0;
}

int32_t SaturatedSum(int32_t total, int64_t points) {
    constexpr int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    // Summed in 64 bits, then clamped: 2,147,483,000 + 1,000 gives 2,147,483,647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{total} + points, low, high));
}

const std::string& RankLabel(int rankIndex) {
    static const std::string unknown = "   ";
    if (rankIndex < 0 || rankIndex >= static_cast<int>(RankNames.size())) return unknown;
    return RankNames[static_cast<size_t>(rankIndex)];
}
