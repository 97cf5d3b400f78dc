/*
 * The chip disc is answered pixel by pixel from the table of its top-half rows, mirrored below,
 * and the outline is derived from the disc test rather than stored.
 */
#include "play/ChipGeometry.h"

namespace {

// The two step pixels that the drawing leaves yellow (point-symmetric pair).
constexpr int NotchX = 9, NotchY = 3;

bool NearEdge(int x, int y) {
    // A pixel is on the outline when any pixel one or two steps away along its row or column lies
    // outside the disc.
    for (int d = 1; d <= 2; ++d)
        if (!InDisc(x - d, y) || !InDisc(x + d, y) || !InDisc(x, y - d) || !InDisc(x, y + d)) return true;
    return false;
}

}  // namespace

DiscRow DiscSpan(int y) {
    if (y < 0 || y >= ChipCell) return {0, -1};
    // Example: row 31 reads table row 0, and row 16 reads row 15.
    return DiscTopRows[static_cast<std::size_t>(y < 16 ? y : ChipCell - 1 - y)];
}

bool InDisc(int x, int y) {
    const DiscRow row = DiscSpan(y);
    return x >= row.first && x <= row.last;
}

bool OnDiscOutline(int x, int y) {
    if (!InDisc(x, y)) return false;
    if ((x == NotchX && y == NotchY) || (x == ChipCell - 1 - NotchX && y == ChipCell - 1 - NotchY)) return false;
    return NearEdge(x, y);
}
