// The parts of a frame sent to the display: whatever changed, and only about that much.
#include <gtest/gtest.h>

#include <random>

#include "sdl/ScaledPicture.h"

namespace {

constexpr int Side = 320;

// The parts copied from `now` into `shown`, as the window's picture is kept.
void CopyParts(const Surface& now, Surface& shown, const std::vector<SDL_Rect>& parts) {
    for (const SDL_Rect& part : parts)
        for (int y = part.y; y < part.y + part.h; ++y)
            for (int x = part.x; x < part.x + part.w; ++x) shown.Set(x, y, now.At(x, y));
}

bool Same(const Surface& a, const Surface& b) {
    return std::equal(a.Pixels(), a.Pixels() + Side * Side, b.Pixels());
}

}  // namespace

TEST(ChangedParts, EveryChangeIsInAPartAndThePartsStayNearTheChanges) {
    std::mt19937 random(7);
    Surface shown(Side, Side, 0x102030);
    for (int frame = 0; frame < 200; ++frame) {
        Surface now = shown;
        // A few notes' worth of changed boxes, some at the picture's edges.
        const int boxes = static_cast<int>(random() % 6);
        for (int b = 0; b < boxes; ++b) {
            const int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 40);
            const int x = static_cast<int>(random() % (Side - w + 1)), y = static_cast<int>(random() % (Side - h + 1));
            for (int yy = y; yy < y + h; ++yy)
                for (int xx = x; xx < x + w; ++xx) now.Set(xx, yy, static_cast<Rgb>(random() & 0xFFFFFF));
        }
        const std::vector<SDL_Rect> parts = ChangedParts(now, shown);
        const auto differs = [&](int x0, int x1, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (now.At(x, y) != shown.At(x, y)) return true;
            return false;
        };
        for (const SDL_Rect& part : parts) {
            EXPECT_LE(part.h, 16);
            EXPECT_EQ(part.x % 32, 0);
            EXPECT_EQ(part.w % 32, 0);
            ASSERT_GT(part.w, 0);
            ASSERT_LE(part.x + part.w, Side);
            // Tight: every row of a part changed, and so did its first and last block.
            for (int y = part.y; y < part.y + part.h; ++y)
                EXPECT_TRUE(differs(part.x, part.x + part.w, y, y + 1)) << "frame " << frame << " row " << y;
            EXPECT_TRUE(differs(part.x, part.x + 32, part.y, part.y + part.h)) << "frame " << frame;
            EXPECT_TRUE(differs(part.x + part.w - 32, part.x + part.w, part.y, part.y + part.h)) << "frame " << frame;
        }
        if (boxes == 0) {
            EXPECT_TRUE(parts.empty());
        }
        CopyParts(now, shown, parts);
        ASSERT_TRUE(Same(now, shown)) << "frame " << frame;
    }
}

TEST(ChangedParts, APictureOfAnotherSizeIsSentWhole) {
    const Surface small(100, 100), whole(Side, Side);
    const std::vector<SDL_Rect> parts = ChangedParts(small, whole);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].w, Side);
    EXPECT_EQ(parts[0].h, Side);
}
