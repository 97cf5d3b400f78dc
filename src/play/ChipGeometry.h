// The shapes on the built-in chip sheets: the note's disc, its outline (which is also
// the lane markers' ring) and the size of the markers' letters. The sheet generator
// draws from these and the tests check the embedded sheets against them.
#pragma once

#include <array>
#include <cstddef>

constexpr int ChipCell = 32;
constexpr int ChipCells = 11;

// Columns covered by the disc in rows 0..15; rows 16..31 mirror rows 15..0.
struct DiscRow {
    int first, last;
};
inline constexpr std::array<DiscRow, 16> DiscTopRows{{{14, 17}, {10, 21}, {8, 23}, {7, 24}, {5, 26}, {4, 27},
                                                      {4, 27}, {3, 28}, {2, 29}, {2, 29}, {1, 30}, {1, 30},
                                                      {1, 30}, {0, 31}, {0, 31}, {0, 31}}};
constexpr int DiscOutlinePixels = 170;

// The markers' letters: exactly this many pixels high, centred in the cell.
constexpr int LetterHeight = 16;
constexpr int LetterMinWidth = 14;
constexpr int LetterMaxWidth = 17;
constexpr int LetterRingClearance = 4;

// The disc's span in row y (0..31); {0, -1} outside the cell.
DiscRow DiscSpan(int y);
bool InDisc(int x, int y);
// The dark-yellow outline of the disc: every disc pixel within two pixels of the disc's
// edge along its row or its column. That gives a band two pixels thick with three-pixel
// steps where the edge turns, 172 pixels mirrored both ways; the drawing's band is not
// mirror-symmetric but symmetric about the centre point, and lacks the innermost pixel
// of the step in row 3 on the left and its counterpart in row 28 on the right, which
// leaves 170 pixels.
bool OnDiscOutline(int x, int y);
