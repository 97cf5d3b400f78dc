// The game's own message box, drawn when the system cannot show one.
#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"
#include "sdl/MessageBox.h"

namespace {

// Counts the pixels equal to `colour` in the rectangle from (x1, y1) to (x2, y2), both corners
// included; the defaults cover a whole 320 by 320 screen.
int Count(const Surface& s, Rgb colour, int x1 = 0, int y1 = 0, int x2 = 319, int y2 = 319) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += s.At(x, y) == colour;
    return n;
}

// Whether `words`, rendered in the box's text size over `background`, appear somewhere on
// the screen exactly as that rendering.
bool Shows(TextPainter& text, const Surface& screen, const std::string& words, Rgb colour, Rgb background) {
    // The probe is exactly the words' size and filled with `background`, so a match also needs the
    // box's fill between and around the glyphs to be that colour.
    Surface probe(text.Width(words, 12), text.LineHeight(12), background);
    text.Print(probe, 0, 0, words, 12, colour);
    // Only positions where the whole probe fits on the screen are tried, so `screen.At` stays in
    // range; the first full match ends the search.
    for (int y = 0; y + probe.Height() <= screen.Height(); ++y)
        for (int x = 0; x + probe.Width() <= screen.Width(); ++x) {
            bool same = true;
            for (int py = 0; py < probe.Height() && same; ++py)
                for (int px = 0; px < probe.Width() && same; ++px) same = screen.At(x + px, y + py) == probe.At(px, py);
            if (same) return true;
        }
    return false;
}

}  // namespace

TEST(MessageBox, WrapsBetweenWordsAndInsideLongOnes) {
    TextPainter text;
    const int width = 200;
    struct Case {
        std::string message;
        size_t minimumLines;
    };
    // Line breaks as \r, \r\n and \n each start a line, so the second case needs four; the path
    // and the Japanese text have no blanks and must be broken inside a word; the empty message
    // still gives one line.
    const Case cases[] = {
        {"Short.", 1},
        {"First line\rsecond line\r\nthird line\nfourth", 4},
        {"The chart file \"songs/a-very-long-chart-name.sdx\" must end in \".sdx\" written in lower case.", 3},
        {"/home/player/games/vell-quillonde/data/a-folder-name-without-any-blank/background.bmp", 3},
        {"これはQuillonde用のファイルではありません。背景画像を使用しないでゲームを始めます。", 3},
        {"", 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = WrapText(text, c.message, width);
        EXPECT_GE(lines.size(), c.minimumLines) << c.message;
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(text.Width(line, 12), width) << line;
            joined += line;
        }
        // Nothing is lost but the breaks and the blanks where a line was broken.
        std::string expected;
        for (char ch : c.message)
            if (ch != '\r' && ch != '\n' && ch != ' ') expected += ch;
        std::string got;
        for (char ch : joined)
            if (ch != ' ') got += ch;
        EXPECT_EQ(got, expected);
    }
}

TEST(MessageBox, DrawsTitleTextMarkAndOkOverTheScreen) {
    TextPainter text;
    const Rgb under = 0x123456;
    for (MessageIcon icon : {MessageIcon::Warning, MessageIcon::None}) {
        Surface screen(320, 320, under);
        DrawMessageBox(screen, text, "これはQuillonde用のファイルではありません。", icon, "Vell Quillonde 2nd Volume");
        // Centred, leaving the screen around it as it was.
        EXPECT_NE(screen.At(160, 160), under);
        EXPECT_EQ(screen.At(0, 0), under);
        EXPECT_EQ(screen.At(319, 319), under);
        EXPECT_EQ(screen.At(160, 5), under);
        EXPECT_TRUE(Shows(text, screen, "Vell Quillonde", Colour::White, 0x000080)) << "title";
        EXPECT_TRUE(Shows(text, screen, "これは", Colour::Black, 0xC0C0C0)) << "message";
        EXPECT_TRUE(Shows(text, screen, "OK", Colour::Black, 0xC0C0C0)) << "button";
        if (icon == MessageIcon::Warning) {
            // With the warning, over 100 yellow pixels count as its mark; without one, any yellow
            // pixel fails.
            EXPECT_GT(Count(screen, Colour::Yellow), 100) << "no warning mark";
        } else {
            EXPECT_EQ(Count(screen, Colour::Yellow), 0) << "a mark without a warning";
        }
    }
}
