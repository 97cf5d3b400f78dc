// Text in a Japanese-capable fixed-pitch face, bold and not antialiased, painted
// transparently into a Surface: only the glyphs' pixels change.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
    // The pixels a text covers, from the top-left corner it is printed at: each (column,
    // row) packed as column | row << 16.
    struct Ink {
        std::vector<uint32_t> pixels;
    };

    _TTF_Font* Font(int points);
    const Ink& InkOf(const std::string& text, int points);

    Face face_;
    std::map<int, _TTF_Font*> fonts_;
    // Texts printed lately (the play screen prints the same few many times a second), so
    // that each is rendered once; dropped whole when it grows past a bound.
    std::map<std::pair<int, std::string>, Ink> inks_;
};

// The longest start of `line` (in characters) that fits `width` pixels at this size, at
// least one character.
size_t FittingChars(TextPainter& text, const std::string& line, int width, int points);
// `line` as it fits `width` pixels at this size: whole, or its longest start that fits
// with "…" after it.
std::string FittedText(TextPainter& text, const std::string& line, int width, int points);
// The message's lines at this size: split at line breaks (CR, LF or CR LF) and wrapped to
// `width` pixels, between words where a line has blanks, anywhere in a long word.
std::vector<std::string> WrapText(TextPainter& text, const std::string& message, int width, int points);
