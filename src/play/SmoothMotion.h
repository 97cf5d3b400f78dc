// Smooth motion, the player's choice: between two steps the play screen is drawn again at
// the display's refresh rate (60 Hz where the platform cannot tell it), each note where its
// time puts it on the line to its next row. Steps, judgement and timing stay the step
// clock's: only frames are added.
#pragma once

#include <cstdint>

#include "play/FrameClock.h"

struct Game;

// Draws a frame between steps when one is due (never the step's own frame).
void DrawFrameWhenDue(Game& game);
// Milliseconds until the next frame between steps falls due (at most the step's length).
int32_t UntilNextFrame(Game& game);
