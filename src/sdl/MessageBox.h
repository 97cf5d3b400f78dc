// The game's own message box, drawn into the window's picture when the system cannot show
// one: a title bar, the warning mark where the message has one, the text wrapped to the
// box, and an OK button. Drawing only; SdlPlatform waits for the player.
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

// Draws the box centred over `screen`, which keeps everything the box does not cover.
void DrawMessageBox(Surface& screen, TextPainter& text, const std::string& message, MessageIcon icon,
                    const std::string& title);
