// Which of the game's keys a key of the keyboard, a button of a game controller or a
// button of a plain joystick is, under the player's settings. The game knows six keys:
// the lanes 0..4, which are also the menu keys, and Escape.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "settings/PlayerSettings.h"

constexpr int GameKeyLeave = 5;  // Escape: leaves a FREE MODE song
// A controller's decide button on the menus also goes on where lane 1's key does.
constexpr int GameKeyGoOn = GoOnKey;
constexpr int NoGameKey = -1;

// A key is a lane when it types that lane's character in the player's layout; on a layout
// without Latin letters (Cyrillic, Greek, ...), the key at the lane key's place on a US
// keyboard stands in. Escape is always Escape.
int GameKeyOfKey(const PlayerSettings& settings, int32_t keycode, int scancode);

// A controller button is read two ways. While a song plays: the five lane buttons and the
// leave button. On the menus: the D-pad moves (up or left: previous, down or right:
// next), south and Start decide, east goes back, Back leaves; the player's other lane
// buttons act as their lanes' keys, and north, when it is none of them, as the fifth key.
int GameKeyOfButton(const PlayerSettings& settings, int button, bool songPlaying);

// A plain joystick's (or dance mat's) button: its lane, or leave, by number.
int GameKeyOfJoystickButton(const PlayerSettings& settings, int button);

// Whether a controller button goes on from a waiting screen (south, Start; not while a
// song plays, where they are lanes).
bool GoesOn(int button, bool songPlaying);
// The source code under which a button's going on is latched, apart from its own key.
constexpr int GoOnSource(int button) {
    return 0x10000 + button;
}

// What the screens call game key `key` (0..4, GameKeyGoOn) for a player on `device`: the
// key's name (as SDL names it: "D", "Space", "Left Shift"), a controller's button ("A",
// "LB", "←"; the menus' own buttons in the menu role), a joystick's button number. Empty
// when nothing makes that key.
std::string GameKeyLabel(const PlayerSettings& settings, InputDevice device, int key, KeyRole role);
