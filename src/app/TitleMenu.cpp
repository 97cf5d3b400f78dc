#include "app/TitleMenu.h"

#include <array>

#include "Game.h"
#include "pictures/Pictures.h"

namespace {

constexpr std::array<const char*, 5> Entries = {"NORMAL MODE", "FREE MODE", "RANKING", "RECORD", "EXIT"};
constexpr int EntryX = 100;
constexpr int FirstEntryY = 110;
constexpr int EntryPitch = 30;
constexpr int CursorX = 70;

void DrawTitleScreen(Game& game) {
    Io& io = game.io;
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    // The title picture is always read as PNG; its top-left 320 x 80 pixels form the band.
    const std::string title = game.DataPath + "title.png";
    game.PicBG.Assign(RunAside<Surface>(io, [title] { return LoadPng(title); }));
    BltCopy(game.PicBG, 0, 0, 320, 80, io.window, 0, 16);
    for (int i = 0; i < static_cast<int>(Entries.size()); ++i)
        PrintText(io, EntryX, FirstEntryY + EntryPitch * i, Entries[i], 18, Colour::White);
    PrintText(io, 40, 265, "X OR C:SELECT V:DECIDE", 14, Colour::Yellow);
    PrintText(io, CursorX, FirstEntryY, "◆", 18, Colour::Green);
    io.Refresh();
}

}  // namespace

void RunTitleMenu(Game& game) {
    Io& io = game.io;
    DrawTitleScreen(game);

    // A key still held from the previous screen does nothing.
    WaitKeysUp(io, {KeyV, KeyX, KeyC});

    int d = 0;  // the cursor always starts on NORMAL MODE
    while (!io.LaneKeyDown(KeyV)) {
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
