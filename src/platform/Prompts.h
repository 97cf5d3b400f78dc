// The player's own keys on the screens: the prompts and the lane rings name the key or
// button the player actually presses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Io.h"

// A key's name cut to at most `maxChars` characters so that it still reads: the words a
// key name is made of shortened first ("Left Shift" -> "LShift", "Keypad 4" -> "KP4",
// "Space" -> "Spc"), then the end cut off. A name that fits is kept as it is.
std::string ShortKeyName(std::string_view name, size_t maxChars);

// Game key `key` (0..4, GoOnKey) named for `role` in at most `maxChars` characters: the
// platform's name for it, or the game's own letter (Z X C V B, Z for going on) when the
// platform names none.
std::string KeyLabel(Io& io, int key, KeyRole role, size_t maxChars);

// `pattern` with each "{n}" (n = 1..5: that lane's key; "{g}": the going-on key) replaced
// by the key's label, the longest label shortened first until the text is at most `width`
// pixels wide at `points` (or every label is one character). "{2} OR {3}:SELECT {4}:DECIDE".
std::string KeyPrompt(Io& io, std::string_view pattern, KeyRole role, int width, int points);
