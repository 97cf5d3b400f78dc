// The frames of the play screen drawn between two steps (smooth motion), kept with the play
// state.
#pragma once

#include <cstdint>

// The frames drawn within the current step.
struct FrameClock {
    int hz = 0;         // frames a second; 0 until the first frame asks the platform
    int32_t step = -1;  // the step the count belongs to
    int32_t shown = 0;  // the last frame drawn, counted from the step's start
};
