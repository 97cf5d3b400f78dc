// The real keyboard: a lane is the key that types its letter in the player's layout, and
// the key's place stands in only on layouts without Latin letters.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "sdl/KeyMap.h"

TEST(KeyMap, LanesFollowTheLettersOfTheLayout) {
    struct Case {
        const char* layout;
        int32_t keycode;  // what the key types
        int scancode;     // where it sits (US names)
        int game;         // lane 0..4, GameKeyEscape, or -1
    };
    const Case cases[] = {
        {"US", SDLK_z, SDL_SCANCODE_Z, 0},
        {"US", SDLK_b, SDL_SCANCODE_B, 4},
        {"US", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, GameKeyEscape},
        {"US", SDLK_RETURN, SDL_SCANCODE_RETURN, -1},
        {"US", SDLK_F11, SDL_SCANCODE_F11, -1},
        // QWERTZ: Z and Y swap places; the key labelled Y is no lane.
        {"German", SDLK_z, SDL_SCANCODE_Y, 0},
        {"German", SDLK_y, SDL_SCANCODE_Z, -1},
        {"German", SDLK_x, SDL_SCANCODE_X, 1},
        // AZERTY: Z sits where W is on a US keyboard, W where Z is.
        {"French", SDLK_z, SDL_SCANCODE_W, 0},
        {"French", SDLK_w, SDL_SCANCODE_Z, -1},
        {"French", SDLK_v, SDL_SCANCODE_V, 3},
        // Dvorak: the letters are elsewhere, and the punctuation at Z's place is no lane.
        {"Dvorak", SDLK_SEMICOLON, SDL_SCANCODE_Z, -1},
        {"Dvorak", SDLK_x, SDL_SCANCODE_B, 1},
        {"Dvorak", SDLK_c, SDL_SCANCODE_I, 2},
        // An accented Latin letter does not make a layout foreign.
        {"Latin with accents", 0xE9 /* é */, SDL_SCANCODE_Z, -1},
        // No Latin letters: the keys in the places of Z X C V B.
        {"Russian", 0x44F /* я */, SDL_SCANCODE_Z, 0},
        {"Russian", 0x447 /* ч */, SDL_SCANCODE_X, 1},
        {"Russian", 0x441 /* с */, SDL_SCANCODE_C, 2},
        {"Russian", 0x43C /* м */, SDL_SCANCODE_V, 3},
        {"Russian", 0x438 /* и */, SDL_SCANCODE_B, 4},
        {"Russian", 0x444 /* ф */, SDL_SCANCODE_A, -1},
        {"Russian", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, GameKeyEscape},
        {"Greek", 0x3B6 /* ζ */, SDL_SCANCODE_Z, 0},
        {"Greek", 0x3B2 /* β */, SDL_SCANCODE_B, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameKeyOf(c.keycode, c.scancode), c.game)
            << c.layout << ": key code " << std::hex << c.keycode << " at scan code " << std::dec << c.scancode;
}
