// What every screen draws on and waits with: the platform, the window surface, the text
// painter and the game's folders. The waiting loops are written here once.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/GameFolders.h"
#include "platform/Platform.h"
#include "platform/Surface.h"
#include "platform/Text.h"

constexpr int WindowSize = 320;
// Longest single nap while waiting for work run aside; the platform wakes earlier on input.
constexpr int AsideNap = 5;

// Lane and menu keys: 0 = Z (back), 1 = X (previous), 2 = C (next), 3 = V (decide), 4 = B.
enum Key : int { KeyZ = 0, KeyX = 1, KeyC = 2, KeyV = 3, KeyB = 4 };
inline constexpr std::string_view LaneKeys = "ZXCVB";

struct Io {
    Io(Platform& platform, const GameFolders& folders);
    // The portable folder at `appPath`, records beside the data.
    Io(Platform& platform, const std::string& appPath);

    Platform& platform;
    Surface window{WindowSize, WindowSize};
    TextPainter text;
    std::string AppPath;   // the folder of data/ and wav/, one trailing separator
    std::string DataPath;  // AppPath + "data/"
    std::string SavePath;  // the save file's folder (see GameFolders.h)
    // Runs when the window's close box is used; it ends the program by throwing
    // ProgramEnd. Without one, ProgramEnd is thrown directly.
    std::function<void()> onClose;

    // Shows the window if it changed, then handles pending events; the close box runs
    // onClose from here.
    void Pump();
    // Handles pending events as Pump does without showing the window: the screen being
    // drawn is not shown half done, and the window keeps its last frame.
    void PumpKeepingFrame();
    // Shows the window now.
    void Refresh();
    bool LaneKeyDown(int lane) { return platform.LaneKeyDown(lane); }
    uint32_t TickCount() { return platform.TickCount(); }
};

// Paints text on the window, bold, with its top-left corner at (x, y).
void PrintText(Io& io, int x, int y, std::string_view text, int points, Rgb colour);
// Plays a sound effect named relative to the executable's folder ("wav/01.wav").
void PlayEffect(Io& io, const std::string& name);

// Waits until ms milliseconds have passed since the call, pumping events (and showing the
// window) on the way; always pumps at least once.
void WaitMs(Io& io, int ms);
// Waits until every one of these lane keys is up, pumping events between polls.
void WaitKeysUp(Io& io, std::initializer_list<int> lanes);
// Waits until this lane key is down, pumping events between polls.
void WaitKeyDown(Io& io, int lane);
// Waits until Escape is up.
void WaitEscapeUp(Io& io);
// Lane 1's key (Z) or a game controller's decide button (south, Start), down or pressed
// since the last query: what goes on from a waiting screen. Both are asked, so neither
// keeps a stale press.
bool GoOnDown(Io& io);
// Waits until neither is down; until one of them is.
void WaitGoOnUp(Io& io);
void WaitGoOnDown(Io& io);
// Released, then pressed: the "Z:BACK TO TITLE" wait.
void WaitZReleaseThenPress(Io& io);

// Runs `work` (decoding a file whose size the game does not choose, say) away from the
// game's thread where the platform can, pumping events meanwhile: the window keeps
// answering (showing its last frame, not the one being drawn), and its close box ends the
// program at once as in every waiting loop, the work then left to finish unseen. Returns
// the work's result, or throws what it threw. `meanwhile`, when given, is called between
// the naps (to show the work's progress).
template <class Result>
Result RunAside(Io& io, std::function<Result()> work, const std::function<void()>& meanwhile = {}) {
    struct Outcome {
        std::atomic<bool> done{false};
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    const bool started = io.platform.StartAside([outcome, work] {
        try {
            outcome->result.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done.store(true, std::memory_order_release);
    });
    if (!started) return work();
    while (!outcome->done.load(std::memory_order_acquire)) {
        io.platform.Idle(AsideNap);
        if (meanwhile) meanwhile();
        io.PumpKeepingFrame();
    }
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    return std::move(*outcome->result);
}
