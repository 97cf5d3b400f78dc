#include "sdl/ServerClock.h"

#include "platform/Platform.h"

namespace {

// Offsets compared as signed differences, so that a wrap of either clock is harmless.
bool Smaller(uint32_t a, uint32_t b) {
    return TickDiff(a, b) < 0;
}

}  // namespace

void ServerClock::Sample(uint32_t serverTime, uint32_t tick) {
    const uint32_t offset = tick - serverTime;
    if (!known_) {
        known_ = true;
        offset_ = offset;
        spanStart_ = tick;
        return;
    }
    // Two spans of samples: the offset is the smallest of the current and the previous one,
    // so a quickest read is forgotten after one to two spans.
    if (TickDiff(tick, spanStart_) >= SampleLife) {
        previousKnown_ = true;
        previousOffset_ = offset_;
        offset_ = offset;
        spanStart_ = tick;
        return;
    }
    if (Smaller(offset, offset_)) offset_ = offset;
}

uint32_t ServerClock::TickOf(uint32_t serverTime, uint32_t readTick) const {
    if (!known_) return readTick;
    const uint32_t offset = previousKnown_ && Smaller(previousOffset_, offset_) ? previousOffset_ : offset_;
    const uint32_t tick = serverTime + offset;
    const int32_t lag = TickDiff(readTick, tick);
    if (lag < 0 || lag > LongestLag) return readTick;
    return tick;
}
