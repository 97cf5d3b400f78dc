// Key presses pushed into SDL's event queue as the keyboard sends them, for benchmarks that
// drive the real window from a thread of their own.
#pragma once

#include <SDL2/SDL.h>

#include "sdl/XEvents.h"

// A key going down or up. The event carries the key code as well as the scan code: the
// game reads a lane by the letter the key types.
inline void PushKey(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
    WakeServerWait();  // the game's wait ends for it, as for a key from the server
}
