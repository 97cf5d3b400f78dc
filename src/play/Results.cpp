#include "play/Results.h"

#include <mutex>
#include <string>

#include "Game.h"
#include "platform/Prompts.h"
#include "platform/TextFormat.h"
#include "play/OwnResults.h"
#include "play/PressTiming.h"

namespace {

// The grade table: the lowest GradePercent of RankIndex 1..11.
constexpr int GradeFloors[] = {45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95};

// Decimal digits right-aligned in seven characters.

constexpr int NotePoints = 12;
constexpr int TimingLineY = 254;  // between MAXCOMBO and the prompt
constexpr Rgb NotClearedInk = 0xFF4040;
constexpr Rgb TimingInk = Colour::Cyan;

std::string Signed(int value) {
    return (value > 0 ? "+" : "") + std::to_string(value);
}

// What the results add for the player's choices: "NOT CLEARED" for a FREE MODE song played
// on past an emptied gauge, and with the timing marks, the median of the song's presses
// against their steps and the audio offset that would centre it.
void DrawResultNotes(Game& game) {
    Io& io = game.io;
    if (game.play.GaugeEmptied) {
        const std::string text = "NOT CLEARED";
        PrintText(io, WindowSize - 10 - io.text.Width(text, NotePoints), 32, text, NotePoints, NotClearedInk);
    }
    if (!game.Options.timingMarks) return;
    const std::optional<PressSummary> presses = SummarisePresses(game.play.Timings, game.AudioOffsetMs);
    if (!presses) return;
    std::string line = "MEDIAN " + Signed(presses->medianMs) + "ms";
    if (presses->betterOffsetMs) line += "  audio-offset = " + std::to_string(*presses->betterOffsetMs);
    PrintText(io, (WindowSize - io.text.Width(line, NotePoints)) / 2, TimingLineY, line, NotePoints, TimingInk);
}

void DrawResultScreen(Game& game, int16_t rank) {
    const PlayState& play = game.play;
    Io& io = game.io;
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    PrintText(io, 50, 10, "RESULT - RANK " + RankNames[static_cast<size_t>(rank)], 18, Colour::Green);
    const struct {
        int y;
        const char* label;
        int32_t value;
        int labelX;
    } lines[] = {
        {50, "NOTES", game.chart.NoteCount, 70}, {80, "GREAT", play.GreatCount, 70},
        {110, "GOOD", play.GoodCount, 70},       {140, "OK", play.OkCount, 70},
        {170, "BAD", play.BadCount, 70},         {200, "SCORE", play.DisplayScore, 70},
        {230, "MAXCOMBO", play.MaxCombo, 32},
    };
    for (const auto& line : lines) {
        PrintText(io, line.labelX, line.y, line.label, 18, Colour::White);
        PrintText(io, 160, line.y, RightAligned(std::to_string(line.value), 7), 18, Colour::White);
    }
    DrawResultNotes(game);
    PrintText(io, 80, 270, KeyPrompt(io, "Push [{g}] Key To Next", KeyRole::Menu, WindowSize - 80, 12), 12,
              Colour::White);
    io.Refresh();
}

// A higher score becomes the song's best (with its grade).
void RecordBest(Game& game, int16_t rank) {
    if (game.SelectedSong < 0 || game.SelectedSong >= SongSlots) return;
    // A stop from outside may be writing the records on another thread meanwhile.
    std::lock_guard<std::mutex> lock(game.SaveLock);
    SongInfo& song = game.catalogue.SongTable[static_cast<size_t>(game.SelectedSong)];
    if (song.Best < game.play.DisplayScore) {
        song.Best = game.play.DisplayScore;
        song.BestRank = rank;
    }
}

}  // namespace

int16_t GradeOf(int32_t greatCount, int32_t goodCount, int32_t noteCount) {
    // A chart without notes has nothing to grade: F.
    if (noteCount <= 0) return 0;
    const int32_t percent = (300 * greatCount + 100 * goodCount) / noteCount / 3;
    int16_t rank = 0;
    for (int floor : GradeFloors)
        if (percent >= floor) ++rank;
    return rank;
}

void ShowResults(Game& game) {
    PlayState& play = game.play;
    game.io.platform.PlayMidi("");
    // The song is over: its grade and best are settled before the first wait, so that the
    // game closed from here on keeps them.
    play.BadCount = static_cast<int16_t>(game.chart.NoteCount - play.GreatCount - play.GoodCount - play.OkCount);
    const int16_t rank = GradeOf(play.GreatCount, play.GoodCount, game.chart.NoteCount);
    // A song played on past an emptied gauge shows its results but is not cleared: it
    // leaves a failed song's code and no best.
    game.ResultCode = (play.GaugeEmptied ? "-1" : TwoDigits(rank)) + std::to_string(play.DisplayScore);
    if (play.GaugeEmptied) {
    } else if (!game.own.playingHash.empty()) {
        if (!KeepOwnResult(game, play.DisplayScore, rank))
            game.io.platform.ShowMessage("The best of this song could not be written to\r" + game.own.recordsFile +
                                             ".\rIt is kept until the game ends, and written with the next best "
                                             "that can be.",
                                         MessageIcon::Warning, "");
    } else {
        RecordBest(game, rank);
    }
    WaitMs(game.io, 1000);

    WaitGoOnUp(game.io);
    DrawResultScreen(game, rank);
    WaitGoOnDown(game.io);
}

void ShowFailed(Game& game) {
    Io& io = game.io;
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    game.ResultCode = "-1" + std::to_string(game.play.DisplayScore);
    const std::string failed = "FAILED...";
    for (int i = 1; i <= static_cast<int>(failed.size()); ++i) {
        PrintText(io, 86 + 14 * i, 140, failed.substr(static_cast<size_t>(i - 1), 1), 20, Colour::Yellow);
        WaitMs(io, 150);
    }
    WaitMs(io, 2000);
}
