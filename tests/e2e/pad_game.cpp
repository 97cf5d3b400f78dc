// The game as main() runs it, on the real SDL platform and window, with a game controller
// that the process plugs in itself: SDL's virtual joystick, which SDL reads as a game
// controller like a real pad. Commands come on standard input, one a line, and run on the
// game's own thread between its polls:
//   plug | unplug          attach or detach the virtual pad
//   press B | release B    a button by the settings' names (south, dpleft, start, back, ...)
//   report                 prints one line of state (see Report)
// Usage: pad_game <game folder>
#include <SDL2/SDL.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Game.h"
#include "app/Program.h"
#include "platform/SdlPlatform.h"
#include "settings/PlayerSettings.h"

namespace {

class PadPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;

    void Post(const std::string& command) {
        std::lock_guard lock(mutex_);
        pending_.push_back(command);
    }

    bool LaneKeyDown(int lane) override {
        RunCommands();
        return SdlPlatform::LaneKeyDown(lane);
    }
    bool PumpEvents() override {
        RunCommands();
        return SdlPlatform::PumpEvents();
    }
    void Idle(int ms) override {
        RunCommands();
        SdlPlatform::Idle(std::min(ms, 10));
    }
    void SetSongPlaying(bool playing) override {
        playing_ = playing;
        SdlPlatform::SetSongPlaying(playing);
    }

    const Game* game = nullptr;

private:
    void RunCommands() {
        std::vector<std::string> commands;
        {
            std::lock_guard lock(mutex_);
            commands.swap(pending_);
        }
        for (const std::string& command : commands) Run(command);
    }

    void Run(const std::string& command) {
        if (command == "plug") {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
            desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
            desc.name = "Virtual pad";
            const int index = SDL_JoystickAttachVirtualEx(&desc);
            pad_ = index < 0 ? nullptr : SDL_JoystickOpen(index);
            if (!pad_) std::fprintf(stderr, "pad_game: no virtual pad: %s\n", SDL_GetError());
        } else if (command == "unplug" && pad_) {
            const int instance = SDL_JoystickInstanceID(pad_);
            SDL_JoystickClose(pad_);
            pad_ = nullptr;
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
        } else if (command.starts_with("press ") || command.starts_with("release ")) {
            const bool down = command.starts_with("press ");
            const auto button = ButtonNamed(command.substr(down ? 6 : 8));
            if (pad_ && button) SDL_JoystickSetVirtualButton(pad_, *button, down ? 1 : 0);
            // SDL reads a virtual pad's buttons when it pumps: a press and its release run
            // together would never be seen. A real pad's driver reports every change.
            SDL_PumpEvents();
        } else if (command == "report") {
            Report();
        }
    }

    // mode: the title menu's choice; playing: a song runs; step, abort: the song's clock
    // and how it ended; judged: GREAT + GOOD + OK; latch: the lanes counted as held now.
    void Report() const {
        const PlayState& p = game->play;
        std::printf("mode=%d playing=%d step=%d abort=%d judged=%d latch=%d%d%d%d%d controllers=%d\n", game->GameMode,
                    playing_ ? 1 : 0, p.StepCount, p.AbortState, p.GreatCount + p.GoodCount + p.OkCount,
                    p.KeyLatch[0], p.KeyLatch[1], p.KeyLatch[2], p.KeyLatch[3], p.KeyLatch[4], ControllerCount());
        std::fflush(stdout);
    }

    std::mutex mutex_;
    std::vector<std::string> pending_;
    SDL_Joystick* pad_ = nullptr;
    bool playing_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pad_game <game folder>\n");
        return 2;
    }
    PadPlatform platform(CaptionText, ProductTitle);
    Game game(platform, std::string(argv[1]));
    platform.game = &game;
    std::thread([&platform] {
        for (std::string line; std::getline(std::cin, line);) platform.Post(line);
    }).detach();
    return RunProgram(game);
}
