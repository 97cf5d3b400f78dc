// Which one note of a chord the game's one-note steps keep.
#pragma once

#include <vector>

enum class ChordRule {
    // The note that moves the way the chart moves: when the chord as a whole (the mean of
    // its lanes) lies above the event before it, the lowest of its lanes above the lane
    // played before; below it, the highest below; level with it, the lane played before
    // (or the nearest). A repeated chord stays on its lane, a climbing run of chords
    // climbs, and each move is the smallest that goes the right way.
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
