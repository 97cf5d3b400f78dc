// Which one note of a chord the game's one-note steps keep.
#pragma once

#include <vector>

enum class ChordRule {
    // The notes that move the way the chart moves. The chart's hand is at the mean lane of
    // each chord (a single note: its lane), and from one moment to the next it goes up,
    // down or stays. The lanes chosen follow as many of those moves as any choice can, and
    // among such choices move the least in all: a shortest path over the five lanes. A
    // repeated chord stays on its lane, a climbing run of chords climbs, and each move is
    // the smallest that goes the right way.
    FollowMovement,
    Lowest,   // the lowest lane (measured against FollowMovement)
    Highest,  // the highest lane (likewise)
};

// One moment of a chart: the lanes 1..5 struck together there, sorted, at least one.
using LaneSet = std::vector<int>;

// The lane played for each event of a chart, in order, by `rule`. A single note is its own
// lane under every rule.
std::vector<int> ReduceChords(const std::vector<LaneSet>& events, ChordRule rule);

// The mean of an event's lanes: where the chart's hand is.
double MeanLane(const LaneSet& lanes);
