#include "play/StepClock.h"

#include <algorithm>

StepLength StepLengthOf(int32_t bpm) {
    const int32_t hundredths = 1500000 / std::max<int32_t>(bpm, 1);
    return {hundredths / 100, static_cast<int16_t>(hundredths % 100)};
}

int32_t IntervalAt(const StepLength& length, int16_t fractionCounter) {
    return fractionCounter < length.IntervalFraction ? length.BaseInterval + 1 : length.BaseInterval;
}

int16_t GreatWindowOf(int32_t stepInterval) {
    const int32_t window = (stepInterval * 56 + 50) / 100;
    return static_cast<int16_t>(std::min<int32_t>(window, 75));
}
