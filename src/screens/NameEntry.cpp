#include "screens/NameEntry.h"

#include <mutex>
#include <string>
#include <string_view>

#include "Game.h"
#include "platform/Prompts.h"
#include "screens/Ranking.h"
#include "screens/TextLayout.h"

namespace {
// The characters on offer: letters, digits, ". - ! ?", a blank, then the delete mark
// "<" and the end mark "e", which are never taken into the name.
constexpr std::string_view NameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!? <e";
constexpr int NameLength = 3;
constexpr char DeleteMark = '<';
constexpr char EndMark = 'e';
constexpr int PassPause = 100;

// The index 0..4 that a qualifying total takes: below every line with an equal or higher
// score.
int PlaceOf(const Catalogue& catalogue, int32_t total) {
    for (int n = RankingPlaces - 2; n >= 0; --n)
        if (catalogue.Ranking[static_cast<size_t>(n)].Score >= total) return n + 1;
    return 0;
}

void DrawEntryScreen(Game& game, int place) {
    Io& io = game.io;
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    PrintText(io, 90, 30, "NAME ENTRY", 20, Colour::Cyan);
    PrintText(io, 70, 100, PlaceLabels.substr(static_cast<size_t>(3 * place), 3), 24, Colour::Green);
    PrintText(io, 130, 100, RightAligned(std::to_string(game.TotalScore), 7), 24, Colour::White);
    PrintText(io, 40, 270, KeyPrompt(io, "{2} OR {3}:SELECT {4}:DECIDE", KeyRole::Menu, WindowSize - 40, 14), 14,
              Colour::Yellow);
}

struct Entry {
    std::string name = std::string(NameLength, ' ');
    int charIndex = 0;  // 0-based position in NameChars of the character on offer
    int cursor = 1;     // 1..3: the position being edited
    bool done = false;

    char Offer() const { return NameChars[static_cast<size_t>(charIndex)]; }
    void MoveOffer(int step) {
        const int count = static_cast<int>(NameChars.size());
        charIndex = (charIndex + step + count) % count;
    }
    // Blanks the position being left and edits the previous one.
    void StepBack() {
        name[static_cast<size_t>(cursor - 1)] = ' ';
        --cursor;
    }
};

// The name with the offer in place of the edited character, and the marker under it.
void DrawEntryField(Io& io, const Entry& entry) {
    std::string shown = entry.name;
    shown[static_cast<size_t>(entry.cursor - 1)] = entry.Offer();
    const std::string marker = std::string("  _  ").substr(static_cast<size_t>(3 - entry.cursor), 3);
    FillBox(io.window, 130, 150, 200, 199, Colour::Black);
    PrintText(io, 130, 150, shown, 32, Colour::White);
    PrintText(io, 130, 154, marker, 32, Colour::Cyan);
}

// V acts on the character on offer.
void Decide(Io& io, Entry& entry) {
    const char ch = entry.Offer();
    if (ch == EndMark) {
        entry.done = true;
        PlayEffect(io, "wav/02.wav");
    } else if (ch == DeleteMark) {
        if (entry.cursor > 1) {
            entry.StepBack();
            PlayEffect(io, "wav/03.wav");
        }
    } else {
        entry.name[static_cast<size_t>(entry.cursor - 1)] = ch;
        if (++entry.cursor > NameLength) entry.done = true;
        PlayEffect(io, "wav/02.wav");
    }
}

// One pass up to its wait: the offer moves, the field is drawn, then Z and V act.
void EntryPass(Io& io, Entry& entry) {
    const bool previous = io.LaneKeyDown(KeyX);
    const bool next = io.LaneKeyDown(KeyC);
    if (previous != next) entry.MoveOffer(previous ? -1 : 1);
    DrawEntryField(io, entry);

    if (io.LaneKeyDown(KeyZ) && entry.cursor > 1) {
        entry.StepBack();
        PlayEffect(io, "wav/03.wav");
    }
    if (io.LaneKeyDown(KeyV)) Decide(io, entry);
}

// The new line goes to `place`; the lines from there down move one place, the old fifth
// line is lost.
void InsertLine(Game& game, int place, const std::string& name) {
    // A stop from outside may be writing the records on another thread meanwhile.
    std::lock_guard<std::mutex> lock(game.SaveLock);
    auto& ranking = game.catalogue.Ranking;
    for (int i = RankingPlaces - 2; i >= place; --i)
        ranking[static_cast<size_t>(i + 1)] = ranking[static_cast<size_t>(i)];
    RankingEntry& line = ranking[static_cast<size_t>(place)];
    line.Score = game.TotalScore;
    line.Name = name;
    line.PlayedList = game.PlayedList.empty() ? "" : game.PlayedList.substr(1);
}

void RenameLine(Game& game, int place, const std::string& name) {
    std::lock_guard<std::mutex> lock(game.SaveLock);
    game.catalogue.Ranking[static_cast<size_t>(place)].Name = name;
}
}  // namespace

int TakePlace(Game& game) {
    if (game.TotalScore < game.catalogue.Ranking[RankingPlaces - 1].Score) return -1;
    const int place = PlaceOf(game.catalogue, game.TotalScore);
    InsertLine(game, place, std::string(NameLength, ' '));
    return place;
}

void EnterName(Game& game, int place) {
    Io& io = game.io;
    if (place < 0 || place >= RankingPlaces) return;
    DrawEntryScreen(game, place);

    WaitKeysUp(io, {KeyZ, KeyX, KeyC, KeyV});
    Entry entry;
    while (!entry.done) {
        EntryPass(io, entry);
        // The line holds the characters taken so far, whenever the game is closed.
        RenameLine(game, place, entry.name);
        // Z and V act once per press.
        WaitKeysUp(io, {KeyZ, KeyV});
        WaitMs(io, PassPause);
    }

    ShowRanking(game);
}

void EnterName(Game& game) {
    EnterName(game, TakePlace(game));
}
