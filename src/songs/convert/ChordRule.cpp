/*
 * Picks one lane per chord. Lowest and Highest take an end of each sorted set. FollowMovement runs
 * a shortest path over the five lanes, whose cost is lane travel plus a large penalty for each
 * move that goes a different way than the mean lanes.
 */
#include "songs/convert/ChordRule.h"

#include <algorithm>
#include <array>
#include <cstdlib>

double MeanLane(const LaneSet& lanes) {
    double sum = 0;
    for (int lane : lanes) sum += lane;
    // An empty set gives 0.
    return lanes.empty() ? 0.0 : sum / static_cast<double>(lanes.size());
}

namespace {

// A move against the chart's direction costs more than any amount of lane travel.
constexpr long long AgainstTheChart = 1000000;

int Sign(double x) {
    return (x > 0) - (x < 0);
}

// The shortest path: cost[i][lane] is the least cost of events 0..i with event i on `lane`.
std::vector<int> FollowingLanes(const std::vector<LaneSet>& events) {
    constexpr long long None = -1;
    const size_t n = events.size();
    // Rows are indexed by lane 1..5; index 0 is left unused.
    std::vector<std::array<long long, 6>> cost(n);
    std::vector<std::array<int, 6>> from(n);
    for (auto& row : cost) row.fill(None);
    // events must be nonempty and hold lanes 1..5; ReduceChords checks only the first.
    for (int lane : events[0]) cost[0][static_cast<size_t>(lane)] = 0;
    for (size_t i = 1; i < n; ++i) {
        const int way = Sign(MeanLane(events[i]) - MeanLane(events[i - 1]));
        for (int lane : events[i])
            for (int before = 1; before <= 5; ++before) {
                const long long reached = cost[i - 1][static_cast<size_t>(before)];
                if (reached == None) continue;
                const long long step =
                    reached + std::abs(lane - before) + (Sign(lane - before) != way ? AgainstTheChart : 0);
                long long& best = cost[i][static_cast<size_t>(lane)];
                // The strict comparison keeps the lowest earlier lane on a tie.
                if (best == None || step < best) {
                    best = step;
                    from[i][static_cast<size_t>(lane)] = before;
                }
            }
    }
    int lane = 0;
    for (int candidate = 1; candidate <= 5; ++candidate) {
        const long long c = cost[n - 1][static_cast<size_t>(candidate)];
        // The cheapest last lane, the lowest on a tie, starts the walk back through from.
        if (c != None && (lane == 0 || c < cost[n - 1][static_cast<size_t>(lane)])) lane = candidate;
    }
    std::vector<int> lanes(n);
    for (size_t i = n; i-- > 0;) {
        lanes[i] = lane;
        if (i > 0) lane = from[i][static_cast<size_t>(lane)];
    }
    return lanes;
}

}  // namespace

std::vector<int> ReduceChords(const std::vector<LaneSet>& events, ChordRule rule) {
    if (events.empty()) return {};
    if (rule == ChordRule::FollowMovement) return FollowingLanes(events);
    std::vector<int> lanes;
    lanes.reserve(events.size());
    // Sets are sorted, so back is the highest lane and front the lowest.
    for (const LaneSet& event : events) lanes.push_back(rule == ChordRule::Highest ? event.back() : event.front());
    return lanes;
}
