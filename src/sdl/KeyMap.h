// Which of the game's keys a key of the player's keyboard is. A lane is the key that
// types its letter in the current layout, so Z is the key labelled Z on QWERTY, QWERTZ
// and AZERTY keyboards alike; on a layout without Latin letters (Cyrillic, Greek, ...)
// the keys in the places of Z X C V B on a US keyboard stand in.
#pragma once

#include <cstdint>

// 0..4: the lanes Z X C V B; GameKeyEscape; -1: none of the game's keys.
constexpr int GameKeyEscape = 5;

// `keycode` is the SDL key code (what the key types in the current layout), `scancode`
// the SDL scan code (where the key sits).
int GameKeyOf(int32_t keycode, int scancode);
