// The game's keys as the platforms report them: a game key is down while any key or
// button that makes it is held, and a press is kept for the next query of that key, so a
// tap shorter than one poll is still seen once. The keyboard and every controller feed
// the same latches; each source remembers the game key it made when it went down, so its
// release lets go of that key whatever has changed since.
#pragma once

#include <array>
#include <map>
#include <utility>

class InputLatches {
public:
    static constexpr int Keys = 7;  // lanes 0..4, Escape, going on (see Platform.h)
    // The keyboard's device number; controllers use their own (from 0).
    static constexpr int Keyboard = -1;

    // Key or button `code` of `device` goes down, making game key `key` (nothing for a key
    // out of range). A source already down stays as it is.
    void Press(int device, int code, int key);
    // Key or button `code` of `device` goes up.
    void Release(int device, int code);
    // Every key or button of `device` goes up (a controller unplugged).
    void ReleaseDevice(int device);
    // Everything up, nothing pressed (the window lost the focus).
    void Forget();

    // Down now, or pressed since the previous query of this key; the press is used up.
    bool Query(int key);
    bool Held(int key) const;

private:
    std::map<std::pair<int, int>, int> holders_;  // (device, code) -> game key
    std::array<bool, Keys> pressed_{};
};
