// The frames of the play screen drawn between two steps (smooth motion), kept with the play
// state.
#pragma once

#include <array>
#include <cstdint>

// The frames drawn within the current step, and where the last one put its notes.
struct FrameClock {
    int hz = 0;         // frames a second; 0 until the first frame asks the platform
    int32_t step = -1;  // the step the count belongs to
    int32_t shown = 0;  // the last frame drawn, counted from the step's start
    // What the play screen's last frame drew, so that a frame between steps draws again
    // only what moves: the notes' places in the window (left, top and rows shown), whether a
    // judgement was shown, and the strip's score, combo and life. `drawn` is false until
    // the play screen has drawn the whole window.
    bool drawn = false;
    int notes = 0;
    std::array<std::array<int16_t, 3>, 24> notePlaces{};
    bool judgementShown = false;
    std::array<int32_t, 3> strip{};
};
