// The list of the player's own songs: its rows, reaching any chart of a thousand songs in
// at most 15 presses, and how FREE MODE's song select offers it.
#include <gtest/gtest.h>

#include "Game.h"
#include "ScreenTesting.h"
#include "SongFixtures.h"
#include "screens/OwnSongList.h"
#include "screens/SongSelect.h"

using screentest::ScreenGame;

namespace {

SongEntry Song(const std::string& pack, const std::string& title, int charts) {
    SongEntry song;
    song.folder = "/songs/" + pack + "/" + title;
    song.pack = pack;
    song.title = title;
    song.artist = "Artist of " + title;
    for (int d = 0; d < charts; ++d)
        song.difficulties.push_back({d, d + 2, 100 * (d + 1), title + "-" + std::to_string(d)});
    return song;
}

// A library of `packs` packs of `songsPerPack` songs of four charts each.
SongLibrary Library(int packs, int songsPerPack) {
    SongLibrary library;
    for (int p = 0; p < packs; ++p)
        for (int s = 0; s < songsPerPack; ++s)
            library.songs.push_back(Song("Pack " + std::to_string(p), "Song " + std::to_string(s), 4));
    return library;
}

// The keys that find chart `target` of `count` by halves: B, then X or C until the middle
// is the target, then V.
std::string FindingKeys(int count, int target) {
    std::string keys = "B";
    FindRange range{0, count - 1};
    while (range.Middle() != target) {
        const bool earlier = target < range.Middle();
        keys += earlier ? 'X' : 'C';
        range = earlier ? range.Earlier() : range.Later();
    }
    return keys + "V";
}

void TapAll(ScreenGame& s, uint32_t at, const std::string& keys) {
    for (char key : keys) {
        const auto lane = std::string("ZXCVB").find(key);
        s.platform.Tap(at, static_cast<int>(lane));
        at += 200;
    }
}

}  // namespace

TEST(OwnSongList, RowsArePackHeadingsSongsAndTheirChartsWithoutTheUnplayable) {
    SongLibrary library;
    library.songs = {Song("A", "One", 2), Song("A", "Two", 1), Song("B", "Three", 4), Song("B", "Broken", 4)};
    library.songs[3].fault = "its notes.mid cannot be read";
    std::string shape;
    for (const OwnListRow& row : OwnListRows(library))
        shape += row.kind == OwnListRow::Pack ? "P" : row.kind == OwnListRow::Song ? "S" : "c";
    EXPECT_EQ(shape, "PScc" "Sc" "PScccc");
}

TEST(OwnSongList, AnyChartOfAThousandSongsIsReachedInAtMostFifteenPresses) {
    const int charts = 4000;
    int most = 0;
    for (int target = 0; target < charts; ++target)
        most = std::max(most, static_cast<int>(FindingKeys(charts, target).size()));
    EXPECT_LE(most, 15);

    // The list itself answers those keys: a few targets through the real screen loop.
    for (int target : {0, 1, 1999, 2777, 3998, 3999}) {
        ScreenGame s;
        s.game.own.library = Library(10, 100);
        const std::vector<OwnListRow> rows = OwnListRows(*s.game.own.library);
        std::vector<const OwnListRow*> chartRows;
        for (const OwnListRow& row : rows)
            if (row.kind == OwnListRow::Chart) chartRows.push_back(&row);
        ASSERT_EQ(static_cast<int>(chartRows.size()), charts);
        TapAll(s, s.platform.Now() + 500, FindingKeys(charts, target));
        const OwnChoice choice = ChooseOwnChart(s.game);
        EXPECT_EQ(choice.song, chartRows[static_cast<size_t>(target)]->song) << target;
        EXPECT_EQ(choice.difficulty, chartRows[static_cast<size_t>(target)]->difficulty) << target;
        EXPECT_EQ(s.game.own.listRow, target);
    }
}

TEST(OwnSongList, MovesWrapStopFindingAndComeBackWhereTheyWereLeft) {
    ScreenGame s;
    s.game.own.library = Library(2, 1);  // 8 charts
    // X from the first wraps to the last; Z leaves.
    TapAll(s, s.platform.Now() + 500, "XZ");
    EXPECT_EQ(ChooseOwnChart(s.game).song, -1);
    EXPECT_EQ(s.game.own.listRow, 7);
    // The next visit starts on that chart: C wraps to the first. B finds from the middle
    // (chart 3), C halves to chart 5, and Z stops finding there without leaving; X moves
    // on from it and V takes chart 4 (the second song's first).
    TapAll(s, s.platform.Now() + 500, "CBCZXV");
    const OwnChoice choice = ChooseOwnChart(s.game);
    EXPECT_EQ(choice.song, 1);
    EXPECT_EQ(choice.difficulty, 0);
}

TEST(OwnSongList, FreeModeOffersYourSongsOnlyWhenASongsFolderHoldsSomething) {
    ScratchFolder folder("vq-ownlist-select");
    const std::string songs = folder / "songs/";
    std::filesystem::create_directories(songs);
    const auto selectScreen = [&](const std::vector<std::string>& roots, const std::string& keys) {
        ScreenGame s;
        s.game.GameMode = FreeMode;
        s.game.SelectList = "SS0001EE";
        s.game.own.places.roots = roots;
        TapAll(s, s.platform.Now() + 500, keys);
        SelectSong(s.game);
        return std::make_pair(s.platform.LastFrame(), s.game.SelectedSong);
    };
    const auto [none, noneChoice] = selectScreen({}, "Z");
    const auto [empty, emptyChoice] = selectScreen({songs}, "BZ");
    // No songs folder and an empty one: the screen as it always was, B does nothing.
    EXPECT_TRUE(none.Pixels() && std::equal(none.Pixels(), none.Pixels() + 320 * 320, empty.Pixels()));
    EXPECT_EQ(noneChoice, -1);
    EXPECT_EQ(emptyChoice, -1);

    WriteBytes(songs + "Pack/Song/song.ini", "[song]\nname = Song\n");
    const auto [offered, choice] = selectScreen({songs}, "B");
    EXPECT_EQ(choice, OwnSongsChosen);
    ScreenGame painter;
    EXPECT_TRUE(screentest::ShowsTexts(painter.game, offered, {{5, 5, "B:YOUR SONGS", 12, Colour::Yellow}}));
}
