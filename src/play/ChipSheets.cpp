#include "play/ChipSheets.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "EmbeddedAssets.h"
#include "Game.h"
#include "pictures/Pictures.h"
#include "platform/Prompts.h"

namespace {

Surface Decode(const uint8_t* data, size_t size) {
    Surface sheet = LoadPngFromMemory(data, size);
    if (sheet.Width() != ChipCell * ChipCells || sheet.Height() != ChipCell)
        throw std::runtime_error("the built-in chip sheets are damaged");
    return sheet;
}

}  // namespace

Surface BuiltInChipSheet() {
    return Decode(Asset_chips, sizeof Asset_chips);
}
Surface BuiltInMaskSheet() {
    return Decode(Asset_chipmask, sizeof Asset_chipmask);
}

namespace {

constexpr std::string_view OwnLetters = "ZXCVB";
constexpr int Lanes = 5;
constexpr int MarkerCellAtRest = 1;
constexpr int MarkerCellPressed = 6;
// The widest a name may be inside the ring, and the most characters it keeps.
constexpr int NameMaxWidth = ChipCell - 2 * (2 + LetterRingClearance);
constexpr size_t NameMaxChars = 3;
constexpr int SmallestPoints = 6;

// The ink of `name` at the largest size (down to SmallestPoints) that fits LetterHeight
// high and NameMaxWidth wide, centred in a cell: true where the name is drawn.
Surface NameInk(TextPainter& text, const std::string& name) {
    Surface ink(ChipCell, ChipCell, Colour::Black);
    for (int points = 16; points >= SmallestPoints; --points) {
        Surface scratch(3 * ChipCell, 2 * ChipCell, Colour::Black);
        text.Print(scratch, 0, 0, name, points, Colour::White);
        int left = scratch.Width(), top = scratch.Height(), right = -1, bottom = -1;
        for (int y = 0; y < scratch.Height(); ++y)
            for (int x = 0; x < scratch.Width(); ++x)
                if (scratch.At(x, y) == Colour::White) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0) return ink;
        const int w = right - left + 1, h = bottom - top + 1;
        if ((w > NameMaxWidth || h > LetterHeight) && points > SmallestPoints) continue;
        const int x0 = (ChipCell - w) / 2, y0 = (ChipCell - h) / 2;
        for (int y = 0; y < h && y0 + y < ChipCell; ++y)
            for (int x = 0; x < w && x0 + x < ChipCell; ++x)
                if (scratch.At(left + x, top + y) == Colour::White) ink.Set(x0 + x, y0 + y, Colour::White);
        return ink;
    }
    return ink;
}

// One marker cell of the sheets with `ink` for its letter: the ring kept, the rest of the
// disc cleared (white on the chip sheet, black on the mask), then the ink in green.
void Relabel(Game& game, int lane, const Surface& ink) {
    const int atRest = (MarkerCellAtRest + lane) * ChipCell, pressed = (MarkerCellPressed + lane) * ChipCell;
    for (int y = 0; y < ChipCell; ++y)
        for (int x = 0; x < ChipCell; ++x) {
            if (OnDiscOutline(x, y)) continue;
            const bool drawn = ink.At(x, y) == Colour::White;
            game.PicChip.Set(atRest + x, y, drawn ? Colour::Green : Colour::White);
            game.PicChipMask.Set(atRest + x, y, drawn ? Colour::White : Colour::Black);
            game.PicChipMask.Set(pressed + x, y, drawn ? Colour::White : Colour::Black);
        }
}

}  // namespace

void LabelLaneRings(Game& game) {
    const Surface builtInMask = BuiltInMaskSheet();
    for (int lane = 0; lane < Lanes; ++lane) {
        const std::string name = KeyLabel(game.io, lane, KeyRole::Lane, NameMaxChars);
        if (name == OwnLetters.substr(static_cast<size_t>(lane), 1)) {
            const int atRest = (MarkerCellAtRest + lane) * ChipCell, pressed = (MarkerCellPressed + lane) * ChipCell;
            BltCopy(game.PicChip0, atRest, 0, ChipCell, ChipCell, game.PicChip, atRest, 0);
            BltCopy(builtInMask, atRest, 0, ChipCell, ChipCell, game.PicChipMask, atRest, 0);
            BltCopy(builtInMask, pressed, 0, ChipCell, ChipCell, game.PicChipMask, pressed, 0);
            continue;
        }
        Relabel(game, lane, NameInk(game.io.text, name));
    }
}
