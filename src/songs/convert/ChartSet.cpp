/*
 * Turns a format's raw text value into bounded one-line UTF-8.
 */
#include "songs/convert/ChartSet.h"

#include "chart/ChartText.h"

std::string SongText(std::string_view bytes) {
    while (!bytes.empty() && static_cast<unsigned char>(bytes.front()) <= ' ') bytes.remove_prefix(1);
    while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) <= ' ') bytes.remove_suffix(1);
    std::string text;
    if (IsValidUtf8(bytes)) {
        text = bytes;
    } else {
        // Each byte is taken as Latin-1: 0xE9 becomes the two bytes C3 A9.
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    size_t pos = 0;
    // The cut falls after whole characters, never inside one.
    for (size_t characters = 0; pos < text.size() && characters < MaxSongTextCharacters; ++characters)
        pos += Utf8CharacterLength(text, pos);
    text.resize(pos);
    // Control characters left inside become spaces so the text stays on one line.
    for (char& c : text)
        if (c == '\0' || c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}
