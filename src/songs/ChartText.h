// Reading the text of a chart file: fields trimmed, split and read as numbers, the same way
// for every format the songs folder reads.
#pragma once

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace chart_text {

// Without the spaces and control characters at either end.
inline std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// A finite decimal number, trimmed, with an optional leading "+"; nothing else around it.
inline std::optional<double> Number(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The text between separators, at most `most` parts (the rest of the text is left out).
inline std::vector<std::string_view> Split(std::string_view text, char separator,
                                           size_t most = std::numeric_limits<size_t>::max()) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t k = 0; k <= text.size() && parts.size() < most; ++k)
        if (k == text.size() || text[k] == separator) {
            parts.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    return parts;
}

}  // namespace chart_text
