/*
 * Checks that FillBox paints both given corners, so the box is inclusive, and leaves pixels just
 * outside it black.
 */
#include <gtest/gtest.h>

#include "platform/Surface.h"

TEST(Surface, FillBoxIncludesBothCorners) {
    Surface s(10, 10);
    FillBox(s, 2, 3, 4, 5, Colour::White);
    EXPECT_EQ(s.At(2, 3), Colour::White);
    EXPECT_EQ(s.At(4, 5), Colour::White);
    // (5,5) and (4,6) lie one past the far corner, and (1,3) one before the near corner.
    EXPECT_EQ(s.At(5, 5), Colour::Black);
    EXPECT_EQ(s.At(4, 6), Colour::Black);
    EXPECT_EQ(s.At(1, 3), Colour::Black);
}
