// Room settings/: the player's settings (lane keys, controller and joystick buttons, audio
// offset), read from the settings file, and which of the game's keys a key or a button is
// under them. It uses files/ and platform/, and SDL's tables of key and button names (no
// SDL start-up); sdl/, headless/ and app/ take it.
//
// The player's settings: the five lane keys (also the menu keys), the lane and leave
// buttons of a game controller and of a plain joystick or dance mat, and the audio
// offset. Read from a plain text file, one `name = value` a line; this is the reader of
// that text, without the file.
#pragma once

#include <SDL2/SDL_gamecontroller.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int LaneCount = 5;
// No button: a binding the player has left empty.
constexpr int NoButton = -1;

// A key of the keyboard as the settings name it: what it types (SDL's key code, in the
// player's layout) and where it sits on a US keyboard (SDL's scan code, 0 when the name
// gives no place), which stands in on layouts without Latin letters.
struct KeyBinding {
    int32_t keycode = 0;
    int scancode = 0;
};

constexpr int AudioOffsetLimitMs = 300;

struct PlayerSettings {
    // Z X C V B: lane 1 is also "back", 2 "previous", 3 "next", 4 "decide".
    std::array<KeyBinding, LaneCount> laneKeys = DefaultLaneKeys();
    // Controller buttons, as SDL numbers a game controller's buttons: the D-pad's left,
    // up and right under the left thumb, south and east under the right.
    std::array<int, LaneCount> laneButtons = {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_UP,
                                              SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A,
                                              SDL_CONTROLLER_BUTTON_B};
    int leaveButton = SDL_CONTROLLER_BUTTON_BACK;
    // Buttons of a joystick that is no game controller, by number from 0: a five-panel
    // mat's first five buttons are its panels unless the player says otherwise.
    std::array<int, LaneCount> laneJoystickButtons = {0, 1, 2, 3, 4};
    int leaveJoystickButton = NoButton;
    // Milliseconds by which the step clock starts after the music's first samples reach
    // the sound device (negative: before), for a sound path that is slower than the card.
    int audioOffsetMs = 0;

    // The player's choices of how a song looks and what FREE MODE does; each default is
    // the game as it always was.
    // Notes, rings and judgement text moved at the display's rate, not once a step.
    bool smoothMotion = false;
    // FAST or SLOW beside a judgement, and the presses' median on the results.
    bool timingMarks = false;
    // An emptied gauge ends a FREE MODE song; when false, it plays to its end.
    bool freeModeFail = true;
    // FREE MODE's list opens on the song just played instead of its first song.
    bool freeModeListOnLast = false;

    static std::array<KeyBinding, LaneCount> DefaultLaneKeys();
};

// A line the reader did not take: its number (from 1) and why, in a few words.
struct SettingsProblem {
    int line;
    std::string why;
};

// Reads the settings text. Whatever is not set keeps its default; a line that cannot be
// read, and a binding that would give one key or button two uses, is left out and
// reported in `problems`, and the rest still applies.
PlayerSettings ParseSettings(std::string_view text, std::vector<SettingsProblem>& problems);

// The setting a line of the settings text names, as ParseSettings reads it: the text
// before the line's first "=", with the blanks around it (any the C library counts as
// space) trimmed, in lower case ("audio-offset"). Empty for a blank line, a comment and a
// line without "=". Lines are what lies between line feeds.
std::string SettingNameOf(std::string_view line);

// The settings text with the audio offset `offsetMs` in it: the first line that names the
// audio offset, as ParseSettings reads the lines, becomes "audio-offset = <offsetMs>" and
// any later such lines go (the reader would refuse them); every other line is kept as it
// is, each ended by a line feed. Without such a line, one is added at the end.
std::string WithAudioOffset(std::string_view text, int offsetMs);

// A key or a controller button by the name the settings give it; nothing for an unknown
// name.
std::optional<KeyBinding> KeyNamed(const std::string& name);
std::optional<int> ButtonNamed(const std::string& name);

// The name under which the settings and the messages write a key or a button.
std::string KeyName(int32_t keycode);
std::string ButtonName(int button);
