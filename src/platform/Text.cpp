#include "platform/Text.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/TextFormat.h"

namespace {

// Kana, a kanji of the game's messages and the symbols the screens print.
constexpr FcChar32 NeededCharacters[] = {0x3042 /* あ */, 0x7528 /* 用 */, 0x25C6 /* ◆ */, 0x266A /* ♪ */,
                                         0x2190 /* ← */};

// A face's own bold weight keeps M, W, m, w and the period open at 11 to 20 points,
// where the renderer's emboldening of a regular face fills them in; so a monospaced
// Japanese bold face comes first, and a regular one, emboldened, only when none exists.
struct Candidate {
    const char* pattern;
    bool ownBold;
};
constexpr Candidate Candidates[] = {
    {"MigMix 1M:style=Bold", true}, {"monospace:lang=ja:weight=bold", true}, {"IPAGothic", false},
    {"monospace:lang=ja", false},   {"sans-serif:lang=ja", false},           {"monospace", false},
};

// Whether the font file itself is a bold, fixed-pitch face. The matched pattern cannot
// tell: fontconfig fills the properties a font lacks from the request.
bool IsMonospacedBold(const FcChar8* file) {
    int count = 0;
    FcPattern* own = FcFreeTypeQuery(file, 0, nullptr, &count);
    if (!own) return false;
    int weight = 0, spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(own, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(own, FC_SPACING, 0, &spacing);
    FcPatternDestroy(own);
    return weight >= FC_WEIGHT_BOLD && spacing != FC_PROPORTIONAL;
}

TextPainter::Face FindFace() {
    if (!FcInit()) throw std::runtime_error("fontconfig could not be initialised");
    for (const Candidate& candidate : Candidates) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(candidate.pattern));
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
            bool usable = !candidate.ownBold || IsMonospacedBold(file);
            for (FcChar32 c : NeededCharacters) usable = usable && FcCharSetHasChar(charset, c);
            if (usable) found = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
        if (!found.empty()) return {found, candidate.ownBold};
    }
    throw std::runtime_error(
        "No Japanese-capable font was found. Install one (for example fonts-migmix) "
        "with scripts/install-deps.");
}

// The text cell: one em high at 96 dpi (16 pixels at 12 points), with the baseline
// where a Japanese Gothic face keeps it, 0.88 em below the top.
double EmPixels(int points) {
    return points * 96.0 / 72.0;
}
int CellHeight(int points) {
    return static_cast<int>(std::lround(EmPixels(points)));
}
int CellBaseline(int points) {
    return static_cast<int>(std::lround(EmPixels(points) * 0.88));
}

// Coverage (0..255) from which an antialiased pixel of a bold face counts as ink: high
// enough that the narrow gaps inside M, W, m and w stay open.
constexpr int InkCoverage = 180;
// How many printed texts are kept rendered.
constexpr size_t KeptInks = 256;

}  // namespace

TextPainter::TextPainter() {
    if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    face_ = FindFace();
}

TextPainter::~TextPainter() {
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
}

_TTF_Font* TextPainter::Font(int points) {
    auto it = fonts_.find(points);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFontDPI(face_.file.c_str(), points, 96, 96);
    if (!font) throw std::runtime_error("Cannot open font " + face_.file + ": " + TTF_GetError());
    if (face_.ownBold) {
        TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    } else {
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        TTF_SetFontHinting(font, TTF_HINTING_MONO);
    }
    fonts_[points] = font;
    return font;
}

const TextPainter::Ink& TextPainter::InkOf(const std::string& text, int points) {
    const auto key = std::make_pair(points, text);
    if (const auto found = inks_.find(key); found != inks_.end()) return found->second;
    if (inks_.size() >= KeptInks) inks_.clear();
    Ink& ink = inks_[key];
    TTF_Font* font = Font(points);
    SDL_Color white{255, 255, 255, 255}, black{0, 0, 0, 255};
    // Both renderings give an 8-bit picture whose index 0 is the background. Solid
    // rendering has no antialiasing (every other index is ink); shaded rendering grades
    // the edges, and only well-covered pixels are painted, so the text stays two-coloured.
    SDL_Surface* glyphs = face_.ownBold ? TTF_RenderUTF8_Shaded(font, text.c_str(), white, black)
                                        : TTF_RenderUTF8_Solid(font, text.c_str(), white);
    if (!glyphs) return ink;
    int threshold = 1, top = 0;
    if (face_.ownBold) {
        const int levels = glyphs->format->palette ? glyphs->format->palette->ncolors : 256;
        threshold = std::max(1, (InkCoverage * (levels - 1) + 254) / 255);
        top = CellBaseline(points) - TTF_FontAscent(font);
    }
    SDL_LockSurface(glyphs);
    const auto* bytes = static_cast<const uint8_t*>(glyphs->pixels);
    for (int row = 0; row < glyphs->h; ++row) {
        const uint8_t* line = bytes + static_cast<size_t>(row) * glyphs->pitch;
        for (int col = 0; col < glyphs->w; ++col)
            if (line[col] >= threshold)
                ink.pixels.push_back(static_cast<uint32_t>(col) |
                                     static_cast<uint32_t>(static_cast<uint16_t>(top + row)) << 16);
    }
    SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
    return ink;
}

void TextPainter::Print(Surface& dst, int x, int y, std::string_view text, int points, Rgb colour) {
    if (text.empty()) return;
    for (const uint32_t pixel : InkOf(std::string(text), points).pixels)
        dst.Set(x + static_cast<int>(pixel & 0xFFFF), y + static_cast<int16_t>(pixel >> 16), colour);
    dst.MarkDirty();
}

int TextPainter::LineHeight(int points) {
    return face_.ownBold ? CellHeight(points) : TTF_FontHeight(Font(points));
}

int TextPainter::Width(std::string_view text, int points) {
    int w = 0, h = 0;
    const std::string copy(text);
    TTF_SizeUTF8(Font(points), copy.c_str(), &w, &h);
    return w;
}

size_t FittingChars(TextPainter& text, const std::string& line, int width, int points) {
    const size_t count = CharCount(line);
    size_t fits = 1;
    while (fits < count && text.Width(CharSlice(line, 0, fits + 1), points) <= width) ++fits;
    return fits;
}

std::string FittedText(TextPainter& text, const std::string& line, int width, int points) {
    if (text.Width(line, points) <= width) return line;
    const std::string ellipsis = "…";
    const int room = std::max(width - text.Width(ellipsis, points), 1);
    size_t fits = FittingChars(text, line, room, points);
    std::string head = CharSlice(line, 0, fits);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    return head + ellipsis;
}

namespace {

void WrapLine(TextPainter& text, std::string line, int width, int points, std::vector<std::string>& out) {
    while (text.Width(line, points) > width) {
        const size_t fits = FittingChars(text, line, width, points);
        // Break after the last blank that fits, when there is one.
        const std::string head = CharSlice(line, 0, fits);
        const size_t blank = head.find_last_of(' ');
        const size_t cut = blank != std::string::npos && blank > 0 ? blank : head.size();
        out.push_back(line.substr(0, cut));
        const size_t next = line.find_first_not_of(' ', cut);
        if (next == std::string::npos) return;
        line = line.substr(next);
    }
    out.push_back(line);
}

}  // namespace

std::vector<std::string> WrapText(TextPainter& text, const std::string& message, int width, int points) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= message.size()) {
        size_t end = message.find_first_of("\r\n", start);
        if (end == std::string::npos) end = message.size();
        WrapLine(text, message.substr(start, end - start), width, points, lines);
        if (end == message.size()) break;
        start = end + (message.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}
