// The game's text face at the sizes the screens use: every letter with counters or inner
// strokes keeps them open, so "M", "W", "m", "w", "B", "8", "0" and "." read as themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Surface.h"
#include "platform/Text.h"

namespace {

// The ink of one glyph, drawn alone with a blank margin around it.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> on;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x]; }
};

Ink Render(TextPainter& text, char c, int points) {
    const std::string s(1, c);
    Surface surface(text.Width(s, points) + 8, text.LineHeight(points) + 16, Colour::Black);
    text.Print(surface, 4, 8, s, points, Colour::White);
    Ink ink{surface.Width(), surface.Height(), {}};
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) ink.on.push_back(surface.At(x, y) == Colour::White);
    return ink;
}

// Background regions enclosed by ink (counters), four-connected.
int Counters(const Ink& g) {
    std::vector<bool> seen(g.on.size());
    int counters = 0;
    for (int start = 0; start < g.width * g.height; ++start) {
        if (g.on[start] || seen[start]) continue;
        bool touchesEdge = false;
        std::vector<int> todo{start};
        seen[start] = true;
        while (!todo.empty()) {
            const int p = todo.back(), x = p % g.width, y = p / g.width;
            todo.pop_back();
            touchesEdge = touchesEdge || x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height) continue;
                const int q = ny * g.width + nx;
                if (!g.on[q] && !seen[q]) {
                    seen[q] = true;
                    todo.push_back(q);
                }
            }
        }
        counters += !touchesEdge;
    }
    return counters;
}

struct Rows {
    int inked = 0;       // rows with any ink
    int open = 0;        // rows with background between their first and last ink
    int threeStems = 0;  // rows crossing three or more separate strokes
    int width = 0, height = 0;
};

Rows Measure(const Ink& g) {
    Rows r;
    int left = g.width, right = -1, top = g.height, bottom = -1;
    for (int y = 0; y < g.height; ++y) {
        int runs = 0;
        for (int x = 0; x < g.width; ++x) {
            if (!g.At(x, y)) continue;
            runs += !g.At(x - 1, y);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
        r.inked += runs > 0;
        r.open += runs >= 2;
        r.threeStems += runs >= 3;
    }
    r.width = right - left + 1;
    r.height = bottom - top + 1;
    return r;
}

}  // namespace

TEST(Text, LettersKeepTheirCountersAndInnerStrokes) {
    TextPainter text;
    for (int points : {11, 12, 14, 18, 20}) {
        for (char c = ' '; c <= '~'; ++c) {
            const Ink glyph = Render(text, c, points);
            const Rows rows = Measure(glyph);
            const std::string where = std::string("'") + c + "' at " + std::to_string(points) + " pt";
            if (c != ' ') {
                EXPECT_GT(rows.inked, 0) << where << " draws nothing";
            }
            switch (c) {
                case 'M':
                case 'W':
                    // Background between the outer strokes on most rows, and the middle
                    // strokes standing apart from them somewhere.
                    EXPECT_GE(rows.open * 4, rows.inked * 3) << where << " is filled in";
                    EXPECT_GT(rows.threeStems, 0) << where << " has no separate middle stroke";
                    break;
                case 'm':
                case 'w':
                    EXPECT_GE(rows.open * 4, rows.inked * 3) << where << " is filled in";
                    EXPECT_GE(rows.threeStems * 3, rows.inked) << where << " merges its three strokes";
                    break;
                case 'B':
                case '8': EXPECT_GE(Counters(glyph), 2) << where; break;
                case '0': EXPECT_GE(Counters(glyph), 1) << where; break;
                case '.': EXPECT_LE(rows.width, rows.height) << where << " is a bar, not a dot"; break;
                default: break;
            }
        }
    }
}
