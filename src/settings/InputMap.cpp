#include "settings/InputMap.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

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
