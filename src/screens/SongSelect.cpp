#include "screens/SongSelect.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Game.h"
#include "pictures/Pictures.h"
#include "platform/Prompts.h"
#include "screens/TextLayout.h"

namespace {
constexpr int StepPause = 100;  // one pass of the cursor loop
constexpr int DescriptionLine = 13;

// The songs of SelectList: "SS", two digits per song, "EE". Entries that are not two
// digits are left out (the game modes never build them).
std::vector<int16_t> OfferedSongs(const std::string& selectList) {
    std::vector<int16_t> songs;
    if (selectList.size() < 4) return songs;
    const std::string body = selectList.substr(2, selectList.size() - 4);
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
        const char hi = body[i], lo = body[i + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9') continue;
        songs.push_back(static_cast<int16_t>((hi - '0') * 10 + (lo - '0')));
    }
    return songs;
}

// The key above an arrow: centred where the game's one letter stands, kept in the window.
void DrawArrowKey(Io& io, int letterX, int key) {
    constexpr int Points = 18;
    const std::string label = KeyLabel(io, key, KeyRole::Menu, 3);
    const int x = letterX + (io.text.Width("X", Points) - io.text.Width(label, Points)) / 2;
    PrintText(io, std::clamp(x, 0, WindowSize - io.text.Width(label, Points)), 135, label, Points, Colour::Green);
}

void DrawLayout(Game& game, size_t songCount) {
    Io& io = game.io;
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    std::string header = "SELECT MUSIC ";
    if (game.GameMode == NormalMode) {
        PrintText(io, 5, 5, "SCORE:" + std::to_string(game.TotalScore), 12, Colour::White);
        header += "STAGE" + std::to_string(game.StageNo);
    } else {
        header += "(FREE)";
    }
    PrintText(io, 35, 22, header, 18, Colour::Cyan);
    FrameBox(io.window, 40, 50, 275, 290, Colour::White);
    if (songCount > 1) {
        PrintText(io, 12, 160, "←", 18, Colour::Green);
        PrintText(io, 280, 160, "→", 18, Colour::Green);
        DrawArrowKey(io, 20, KeyX);
        DrawArrowKey(io, 288, KeyC);
    }
    PrintText(io, 60, 295, KeyPrompt(io, "{2} OR {3}:SELECT {4}:DECIDE", KeyRole::Menu, WindowSize - 60, 12), 12,
              Colour::Yellow);
    // FREE MODE offers the player's own songs where a songs folder holds something; the
    // screen stays as it was for a player who has none.
    if (game.GameMode == FreeMode && OwnSongsPresent(game.own.places))
        PrintText(io, 5, 5, KeyPrompt(io, "{5}:YOUR SONGS", KeyRole::Menu, 120, 12), 12, Colour::Yellow);
}

// The panel of an empty list: only the cleared inside of the frame.
void DrawEmptyPanel(Game& game) {
    FillBox(game.io.window, 41, 51, 274, 289, Colour::Black);
    game.io.Refresh();
}

// The list opens on its first song; in FREE MODE, on the song just played when the player
// chose so, so that playing it again is one press.
size_t FirstCursor(const Game& game, const std::vector<int16_t>& songs) {
    if (game.GameMode != FreeMode || !game.Options.freeModeListOnLast) return 0;
    const auto played = std::find(songs.begin(), songs.end(), game.SelectedSong);
    return played == songs.end() ? 0 : static_cast<size_t>(played - songs.begin());
}

std::string Repeated(const std::string& mark, int64_t times) {
    std::string out;
    for (int64_t i = 0; i < times; ++i) out += mark;
    return out;
}
}  // namespace

void SelectSong(Game& game) {
    Io& io = game.io;
    const std::vector<int16_t> songs = OfferedSongs(game.SelectList);
    const bool freeMode = game.GameMode == FreeMode;
    const bool ownSongs = freeMode && OwnSongsPresent(game.own.places);

    DrawLayout(game, songs.size());
    size_t cursor = FirstCursor(game, songs);
    if (songs.empty())
        DrawEmptyPanel(game);
    else
        DrawSongInfo(game, songs[cursor]);

    WaitKeysUp(io, {KeyZ, KeyX, KeyC, KeyV});
    if (ownSongs) WaitKeysUp(io, {KeyB});

    enum { Undecided, SongTaken, ListLeft, OwnSongs } decision = Undecided;
    while (decision == Undecided) {
        const bool previous = io.LaneKeyDown(KeyX);
        const bool next = io.LaneKeyDown(KeyC);
        if (previous != next && !songs.empty()) {
            cursor = previous ? (cursor + songs.size() - 1) % songs.size() : (cursor + 1) % songs.size();
            DrawSongInfo(game, songs[cursor]);
            PlayEffect(io, "wav/03.wav");
        }
        if (io.LaneKeyDown(KeyV) && !songs.empty()) decision = SongTaken;
        // Z is tested after V, so it wins when both are down. An empty list has nothing to
        // take, so Z is its only way out in either mode.
        if (io.LaneKeyDown(KeyZ) && (freeMode || songs.empty())) decision = ListLeft;
        if (decision == Undecided && ownSongs && io.LaneKeyDown(KeyB)) decision = OwnSongs;
        WaitMs(io, StepPause);
    }

    PlayEffect(io, "wav/02.wav");
    game.SelectedSong = decision == SongTaken ? songs[cursor] : decision == OwnSongs ? OwnSongsChosen : int16_t{-1};
}

void DrawSongInfo(Game& game, int16_t index) {
    Io& io = game.io;
    FillBox(io.window, 41, 51, 274, 289, Colour::Black);
    if (index < 0 || index >= SongSlots) {
        io.Refresh();
        return;
    }
    const SongInfo& song = game.catalogue.SongTable[static_cast<size_t>(index)];

    // The banner is read again on every call; a missing picture leaves the area black.
    const std::string banner = game.DataPath + song.Picture;
    game.PicBG.Assign(RunAside<Surface>(io, [banner] { return LoadPng(banner); }));
    BltCopy(game.PicBG, 0, 0, 200, 80, io.window, 60, 57);

    PrintText(io, 50, 145, "   LEVEL:", 12, Colour::Yellow);
    PrintText(io, 50, 165, "   GENRE:", 12, Colour::Yellow);
    PrintText(io, 50, 185, "     BPM:", 12, Colour::Yellow);
    PrintText(io, 50, 205, "COMPOSER:", 12, Colour::Yellow);
    PrintText(io, 50, 225, "HI-SCORE:", 12, Colour::Yellow);

    PrintText(io, 135, 145, Repeated("♪", LeadingInteger(song.Level)), 12, Colour::White);
    PrintText(io, 135, 165, song.Genre, 12, Colour::White);
    PrintText(io, 135, 185, song.BpmLabel, 12, Colour::White);
    PrintText(io, 135, 205, song.Composer, 12, Colour::White);
    PrintText(io, 135, 225, std::to_string(song.Best) + " (" + Trimmed(RankLabel(song.BestRank)) + ")", 12,
              Colour::White);

    PrintText(io, 50, 247, CharSlice(song.Description, 0, DescriptionLine), 11, Colour::Cyan);
    PrintText(io, 50, 265, CharSlice(song.Description, DescriptionLine, DescriptionLine), 11, Colour::Cyan);
    io.Refresh();
}
