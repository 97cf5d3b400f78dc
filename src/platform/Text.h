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

    const std::string& FontFile() const { return face_.file; }

    // The face found, and whether it is drawn from its own bold weight (clean at small
    // sizes) or made bold by the renderer (a regular face, the fallback).
    struct Face {
        std::string file;
        bool ownBold = false;
    };

private:
    _TTF_Font* Font(int points);

    Face face_;
    std::map<int, _TTF_Font*> fonts_;
};
