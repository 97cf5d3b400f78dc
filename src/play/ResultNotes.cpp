/*
 * Adds to the results screen a red "NOT CLEARED" at the top right when the gauge emptied, and,
 * with timing marks on, a centred cyan line giving the presses' median offset plus any audio
 * offset SummarisePresses proposes.
 */
#include "play/ResultNotes.h"

#include <string>

#include "Game.h"
#include "play/PressTiming.h"

namespace {

constexpr int NotePoints = 12;
constexpr int TimingLineY = 254;  // between MAXCOMBO and the prompt
constexpr Rgb NotClearedInk = 0xFF4040;
constexpr Rgb TimingInk = Colour::Cyan;

// Only positives get a sign added: 5 gives "+5", -3 gives "-3", 0 gives "0".
std::string Signed(int value) {
    return (value > 0 ? "+" : "") + std::to_string(value);
}

}  // namespace

void DrawResultNotes(Game& game) {
    Io& io = game.io;
    if (game.play.GaugeEmptied) {
        const std::string text = "NOT CLEARED";
        PrintText(io, WindowSize - 10 - io.text.Width(text, NotePoints), 32, text, NotePoints, NotClearedInk);
    }
    if (!game.Options.timingMarks) return;
    const std::optional<PressSummary> presses = SummarisePresses(game.play.Timings, game.AudioOffsetMs);
    // Without a judged press, no timing line is drawn.
    if (!presses) return;
    std::string line = "MEDIAN " + Signed(presses->medianMs) + "ms";
    if (presses->betterOffsetMs) line += "  audio-offset = " + std::to_string(*presses->betterOffsetMs);
    PrintText(io, (WindowSize - io.text.Width(line, NotePoints)) / 2, TimingLineY, line, NotePoints, TimingInk);
}
