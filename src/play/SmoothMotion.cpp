#include "play/SmoothMotion.h"

#include <algorithm>

#include "Game.h"
#include "play/Playfield.h"

namespace {

constexpr int UnknownRateHz = 60;
constexpr int LowestHz = 24, HighestHz = 240;

FrameClock& Clock(Game& game) {
    FrameClock& clock = game.play.Frames;
    if (clock.hz == 0) {
        const int rate = game.io.platform.RefreshRate();
        clock.hz = rate > 0 ? std::clamp(rate, LowestHz, HighestHz) : UnknownRateHz;
    }
    if (clock.step != game.play.StepCount) {
        clock.step = game.play.StepCount;
        clock.shown = 0;
    }
    return clock;
}

int32_t SinceStepStart(Game& game) {
    return TickDiff(game.io.TickCount(), game.play.StepStartTick);
}

}  // namespace

void DrawFrameWhenDue(Game& game) {
    FrameClock& clock = Clock(game);
    const PlayState& play = game.play;
    const int32_t since = SinceStepStart(game);
    // Step 0 is never drawn: the screen before step 1 stays as it was.
    if (play.StepCount < 1 || since <= 0 || since >= play.StepInterval || play.StepInterval <= 0) return;
    // Frames missed while the machine was busy are skipped, not made up.
    const int32_t due = static_cast<int32_t>(int64_t{since} * clock.hz / 1000);
    if (due <= clock.shown) return;
    clock.shown = due;
    // No news is asked of the display here: the pass reads the keys next, and the rest waits
    // for the step's own frame, as it does without these frames.
    RenderBetweenSteps(game, static_cast<int>(int64_t{since} * 1000 / play.StepInterval));
}

int32_t UntilNextFrame(Game& game) {
    FrameClock& clock = Clock(game);
    const int32_t stepLength = std::max(game.play.StepInterval, 1);
    if (game.play.StepCount < 1) return stepLength;
    const int32_t next = static_cast<int32_t>((int64_t{clock.shown + 1} * 1000 + clock.hz - 1) / clock.hz);
    // At least a millisecond: a frame that is due is drawn by the pass this wait ends in.
    return std::clamp(next - SinceStepStart(game), 1, stepLength);
}
