#include "play/PressTiming.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int OffsetLimitMs = 300;  // the settings' bound on the audio offset
}  // namespace

void NotePress(PressTimings& timings, int32_t offsetMs, int16_t greatWindow) {
    const int16_t middle = static_cast<int16_t>(greatWindow / 2);
    timings.latest = offsetMs < 0 ? -1 : offsetMs > middle ? 1 : 0;
    if (timings.count >= ChartArraySize) return;
    const auto n = static_cast<size_t>(timings.count++);
    timings.offsets[n] = static_cast<int16_t>(std::clamp<int32_t>(offsetMs, -30000, 30000));
    timings.middles[n] = middle;
}

std::optional<PressSummary> SummarisePresses(const PressTimings& timings, int currentOffsetMs) {
    if (timings.count <= 0) return std::nullopt;
    const auto n = static_cast<size_t>(timings.count);
    // The middle one, or the mean of the two middle ones rounded towards the later, as the
    // calibration takes its taps' median.
    const auto median = [n](std::vector<int> values) {
        std::sort(values.begin(), values.end());
        return n % 2 ? values[n / 2] : static_cast<int>(std::lround((values[n / 2 - 1] + values[n / 2]) / 2.0));
    };
    std::vector<int> offsets, fromMiddle, middles;
    for (size_t i = 0; i < n; ++i) {
        offsets.push_back(timings.offsets[i]);
        fromMiddle.push_back(timings.offsets[i] - timings.middles[i]);
        middles.push_back(timings.middles[i]);
    }
    PressSummary summary{median(offsets), std::nullopt};
    const int away = median(fromMiddle);
    // Half the window's middle is a quarter of the window.
    if (std::abs(away) > median(middles) / 2)
        summary.betterOffsetMs = std::clamp(currentOffsetMs + away, -OffsetLimitMs, OffsetLimitMs);
    return summary;
}
