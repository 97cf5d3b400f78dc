// Lane input and its judgement: score, combo, counts and the life gauge.
#pragma once

struct Game;

// Turns the lane keys' state into at most one new press (PressedLane, 0 for none): a
// held key counts once, and of several new presses the highest lane wins.
void PollLaneKeys(Game& game);
// Judges PressedLane against the notes of the current, previous and next steps, and
// counts the note three steps back as missed when it is still there.
void JudgeInput(Game& game);

// Milliseconds a judgement's text stays on the playfield.
constexpr int JudgeTextMs = 500;
