/*
 * Keeps SDL game controller and joystick handles open for the devices present, and turns their
 * button events into presses and releases on the shared InputLatches. Handle is given SDL events.
 * Device-added events call Open with a device index, removed events call Close with an instance
 * number, and button events are mapped to game keys through the player settings and songPlaying_.
 * devices_, keyed by instance number, decides whether a button event is read as a named controller
 * button or as a plain joystick button.
 */
#include "sdl/Controllers.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "settings/InputMap.h"

Controllers::Controllers(InputLatches& latches, const PlayerSettings& settings, const std::string& mappingFile)
    : latches_(latches), settings_(settings) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        // available_ stays false here, so the destructor does not quit a subsystem that never
        // started.
        notes_.push_back(std::string("Game controllers cannot be used: ") + SDL_GetError());
        std::fprintf(stderr, "vellquillonde: %s\n", notes_.back().c_str());
        return;
    }
    available_ = true;
    if (mappingFile.empty()) return;
    ControllerMappingsFile file = ReadControllerMappings(mappingFile, SDL_GetPlatform());
    mappings_ = std::move(file.mappings);
    if (!file.note.empty()) {
        notes_.push_back(file.note);
        std::fprintf(stderr, "%s\n", file.note.c_str());
    }
}

Controllers::~Controllers() {
    while (!devices_.empty()) Close(devices_.begin()->first);
    if (available_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Controllers::Open(int deviceIndex) {
    // The player's mappings for this device, before SDL decides whether it is a game
    // controller; SDL keeps them for the rest of the run.
    ControllerGuid guid{};
    const SDL_JoystickGUID deviceGuid = SDL_JoystickGetDeviceGUID(deviceIndex);
    std::copy(std::begin(deviceGuid.data), std::end(deviceGuid.data), guid.begin());
    // These are added before SDL_IsGameController, so a player's line can make SDL read this
    // device as a game controller.
    for (const std::string& line : mappings_.For(guid)) SDL_GameControllerAddMapping(line.c_str());
    Device device;
    if (SDL_IsGameController(deviceIndex))
        device.controller = SDL_GameControllerOpen(deviceIndex);
    else
        device.joystick = SDL_JoystickOpen(deviceIndex);
    SDL_Joystick* joystick = device.controller ? SDL_GameControllerGetJoystick(device.controller) : device.joystick;
    // A device that failed to open is left out of devices_, so its buttons are then ignored.
    if (!joystick) return;
    const int instance = SDL_JoystickInstanceID(joystick);
    if (devices_.contains(instance)) {
        // Already open (SDL reports the devices present at start once more): one handle is enough.
        if (device.controller) SDL_GameControllerClose(device.controller);
        if (device.joystick) SDL_JoystickClose(device.joystick);
        return;
    }
    devices_[instance] = device;
}

void Controllers::Close(int instance) {
    const auto found = devices_.find(instance);
    if (found == devices_.end()) return;
    // Releasing first keeps keys held on a pulled device from staying down.
    latches_.ReleaseDevice(instance);
    if (found->second.controller) SDL_GameControllerClose(found->second.controller);
    if (found->second.joystick) SDL_JoystickClose(found->second.joystick);
    devices_.erase(found);
}

bool Controllers::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYDEVICEADDED: Open(event.jdevice.which); return true;
        case SDL_JOYDEVICEREMOVED: Close(event.jdevice.which); return true;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        // Nothing to do: the joystick added and removed events open and close these devices.
        case SDL_CONTROLLERDEVICEREMAPPED: return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto found = devices_.find(event.cbutton.which);
            if (found == devices_.end() || !found->second.controller) return true;
            const int button = event.cbutton.button;
            const uint32_t tick = event.cbutton.timestamp;
            if (event.type == SDL_CONTROLLERBUTTONDOWN) {
                // The game key for a button depends on songPlaying_, set through SetSongPlaying;
                // some buttons also press GameKeyGoOn under a second source number,
                // GoOnSource(button).
                latches_.Press(event.cbutton.which, button, GameKeyOfButton(settings_, button, songPlaying_), tick);
                if (GoesOn(button, songPlaying_))
                    latches_.Press(event.cbutton.which, GoOnSource(button), GameKeyGoOn, tick);
            } else {
                latches_.Release(event.cbutton.which, button);
                // Both sources are released on every button up, whether or not the press made the
                // second one.
                latches_.Release(event.cbutton.which, GoOnSource(button));
            }
            return true;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            // A game controller's buttons arrive as its named buttons above.
            const auto found = devices_.find(event.jbutton.which);
            // A device opened as a game controller has no joystick handle, so its raw joystick
            // events are dropped here.
            if (found == devices_.end() || !found->second.joystick) return true;
            if (event.type == SDL_JOYBUTTONDOWN)
                latches_.Press(event.jbutton.which, event.jbutton.button,
                               GameKeyOfJoystickButton(settings_, event.jbutton.button), event.jbutton.timestamp);
            else
                latches_.Release(event.jbutton.which, event.jbutton.button);
            return true;
        }
        // false hands the event back to the caller.
        default: return false;
    }
}
