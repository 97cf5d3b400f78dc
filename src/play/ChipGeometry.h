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
inline constexpr std::array<DiscRow, 16> DiscTopRows{{{14, 17},
                                                      {10, 21},
                                                      {8, 23},
                                                      {7, 24},
                                                      {5, 26},
                                                      {4, 27},
                                                      {4, 27},
                                                      {3, 28},
                                                      {2, 29},
                                                      {2, 29},
                                                      {1, 30},
                                                      {1, 30},
                                                      {1, 30},
                                                      {0, 31},
                                                      {0, 31},
                                                      {0, 31}}};
constexpr int DiscOutlinePixels = 170;

// The markers' letters: exactly this many pixels high, centred in the cell.
constexpr int LetterHeight = 16;
constexpr int LetterMinWidth = 14;
constexpr int LetterMaxWidth = 17;
constexpr int LetterRingClearance = 4;

// The disc's span in row y (0..31); {0, -1} outside the cell.
DiscRow DiscSpan(int y);
bool InDisc(int x, int y);
// The dark-yellow outline of the disc (also the markers' ring), 170 pixels: every disc
// pixel within two pixels of the disc's edge along its row or its column, except the
// innermost pixel of the three-pixel step in row 3 on the left and, opposite it through
// the centre, in row 28 on the right. The rule alone gives 172 pixels mirrored both ways;
// 170 is not a multiple of four, so the drawing cannot be mirror-symmetric, and this band
// is symmetric about the centre point instead.
bool OnDiscOutline(int x, int y);
