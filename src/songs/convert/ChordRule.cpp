#include "songs/convert/ChordRule.h"

#include <algorithm>
#include <cstdlib>

double MeanLane(const LaneSet& lanes) {
    double sum = 0;
    for (int lane : lanes) sum += lane;
    return lanes.empty() ? 0.0 : sum / static_cast<double>(lanes.size());
}

namespace {

int FollowingLane(const LaneSet& chord, double movement, int previous) {
    if (movement > 0) {
        const auto above = std::upper_bound(chord.begin(), chord.end(), previous);
        return above != chord.end() ? *above : chord.back();
    }
    if (movement < 0) {
        const auto below = std::lower_bound(chord.begin(), chord.end(), previous);
        return below != chord.begin() ? *(below - 1) : chord.front();
    }
    int nearest = chord.front();
    for (int lane : chord)
        if (std::abs(lane - previous) < std::abs(nearest - previous)) nearest = lane;
    return nearest;
}

}  // namespace

std::vector<int> ReduceChords(const std::vector<LaneSet>& events, ChordRule rule) {
    std::vector<int> lanes;
    lanes.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const LaneSet& event = events[i];
        if (event.size() == 1 || rule == ChordRule::Lowest || i == 0) {
            lanes.push_back(rule == ChordRule::Highest ? event.back() : event.front());
            continue;
        }
        if (rule == ChordRule::Highest) {
            lanes.push_back(event.back());
            continue;
        }
        lanes.push_back(FollowingLane(event, MeanLane(event) - MeanLane(events[i - 1]), lanes.back()));
    }
    return lanes;
}
