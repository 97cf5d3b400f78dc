// The game's own message box, drawn into the window's picture when the system cannot show
// one: a title bar, the warning mark where the message has one, the text wrapped to the
// box, the keys that close it, and an OK button. Drawing only; SdlPlatform waits for the
// player.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/Surface.h"

class TextPainter;

// The message's lines in the box's text size: split at line breaks (CR, LF or CR LF) and
// wrapped to `width` pixels, between words where a line has blanks, anywhere in a long
// word.
std::vector<std::string> WrapText(TextPainter& text, const std::string& message, int width);

// Where a box's OK button lies on the screen, corners included.
struct BoxButton {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// What the box says about closing it, under the message.
inline constexpr const char* MessageBoxCloseHint = "Enter, Space, V or a click on OK closes this box.";

// Draws the box centred over `screen`, which keeps everything the box does not cover, and
// tells where its OK button is.
BoxButton DrawMessageBox(Surface& screen, TextPainter& text, const std::string& message, MessageIcon icon,
                         const std::string& title);
