/*
 * Builds and shows the list of the player's own charts, and runs its cursor loop. OwnListRows
 * flattens the library into pack, song and chart rows. ChartRowIndexes picks out the chart rows,
 * and the cursor, the count shown and FindRange are all positions in that list, not in rows.
 * ChooseOwnChart polls the keys every StepPause ms, moves the cursor or narrows the find range,
 * and calls DrawOwnList to repaint the whole screen only when something changed. The chart left on
 * is kept in game.own.listRow for the next visit.
 */
#include "screens/OwnSongList.h"

#include <algorithm>
#include <array>
#include <optional>

#include "Game.h"
#include "platform/Text.h"
#include "platform/TextFormat.h"
#include "screens/TextLayout.h"

namespace {

constexpr int StepPause = 100;  // one pass of the cursor loop, as on the song select screen
constexpr int ListTop = 44;
constexpr int RowPitch = 16;
constexpr int VisibleRows = 15;
constexpr int ListLeft = 8;
constexpr int ListWidth = 304;
constexpr Rgb Marked = 0x203060;  // the rows that finding by halves still keeps
constexpr Rgb Faint = 0x808080;

std::string Repeated(const std::string& mark, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += mark;
    return out;
}

std::vector<int> ChartRowIndexes(const std::vector<OwnListRow>& rows) {
    std::vector<int> charts;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == OwnListRow::Chart) charts.push_back(static_cast<int>(i));
    return charts;
}

// resize pads a short difficulty name with blanks, or cuts a long one, to 8 characters so the ♪
// marks start in one column; a level of 0 or less gives no marks.
std::string ChartText(const SongDifficulty& d) {
    std::string text = std::string(DifficultyNames[d.difficulty]);
    text.resize(8, ' ');
    text += Repeated("♪", d.level);
    return text;
}

std::string BestText(const Game& game, const SongDifficulty& d) {
    const auto record = game.own.records.find(d.hash);
    if (record == game.own.records.end()) return "-";
    return std::to_string(record->second.best) + " (" + Trimmed(RankLabel(record->second.rank)) + ")";
}

}  // namespace

std::vector<OwnListRow> OwnListRows(const SongLibrary& library) {
    std::vector<OwnListRow> rows;
    const std::string* pack = nullptr;
    for (size_t i = 0; i < library.songs.size(); ++i) {
        const SongEntry& song = library.songs[i];
        // Skipped songs get no rows, but row.song keeps the position in library.songs, so the kept
        // rows' song numbers can have gaps.
        if (!song.fault.empty() || song.difficulties.empty()) continue;
        // A heading is added whenever the pack differs from the previous kept song's, so a pack
        // whose songs are not adjacent gets one heading per run; pack points into library.songs,
        // unchanged during the loop.
        if (!pack || *pack != song.pack) {
            rows.push_back({OwnListRow::Pack, static_cast<int>(i), 0});
            pack = &song.pack;
        }
        rows.push_back({OwnListRow::Song, static_cast<int>(i), 0});
        for (size_t d = 0; d < song.difficulties.size(); ++d)
            rows.push_back({OwnListRow::Chart, static_cast<int>(i), static_cast<int>(d)});
    }
    return rows;
}

void DrawOwnList(Game& game, const std::vector<OwnListRow>& rows, int cursor, const FindRange* find) {
    Io& io = game.io;
    const SongLibrary& library = *game.own.library;
    const std::vector<int> charts = ChartRowIndexes(rows);
    FillBox(io.window, 0, 0, 320, 320, Colour::Black);
    PrintText(io, 8, 8, "YOUR SONGS", 18, Colour::Cyan);
    PrintText(io, 168, 12, RightAligned(std::to_string(cursor + 1) + "/" + std::to_string(charts.size()), 12), 12,
              Colour::White);

    const int cursorRow = charts.empty() ? 0 : charts[static_cast<size_t>(cursor)];
    // The cursor's row stays in the middle of the view where the list allows.
    const int total = static_cast<int>(rows.size());
    // Example: 40 rows with the cursor on row 30 give top 30 - 7 = 23, so rows 23..37 show; row 3
    // gives top 0, and row 39 gives 32, clamped to 25.
    const int top = std::clamp(cursorRow - VisibleRows / 2, 0, std::max(total - VisibleRows, 0));
    for (int r = top; r < std::min(total, top + VisibleRows); ++r) {
        const OwnListRow& row = rows[static_cast<size_t>(r)];
        const SongEntry& song = library.songs[static_cast<size_t>(row.song)];
        const int y = ListTop + (r - top) * RowPitch;
        if (row.kind == OwnListRow::Pack) {
            const std::string pack = song.pack.empty() ? "(no pack)" : song.pack;
            PrintText(io, ListLeft, y, FittedText(io.text, "■ " + pack, ListWidth, 12), 12, Colour::Green);
        } else if (row.kind == OwnListRow::Song) {
            const std::string line = song.artist.empty() ? song.title : song.title + " - " + song.artist;
            PrintText(io, ListLeft + 8, y, FittedText(io.text, line, ListWidth - 8, 12), 12, Colour::White);
        } else {
            const int chartIndex =
                static_cast<int>(std::lower_bound(charts.begin(), charts.end(), r) - charts.begin());
            const bool kept = find && chartIndex >= find->first && chartIndex <= find->last;
            if (kept) FillBox(io.window, ListLeft + 16, y, ListLeft + ListWidth - 1, y + RowPitch - 1, Marked);
            const bool atCursor = r == cursorRow;
            if (atCursor) FrameBox(io.window, ListLeft + 16, y, ListLeft + ListWidth - 1, y + RowPitch - 1, Colour::Yellow);
            const SongDifficulty& d = song.difficulties[static_cast<size_t>(row.difficulty)];
            const Rgb colour = atCursor ? Colour::Yellow : (find && !kept ? Faint : Colour::White);
            PrintText(io, ListLeft + 22, y + 1, ChartText(d), 12, colour);
            const std::string best = BestText(game, d);
            PrintText(io, ListLeft + ListWidth - 4 - io.text.Width(best, 12), y + 1, best, 12, colour);
        }
    }
    const int unplayable = static_cast<int>(std::count_if(library.songs.begin(), library.songs.end(),
                                                          [](const SongEntry& s) { return !s.fault.empty(); }));
    if (unplayable > 0)
        PrintText(io, 8, 28,
                  std::to_string(unplayable) + (unplayable == 1 ? " folder" : " folders") +
                      " cannot be played: vellquillonde --songs tells why",
                  10, Faint);
    PrintText(io, 8, 298, find ? "X:EARLIER C:LATER V:PLAY Z:STOP" : "X/C:MOVE V:PLAY Z:BACK B:FIND", 12,
              Colour::Yellow);
    io.Refresh();
}

OwnChoice ChooseOwnChart(Game& game) {
    Io& io = game.io;
    const std::vector<OwnListRow> rows = OwnListRows(*game.own.library);
    const std::vector<int> charts = ChartRowIndexes(rows);
    if (charts.empty()) return {};
    const int count = static_cast<int>(charts.size());
    // Clamped into 0..count-1, so a stored position beyond the current list opens on the last
    // chart.
    int cursor = std::clamp(game.own.listRow, 0, count - 1);
    std::optional<FindRange> find;
    DrawOwnList(game, rows, cursor, nullptr);
    WaitKeysUp(io, {KeyZ, KeyX, KeyC, KeyV, KeyB});

    // Keys act when they go down; X and C also repeat while held (after a short wait).
    std::array<int, 5> heldPasses{};
    const auto pressed = [&](int key) {
        const bool down = io.LaneKeyDown(key);
        int& held = heldPasses[static_cast<size_t>(key)];
        held = down ? held + 1 : 0;
        const bool repeats = key == KeyX || key == KeyC;
        // Example, X held: pass 1 acts, passes 2 and 3 do not, and from pass 4 on it acts on every
        // pass, about every 100 ms after a 300 ms wait; while finding, only the first pass acts.
        return held == 1 || (repeats && !find && held > 3);
    };
    for (;;) {
        // All five keys are read on every pass, so each held count stays a run of consecutive
        // passes.
        const bool up = pressed(KeyX), down = pressed(KeyC), take = pressed(KeyV), back = pressed(KeyZ),
                   halves = pressed(KeyB);
        const int before = cursor;
        const bool wasFinding = find.has_value();
        // V is tested first, so it wins over Z or B in the same pass; while finding, it plays the
        // middle chart the cursor sits on.
        if (take) {
            game.own.listRow = cursor;
            PlayEffect(io, "wav/02.wav");
            const OwnListRow& row = rows[static_cast<size_t>(charts[static_cast<size_t>(cursor)])];
            return {row.song, row.difficulty};
        }
        if (back) {
            if (!find) {
                game.own.listRow = cursor;
                PlayEffect(io, "wav/02.wav");
                return {};
            }
            // Z while finding only stops finding; the cursor stays on the last middle chart.
            find.reset();
        } else if (halves) {
            if (find)
                find.reset();
            else
                find = FindRange{0, count - 1};
        } else if (find && up != down) {
            // Example: {0, 9} has middle 4, so X gives {0, 3} and C gives {5, 9}; a single chart
            // maps to itself, so further presses change nothing.
            find = up ? find->Earlier() : find->Later();
        } else if (!find && up != down) {
            // Wraps: with 10 charts, X on chart 0 goes to 9, and C on 9 goes to 0.
            cursor = up ? (cursor + count - 1) % count : (cursor + 1) % count;
        }
        if (find) cursor = find->Middle();
        // While finding, every X or C press repaints and sounds, even when the range is already a
        // single chart.
        if (cursor != before || wasFinding != find.has_value() || (find && (up || down))) {
            DrawOwnList(game, rows, cursor, find ? &*find : nullptr);
            PlayEffect(io, "wav/03.wav");
        }
        WaitMs(io, StepPause);
    }
}
