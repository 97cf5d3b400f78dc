/*
 * Draws the two record screens from game.catalogue and waits for Z on each. ShowRanking lists the
 * RankingPlaces hall-of-fame entries. ShowRecords shows each song's best beside its hard twin's,
 * and the sum of all saved bests. Both end in WaitForBackToTitle, so each call blocks until the
 * player leaves.
 */
#include "screens/Ranking.h"

#include <cstdint>
#include <string>

#include "Game.h"
#include "platform/Prompts.h"
#include "screens/TextLayout.h"

namespace {
// The record screen's one non-black background: RGB(0, 0, 64).
constexpr Rgb RecordBackground = Colour::DarkBlue;

// One song's best score 8-wide and its untrimmed grade in parentheses: "   12345(AA )".
std::string RecordPair(const SongInfo& song) {
    return NumberColumn(song.Best, 8) + "(" + RankLabel(song.BestRank) + ")";
}

// Leaves the screen: Z released, then pressed; then the decide sound.
void WaitForBackToTitle(Io& io) {
    WaitZReleaseThenPress(io);
    PlayEffect(io, "wav/02.wav");
}
}  // namespace

void ShowRanking(Game& game) {
    Io& io = game.io;
    io.platform.SetCaption(CaptionText);
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    PrintText(io, 110, 10, "RANKING", 20, Colour::Yellow);
    for (int k = 0; k < RankingPlaces; ++k) {
        const RankingEntry& line = game.catalogue.Ranking[static_cast<size_t>(k)];
        const int y = 50 + 50 * k;
        // PlaceLabels holds one 3-character label per place: place k's is characters 3k to 3k+2,
        // so place 2's starts at 6.
        PrintText(io, 60, y, PlaceLabels.substr(static_cast<size_t>(3 * k), 3), 18, Colour::Green);
        PrintText(io, 120, y, RightAligned(line.Name, 3) + " " + NumberColumn(line.Score, 7), 18, Colour::White);
        PrintText(io, 120, y + 25, line.PlayedList, 12, Colour::Cyan);
    }
    PrintText(io, 100, 300, KeyPrompt(io, "{g}:BACK TO TITLE", KeyRole::Menu, WindowSize - 100, 12), 12,
              Colour::Yellow);
    WaitForBackToTitle(io);
}

void ShowRecords(Game& game) {
    Io& io = game.io;
    const auto& songs = game.catalogue.SongTable;
    FillBox(io.window, 0, 0, 320, 320, RecordBackground);
    PrintText(io, 120, 14, "- RECORD -", 12, Colour::Yellow);
    for (int k = 0; k < static_cast<int>(HardTwin.size()); ++k) {
        const int y = 40 + 28 * k;
        const SongInfo& normal = songs[static_cast<size_t>(k)];
        // Row k pairs catalogue song k with the song HardTwin names for it, so only the first
        // HardTwin.size() songs get a row of their own.
        const SongInfo& hard = songs[static_cast<size_t>(HardTwin[static_cast<size_t>(k)])];
        PrintText(io, 14, y, CharSlice(normal.Code, 0, 3), 12, Colour::Green);
        PrintText(io, 64, y, RecordPair(normal) + "/" + RecordPair(hard), 12, Colour::White);
    }
    // Summed wide: sixteen saved scores can exceed 32 bits, and the total is only shown.
    int64_t total = 0;
    // The total runs over all CatalogueSongs entries, hard twins included, not just the rows shown
    // above.
    for (int i = 0; i < CatalogueSongs; ++i) total += songs[static_cast<size_t>(i)].Best;
    PrintText(io, 14, 264, "TOTAL", 12, Colour::Cyan);
    PrintText(io, 64, 264, NumberColumn(total, 8), 12, Colour::Yellow);
    PrintText(io, 100, 290, KeyPrompt(io, "{g}:BACK TO TITLE", KeyRole::Menu, WindowSize - 100, 12), 12, Colour::White);
    WaitForBackToTitle(io);
}
