// The picture scaled by a whole number into the window's own pixels, on the processor
// (the desktop's window without an accelerated renderer).
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "platform/Surface.h"

// The whole 320 x 320 picture at `place`, black around it.
void DrawScaled(const Surface& frame, SDL_Surface* target, const SDL_Rect& place, int scale);
// Only these runs of the window's rows (each the scaled image of whole picture rows); in
// another pixel layout than the window's own 32-bit one, the whole picture.
void DrawScaledRows(const Surface& frame, SDL_Surface* target, const SDL_Rect& place, int scale,
                    const std::vector<SDL_Rect>& rows);
