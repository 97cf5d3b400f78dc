// The game as main() runs it, on the real SDL platform and window, with a game controller
// that the process plugs in itself: SDL's virtual joystick, which SDL reads as a game
// controller like a real pad, and a virtual dance mat (ten buttons, no mapping: a plain
// joystick unless the player's gamecontrollerdb.txt names it). Commands come on standard
// input, one a line, and run on the game's own thread between its polls:
//   plug | unplug                  attach or detach the virtual pad
//   press B | release B            a pad button by the settings' names (south, dpleft, ...)
//   plug mat | unplug mat          attach or detach the virtual mat
//   press mat N | release mat N    the mat's button N
//   report                         prints one line of state (see Report)
//   hold                           stops the game on its next frame, once that frame is in
//                                  the window: prints "held " and the report line, then
//                                  waits for `go`. The game's clock stands still meanwhile,
//                                  so the song plays on afterwards as if never stopped (a
//                                  screenshot of an exact step, however long it takes)
//   go                             lets a held game go on
//   unlock                         unlocks every song of the catalogue (as a finished run
//                                  does), so that FREE MODE offers them all
//   guid                           prints the mat's GUID (for a mapping of it)
//   at S COMMAND                   runs COMMAND at the first poll once the song's step
//                                  count has reached S (a press on the beat, whatever
//                                  the machine's load does to the script's timing);
//                                  these run in the order given, so give them by step
// Usage: pad_game <game folder>
#include <SDL2/SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Game.h"
#include "app/Program.h"
#include "play/Judgement.h"
#include "sdl/SdlPlatform.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsFile.h"

namespace {

class PadPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;

    void Post(const std::string& command) {
        std::lock_guard lock(mutex_);
        pending_.push_back(command);
        posted_.notify_all();
    }

    bool LaneKeyDown(int lane) override {
        RunCommands();
        return SdlPlatform::LaneKeyDown(lane);
    }
    bool PumpEvents() override {
        RunCommands();
        return SdlPlatform::PumpEvents();
    }
    // The play loop reads the lanes here.
    std::vector<LanePress> TakeLanePresses() override {
        RunCommands();
        return SdlPlatform::TakeLanePresses();
    }
    void Idle(int ms) override {
        RunCommands();
        SdlPlatform::Idle(std::min(ms, 10));
    }
    void SetSongPlaying(bool playing) override {
        playing_ = playing;
        SdlPlatform::SetSongPlaying(playing);
    }
    void Present(const Surface& window) override {
        SdlPlatform::Present(window);
        if (holdArmed_) Hold();
    }
    // The game's clock leaves out the time spent held; the sound device keeps SDL's.
    uint32_t TickCount() override { return SdlPlatform::TickCount() - heldMs_; }
    uint32_t MusicStartTick() override { return SdlPlatform::MusicStartTick() - heldMs_; }
    void PrepareMusic(const std::string& path, uint32_t startTick) override {
        SdlPlatform::PrepareMusic(path, startTick + heldMs_);
    }

    Game* game = nullptr;

private:
    void RunCommands() {
        std::vector<std::string> commands;
        {
            std::lock_guard lock(mutex_);
            commands.swap(pending_);
        }
        for (const std::string& command : commands) {
            if (command.starts_with("at ")) {
                const size_t space = command.find(' ', 3);
                timed_.push_back({std::stoi(command.substr(3, space - 3)), command.substr(space + 1)});
            } else {
                Run(command);
            }
        }
        while (!timed_.empty() && game && game->play.StepCount >= timed_.front().first) {
            Run(timed_.front().second);
            timed_.erase(timed_.begin());
        }
    }

    // Waits, with the frame just presented in the window, until `go` is posted; the
    // commands posted meanwhile run after it.
    void Hold() {
        holdArmed_ = false;
        const uint32_t start = SDL_GetTicks();
        Report("held ");
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto go = std::find(pending_.begin(), pending_.end(), "go");
            if (go != pending_.end()) {
                pending_.erase(go);
                break;
            }
            posted_.wait(lock);
        }
        heldMs_ += SDL_GetTicks() - start;
    }

    static SDL_Joystick* Attach(bool pad) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        if (pad) {
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
            desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
            desc.name = "Virtual pad";
        } else {
            desc.type = SDL_JOYSTICK_TYPE_DANCE_PAD;
            desc.nbuttons = 10;
            desc.name = "Virtual mat";
            // A USB device's numbers, by which a mapping names it (made up).
            desc.vendor_id = 0x1234;
            desc.product_id = 0x5678;
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        SDL_Joystick* joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
        if (!joystick) std::fprintf(stderr, "pad_game: no virtual device: %s\n", SDL_GetError());
        return joystick;
    }

    static void Detach(SDL_Joystick*& joystick) {
        if (!joystick) return;
        const int instance = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    }

    void Run(const std::string& command) {
        if (command == "plug") {
            pad_ = Attach(true);
        } else if (command == "plug mat") {
            mat_ = Attach(false);
        } else if (command == "unplug") {
            Detach(pad_);
        } else if (command == "unplug mat") {
            Detach(mat_);
        } else if (command.starts_with("press ") || command.starts_with("release ")) {
            const bool down = command.starts_with("press ");
            const std::string what = command.substr(down ? 6 : 8);
            SDL_Joystick* device = what.starts_with("mat ") ? mat_ : pad_;
            const auto button =
                what.starts_with("mat ") ? std::optional<int>(std::stoi(what.substr(4))) : ButtonNamed(what);
            if (device && button) SDL_JoystickSetVirtualButton(device, *button, down ? 1 : 0);
            // SDL reads a virtual device's buttons when it pumps: a press and its release run
            // together would never be seen. A real device's driver reports every change.
            SDL_PumpEvents();
        } else if (command == "report") {
            Report();
        } else if (command == "hold") {
            holdArmed_ = true;
        } else if (command == "unlock") {
            for (int i = 0; i < CatalogueSongs; ++i) game->catalogue.SongTable[static_cast<size_t>(i)].Unlocked = 1;
        } else if (command == "guid" && mat_) {
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(mat_), guid, sizeof guid);
            std::printf("guid=%s\n", guid);
            std::fflush(stdout);
        }
    }

    // mode: the title menu's choice; playing: a song runs; step, abort: the song's clock
    // and how it ended; judged: GREAT + GOOD + OK; latch: the lanes counted as held now;
    // song: the catalogue song last chosen; great, good, ok, combo, score, life: the song's
    // judgements and status as the play screen counts them; shown: the judgement the play
    // screen shows now (GREAT, GOOD, OK, or - for none).
    void Report(const char* prefix = "") {
        const PlayState& p = game->play;
        std::string shown = "-";
        if (!p.JudgeText.empty() && TickDiff(TickCount(), p.JudgeTick) < JudgeTextMs)
            for (const char c : p.JudgeText)
                if (c >= 'A' && c <= 'Z') shown = (shown == "-" ? "" : shown) + c;
        std::printf(
            "%smode=%d playing=%d step=%d abort=%d judged=%d latch=%d%d%d%d%d controllers=%d song=%d great=%d "
            "good=%d ok=%d combo=%d score=%d life=%d shown=%s\n",
            prefix, game->GameMode, playing_ ? 1 : 0, p.StepCount, p.AbortState, p.GreatCount + p.GoodCount + p.OkCount,
            p.KeyLatch[0], p.KeyLatch[1], p.KeyLatch[2], p.KeyLatch[3], p.KeyLatch[4], ControllerCount(),
            game->SelectedSong, p.GreatCount, p.GoodCount, p.OkCount, p.Combo, p.Score, p.Life, shown.c_str());
        std::fflush(stdout);
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::string> pending_;
    std::vector<std::pair<int, std::string>> timed_;  // in the order given
    SDL_Joystick* pad_ = nullptr;
    SDL_Joystick* mat_ = nullptr;
    bool playing_ = false;
    bool holdArmed_ = false;
    uint32_t heldMs_ = 0;  // time spent held, left out of the game's clock
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pad_game <game folder>\n");
        return 2;
    }
    // The player's settings and controller mappings, as main() reads them.
    const std::string settingsFolder = CurrentSettingsFolder();
    const PlayerSettings settings = LoadSettings(settingsFolder, stderr);
    PadPlatform platform(CaptionText, ProductTitle, settings,
                         settingsFolder.empty() ? "" : settingsFolder + ControllerMappingsFileName);
    Game game(platform, std::string(argv[1]));
    game.AudioOffsetMs = settings.audioOffsetMs;
    platform.game = &game;
    std::thread([&platform] {
        for (std::string line; std::getline(std::cin, line);) platform.Post(line);
    }).detach();
    return RunProgram(game);
}
