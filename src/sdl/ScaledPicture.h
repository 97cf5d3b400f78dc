// The picture scaled by a whole number into the window's own pixels, on the processor
// (the desktop's window without an accelerated renderer).
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "platform/Surface.h"

// The whole 320 x 320 picture at `place`, black around it.
void DrawScaled(const Surface& frame, SDL_Surface* target, const SDL_Rect& place, int scale);
// Where `now` differs from `shown`, in picture pixels: bands of up to 16 rows, each as wide
// as the changed 32-pixel blocks of its rows (the play screen's frames between steps change a few
// notes' places). The whole picture when either is not 320 x 320.
std::vector<SDL_Rect> ChangedParts(const Surface& now, const Surface& shown);
// Only these parts of the picture (as ChangedParts gives them), scaled into the window; in
// another pixel layout than the window's own 32-bit one, the whole picture.
void DrawScaledParts(const Surface& frame, SDL_Surface* target, const SDL_Rect& place, int scale,
                     const std::vector<SDL_Rect>& parts);
