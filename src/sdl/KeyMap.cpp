#include "sdl/KeyMap.h"

#include <SDL2/SDL_keycode.h>

namespace {

// A key that types a character of a script other than Latin (Greek, Cyrillic, kana,
// ...). Latin letters with accents, digits and punctuation are not: a layout that has
// them also has the plain Latin letters, and the player finds the lanes by their labels.
bool TypesOtherScript(int32_t keycode) {
    return (keycode & SDLK_SCANCODE_MASK) == 0 && keycode >= 0x370;
}

int LaneAt(int scancode) {
    switch (scancode) {
        case SDL_SCANCODE_Z: return 0;
        case SDL_SCANCODE_X: return 1;
        case SDL_SCANCODE_C: return 2;
        case SDL_SCANCODE_V: return 3;
        case SDL_SCANCODE_B: return 4;
        default: return -1;
    }
}

}  // namespace

int GameKeyOf(int32_t keycode, int scancode) {
    switch (keycode) {
        case SDLK_z: return 0;
        case SDLK_x: return 1;
        case SDLK_c: return 2;
        case SDLK_v: return 3;
        case SDLK_b: return 4;
        case SDLK_ESCAPE: return GameKeyEscape;
        default: break;
    }
    return TypesOtherScript(keycode) ? LaneAt(scancode) : -1;
}
