#include "app/TitleMenu.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Game.h"
#include "pictures/Pictures.h"
#include "platform/Prompts.h"

namespace {

constexpr std::array<const char*, 5> Entries = {"NORMAL MODE", "FREE MODE", "RANKING", "RECORD", "EXIT"};
constexpr int EntryX = 100;
constexpr int FirstEntryY = 110;
constexpr int EntryPitch = 30;
constexpr int CursorX = 70;

// What the game said only on standard error as it started, under the menu: a player who
// started it from the desktop sees it too, and none is held up by it. Pages of as many
// lines as the space holds take turns.
constexpr int NoticeTop = 287;
constexpr int NoticeLeft = 4;
constexpr int NoticePoints = 10;
constexpr int NoticePageMs = 4000;
constexpr Rgb NoticeInk = 0xFF9933;

std::vector<std::string> NoticeLines(Game& game) {
    std::vector<std::string> lines;
    for (const std::string& notice : game.Notices) {
        const std::vector<std::string> wrapped =
            WrapText(game.io.text, notice, WindowSize - 2 * NoticeLeft, NoticePoints);
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    return lines;
}

int NoticeLinesPerPage(Io& io) {
    return std::max(1, (WindowSize - NoticeTop) / io.text.LineHeight(NoticePoints));
}

int NoticePages(Io& io, const std::vector<std::string>& lines) {
    const int perPage = NoticeLinesPerPage(io);
    return (static_cast<int>(lines.size()) + perPage - 1) / perPage;
}

void DrawNotices(Io& io, const std::vector<std::string>& lines, int page) {
    if (lines.empty()) return;
    FillBox(io.window, 0, NoticeTop, WindowSize - 1, WindowSize - 1, Colour::Black);
    const int perPage = NoticeLinesPerPage(io);
    for (int i = 0; i < perPage; ++i) {
        const size_t line = static_cast<size_t>(page * perPage + i);
        if (line >= lines.size()) break;
        PrintText(io, NoticeLeft, NoticeTop + i * io.text.LineHeight(NoticePoints), lines[line], NoticePoints,
                  NoticeInk);
    }
}

void DrawTitleScreen(Game& game) {
    Io& io = game.io;
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    // The title picture is always read as PNG; its top-left 320 x 80 pixels form the band.
    const std::string title = game.DataPath + "title.png";
    game.PicBG.Assign(RunAside<Surface>(io, [title] { return LoadPng(title); }));
    BltCopy(game.PicBG, 0, 0, 320, 80, io.window, 0, 16);
    for (int i = 0; i < static_cast<int>(Entries.size()); ++i)
        PrintText(io, EntryX, FirstEntryY + EntryPitch * i, Entries[i], 18, Colour::White);
    PrintText(io, 40, 265, KeyPrompt(io, "{2} OR {3}:SELECT {4}:DECIDE", KeyRole::Menu, WindowSize - 40, 14), 14,
              Colour::Yellow);
    PrintText(io, CursorX, FirstEntryY, "◆", 18, Colour::Green);
    DrawNotices(io, NoticeLines(game), 0);
    io.Refresh();
}

}  // namespace

void RunTitleMenu(Game& game) {
    Io& io = game.io;
    DrawTitleScreen(game);

    // A key still held from the previous screen does nothing.
    WaitKeysUp(io, {KeyV, KeyX, KeyC});

    int d = 0;  // the cursor always starts on NORMAL MODE
    const std::vector<std::string> notices = NoticeLines(game);
    const int pages = NoticePages(io, notices);
    const uint32_t shownAt = io.TickCount();
    int page = 0;
    while (!io.LaneKeyDown(KeyV)) {
        if (pages > 1) {
            const int due = static_cast<int>(TickDiff(io.TickCount(), shownAt) / NoticePageMs) % pages;
            if (due != page) DrawNotices(io, notices, page = due);
        }
        const bool up = io.LaneKeyDown(KeyX);
        const bool down = io.LaneKeyDown(KeyC);
        if (up != down) {
            FillBox(io.window, CursorX, FirstEntryY + EntryPitch * d, CursorX + 29, FirstEntryY + 29 + EntryPitch * d,
                    Colour::Black);
            d += up ? -1 : 1;
            if (d < 0) d = 4;
            if (d > 4) d = 0;
            PrintText(io, CursorX, FirstEntryY + EntryPitch * d, "◆", 18, Colour::Green);
            PlayEffect(io, "wav/01.wav");
        }
        WaitMs(io, 100);
    }
    PlayEffect(io, "wav/02.wav");
    game.GameMode = static_cast<int16_t>(d);
}
