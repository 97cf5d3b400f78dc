// Every press of a scripted perfect player, from the moment it is made to its judgement,
// on the real SDL platform and window (run by bench/press_timing.sh under Xvfb; not a
// test). The game plays a shipped chart in FREE MODE through the song set-up as it plays
// any song; a thread of this program presses each note's lane `pressAt` ms after its step
// begins on the step clock, and lets go `tapMs` later (or just before the lane's next
// press):
//   - kbd: through the X server (XTest), as a keyboard does;
//   - pad: a virtual game controller whose button changes wait in a queue until the game
//     reads its controllers (SDL then stamps them), as a real pad's driver queues them.
// Prints one line: presses made, presses lost (never judged: the note missed), GREAT /
// GOOD / OK, GREAT's share, press-to-judgement median, p99 and max (the judgement seen
// in the game's own thread as soon as it is made), and the CPU share of one core of the
// game's main thread from the first to the last step, and how many presses this program
// itself made more than 20 ms late (its thread woke late). With VQ_RAW set, the line ends with
// every press-to-judgement time (raw=...).
// Usage: press_timing <chart file in data/> kbd|pad [pressAt ms = 10] [tapMs = 30]
// It builds against any checkout of the game that has the same platform and play state
// (copy it into another checkout's bench/ to measure that one).
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CpuTime.h"
#include "Game.h"
#include "SdlKeys.h"
#include "chart/ChartLoader.h"
#include "play/SongSetup.h"
#include "play/StepClock.h"
#include "sdl/SdlPlatform.h"

// Last: X's headers define names (None, Status) that the game's headers use.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace {

constexpr int LateSendMs = 20;

double PerfMs(uint64_t counter) {
    return static_cast<double>(counter) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Sleeps until SDL's tick `tick` has begun.
void SleepUntilTick(uint32_t tick) {
    for (;;) {
        const int32_t left = static_cast<int32_t>(tick - SDL_GetTicks());
        if (left <= 0) return;
        const timespec nap{0, std::min<long>(left, 2) * 1000000L - 200000L};
        nanosleep(&nap, nullptr);
    }
}

// The virtual pad: changes wait in a queue, and each read of the controllers by the game
// takes in those due, one change per button per read (a press and its release in one read
// would cancel out in SDL's virtual device, where a real driver reports both).
struct VirtualPad {
    struct Change {
        uint32_t tick;
        int button;
        bool down;
    };
    std::mutex mutex;
    std::deque<Change> queue;
    SDL_Joystick* joystick = nullptr;

    static void Update(void* self) {
        auto& pad = *static_cast<VirtualPad*>(self);
        std::lock_guard lock(pad.mutex);
        uint32_t touched = 0;
        const uint32_t now = SDL_GetTicks();
        while (!pad.queue.empty() && static_cast<int32_t>(now - pad.queue.front().tick) >= 0) {
            const Change change = pad.queue.front();
            if (touched & (1u << change.button)) break;
            touched |= 1u << change.button;
            if (pad.joystick) SDL_JoystickSetVirtualButton(pad.joystick, change.button, change.down ? 1 : 0);
            pad.queue.pop_front();
        }
    }

    void Attach() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Virtual pad";
        desc.userdata = this;
        desc.Update = Update;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
        if (!joystick) {
            std::fprintf(stderr, "press_timing: no virtual pad: %s\n", SDL_GetError());
            std::exit(1);
        }
    }

    void Queue(uint32_t tick, int button, bool down) {
        std::lock_guard lock(mutex);
        queue.push_back({tick, button, down});
    }
};

// Sees every judgement in the game's own thread: the loop reads the clock after judging,
// before it sleeps and when it draws.
class WatchingPlatform : public SdlPlatform {
public:
    using SdlPlatform::SdlPlatform;

    struct Note {
        int step;
        int lane;
        uint32_t pressTick = 0;  // SDL tick at which the press was made
        uint64_t pressPerf = 0;  // and the counter, just before it was sent
        double judgedMs = -1;    // press to judgement; -1 when never judged
        bool missed = false;
        uint32_t sentTick = 0;   // SDL tick at which this program sent it
        uint32_t gameTick = 0;   // the tick the game gave the lane's latest press
        char verdict = '-';      // G(REAT), g(ood), o(k), m(iss), - (not seen)
    };

    Game* game = nullptr;
    std::vector<Note> notes;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    uint32_t clockStart = 0;
    std::vector<int32_t> stepTimes;
    double cpuAtFirst = 0, cpuAtLast = 0;
    uint64_t perfAtFirst = 0, perfAtLast = 0;
    int great = 0, good = 0, ok = 0;
    int lateSends = 0;  // presses this program made more than LateSendMs after their time

    void SetSongPlaying(bool playing) override {
        SdlPlatform::SetSongPlaying(playing);
        if (!playing || !game) return;
        // The loop has just started the clock (InitPlayState ran before it).
        clockStart = game->play.StepStartTick;
        stepTimes = StepStartTimes(game->chart);
        for (int step = 1; step < game->chart.TotalSteps; ++step)
            if (const uint8_t lane = game->chart.NoteSteps[static_cast<size_t>(step)]; lane > 0)
                notes.push_back({step, lane - 1});
        shadow_ = game->play.PlayNotes;
        started.store(true, std::memory_order_release);
    }

    uint32_t TickCount() override {
        Watch();
        return SdlPlatform::TickCount();
    }
    void Idle(int ms) override {
        Watch();
        SdlPlatform::Idle(ms);
    }
    void Present(const Surface& window) override {
        Watch();
        SdlPlatform::Present(window);
        if (!game || !started.load()) return;
        const int step = game->play.StepCount;
        if (step == 1 && perfAtFirst == 0) {
            perfAtFirst = SDL_GetPerformanceCounter();
            cpuAtFirst = CpuSeconds(RUSAGE_THREAD);
        }
        if (step == game->chart.TotalSteps && perfAtLast == 0) {
            perfAtLast = SDL_GetPerformanceCounter();
            cpuAtLast = CpuSeconds(RUSAGE_THREAD);
        }
    }

    // Set by the player's thread when it makes a press.
    std::mutex pressMutex;

private:
    void Watch() {
        if (!game || !started.load(std::memory_order_acquire)) return;
        const PlayState& p = game->play;
        if (p.PlayNotes == shadow_) return;
        const uint64_t now = SDL_GetPerformanceCounter();
        const int newGreat = p.GreatCount - great, newGood = p.GoodCount - good, newOk = p.OkCount - ok;
        int fresh = newGreat + newGood + newOk;
        great = p.GreatCount;
        good = p.GoodCount;
        ok = p.OkCount;
        std::vector<Note*> cleared;
        for (Note& note : notes) {
            const auto s = static_cast<size_t>(note.step);
            if (shadow_[s] != 0 && p.PlayNotes[s] == 0) cleared.push_back(&note);
        }
        // More notes gone than judged: the miss check took the one three steps back.
        std::lock_guard lock(pressMutex);
        for (Note* note : cleared) {
            const bool miss = static_cast<int>(cleared.size()) > fresh && note->step == p.StepCount - 3;
            if (miss || fresh <= 0) {
                note->missed = true;
                note->verdict = 'm';
                continue;
            }
            --fresh;
            // The verdict is exact when one note is judged at a time, as nearly always.
            note->verdict = newGreat > 0 ? 'G' : newGood > 0 ? 'g' : 'o';
            note->gameTick = LastPressTick(note->lane);
            if (note->pressPerf != 0) note->judgedMs = PerfMs(now - note->pressPerf);
        }
        shadow_ = p.PlayNotes;
    }
    std::array<uint8_t, ChartArraySize> shadow_{};
};

// The player's presses and releases, in time order.
struct Action {
    uint32_t tick;
    int note;  // index into the notes; the release of a note has its index too
    bool down;
};

std::vector<Action> Plan(const WatchingPlatform& platform, int pressAt, int tapMs) {
    std::vector<Action> actions;
    const auto& notes = platform.notes;
    for (size_t i = 0; i < notes.size(); ++i) {
        const uint32_t down =
            platform.clockStart + static_cast<uint32_t>(platform.stepTimes[static_cast<size_t>(notes[i].step)] + pressAt);
        uint32_t up = down + static_cast<uint32_t>(tapMs);
        for (size_t j = i + 1; j < notes.size(); ++j)
            if (notes[j].lane == notes[i].lane) {
                const uint32_t next = platform.clockStart +
                                      static_cast<uint32_t>(platform.stepTimes[static_cast<size_t>(notes[j].step)] + pressAt);
                if (static_cast<int32_t>(next - 5 - up) < 0) up = next - 5;
                break;
            }
        actions.push_back({down, static_cast<int>(i), true});
        actions.push_back({up, static_cast<int>(i), false});
    }
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Action& a, const Action& b) { return static_cast<int32_t>(a.tick - b.tick) < 0; });
    return actions;
}

void Player(WatchingPlatform& platform, bool keyboard, VirtualPad& pad, int pressAt, int tapMs) {
    // The connection, XTest and the keyboard's map are made ready before the song: the
    // first fake key of a connection would wait for their set-up, and be late.
    Display* display = keyboard ? XOpenDisplay(nullptr) : nullptr;
    const KeySym laneKeys[5] = {XK_z, XK_x, XK_c, XK_v, XK_b};
    KeyCode laneCodes[5] = {};
    if (display) {
        for (int lane = 0; lane < 5; ++lane) laneCodes[lane] = XKeysymToKeycode(display, laneKeys[lane]);
        int event = 0, error = 0, major = 0, minor = 0;
        XTestQueryExtension(display, &event, &error, &major, &minor);
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        XTestFakeKeyEvent(display, shift, True, 0);
        XTestFakeKeyEvent(display, shift, False, 0);
        XSync(display, False);
    }
    while (!platform.started.load(std::memory_order_acquire)) SDL_Delay(1);
    const int laneButtons[5] = {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_UP,
                                SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B};
    for (const Action& action : Plan(platform, pressAt, tapMs)) {
        SleepUntilTick(action.tick);
        auto& note = platform.notes[static_cast<size_t>(action.note)];
        if (action.down) {
            std::lock_guard lock(platform.pressMutex);
            note.pressTick = action.tick;
            note.pressPerf = SDL_GetPerformanceCounter();
            // This thread itself woke late: the press is made late, whatever the game does.
            note.sentTick = SDL_GetTicks();
            if (static_cast<int32_t>(note.sentTick - action.tick) > LateSendMs) ++platform.lateSends;
        }
        if (keyboard) {
            XTestFakeKeyEvent(display, laneCodes[note.lane], action.down ? True : False, 0);
            XFlush(display);
        } else {
            pad.Queue(action.tick, laneButtons[note.lane], action.down);
        }
    }
    if (display) XCloseDisplay(display);
    // Z leaves the result screen.
    while (!platform.finished.load()) {
        PushKey(SDL_SCANCODE_Z, true);
        SDL_Delay(100);
        PushKey(SDL_SCANCODE_Z, false);
        SDL_Delay(300);
    }
}

// The window takes the keyboard's focus, as a player's click would give it.
void FocusGameWindow() {
    for (Uint32 id = 1; id < 16; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (!window) continue;
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        return;
    }
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::string(argv[2]) != "kbd" && std::string(argv[2]) != "pad")) {
        std::fprintf(stderr, "usage: press_timing <chart file in data/> kbd|pad [pressAt ms] [tap ms]\n");
        return 2;
    }
    const std::string chart = argv[1];
    const bool keyboard = std::string(argv[2]) == "kbd";
    const int pressAt = argc > 3 ? std::atoi(argv[3]) : 10;
    const int tapMs = argc > 4 ? std::atoi(argv[4]) : 30;

    std::string folder = (std::filesystem::temp_directory_path() / "vq-press-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    folder += "/";
    std::filesystem::copy(std::string(VQ_GAME_DIR) + "/data", folder + "data", std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder + "data/savedata.dat");

    int status = 0;
    {
        WatchingPlatform platform(CaptionText, ProductTitle);
        Game game(platform, folder);
        platform.game = &game;
        VirtualPad pad;
        if (!keyboard) pad.Attach();
        FocusGameWindow();
        if (!LoadChart(game, chart)) return 1;
        game.GameMode = FreeMode;
        std::thread player(Player, std::ref(platform), keyboard, std::ref(pad), pressAt, tapMs);
        try {
            SetUpSong(game);  // ends on the result screen: Z below leaves it
        } catch (const ProgramEnd&) {
            status = 1;
        }
        platform.finished.store(true);
        player.join();

        std::vector<double> latencies;
        int lost = 0;
        for (const auto& note : platform.notes) {
            if (note.judgedMs >= 0)
                latencies.push_back(note.judgedMs);
            else
                ++lost;
        }
        const double wallMs = PerfMs(platform.perfAtLast - platform.perfAtFirst);
        const double cpu = wallMs > 0 ? (platform.cpuAtLast - platform.cpuAtFirst) * 1e5 / wallMs : -1;
        const int presses = static_cast<int>(platform.notes.size());
        std::printf(
            "press_timing chart=%s device=%s presses=%d lost=%d great=%d good=%d ok=%d great_pct=%.2f "
            "p2j_median_ms=%.2f p2j_p99_ms=%.2f p2j_max_ms=%.2f cpu_pct=%.2f late_sends=%d",
            chart.c_str(), keyboard ? "kbd" : "pad", presses, lost, game.play.GreatCount, game.play.GoodCount,
            game.play.OkCount, presses ? 100.0 * game.play.GreatCount / presses : 0.0, Percentile(latencies, 0.5),
            Percentile(latencies, 0.99), Percentile(latencies, 1.0), cpu, platform.lateSends);
        // Each press not judged GREAT: when it was sent, and the tick the game gave it, in
        // milliseconds after its step began.
        if (std::getenv("VQ_ODD"))
            for (const auto& note : platform.notes) {
                if (note.verdict == 'G') continue;
                const uint32_t stepStart =
                    platform.clockStart + static_cast<uint32_t>(platform.stepTimes[static_cast<size_t>(note.step)]);
                std::fprintf(stderr, "odd step=%d lane=%d verdict=%c sent=%d game=%d\n", note.step, note.lane,
                             note.verdict, static_cast<int32_t>(note.sentTick - stepStart),
                             note.gameTick ? static_cast<int32_t>(note.gameTick - stepStart) : -9999);
            }
        if (std::getenv("VQ_RAW")) {
            std::printf(" raw=");
            for (size_t i = 0; i < latencies.size(); ++i) std::printf("%s%.2f", i ? "," : "", latencies[i]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    return status;
}
