// Game controllers, joysticks and dance mats through SDL: opened as they are plugged in
// (before or during the game) and closed as they are taken away, their buttons fed into
// the same latches as the keyboard's keys. A device SDL knows as a game controller (its
// own mapping database, SDL_GAMECONTROLLERCONFIG, the player's gamecontrollerdb.txt) is
// read by its named buttons; any other joystick by its button numbers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/InputLatches.h"
#include "settings/ControllerMappings.h"
#include "settings/PlayerSettings.h"

struct _SDL_GameController;
struct _SDL_Joystick;
union SDL_Event;

class Controllers {
public:
    // Starts SDL's game controller support and reads the player's mapping file when there
    // is one (one refused or cut short is named on standard error, and in Notes()).
    // Devices already plugged in are opened by the events SDL sends for them; each is
    // handed the file's lines for it as it is opened (see ControllerMappings.h).
    Controllers(InputLatches& latches, const PlayerSettings& settings, const std::string& mappingFile);
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // Handles a device or button event; false for any other event.
    bool Handle(const SDL_Event& event);
    void SetSongPlaying(bool playing) { songPlaying_ = playing; }
    // How many devices are open now.
    int Count() const { return static_cast<int>(devices_.size()); }
    // What was said on standard error about the mapping file or the controllers.
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    struct Device {
        _SDL_GameController* controller = nullptr;  // or, for a plain joystick:
        _SDL_Joystick* joystick = nullptr;
    };

    void Open(int deviceIndex);
    void Close(int instance);

    InputLatches& latches_;
    PlayerSettings settings_;
    bool available_ = false;
    bool songPlaying_ = false;
    std::map<int, Device> devices_;  // by SDL's instance number
    ControllerMappings mappings_;
    std::vector<std::string> notes_;
};
