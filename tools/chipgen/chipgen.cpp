// Draws the two built-in sprite sheets of the playfield and writes them as PNG files:
//   chips.png    cell 0 the note (yellow disc, dark-yellow outline), cells 1..5 the lane
//                markers at rest (green ring with Z X C V B), cells 6..10 plain white;
//   chipmask.png white exactly where the chip cell is not white, black elsewhere; cells
//                6..10 repeat the silhouettes of cells 1..5 so a pressed marker is drawn
//                in white through the same shape.
// Usage: chipgen <output folder> [bold serif font file]
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdio>
#include <string>

#include "pictures/Pictures.h"
#include "platform/Surface.h"
#include "play/ChipGeometry.h"

namespace {

constexpr const char* DefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
constexpr const char* Letters = "ZXCVB";

// A letter's ink as a 32 x 32 stencil.
struct Glyph {
    std::array<std::array<bool, ChipCell>, ChipCell> ink{};
};

// Ink of one character rendered without antialiasing at a pixel size.
struct Ink {
    SDL_Surface* surface = nullptr;
    int left = 0, top = 0, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Ink Render(const std::string& fontFile, char letter, int pixelSize) {
    Ink ink;
    TTF_Font* font = TTF_OpenFont(fontFile.c_str(), pixelSize);
    if (!font) return ink;
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    const char text[2] = {letter, 0};
    ink.surface = TTF_RenderUTF8_Solid(font, text, SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
    if (!ink.surface) return ink;
    ink.left = ink.surface->w;
    ink.top = ink.surface->h;
    SDL_LockSurface(ink.surface);
    for (int y = 0; y < ink.surface->h; ++y)
        for (int x = 0; x < ink.surface->w; ++x) {
            if (static_cast<const uint8_t*>(ink.surface->pixels)[y * ink.surface->pitch + x] == 0) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    SDL_UnlockSurface(ink.surface);
    return ink;
}

// The letter at the size whose ink is exactly LetterHeight pixels high, centred in the
// cell. Fails when no size gives that height or the width falls outside the allowed range.
bool DrawLetter(const std::string& fontFile, char letter, Glyph& glyph) {
    for (int size = 8; size <= 48; ++size) {
        Ink ink = Render(fontFile, letter, size);
        if (!ink.surface) return false;
        const bool fits = ink.Height() == LetterHeight;
        if (fits) {
            const int w = ink.Width();
            if (w < LetterMinWidth || w > LetterMaxWidth) {
                std::fprintf(stderr, "%c is %d pixels wide at %d pixels high\n", letter, w, LetterHeight);
                SDL_FreeSurface(ink.surface);
                return false;
            }
            const int x0 = (ChipCell - w) / 2, y0 = (ChipCell - LetterHeight) / 2;
            SDL_LockSurface(ink.surface);
            for (int y = 0; y < LetterHeight; ++y)
                for (int x = 0; x < w; ++x)
                    glyph.ink[y0 + y][x0 + x] =
                        static_cast<const uint8_t*>(
                            ink.surface->pixels)[(ink.top + y) * ink.surface->pitch + ink.left + x] != 0;
            SDL_UnlockSurface(ink.surface);
        }
        SDL_FreeSurface(ink.surface);
        if (fits) return true;
    }
    std::fprintf(stderr, "no size of the font draws %c %d pixels high\n", letter, LetterHeight);
    return false;
}

void DrawNote(Surface& chips) {
    for (int y = 0; y < ChipCell; ++y)
        for (int x = 0; x < ChipCell; ++x)
            if (InDisc(x, y)) chips.Set(x, y, OnDiscOutline(x, y) ? Colour::DarkYellow : Colour::Yellow);
}

void DrawMarker(Surface& chips, int cell, const Glyph& glyph) {
    for (int y = 0; y < ChipCell; ++y)
        for (int x = 0; x < ChipCell; ++x)
            if (OnDiscOutline(x, y) || glyph.ink[y][x]) chips.Set(cell * ChipCell + x, y, Colour::Green);
}

// White where the chip is not white; cells 6..10 take the shapes of cells 1..5.
Surface MaskOf(const Surface& chips) {
    Surface mask(chips.Width(), chips.Height(), Colour::Black);
    for (int cell = 0; cell < ChipCells; ++cell) {
        const int source = cell >= 6 ? cell - 5 : cell;
        for (int y = 0; y < ChipCell; ++y)
            for (int x = 0; x < ChipCell; ++x)
                if (chips.At(source * ChipCell + x, y) != Colour::White)
                    mask.Set(cell * ChipCell + x, y, Colour::White);
    }
    return mask;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: chipgen <output folder> [bold serif font file]\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const std::string fontFile = argc > 2 ? argv[2] : DefaultFont;
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "SDL_ttf: %s\n", TTF_GetError());
        return 1;
    }

    Surface chips(ChipCell * ChipCells, ChipCell, Colour::White);
    DrawNote(chips);
    for (int k = 0; k < 5; ++k) {
        Glyph glyph;
        if (!DrawLetter(fontFile, Letters[k], glyph)) return 1;
        DrawMarker(chips, k + 1, glyph);
    }
    const Surface mask = MaskOf(chips);

    if (!SavePng(chips, folder + "chips.png") || !SavePng(mask, folder + "chipmask.png")) {
        std::fprintf(stderr, "cannot write the sheets into %s\n", folder.c_str());
        return 1;
    }
    TTF_Quit();
    return 0;
}
