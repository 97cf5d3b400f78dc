// Lane input and its judgement: score, combo, counts and the life gauge.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/InputLatches.h"

struct Game;
struct PlayState;

// Turns the lane keys' state into at most one new press (PressedLane, 0 for none): a
// held key counts once, and of several new presses the highest lane wins.
void PollLaneKeys(Game& game);
// Judges PressedLane, pressed now, against the notes of the current, previous and next
// steps, and counts the note three steps back as missed when it is still there.
void JudgeInput(Game& game);

// When a press was made, on the step clock: the step it fell in, the milliseconds since
// that step began, that step's interval and GREAT window, and the tick itself.
struct PressTime {
    int step;
    int32_t sinceStepStart;
    int32_t interval;
    int16_t greatWindow;
    uint32_t tick;
};

// JudgeInput for a press of lane `lane` (0 for none) made at `when`: the press is judged
// on the step it was made in, with that step's windows, and judges nothing when made
// before step 1; the miss check and the rest follow as in JudgeInput.
void JudgeInputAt(Game& game, int lane, const PressTime& when);

// The clock of the last steps as the loop ran them (each step's start, interval and GREAT
// window once its tempo entry applied), so that a press read late is still timed against
// the step it was made in.
class RecentSteps {
public:
    // Called when the clock starts and after each step has begun and been drawn.
    void Record(const PlayState& play);
    enum class Placed { InStep, BeforeThem, NotYetBegun };
    // Where `tick` falls: in a recorded step (`when` filled in), before every recorded
    // step, or in a step the clock has not reached yet.
    Placed Place(uint32_t tick, PressTime& when) const;

private:
    struct Step {
        int step;
        uint32_t start;
        int32_t interval;
        int16_t greatWindow;
    };
    static constexpr size_t Kept = 8;
    std::array<Step, Kept> steps_{};
    size_t count_ = 0;  // steps recorded, the latest at (count_ - 1) % Kept
};

// The play loop's judgement of one pass, in place of PollLaneKeys and JudgeInput: every
// lane press the platform has read is judged once, in the order made, each at its own
// tick on its own step, as a loop polling without pause would have judged it (presses
// made in the same millisecond are one poll: the highest lane is judged, the others used
// up). Presses made before the current step are judged before its miss check, those made
// in a step the clock has not reached yet wait in `waiting` for it.
void JudgeLanePresses(Game& game, const RecentSteps& steps, std::vector<LanePress>& waiting);

// Milliseconds a judgement's text stays on the playfield.
constexpr int JudgeTextMs = 500;
