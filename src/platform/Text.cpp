#include "platform/Text.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <stdexcept>

namespace {

// Japanese Gothic monospace first; the first face that holds both kana and the symbols
// the screens print wins.
std::string FindFontFile() {
    if (!FcInit()) throw std::runtime_error("fontconfig could not be initialised");
    const char* patterns[] = {"IPAGothic", "monospace:lang=ja", "sans-serif:lang=ja", "monospace"};
    const FcChar32 needed[] = {0x3042 /* あ */, 0x25C6 /* ◆ */, 0x266A /* ♪ */, 0x2190 /* ← */};
    for (const char* text : patterns) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) continue;
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        std::string found;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch) {
            bool all = true;
            for (FcChar32 c : needed) all = all && FcCharSetHasChar(charset, c);
            if (all) found = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
        if (!found.empty()) return found;
    }
    throw std::runtime_error(
        "No Japanese-capable font was found. Install one (for example fonts-ipafont-gothic) "
        "with scripts/install-deps.");
}

}  // namespace

TextPainter::TextPainter() {
    if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    fontFile_ = FindFontFile();
}

TextPainter::~TextPainter() {
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
}

_TTF_Font* TextPainter::Font(int points) {
    auto it = fonts_.find(points);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFontDPI(fontFile_.c_str(), points, 96, 96);
    if (!font) throw std::runtime_error("Cannot open font " + fontFile_ + ": " + TTF_GetError());
    TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    fonts_[points] = font;
    return font;
}

void TextPainter::Print(Surface& dst, int x, int y, std::string_view text, int points, Rgb colour) {
    if (text.empty()) return;
    const std::string copy(text);
    SDL_Color white{255, 255, 255, 255};
    // Solid rendering: an 8-bit picture whose index 0 is the background and every other
    // index a glyph pixel, with no antialiasing.
    SDL_Surface* glyphs = TTF_RenderUTF8_Solid(Font(points), copy.c_str(), white);
    if (!glyphs) return;
    SDL_LockSurface(glyphs);
    const auto* bytes = static_cast<const uint8_t*>(glyphs->pixels);
    for (int row = 0; row < glyphs->h; ++row) {
        const uint8_t* line = bytes + static_cast<size_t>(row) * glyphs->pitch;
        for (int col = 0; col < glyphs->w; ++col)
            if (line[col] != 0) dst.Set(x + col, y + row, colour);
    }
    SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
    dst.MarkDirty();
}

int TextPainter::LineHeight(int points) {
    return TTF_FontHeight(Font(points));
}

int TextPainter::Width(std::string_view text, int points) {
    int w = 0, h = 0;
    const std::string copy(text);
    TTF_SizeUTF8(Font(points), copy.c_str(), &w, &h);
    return w;
}
