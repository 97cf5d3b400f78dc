// The embedded chip and mask sheets against the shapes they must show.
#include <gtest/gtest.h>

#include <cstdlib>

#include "play/ChipSheets.h"

namespace {

// Counts the pixels of one colour in a cell. The cells sit side by side in a single row of the
// sheet, so cell k covers columns k*ChipCell up to (k+1)*ChipCell-1.
int CountIn(const Surface& sheet, int cell, Rgb colour) {
    int n = 0;
    for (int y = 0; y < ChipCell; ++y)
        for (int x = 0; x < ChipCell; ++x) n += sheet.At(cell * ChipCell + x, y) == colour;
    return n;
}

}  // namespace

TEST(ChipSheets, OutlineRuleGivesTheBandOfTheDrawing) {
    int outline = 0;
    for (int y = 0; y < ChipCell; ++y)
        for (int x = 0; x < ChipCell; ++x) outline += OnDiscOutline(x, y);
    // The outline rule, applied over one whole cell, must mark exactly DiscOutlinePixels pixels.
    EXPECT_EQ(outline, DiscOutlinePixels);
    // The top two and bottom two rows belong to the band entirely.
    for (int y : {0, 1, 30, 31})
        for (int x = DiscSpan(y).first; x <= DiscSpan(y).last; ++x) EXPECT_TRUE(OnDiscOutline(x, y)) << x << "," << y;
    // At least two pixels thick at both ends of every row below the top two and above the
    // bottom two, and never more than three in the middle rows.
    for (int y = 2; y < 30; ++y) {
        const DiscRow row = DiscSpan(y);
        EXPECT_TRUE(OnDiscOutline(row.first, y) && OnDiscOutline(row.first + 1, y)) << y;
        EXPECT_TRUE(OnDiscOutline(row.last, y) && OnDiscOutline(row.last - 1, y)) << y;
        // In rows 8 to 23 the pixel three in from either end of the span must lie inside the ring,
        // which caps the band at three pixels there.
        if (y >= 8 && y < 24) {
            EXPECT_FALSE(OnDiscOutline(row.first + 3, y) || OnDiscOutline(row.last - 3, y)) << y;
        }
    }
}

TEST(ChipSheets, NoteIsTheOutlinedDiscOnWhite) {
    // The disc's columns in rows 0..15; rows 16..31 mirror them.
    const int spans[16][2] = {{14, 17}, {10, 21}, {8, 23}, {7, 24}, {5, 26}, {4, 27}, {4, 27}, {3, 28},
                              {2, 29},  {2, 29},  {1, 30}, {1, 30}, {1, 30}, {0, 31}, {0, 31}, {0, 31}};
    const Surface chips = BuiltInChipSheet();
    for (int y = 0; y < ChipCell; ++y) {
        // Rows from 16 down read the table backwards, so row 20 uses spans[11], the columns 1 to
        // 30.
        const int first = spans[y < 16 ? y : 31 - y][0];
        const int last = spans[y < 16 ? y : 31 - y][1];
        for (int x = 0; x < ChipCell; ++x) {
            // Pixels outside the row's span must be white, pixels on the outline dark yellow, and
            // the fill yellow.
            const Rgb expected = x < first || x > last ? Colour::White
                                 : OnDiscOutline(x, y) ? Colour::DarkYellow
                                                       : Colour::Yellow;
            ASSERT_EQ(chips.At(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(CountIn(chips, 0, Colour::DarkYellow), 170);
}

TEST(ChipSheets, MarkersAreTheRingAndACentredLetter) {
    const Surface chips = BuiltInChipSheet();
    for (int cell = 1; cell <= 5; ++cell) {
        // The bounds start inverted, so the first green pixel off the ring sets all four of them.
        int left = ChipCell, right = -1, top = ChipCell, bottom = -1;
        for (int y = 0; y < ChipCell; ++y)
            for (int x = 0; x < ChipCell; ++x) {
                const Rgb c = chips.At(cell * ChipCell + x, y);
                ASSERT_TRUE(c == Colour::Green || c == Colour::White) << cell;
                // Every ring pixel must be green. Any other green pixel is taken as part of the
                // letter, and it widens the letter's bounds.
                if (OnDiscOutline(x, y)) {
                    EXPECT_EQ(c, Colour::Green) << cell << ": " << x << "," << y;
                } else if (c == Colour::Green) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    // Nothing but the ring within four pixels along the letter's row and column.
                    for (int d = 1; d < LetterRingClearance; ++d)
                        for (auto [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}})
                            EXPECT_FALSE(OnDiscOutline(x + dx, y + dy)) << cell << ": " << x << "," << y;
                }
            }
        EXPECT_EQ(bottom - top + 1, LetterHeight) << cell;
        EXPECT_GE(right - left + 1, LetterMinWidth) << cell;
        EXPECT_LE(right - left + 1, LetterMaxWidth) << cell;
        // The letter's left column and its top row must both fall between 7 and 9.
        for (int start : {left, top}) {
            EXPECT_GE(start, 7) << cell;
            EXPECT_LE(start, 9) << cell;
        }
        // Exact centring gives left + right == ChipCell - 1, so the letter may sit at most one
        // pixel off the centre.
        EXPECT_LE(std::abs((left + right) - (ChipCell - 1)), 1) << "centred, cell " << cell;
    }
    // Cells 6 to 10 of the chip sheet must be entirely white.
    for (int cell = 6; cell <= 10; ++cell) EXPECT_EQ(CountIn(chips, cell, Colour::White), ChipCell * ChipCell);
}

TEST(ChipSheets, MaskIsWhiteExactlyWhereTheChipIsNot) {
    const Surface chips = BuiltInChipSheet();
    const Surface mask = BuiltInMaskSheet();
    for (int cell = 0; cell < ChipCells; ++cell) {
        // Mask cells 6 to 10 repeat the markers of chip cells 1 to 5; for example, mask cell 7 is
        // checked against chip cell 2.
        const int source = cell >= 6 ? cell - 5 : cell;
        for (int y = 0; y < ChipCell; ++y)
            for (int x = 0; x < ChipCell; ++x) {
                // Any pixel that is not white counts as showing, so the mask must be white there
                // and black everywhere else.
                const bool chipShows = chips.At(source * ChipCell + x, y) != Colour::White;
                ASSERT_EQ(mask.At(cell * ChipCell + x, y), chipShows ? Colour::White : Colour::Black)
                    << cell << ": " << x << "," << y;
            }
    }
}
