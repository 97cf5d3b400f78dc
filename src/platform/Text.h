// Text in a Japanese-capable fixed-pitch face, bold and not antialiased, painted
// transparently into a Surface: only the glyphs' pixels change.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/Surface.h"

struct _TTF_Font;

class TextPainter {
public:
    // Finds the face through fontconfig. Throws std::runtime_error when no usable face
    // exists (the game cannot show anything without one).
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Paints UTF-8 `text` with its cell's top-left corner at (x, y); `points` at 96 dpi.
    void Print(Surface& dst, int x, int y, std::string_view text, int points, Rgb colour);
    // Height in pixels of one line at this size.
    int LineHeight(int points);
    // Width in pixels of `text` at this size.
    int Width(std::string_view text, int points);

    const std::string& FontFile() const { return fontFile_; }

private:
    _TTF_Font* Font(int points);

    std::string fontFile_;
    std::map<int, _TTF_Font*> fonts_;
};
