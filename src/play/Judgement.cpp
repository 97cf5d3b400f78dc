/*
 * Turns lane presses into judgements of the notes near the step they were made in, and keeps
 * score, combo, counts, life and the miss check up to date. PollLaneKeys and JudgeInput read the
 * keys' state once per call. JudgeLanePresses instead takes the platform's timed presses, places
 * each on its own step through a RecentSteps ring, and calls JudgeInputAt for each. JudgePress
 * picks the step and verdict, and Apply scores it and clears the note. KeyLatch is shared by both
 * paths so that a held key counts once.
 */
#include "play/Judgement.h"

#include <algorithm>

#include "Game.h"

namespace {

constexpr int Lanes = 5;
constexpr int MissPenalty = 8;
constexpr int MaxLife = 100;

enum class Verdict { Great, Good, Ok };

// Points, counts, combo, life charge and the text of one judged note at step n, pressed at
// `tick`, `offsetMs` after that step's start with a GREAT window of `greatWindow` ms.
void Apply(Game& game, Verdict verdict, int n, int16_t comboLevel, uint32_t tick, int32_t offsetMs,
           int16_t greatWindow) {
    PlayState& play = game.play;
    switch (verdict) {
        case Verdict::Great:
            // Example: a Combo of 37 gives comboLevel 3, so a GREAT adds 200 + 300 = 500.
            play.Score += 200 + 100 * comboLevel;
            ++play.GreatCount;
            ++play.Combo;
            // Only GREAT extends the combo; a charge of 4 plus 3 is 7, so Life rises by one and 2
            // carries over.
            play.LifeCharge += 3;
            if (play.LifeCharge >= 5) {
                ++play.Life;
                play.LifeCharge -= 5;
            }
            play.JudgeText = "GREAT!";
            break;
        case Verdict::Good:
            play.Score += 100 + 50 * comboLevel;
            ++play.GoodCount;
            play.LifeCharge += 1;
            if (play.LifeCharge >= 5) {
                ++play.Life;
                play.LifeCharge = 0;
            }
            play.JudgeText = "GOOD!";
            break;
        case Verdict::Ok:
            play.Score += 50;
            ++play.OkCount;
            play.JudgeText = " OK! ";
            break;
    }
    // Read before ClearNote zeroes the lane code; clearing keeps later presses and the miss check
    // from taking the note again.
    play.JudgeColumn = static_cast<int16_t>(NoteAt(play, n) - 1);
    play.JudgeTick = tick;
    NotePress(play.Timings, offsetMs, greatWindow);
    ClearNote(play, n);
}

// The press of lane L against steps s, s - 1 and s + 1 of the step it was made in, in that
// order of precedence. A press made before step 1 judges nothing.
void JudgePress(Game& game, int lane, const PressTime& when, int16_t comboLevel) {
    PlayState& play = game.play;
    const int s = when.step;
    if (s < 1) {
        play.DisplayScore = play.Score;
        return;
    }
    const int32_t since = when.sinceStepStart;
    if (NoteAt(play, s) == lane) {
        Apply(game, since < when.greatWindow ? Verdict::Great : Verdict::Good, s, comboLevel, when.tick, since,
              when.greatWindow);
    } else if (NoteAt(play, s - 1) == lane) {
        // The press came after the previous step's note, so it is OK, and its offset from that
        // step is since + interval.
        Apply(game, Verdict::Ok, s - 1, comboLevel, when.tick, since + when.interval, when.greatWindow);
    } else if (NoteAt(play, s + 1) == lane) {
        // Example: with interval 125 and window 30, a press more than 95 ms into this step is GOOD
        // for the next note, and an earlier one is OK; the offset is negative.
        const bool closeToIt = since > when.interval - when.greatWindow;
        Apply(game, closeToIt ? Verdict::Good : Verdict::Ok, s + 1, comboLevel, when.tick, since - when.interval,
              when.greatWindow);
    }
    play.DisplayScore = play.Score;
}

// The current step, now.
PressTime Now(Game& game) {
    const PlayState& play = game.play;
    const uint32_t now = game.io.TickCount();
    return {play.StepCount, TickDiff(now, play.StepStartTick), play.StepInterval, play.GreatWindow, now};
}

}  // namespace

void PollLaneKeys(Game& game) {
    PlayState& play = game.play;
    play.PressedLane = 0;
    for (int i = 0; i < Lanes; ++i) {
        // Later lanes overwrite PressedLane, so the highest new lane wins.
        if (game.io.LaneKeyDown(i) && play.KeyLatch[static_cast<size_t>(i)] == 0) {
            play.KeyLatch[static_cast<size_t>(i)] = 1;
            play.PressedLane = static_cast<int16_t>(i + 1);
        }
    }
    for (int i = 0; i < Lanes; ++i)
        if (!game.io.LaneKeyDown(i)) play.KeyLatch[static_cast<size_t>(i)] = 0;
}

void JudgeInput(Game& game) {
    JudgeInputAt(game, game.play.PressedLane, Now(game));
}

void JudgeInputAt(Game& game, int lane, const PressTime& when) {
    PlayState& play = game.play;
    if (play.StepCount < 1) return;
    // Example: a combo of 150 gives level 15, which is capped to 10.
    const auto comboLevel = static_cast<int16_t>(std::min<int32_t>(play.Combo / 10, 10));

    if (lane > 0) JudgePress(game, lane, when, comboLevel);
    // Taken before the miss below can zero the combo.
    play.MaxCombo = std::max(play.MaxCombo, play.Combo);

    // A note three steps back that is still there was never hit. Each call repeats this check, but
    // the cleared note is counted once.
    const int missed = play.StepCount - 3;
    if (play.StepCount >= 3 && NoteAt(play, missed) > 0) {
        play.Combo = 0;
        ClearNote(play, missed);
        play.Life = static_cast<int16_t>(std::max(play.Life - MissPenalty, 0));
    }
    // Applied last, so life gained from GREAT and GOOD stops at 100.
    play.Life = static_cast<int16_t>(std::min<int>(play.Life, MaxLife));
}

void RecentSteps::Record(const PlayState& play) {
    steps_[count_ % Kept] = {play.StepCount, play.StepStartTick, play.StepInterval, play.GreatWindow};
    ++count_;
}

RecentSteps::Placed RecentSteps::Place(uint32_t tick, PressTime& when) const {
    if (count_ == 0) return Placed::BeforeThem;
    const Step& latest = steps_[(count_ - 1) % Kept];
    // A tick past the latest step's end falls in a step not yet recorded.
    if (TickDiff(tick, latest.start) >= latest.interval) return Placed::NotYetBegun;
    // Walking from the newest step back, the first one that began at or before tick is the step it
    // fell in.
    for (size_t back = 1; back <= std::min(count_, Kept); ++back) {
        const Step& step = steps_[(count_ - back) % Kept];
        const int32_t since = TickDiff(tick, step.start);
        if (since < 0) continue;
        when = {step.step, since, step.interval, step.greatWindow, tick};
        return Placed::InStep;
    }
    return Placed::BeforeThem;
}

void JudgeLanePresses(Game& game, const RecentSteps& steps, std::vector<LanePress>& waiting) {
    PlayState& play = game.play;
    Platform& platform = game.io.platform;
    for (const LanePress& press : platform.TakeLanePresses()) {
        if (press.lane < 0 || press.lane >= Lanes) continue;
        waiting.push_back(press);
        play.KeyLatch[static_cast<size_t>(press.lane)] = 1;
    }
    // In the order made: keys and buttons are read apart, so their presses can come mixed.
    const uint32_t reference = play.StepStartTick;
    // The sort is stable, so presses with equal ticks keep the order they were read in.
    std::stable_sort(waiting.begin(), waiting.end(), [reference](const LanePress& a, const LanePress& b) {
        return TickDiff(a.tick, reference) < TickDiff(b.tick, reference);
    });

    // The pass's own miss check comes when the current step begins: after the presses made
    // before (or as) it began, before those made since.
    bool ownCheckDone = false;
    size_t next = 0;
    while (next < waiting.size()) {
        const uint32_t tick = waiting[next].tick;
        PressTime when{};
        const RecentSteps::Placed placed = steps.Place(tick, when);
        // This press and every later one stay in `waiting` for a later pass.
        if (placed == RecentSteps::Placed::NotYetBegun) break;
        // Step -1 makes JudgePress judge nothing, while the miss check still runs.
        if (placed == RecentSteps::Placed::BeforeThem) when = {-1, 0, 0, 0, tick};
        int lane = 0;
        // Lane codes are 1-based, so 0 means no press.
        for (; next < waiting.size() && waiting[next].tick == tick; ++next) lane = std::max(lane, waiting[next].lane + 1);
        if (!ownCheckDone && TickDiff(tick, play.StepStartTick) > 0) {
            JudgeInputAt(game, 0, Now(game));
            ownCheckDone = true;
        }
        JudgeInputAt(game, lane, when);
    }
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(next));
    // When no press came after the step began, the miss check still runs once.
    if (!ownCheckDone) JudgeInputAt(game, 0, Now(game));
    // Keys no longer held are unlatched so that their next press counts.
    for (int i = 0; i < Lanes; ++i)
        if (!platform.PeekLaneKey(i)) play.KeyLatch[static_cast<size_t>(i)] = 0;
}
