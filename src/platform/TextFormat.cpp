/*
 * Each byte not of the form 10xxxxxx counts as the start of a character; bytes are not otherwise
 * validated.
 */
#include "platform/TextFormat.h"

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset of character `index`, or the text's size when it has fewer characters.
size_t ByteOffsetOfChar(std::string_view text, size_t index) {
    // Continuation bytes are skipped and lead bytes counted. Example: in "aあb" (1+3+1 bytes),
    // index 2 gives offset 4.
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
    // The width blanks in front ensure length >= width, so the subtraction cannot wrap. Example:
    // "-5" in 4 is six characters, and the slice from 2 gives "  -5".
    const size_t length = CharCount(padded);
    return CharSlice(padded, length - width, width);
}

std::string TwoDigits(int number) {
    return (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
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
    // Only the blank is trimmed, not tabs or line breaks.
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return "";
    const size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(begin, end - begin + 1));
}
