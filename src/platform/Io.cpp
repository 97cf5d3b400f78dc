/*
 * Joins the platform to the window surface and the waiting loops. Each loop checks its condition,
 * calls Pump (which shows the window if it is dirty, then handles events) and naps in Idle. When
 * the close box is used, PumpKeepingFrame runs onClose and throws ProgramEnd, which leaves
 * whichever loop is running.
 */
#include "platform/Io.h"

namespace {
// Longest single nap while waiting for a key; the platform wakes earlier on input.
constexpr int KeyWaitNap = 20;
}  // namespace

Io::Io(Platform& p, const GameFolders& folders)
    : platform(p), AppPath(AppPathOf(folders.AppPath)), DataPath(AppPath + "data/"), SavePath(folders.SavePath) {}

Io::Io(Platform& p, const std::string& appPath) : Io(p, PortableFolders(appPath)) {}

void Io::Pump() {
    if (window.Dirty()) {
        platform.Present(window);
        window.ClearDirty();
    }
    PumpKeepingFrame();
}

void Io::PumpKeepingFrame() {
    if (!platform.PumpEvents()) {
        if (onClose) onClose();
        // Thrown even when onClose returns, so the caller never goes on after the close box.
        throw ProgramEnd{0};
    }
}

void Io::Refresh() {
    platform.Present(window);
    window.ClearDirty();
}

void PrintText(Io& io, int x, int y, std::string_view text, int points, Rgb colour) {
    io.text.Print(io.window, x, y, text, points, colour);
}

void PlayEffect(Io& io, const std::string& name) {
    io.platform.PlayEffect(io.AppPath + name);
}

void WaitMs(Io& io, int ms) {
    const uint32_t t0 = io.TickCount();
    for (;;) {
        io.Pump();
        // Read after the pump: showing the window takes time in a real window, and that
        // time belongs to the wait, not on top of it.
        const int32_t elapsed = TickDiff(io.TickCount(), t0);
        if (elapsed >= ms) return;
        // Naps only for what is left: with ms 100 and 30 elapsed, at most 70. The platform may
        // wake earlier, and the loop checks again.
        io.platform.Idle(ms - elapsed);
    }
}

void WaitKeysUp(Io& io, std::initializer_list<int> lanes) {
    for (;;) {
        bool anyDown = false;
        // The query comes before the ||, so every lane is asked each round and each stale press is
        // used up, rather than stopping at the first key that is down.
        for (int lane : lanes) anyDown = io.LaneKeyDown(lane) || anyDown;
        if (!anyDown) return;
        io.Pump();
        io.platform.Idle(KeyWaitNap);
    }
}

void WaitKeyDown(Io& io, int lane) {
    while (!io.LaneKeyDown(lane)) {
        io.Pump();
        io.platform.Idle(KeyWaitNap);
    }
}

void WaitEscapeUp(Io& io) {
    while (io.platform.EscapeDown()) {
        io.Pump();
        io.platform.Idle(KeyWaitNap);
    }
}

bool GoOnDown(Io& io) {
    const bool lane = io.LaneKeyDown(KeyZ);
    const bool decide = io.platform.GoOnDown();
    return lane || decide;
}

void WaitGoOnUp(Io& io) {
    while (GoOnDown(io)) {
        io.Pump();
        io.platform.Idle(KeyWaitNap);
    }
}

void WaitGoOnDown(Io& io) {
    while (!GoOnDown(io)) {
        io.Pump();
        io.platform.Idle(KeyWaitNap);
    }
}

void WaitZReleaseThenPress(Io& io) {
    // Waiting for release first keeps a key still held from the previous screen from going on;
    // only a fresh press does.
    WaitGoOnUp(io);
    WaitGoOnDown(io);
}
