#include "play/Judgement.h"

#include <algorithm>

#include "Game.h"

namespace {

constexpr int Lanes = 5;
constexpr int MissPenalty = 8;
constexpr int MaxLife = 100;

enum class Verdict { Great, Good, Ok };

int32_t SinceStepStart(Game& game) {
    return TickDiff(game.io.TickCount(), game.play.StepStartTick);
}

// Points, counts, combo, life charge and the text of one judged note at step n, pressed
// `offsetMs` after that step's start.
void Apply(Game& game, Verdict verdict, int n, int16_t comboLevel, int32_t offsetMs) {
    PlayState& play = game.play;
    switch (verdict) {
        case Verdict::Great:
            play.Score += 200 + 100 * comboLevel;
            ++play.GreatCount;
            ++play.Combo;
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
    play.JudgeColumn = static_cast<int16_t>(NoteAt(play, n) - 1);
    play.JudgeTick = game.io.TickCount();
    NotePress(play.Timings, offsetMs, play.GreatWindow);
    ClearNote(play, n);
}

// The press of lane L against steps s, s - 1 and s + 1, in that order of precedence.
void JudgePress(Game& game, int lane, int16_t comboLevel) {
    PlayState& play = game.play;
    const int s = play.StepCount;
    const int32_t since = SinceStepStart(game);
    if (NoteAt(play, s) == lane) {
        Apply(game, since < play.GreatWindow ? Verdict::Great : Verdict::Good, s, comboLevel, since);
    } else if (NoteAt(play, s - 1) == lane) {
        Apply(game, Verdict::Ok, s - 1, comboLevel, since + play.StepInterval);
    } else if (NoteAt(play, s + 1) == lane) {
        const bool closeToIt = since > play.StepInterval - play.GreatWindow;
        Apply(game, closeToIt ? Verdict::Good : Verdict::Ok, s + 1, comboLevel, since - play.StepInterval);
    }
    play.DisplayScore = play.Score;
}

}  // namespace

void PollLaneKeys(Game& game) {
    PlayState& play = game.play;
    play.PressedLane = 0;
    for (int i = 0; i < Lanes; ++i) {
        if (game.io.LaneKeyDown(i) && play.KeyLatch[static_cast<size_t>(i)] == 0) {
            play.KeyLatch[static_cast<size_t>(i)] = 1;
            play.PressedLane = static_cast<int16_t>(i + 1);
        }
    }
    for (int i = 0; i < Lanes; ++i)
        if (!game.io.LaneKeyDown(i)) play.KeyLatch[static_cast<size_t>(i)] = 0;
}

void JudgeInput(Game& game) {
    PlayState& play = game.play;
    if (play.StepCount < 1) return;
    const auto comboLevel = static_cast<int16_t>(std::min<int32_t>(play.Combo / 10, 10));

    if (play.PressedLane > 0) JudgePress(game, play.PressedLane, comboLevel);
    play.MaxCombo = std::max(play.MaxCombo, play.Combo);

    const int missed = play.StepCount - 3;
    if (play.StepCount >= 3 && NoteAt(play, missed) > 0) {
        play.Combo = 0;
        ClearNote(play, missed);
        play.Life = static_cast<int16_t>(std::max(play.Life - MissPenalty, 0));
    }
    play.Life = static_cast<int16_t>(std::min<int>(play.Life, MaxLife));
}
