#include "screens/Ending.h"

#include <cstdint>
#include <string>

#include "Game.h"
#include "platform/Prompts.h"
#include "records/ProductTexts.h"
#include "screens/NameEntry.h"
#include "screens/TextLayout.h"

namespace {
constexpr int LetterPause = 100;
constexpr int LinePause = 2000;
constexpr int GameOverPause = 3500;

void ClearWindow(Io& io) {
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
}

void Congratulations(Game& game) {
    ClearWindow(game.io);
    TypeText(game, "CONGRATULATIONS!!", 70, 135, 14);
    TypeText(game, "YOU ARE GREAT PLAYER!!", 40, 160, 14);
}

// Each text is added to the same screen after its wait.
void CreditsRoll(Game& game) {
    Io& io = game.io;
    auto role = [&](int waitBefore, const char* label, int y) {
        WaitMs(io, waitBefore);
        PrintText(io, 60, y, label, 12, Colour::Green);
    };
    auto name = [&](int waitBefore, size_t line, int y) {
        WaitMs(io, waitBefore);
        PrintText(io, 60, y, CreditNames[line], 12, Colour::White);
    };

    ClearWindow(io);
    PrintText(io, 40, 20, ProductTitle, 12, Colour::Yellow);
    role(2000, "PROGRAMER:", 50);
    name(0, 0, 70);
    role(2000, "MUSIC COMPOSER:", 110);
    name(0, 1, 130);
    name(1000, 2, 150);
    role(2000, "GRAPHIC DESIGNER:", 190);
    name(0, 3, 210);
    name(1000, 4, 230);
    name(1000, 5, 250);
    WaitMs(io, 5000);
}

void ClosingLines(Game& game) {
    ClearWindow(game.io);
    TypeText(game, "THANK YOU FOR YOUR PLAYING.", 40, 140, 12);
    TypeText(game, "PLEASE TRY TO NEXT CHALLENGE.", 30, 160, 12);
}
}  // namespace

void TypeText(Game& game, const std::string& text, int x, int y, int points) {
    Io& io = game.io;
    // The whole prefix is printed again each time; text is transparent, so the earlier
    // letters are painted over identically and the line grows one letter at a time.
    const size_t letters = CharCount(text);
    for (size_t i = 1; i <= letters; ++i) {
        PrintText(io, x, y, CharSlice(text, 0, i), points, Colour::White);
        WaitMs(io, LetterPause);
    }
    WaitMs(io, LinePause);
}

void ShowGameOver(Game& game) {
    Io& io = game.io;
    // The points the failed song had reached count towards the run.
    game.TotalScore = SaturatedSum(game.TotalScore, ResultPoints(game.ResultCode));
    // The run is over: a place it earns is the player's from now on, closed or not.
    const int place = TakePlace(game);
    io.platform.SetCaption(CaptionText);
    ClearWindow(io);
    PrintText(io, 90, 140, "GAME OVER", 20, Colour::Yellow);
    PrintText(io, 5, 5, "SCORE:" + std::to_string(game.TotalScore), 12, Colour::White);
    WaitMs(io, GameOverPause);
    EnterName(game, place);
}

void ShowEnding(Game& game, int16_t kind) {
    Io& io = game.io;
    // The run is over: a place it earns is the player's from now on, closed or not.
    const int place = TakePlace(game);
    io.platform.SetCaption(CaptionText);
    if (kind == 1) {
        Congratulations(game);
        CreditsRoll(game);
    }
    ClosingLines(game);
    PrintText(io, 100, 280, KeyPrompt(io, "{g}:BACK TO TITLE", KeyRole::Menu, WindowSize - 100, 12), 12,
              Colour::Yellow);
    WaitZReleaseThenPress(io);
    PlayEffect(io, "wav/02.wav");
    EnterName(game, place);
}
