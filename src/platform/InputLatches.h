// The game's keys as the platforms report them: a game key is down while any key or
// button that makes it is held, and every press is kept, with the tick at which it was
// made, until it is asked for, so a tap shorter than one poll is still seen once. The
// keyboard and every controller feed the same latches; each source remembers the game
// key it made when it went down, so its release lets go of that key whatever has changed
// since.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// A lane key's press: lane 0..4 and the tick (milliseconds, the platform's clock) at which
// the key went down.
struct LanePress {
    int lane;
    uint32_t tick;
};

class InputLatches {
public:
    static constexpr int Keys = 7;   // lanes 0..4, Escape, going on (see Platform.h)
    static constexpr int Lanes = 5;  // the keys that TakePresses hands over
    // The keyboard's device number; controllers use their own (from 0).
    static constexpr int Keyboard = -1;
    // Presses kept of one key at most; older ones go first (a key nobody asks about, such
    // as B on the menus, would otherwise pile them up).
    static constexpr std::size_t KeptPerKey = 16;

    // Key or button `code` of `device` goes down at `tick`, making game key `key` (nothing
    // for a key out of range). A source already down stays as it is; a key already held by
    // another source is no new press.
    void Press(int device, int code, int key, uint32_t tick = 0);
    // Key or button `code` of `device` goes up.
    void Release(int device, int code);
    // Every key or button of `device` goes up (a controller unplugged).
    void ReleaseDevice(int device);
    // Everything up, nothing pressed (the window lost the focus).
    void Forget();

    // Down now, or pressed since the previous query of this key; the presses are used up.
    bool Query(int key);
    // The same answer without using anything up.
    bool Peek(int key) const;
    bool Held(int key) const;

    // The lanes' presses not yet asked for, oldest first; they are used up.
    std::vector<LanePress> TakePresses();
    // Whether a lane's press waits to be taken.
    bool PressWaiting() const;

private:
    std::map<std::pair<int, int>, int> holders_;  // (device, code) -> game key
    std::vector<std::pair<int, uint32_t>> presses_;  // (game key, tick) in the order made
};
