// The display server's clock on the game's: an X server stamps every input event with its
// own time (milliseconds, 32 bits, wrapping), the moment it took the key in, which can be
// well before the game reads the event on a busy machine. Each event read gives a bound:
// it was stamped no later than it was read, so the smallest difference seen between the
// tick of reading and the stamp is the offset between the two clocks, as near as the
// quickest read tells it.
#pragma once

#include <cstdint>

class ServerClock {
public:
    // A later read that finds the stamp this much before the tick of reading is taken for
    // a clock that has moved, not for a late key.
    static constexpr int32_t LongestLag = 1000;
    // How long a quickest read stands as the offset before later reads may replace it (the
    // two clocks may drift apart slowly, or the server be another machine's).
    static constexpr int32_t SampleLife = 30000;

    // An event stamped `serverTime` was read at `tick`.
    void Sample(uint32_t serverTime, uint32_t tick);
    // The tick at which server time `serverTime` was, for an event read at `readTick`: never
    // later than its reading, and its reading when nothing better is known.
    uint32_t TickOf(uint32_t serverTime, uint32_t readTick) const;

private:
    bool known_ = false;
    uint32_t offset_ = 0;     // tick - server time, the smallest of the current span
    uint32_t spanStart_ = 0;  // tick at which the current span of samples began
    bool previousKnown_ = false;
    uint32_t previousOffset_ = 0;  // the smallest of the span before
};
