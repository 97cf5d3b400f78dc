// A whole game from start to finish, on the shipped songs: the program started on the
// headless platform in a temporary app folder, a perfect NORMAL MODE run through the
// extra stage and the full ending into first place of the hall of fame, EXIT; then a
// second start that finds the records, unlocks and hall of fame again and shows them on
// RANKING, RECORD and FREE MODE, and a run that fails on stage 2 with a total too low for
// the hall of fame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "ScreenTesting.h"
#include "app/Program.h"
#include "chart/ChartLoader.h"
#include "records/SaveFile.h"

using namespace autoplay;
using namespace screentest;

namespace {
// The shipped data and effects, without any save file of the repository's game folder.
void CopyShippedGame(const TempAppFolder& app) {
    for (const char* folder : {"data", "wav"})
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VQ_GAME_DIR) / folder))
            if (entry.is_regular_file() && entry.path().filename() != SaveFileName)
                std::filesystem::copy_file(entry.path(), app.Root() / folder / entry.path().filename());
}

// Lets the player recognise every catalogue song by the caption of its chart.
void KnowShippedCharts(AutoPlayer& player, const std::string& dataPath) {
    Catalogue catalogue;
    InitSongTable(catalogue);
    for (int i = 0; i < CatalogueSongs; ++i) {
        LoadedChart chart;
        ASSERT_EQ(ReadChartFile(dataPath, catalogue.SongTable[static_cast<size_t>(i)].ChartFile, chart),
                  ChartFault::None);
        player.charts[chart.ChartCaption] = chart;
    }
}

Catalogue SavedRecords(const std::string& dataPath) {
    Catalogue saved;
    InitSongTable(saved);
    InitRanking(saved);
    LoadSaveData(saved, dataPath);
    return saved;
}

std::string RightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text.substr(text.size() - width) : std::string(width - text.size(), ' ') + text;
}

// The song select's panel shows these level marks and this hi-score.
testing::AssertionResult PanelShows(Game& painter, const Surface& frame, int level, const std::string& hiScore) {
    std::string marks;
    for (int i = 0; i < level; ++i) marks += "♪";
    return ShowsTexts(painter, frame, {{135, 145, marks, 12, Colour::White}, {135, 225, hiScore, 12, Colour::White}});
}

constexpr uint32_t TimeLimit = 1500000;
}  // namespace

TEST(WholeGame, PerfectRunIntoTheHallOfFameThenRecordsSurviveARestart) {
    TempAppFolder app;
    CopyShippedGame(app);

    // --- First start: NORMAL MODE, four stages, full ending, name ACE, EXIT ---
    {
        AutoPlayer player;
        player.SetTimeLimit(TimeLimit);
        KnowShippedCharts(player, app.Data());
        player.Keys(1500, "V 3s V");             // NORMAL MODE; stage 1: MAN
        player.plans = {{AllNotes, true, "CV"},  // stage 2: MHG
                        {AllNotes, true, "V"},   // stage 3: AIA
                        {AllNotes, true, "V"},   // MAX opens stage 4: UTM
                        {AllNotes, true,
                         "33s Z"          // the full ending
                         " 2s V CCV CCV"  // name entry: A, C, E
                         " 2s Z"          // the ranking
                         " 2s XV"}};      // the title menu: EXIT
        EXPECT_EQ(RunProgram(player, app.Path()), 0);
        EXPECT_EQ(player.songsStarted, 4);
        EXPECT_TRUE(player.Messages().empty());
    }
    const Catalogue saved = SavedRecords(app.Data());
    const auto& songs = saved.SongTable;
    const int32_t total = songs[0].Best + songs[4].Best + songs[5].Best + songs[7].Best;
    for (int song : {0, 4, 5, 7}) {
        EXPECT_GT(songs[static_cast<size_t>(song)].Best, 0) << song;
        EXPECT_EQ(songs[static_cast<size_t>(song)].BestRank, 11) << song;  // MAX
    }
    EXPECT_EQ(saved.Ranking[0].Score, total);
    EXPECT_EQ(saved.Ranking[0].Name, "ACE");
    EXPECT_EQ(saved.Ranking[0].PlayedList, "MAN-MHG-AIA-UTM");
    EXPECT_EQ(saved.Ranking[1].Name, "VEL");
    EXPECT_EQ(saved.Ranking[4].Name, "LLO");

    // --- Second start: RANKING, RECORD, FREE MODE, then a run failed on stage 2 ---
    AutoPlayer player;
    player.SetTimeLimit(TimeLimit);
    KnowShippedCharts(player, app.Data());
    player.Keys(1500, "CCV 1s Z");  // RANKING at 2000, left at 3100
    player.SnapshotAt(3000);
    player.Keys(4000, "CCCV 1s Z");  // RECORD at 4700, left at 5800
    player.SnapshotAt(5500);
    player.Keys(6500, "CV");        // FREE MODE at 6700
    for (int k = 0; k <= 8; ++k) {  // each unlocked song, and around to the first again
        player.SnapshotAt(7500 + 1000 * k);
        if (k < 8) player.Keys(8000 + 1000 * k, "C");
    }
    player.Keys(16000, "Z 1s V 1s V");            // leave; NORMAL MODE; stage 1: MAN
    player.plans = {{AllNotes, true, "V", true},  // every note late, for few points; stage 2: WIS
                    {0, false, "XV"}};            // WIS fails: no name entry, the title menu, EXIT
    EXPECT_EQ(RunProgram(player, app.Path()), 0);
    EXPECT_EQ(player.songsStarted, 2);
    ASSERT_EQ(player.snapshots.size(), 11u);

    TempAppFolder painterFolder;  // a game only to paint the expected texts with
    HeadlessPlatform painterPlatform;
    Game painter(painterPlatform, painterFolder.Path());

    EXPECT_TRUE(ShowsTexts(painter, player.snapshots[0],
                           {{110, 10, "RANKING", 20, Colour::Yellow},
                            {120, 50, "ACE " + RightAligned(std::to_string(total), 7), 18, Colour::White},
                            {120, 75, "MAN-MHG-AIA-UTM", 12, Colour::Cyan},
                            {120, 100, "VEL   30000", 18, Colour::White},
                            {120, 250, "LLO   15000", 18, Colour::White}}));
    auto row = [&](int normal) {
        return RightAligned(std::to_string(songs[static_cast<size_t>(normal)].Best), 8) + "(MAX)/       0(F  )";
    };
    EXPECT_TRUE(ShowsTexts(painter, player.snapshots[1],
                           {{64, 40, row(0), 12, Colour::White},
                            {64, 68, "       0(F  )/       0(F  )", 12, Colour::White},
                            {64, 152, row(4), 12, Colour::White},
                            {64, 180, row(5), 12, Colour::White},
                            {64, 236, row(7), 12, Colour::White},
                            {64, 264, RightAligned(std::to_string(total), 8), 12, Colour::Yellow}},
                           Colour::DarkBlue));
    // FREE MODE offers songs 0, 4, 5, 7, 11, 12, 13 and 15, in that order.
    const int offered[] = {0, 4, 5, 7, 11, 12, 13, 15, 0};
    for (int k = 0; k <= 8; ++k) {
        const SongInfo& song = songs[static_cast<size_t>(offered[k])];
        const std::string hiScore = song.Best > 0 ? std::to_string(song.Best) + " (MAX)" : "0 (F)";
        EXPECT_TRUE(PanelShows(painter, player.snapshots[static_cast<size_t>(2 + k)], std::stoi(song.Level), hiScore))
            << "offer " << k;
    }

    // The failed run stayed below the fifth place: the hall of fame is as it was.
    const Catalogue after = SavedRecords(app.Data());
    EXPECT_EQ(after.Ranking[0].Name, "ACE");
    EXPECT_EQ(after.Ranking[4].Score, 15000);
    EXPECT_EQ(after.SongTable[0].Best, songs[0].Best);  // the lower score did not replace it
    EXPECT_EQ(after.SongTable[3].Unlocked, 0);          // WIS was failed
}
