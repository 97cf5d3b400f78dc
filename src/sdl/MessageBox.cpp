/*
 * Lays out and draws the game's own message box onto a surface. The message is wrapped beside the
 * optional warning mark and the close hint across the full box width; both are measured to pick a
 * box width between 160 and 304 pixels. Lines beyond what the screen's height holds are dropped,
 * keeping at least one. The box is centred and drawn with a drop shadow, title bar, mark, text,
 * hint and a doubly framed OK button, whose outer corners are returned for click tests.
 */
#include "sdl/MessageBox.h"

#include <algorithm>

#include "platform/Text.h"
#include "platform/TextFormat.h"

namespace {

constexpr int TextPoints = 12;
constexpr int Margin = 8;
constexpr int TitleHeight = 20;
constexpr int MarkSize = 24;
constexpr int ButtonWidth = 64, ButtonHeight = 22;
constexpr int MaxBoxWidth = 304, MinBoxWidth = 160;
constexpr Rgb Face = 0xC0C0C0, TitleBar = 0x000080, Shadow = 0x808080, HintInk = 0x303030;

// A yellow triangle with a black border and a black exclamation mark, 24 x 24.
void DrawWarningMark(Surface& s, int x, int y) {
    // Each row is as wide as twice half plus one, with half = row / 2: row 0 is a single pixel and
    // row 23 spans middle - 11 to middle + 11, giving the triangle its slope, its edges inked
    // black.
    const int middle = x + MarkSize / 2;
    for (int row = 0; row < MarkSize; ++row) {
        const int half = row / 2;
        FillBox(s, middle - half, y + row, middle + half, y + row, Colour::Yellow);
        s.Set(middle - half, y + row, Colour::Black);
        s.Set(middle + half, y + row, Colour::Black);
    }
    // The base line, then the bar (rows 8 to 16) and dot (rows 19 to 21) of the exclamation mark,
    // each three pixels wide around the middle.
    FillBox(s, middle - MarkSize / 2 + 1, y + MarkSize - 1, middle + MarkSize / 2 - 1, y + MarkSize - 1, Colour::Black);
    FillBox(s, middle - 1, y + 8, middle + 1, y + 16, Colour::Black);
    FillBox(s, middle - 1, y + 19, middle + 1, y + 21, Colour::Black);
}

// The title, cut to the characters that fit.
std::string Fitted(TextPainter& text, const std::string& title, int width) {
    // A title that fits is kept whole; otherwise it is cut to the count FittingChars gives for
    // this width.
    if (text.Width(title, TextPoints) <= width) return title;
    return CharSlice(title, 0, FittingChars(text, title, width, TextPoints));
}

}  // namespace

std::vector<std::string> WrapText(TextPainter& text, const std::string& message, int width) {
    return WrapText(text, message, width, TextPoints);
}

BoxButton DrawMessageBox(Surface& screen, TextPainter& text, const std::string& message, MessageIcon icon,
                         const std::string& title) {
    const bool marked = icon == MessageIcon::Warning;
    const int textLeft = Margin + (marked ? MarkSize + Margin : 0);
    const int lineHeight = text.LineHeight(TextPoints);
    // With the mark, the text starts at 8 + 24 + 8 = 40, so the message wraps to 304 - 40 - 8 =
    // 256 pixels; without it, to 288.
    std::vector<std::string> lines = WrapText(text, message, MaxBoxWidth - textLeft - Margin);
    // The keys that close the box, across the whole box under the message: a player who
    // has not read the README is never stuck.
    const std::vector<std::string> hint = WrapText(text, MessageBoxCloseHint, MaxBoxWidth - 2 * Margin);
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, textLeft + text.Width(line, TextPoints));
    for (const std::string& line : hint) widest = std::max(widest, Margin + text.Width(line, TextPoints));
    const int hintHeight = static_cast<int>(hint.size()) * lineHeight + Margin;
    // As many lines as the window holds; a longer message still reads in full on
    // standard error.
    const int room = (screen.Height() - 16 - TitleHeight - 3 * Margin - ButtonHeight - hintHeight) / lineHeight;
    // On a short screen room can be zero or negative; at least one line is still shown.
    if (static_cast<int>(lines.size()) > room) lines.resize(static_cast<size_t>(std::max(room, 1)));

    // widest already counts the left edge, so only the right margin is added.
    const int width = std::clamp(widest + Margin, MinBoxWidth, MaxBoxWidth);
    // The body is at least as tall as the mark, so a one-line warning does not push the hint into
    // the triangle.
    const int bodyHeight = std::max(static_cast<int>(lines.size()) * lineHeight, marked ? MarkSize : 0);
    const int height = TitleHeight + Margin + bodyHeight + Margin + hintHeight + ButtonHeight + Margin;
    const int left = (screen.Width() - width) / 2, top = (screen.Height() - height) / 2;
    const int right = left + width - 1, bottom = top + height - 1;

    FillBox(screen, left + 3, top + 3, right + 3, bottom + 3, Colour::Black);  // drop shadow
    FillBox(screen, left, top, right, bottom, Face);
    FrameBox(screen, left, top, right, bottom, Colour::Black);
    FillBox(screen, left + 1, top + 1, right - 1, top + TitleHeight - 1, TitleBar);
    // The title starts 6 pixels in and is fitted to width - 12, leaving 6 pixels on each side.
    text.Print(screen, left + 6, top + (TitleHeight - lineHeight) / 2, Fitted(text, title, width - 12), TextPoints,
               Colour::White);

    const int bodyTop = top + TitleHeight + Margin;
    if (marked) DrawWarningMark(screen, left + Margin, bodyTop);
    for (size_t i = 0; i < lines.size(); ++i)
        text.Print(screen, left + textLeft, bodyTop + static_cast<int>(i) * lineHeight, lines[i], TextPoints,
                   Colour::Black);

    const int hintTop = bodyTop + bodyHeight + Margin;
    for (size_t i = 0; i < hint.size(); ++i)
        text.Print(screen, left + Margin, hintTop + static_cast<int>(i) * lineHeight, hint[i], TextPoints, HintInk);

    // The OK button, framed twice as the one that Enter presses.
    const int bx = left + (width - ButtonWidth) / 2, by = bottom - Margin - ButtonHeight + 1;
    FrameBox(screen, bx - 1, by - 1, bx + ButtonWidth, by + ButtonHeight, Colour::Black);
    FrameBox(screen, bx, by, bx + ButtonWidth - 1, by + ButtonHeight - 1, Shadow);
    FillBox(screen, bx + 1, by + 1, bx + ButtonWidth - 2, by + ButtonHeight - 2, Face);
    const int okWidth = text.Width("OK", TextPoints);
    text.Print(screen, bx + (ButtonWidth - okWidth) / 2, by + (ButtonHeight - lineHeight) / 2, "OK", TextPoints,
               Colour::Black);
    // The returned rectangle is the black outer frame, so a click on the button's border also
    // counts as on OK.
    return {bx - 1, by - 1, bx + ButtonWidth, by + ButtonHeight};
}
