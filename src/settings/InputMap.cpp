#include "settings/InputMap.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include <iterator>

namespace {

// Lane indexes as menu keys.
constexpr int Back = 0, Previous = 1, Next = 2, Decide = 3, Fifth = 4;

// A key that types a character of a script other than Latin (Greek, Cyrillic, kana,
// ...). Latin letters with accents, digits and punctuation are not: a layout that has
// them also has the plain Latin letters, and the player finds the lanes by their labels.
bool TypesOtherScript(int32_t keycode) {
    return (keycode & SDLK_SCANCODE_MASK) == 0 && keycode >= 0x370;
}

int MenuKeyOfButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Previous;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Next;
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START: return Decide;
        case SDL_CONTROLLER_BUTTON_B: return Back;
        default: return NoGameKey;
    }
}

}  // namespace

int GameKeyOfKey(const PlayerSettings& settings, int32_t keycode, int scancode) {
    if (keycode == SDLK_ESCAPE) return GameKeyLeave;
    for (int lane = 0; lane < LaneCount; ++lane)
        if (settings.laneKeys[static_cast<size_t>(lane)].keycode == keycode && keycode != 0) return lane;
    if (!TypesOtherScript(keycode) || scancode == 0) return NoGameKey;
    for (int lane = 0; lane < LaneCount; ++lane)
        if (settings.laneKeys[static_cast<size_t>(lane)].scancode == scancode) return lane;
    return NoGameKey;
}

int GameKeyOfButton(const PlayerSettings& settings, int button, bool songPlaying) {
    if (button < 0) return NoGameKey;
    if (!songPlaying) {
        const int menuKey = MenuKeyOfButton(button);
        if (menuKey != NoGameKey) return menuKey;
    }
    if (button == settings.leaveButton) return GameKeyLeave;
    for (int lane = 0; lane < LaneCount; ++lane)
        if (settings.laneButtons[static_cast<size_t>(lane)] == button) return lane;
    // North is the menus' fifth key (FREE MODE's B: the player's own songs) unless the
    // player made it a lane button.
    if (!songPlaying && button == SDL_CONTROLLER_BUTTON_Y) return Fifth;
    return NoGameKey;
}

int GameKeyOfJoystickButton(const PlayerSettings& settings, int button) {
    if (button < 0) return NoGameKey;
    if (button == settings.leaveJoystickButton) return GameKeyLeave;
    for (int lane = 0; lane < LaneCount; ++lane)
        if (settings.laneJoystickButtons[static_cast<size_t>(lane)] == button) return lane;
    return NoGameKey;
}

bool GoesOn(int button, bool songPlaying) {
    return !songPlaying && (button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_START);
}

namespace {

// A controller button as a pad shows it: the face buttons by the letters most pads carry
// (south A, east B, west X, north Y), the D-pad by arrows.
std::string PadButtonLabel(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "A";
        case SDL_CONTROLLER_BUTTON_B: return "B";
        case SDL_CONTROLLER_BUTTON_X: return "X";
        case SDL_CONTROLLER_BUTTON_Y: return "Y";
        case SDL_CONTROLLER_BUTTON_BACK: return "Back";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
        case SDL_CONTROLLER_BUTTON_START: return "Start";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LS";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RS";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LB";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RB";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "↑";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "↓";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "←";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "→";
        case NoButton: return "";
        default: return ButtonName(button);
    }
}

}  // namespace

std::string GameKeyLabel(const PlayerSettings& settings, InputDevice device, int key, KeyRole role) {
    if (key == GameKeyGoOn) {
        if (device == InputDevice::Pad) return PadButtonLabel(SDL_CONTROLLER_BUTTON_A);
        key = Back;
    }
    if (key < 0 || key >= LaneCount) return "";
    const auto lane = static_cast<size_t>(key);
    switch (device) {
        case InputDevice::Keyboard: {
            const int32_t keycode = settings.laneKeys[lane].keycode;
            return keycode == 0 ? "" : KeyName(keycode);
        }
        case InputDevice::Pad:
            if (role == KeyRole::Menu) {
                constexpr int MenuButtons[] = {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                               SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A,
                                               SDL_CONTROLLER_BUTTON_Y};
                if (key < static_cast<int>(std::size(MenuButtons))) return PadButtonLabel(MenuButtons[key]);
            }
            return PadButtonLabel(settings.laneButtons[lane]);
        case InputDevice::Joystick: {
            const int button = settings.laneJoystickButtons[lane];
            return button == NoButton ? "" : std::to_string(button);
        }
    }
    return "";
}
