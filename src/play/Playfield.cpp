#include "play/Playfield.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Game.h"
#include "play/ChipSheets.h"
#include "play/Judgement.h"
#include "play/StepClock.h"

namespace {

constexpr int PlayfieldTop = 32;      // window row of PicMain's row 0
constexpr int PlayfieldRows = 288;    // rows of PicMain that are shown
constexpr int MarkerCellPressed = 6;  // cells 6..10: markers of held keys
constexpr int MarkerCellAtRest = 1;   // cells 1..5: markers of released keys
constexpr int MarkerTop = 64;         // window row of the lane markers
constexpr int JudgementTop = 44;      // window row of the judgement's text
constexpr int TimingMarkTop = 47;     // window row of FAST and SLOW
constexpr int BpmTop = 296;           // window row of the BPM
constexpr Rgb FastInk = 0x33CCFF;
constexpr Rgb SlowInk = 0xFF9933;

// A FREE MODE song plays on past an emptied gauge when the player chose so.
bool FailsOnEmptyGauge(const Game& game) {
    return game.GameMode != FreeMode || game.Options.freeModeFail;
}

// The place of a note `e` rows ahead, less `progress` thousandths of a row: 0 at the step's
// start, the row's own place; between steps (smooth motion) on the line to the next row.
int Between(int e, int perRow, int base, int progress) {
    return base + static_cast<int>(std::lround((e * 1000 - progress) * perRow / 1000.0));
}

// The notes from the farthest row to the nearest, so a nearer note lies on top, with the
// playfield's row 0 at `top` of `dst`, cut at the playfield's top edge; their places in the
// window are kept for the next frame. Between steps, one row more comes into view from below.
void DrawNotes(Game& game, Surface& dst, int top, int progress) {
    const PlayState& play = game.play;
    FrameClock& frames = game.play.Frames;
    frames.notes = 0;
    const int first = play.DrawFirstOffset + (progress > 0 ? 1 : 0);
    for (int e = first; e >= play.DrawLastOffset; --e) {
        const int step = play.StepCount + e;
        if (step < 0) break;
        const int lane = NoteAt(play, step);
        if (lane == 0) continue;
        const int x = Between(e, play.ShiftBase - play.ShiftStep * lane, 64 * lane - 48, progress);
        const int y = Between(e, play.RowPitch, 32, progress);
        const int cut = std::clamp(-y, 0, ChipCell);  // rows above the playfield
        BltMasked(game.PicChip, game.PicChipMask, 0, cut, ChipCell, ChipCell - cut, dst, x, y + cut + top);
        if (frames.notes < static_cast<int>(frames.notePlaces.size()))
            frames.notePlaces[static_cast<size_t>(frames.notes++)] = {static_cast<int16_t>(x),
                                                                      static_cast<int16_t>(y + cut + PlayfieldTop),
                                                                      static_cast<int16_t>(ChipCell - cut)};
    }
}

// A held key shows its marker in white. The markers only look at the keys: a press is
// the judgement's, whoever else asks about the key.
void DrawMarkers(Game& game, Surface& dst, int top) {
    for (int k = 0; k < 5; ++k) {
        const int cell = game.io.platform.PeekLaneKey(k) ? k + MarkerCellPressed : k + MarkerCellAtRest;
        BltMasked(game.PicChip, game.PicChipMask, ChipCell * cell, 0, ChipCell, ChipCell, dst, 64 * k + 16,
                  MarkerTop - PlayfieldTop + top);
    }
}

// The player's choice: FAST or SLOW beside the judgement when its press came before its
// step or late in its GREAT window; after the judgement, or before it in the last lane.
void DrawTimingMark(Game& game) {
    const PlayState& play = game.play;
    if (play.Timings.latest == 0) return;
    const std::string mark = play.Timings.latest < 0 ? "FAST" : "SLOW";
    const int judgementX = 64 * play.JudgeColumn + 8;
    const int x = play.JudgeColumn < 4 ? judgementX + game.io.text.Width(play.JudgeText, 12) + 2
                                       : judgementX - game.io.text.Width(mark, 10) - 2;
    PrintText(game.io, x, TimingMarkTop, mark, 10, play.Timings.latest < 0 ? FastInk : SlowInk);
}

// True when a judgement was drawn.
bool DrawJudgement(Game& game) {
    const PlayState& play = game.play;
    if (play.JudgeText.empty() || TickDiff(game.io.TickCount(), play.JudgeTick) >= JudgeTextMs) return false;
    PrintText(game.io, 64 * play.JudgeColumn + 8, JudgementTop, play.JudgeText, 12, Colour::White);
    if (game.Options.timingMarks) DrawTimingMark(game);
    return true;
}

void DrawScoreAndCombo(Game& game) {
    const PlayState& play = game.play;
    BltCopy(game.PicBG, 0, 0, WindowSize, PlayfieldTop, game.io.window, 0, 0);
    PrintText(game.io, 16, 4, "SCORE:" + std::to_string(play.DisplayScore), 16, Colour::White);
    PrintText(game.io, 188, 4, "COMBO:" + std::to_string(play.Combo), 16, Colour::White);
}

void DrawBpm(Game& game) {
    PrintText(game.io, 224, BpmTop, "BPM:" + std::to_string(game.play.Bpm), 16, Colour::White);
}

void DrawStatus(Game& game) {
    DrawScoreAndCombo(game);
    DrawBpm(game);
}

// The gauge's frame and bar; an empty gauge fails the song in a step's frame.
void DrawLifeGauge(Game& game, bool stepFrame) {
    PlayState& play = game.play;
    FrameBox(game.io.window, 8, 25, 309, 30, Colour::White);
    if (play.Life == 0 && stepFrame) {
        play.GaugeEmptied = true;
        if (FailsOnEmptyGauge(game)) play.AbortState = 2;
    }
    FillBox(game.io.window, 8, 26, 3 * play.Life + 8, 29, Colour::White);
}

// What the strip above the playfield shows.
std::array<int32_t, 3> StripShows(const PlayState& play) {
    return {play.DisplayScore, play.Combo, play.Life};
}

// The play screen, `progress` thousandths of the way through the current step.
void DrawFrame(Game& game, int progress) {
    BltCopy(game.PicBG, 0, PlayfieldTop, WindowSize, PlayfieldRows, game.PicMain, 0, 0);
    DrawNotes(game, game.PicMain, 0, progress);
    DrawMarkers(game, game.PicMain, 0);
    BltCopy(game.PicMain, 0, 0, WindowSize, PlayfieldRows, game.io.window, 0, PlayfieldTop);
    FrameClock& frames = game.play.Frames;
    frames.judgementShown = DrawJudgement(game);
    DrawStatus(game);
    DrawLifeGauge(game, progress == 0);
    frames.strip = StripShows(game.play);
    frames.drawn = true;
    game.io.Refresh();
}

// The same picture as DrawFrame's between steps, drawing again only what can change since
// the play screen's last frame. The background comes back where the last frame drew notes,
// under the markers, the judgement and the BPM; then the notes, markers, judgement and BPM
// are drawn straight into the window, in DrawFrame's order; the strip above the playfield
// only when what it shows changed. Everything else in the window is background already.
void DrawChangesBetweenSteps(Game& game, int progress) {
    Surface& window = game.io.window;
    FrameClock& frames = game.play.Frames;
    const auto restore = [&](int x, int y, int w, int h) { BltCopy(game.PicBG, x, y, w, h, window, x, y); };
    for (int n = 0; n < frames.notes; ++n) {
        const auto [x, y, h] = frames.notePlaces[static_cast<size_t>(n)];
        restore(x, y, ChipCell, h);
    }
    for (int k = 0; k < 5; ++k) restore(64 * k + 16, MarkerTop, ChipCell, ChipCell);
    const int judgementBottom =
        std::max(JudgementTop + game.io.text.LineHeight(12), TimingMarkTop + game.io.text.LineHeight(10));
    if (frames.judgementShown) restore(0, JudgementTop, WindowSize, judgementBottom - JudgementTop);
    restore(0, BpmTop, WindowSize, WindowSize - BpmTop);
    DrawNotes(game, window, PlayfieldTop, progress);
    DrawMarkers(game, window, PlayfieldTop);
    frames.judgementShown = DrawJudgement(game);
    DrawBpm(game);
    if (StripShows(game.play) != frames.strip) {
        DrawScoreAndCombo(game);
        DrawLifeGauge(game, false);
        frames.strip = StripShows(game.play);
    }
    game.io.Refresh();
}

}  // namespace

void RenderStep(Game& game) {
    ApplyTempoChange(game.play, game.chart);
    DrawFrame(game, 0);
}

void RenderBetweenSteps(Game& game, int progress) {
    progress = std::clamp(progress, 1, 999);
    // Drawn whole when the play screen has not drawn the window yet, or when a note more
    // than the frame keeps count of is in view (more than a playfield's worth of rows).
    if (game.play.Frames.drawn && game.play.Frames.notes < static_cast<int>(game.play.Frames.notePlaces.size()))
        DrawChangesBetweenSteps(game, progress);
    else
        DrawFrame(game, progress);
}

void RenderWholeFrame(Game& game, int progress) {
    DrawFrame(game, std::clamp(progress, 1, 999));
}

void WarmPlayfieldText(Io& io) {
    Surface scratch(WindowSize, 32);
    io.text.Print(scratch, 0, 0, "SCORE:COMBO:BPM:-0123456789", 16, Colour::White);
    io.text.Print(scratch, 0, 0, "GREAT!GOOD! OK! ", 12, Colour::White);
    io.text.Print(scratch, 0, 0, "FASTSLOW", 10, Colour::White);
}
