#include "play/PlayLoop.h"

#include <algorithm>
#include <vector>

#include "Game.h"
#include "play/Judgement.h"
#include "play/Playfield.h"
#include "play/Results.h"
#include "play/SmoothMotion.h"
#include "play/StepClock.h"

namespace {

// Tells the platform a song is playing for as long as it lives.
struct SongInput {
    Platform& platform;
    explicit SongInput(Platform& p) : platform(p) { platform.SetSongPlaying(true); }
    ~SongInput() { platform.SetSongPlaying(false); }
    SongInput(const SongInput&) = delete;
    SongInput& operator=(const SongInput&) = delete;
};

// Moves the clock to the next step on the nominal grid; the new step's interval carries
// the hundredths of a millisecond by FractionCounter.
void AdvanceStep(PlayState& play) {
    play.StepStartTick += static_cast<uint32_t>(play.StepInterval);
    if (play.IntervalFraction > 0) play.FractionCounter = static_cast<int16_t>((play.FractionCounter + 1) % 100);
    play.StepInterval = IntervalAt(CurrentLength(play), play.FractionCounter);
    ++play.StepCount;
}

// Milliseconds until the next step falls due (0 or less when it is due already).
int32_t UntilNextStep(Game& game) {
    return game.play.StepInterval - TickDiff(game.io.TickCount(), game.play.StepStartTick);
}

// The keys are judged press by press, each at its own tick (see JudgeLanePresses), in
// place of one poll and judgement of the keys' state per pass.
void OnePass(Game& game, RecentSteps& steps, std::vector<LanePress>& waiting) {
    PlayState& play = game.play;
    if (TickDiff(game.io.TickCount(), play.StepStartTick) >= play.StepInterval) {
        AdvanceStep(play);
        RenderStep(game);
        steps.Record(play);
        game.io.Pump();
    } else if (game.Options.smoothMotion) {
        DrawFrameWhenDue(game);
    }
    JudgeLanePresses(game, steps, waiting);
    // A look at Escape reads no new key: a lane press read now would wait unjudged.
    if (game.GameMode == FreeMode && play.AbortState == 0 && game.io.platform.PeekEscape()) {
        play.AbortState = 1;
        game.io.platform.EscapeDown();  // the press that left the song is used up
    }
}

}  // namespace

void InitPlayState(Game& game) {
    PlayState& play = game.play;
    SetTempo(play, game.chart.TempoValues[0]);
    play.NextTempo = 1;
    play.FractionCounter = 0;
    play.Score = play.DisplayScore = play.Combo = play.MaxCombo = 0;
    play.JudgeText.clear();
    play.GreatCount = play.GoodCount = play.BadCount = play.AbortState = play.OkCount = 0;
    play.Life = 24;
    play.StepCount = 0;
    play.StepInterval = IntervalAt(CurrentLength(play), 0);
    play.GreatWindow = GreatWindowOf(play.StepInterval);
    play.LifeCharge = 0;
    play.DrawFirstOffset = 16;
    play.DrawLastOffset = -3;
    play.ShiftBase = 12;
    play.ShiftStep = 4;
    play.RowPitch = 16;
    play.JudgeColumn = -1;
    play.Timings = {};
    play.GaugeEmptied = false;
    play.Frames = {};
    play.StepStartTick = game.io.TickCount();
    play.OwnTempo = 0;
    if (game.chart.Own) ApplyOwnStep(play, *game.chart.Own);
}

void RunPlayLoop(Game& game) {
    PlayState& play = game.play;
    // A chart without a positive starting tempo cannot be timed; it is played as one
    // without steps.
    const int totalSteps = play.Bpm < 1         ? 0
                           : game.chart.Own ? static_cast<int>(play.OwnNotes.size())
                                            : std::min<int>(game.chart.TotalSteps, ChartArraySize);
    {
        // A controller's buttons are its lanes until the last step; the results and the
        // menus read them as menu buttons again.
        const SongInput songInput(game.io.platform);
        RecentSteps steps;
        steps.Record(play);
        std::vector<LanePress> waiting;
        while (play.StepCount < totalSteps && play.AbortState == 0) {
            OnePass(game, steps, waiting);
            if (play.StepCount >= totalSteps || play.AbortState != 0) break;
            // Sleep until the next step, or less: a key press wakes the platform so that the
            // next pass judges it. A press read already wakes nothing, so it is judged first.
            const int32_t wait =
                game.Options.smoothMotion ? std::min(UntilNextStep(game), UntilNextFrame(game)) : UntilNextStep(game);
            if (wait > 0 && !game.io.platform.LanePressWaiting()) game.io.platform.Idle(wait);
        }
    }

    if (play.AbortState == 0) {
        ShowResults(game);
        return;
    }
    game.io.platform.PlayMidi("");
    game.io.platform.Mp3Stop();
    if (game.chart.Own) game.io.platform.StemsStop();
    WaitMs(game.io, 1000);
    if (play.AbortState == 2) ShowFailed(game);
}
