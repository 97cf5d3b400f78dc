// A whole game from start to finish: the program started on the headless platform in a
// temporary app folder, a perfect NORMAL MODE run through the extra stage and the full
// ending into first place of the hall of fame, EXIT; then a second start that finds the
// records, unlocks and hall of fame again, shows them on RANKING, RECORD and FREE MODE,
// and a run that fails on stage 2 with a total too low for the hall of fame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "ScreenTesting.h"
#include "app/Program.h"
#include "records/SaveFile.h"

using namespace autoplay;
using namespace screentest;

namespace {
// Stage 1 songs have 20 notes (5000 points when all are hit), the others 40 (14000).
void WriteFixtureCharts(AutoPlayer& player, const std::string& dataPath) {
    Catalogue catalogue;
    InitSongTable(catalogue);
    for (int i = 0; i < CatalogueSongs; ++i) {
        const SongInfo& song = catalogue.SongTable[static_cast<size_t>(i)];
        const int notes = i <= 2 ? 20 : 40;
        player.WriteChart(dataPath, song.ChartFile, FixtureChart(song.Code + std::to_string(i), notes));
    }
}

Catalogue SavedRecords(const std::string& dataPath) {
    Catalogue saved;
    InitSongTable(saved);
    InitRanking(saved);
    LoadSaveData(saved, dataPath);
    return saved;
}

// The song select's panel shows these level marks and this hi-score.
testing::AssertionResult PanelShows(Game& painter, const Surface& frame, int level, const std::string& hiScore) {
    std::string marks;
    for (int i = 0; i < level; ++i) marks += "♪";
    return ShowsTexts(painter, frame, {{135, 145, marks, 12, Colour::White}, {135, 225, hiScore, 12, Colour::White}});
}
}  // namespace

TEST(WholeGame, PerfectRunIntoTheHallOfFameThenRecordsSurviveARestart) {
    TempAppFolder app;

    // --- First start: NORMAL MODE, four stages, full ending, name ACE, EXIT ---
    {
        AutoPlayer player;
        player.SetTimeLimit(400000);
        WriteFixtureCharts(player, app.Data());
        player.Keys(1500, "V 3s V");                          // NORMAL MODE; stage 1: MAN
        player.plans = {{AllNotes, true, "CV"},                // stage 2: MHG
                        {AllNotes, true, "V"},                 // stage 3: AIA
                        {AllNotes, true, "V"},                 // MAX opens stage 4: UTM
                        {AllNotes, true,
                         "33s Z"                               // the full ending
                         " 2s V CCV CCV"                       // name entry: A, C, E
                         " 2s Z"                               // the ranking
                         " 2s XV"}};                           // the title menu: EXIT
        EXPECT_EQ(RunProgram(player, app.Path()), 0);
        EXPECT_EQ(player.songsStarted, 4);
        EXPECT_TRUE(player.Messages().empty());
    }
    const Catalogue saved = SavedRecords(app.Data());
    EXPECT_EQ(saved.Ranking[0].Score, 5000 + 3 * 14000);
    EXPECT_EQ(saved.Ranking[0].Name, "ACE");
    EXPECT_EQ(saved.Ranking[0].PlayedList, "MAN-MHG-AIA-UTM");
    EXPECT_EQ(saved.Ranking[1].Name, "VEL");
    EXPECT_EQ(saved.Ranking[4].Name, "LLO");

    // --- Second start: RANKING, RECORD, FREE MODE, then a run failed on stage 2 ---
    AutoPlayer player;
    player.SetTimeLimit(400000);
    WriteFixtureCharts(player, app.Data());
    player.Keys(1500, "CCV 1s Z");        // RANKING at 2000, left at 3500
    player.SnapshotAt(3000);
    player.Keys(4000, "CCCV 1s Z");       // RECORD at 4700, left at 6000
    player.SnapshotAt(5500);
    player.Keys(6500, "CV");              // FREE MODE at 6800
    for (int k = 0; k <= 8; ++k) {        // each unlocked song, and around to the first again
        player.SnapshotAt(7500 + 1000 * k);
        if (k < 8) player.Keys(8000 + 1000 * k, "C");
    }
    player.Keys(16000, "Z 1s V 1s V");    // leave; NORMAL MODE; stage 1: MAN
    player.plans = {{AllNotes, true, "V"},  // stage 2: WIS, which fails
                    {0, false, "XV"}};      // no name entry: straight to the title menu, EXIT
    EXPECT_EQ(RunProgram(player, app.Path()), 0);
    EXPECT_EQ(player.songsStarted, 2);
    ASSERT_EQ(player.snapshots.size(), 11u);

    TempAppFolder painterFolder;  // a game only to paint the expected texts with
    HeadlessPlatform painterPlatform;
    Game painter(painterPlatform, painterFolder.Path());

    EXPECT_TRUE(ShowsTexts(painter, player.snapshots[0],
                           {{110, 10, "RANKING", 20, Colour::Yellow},
                            {120, 50, "ACE   47000", 18, Colour::White},
                            {120, 75, "MAN-MHG-AIA-UTM", 12, Colour::Cyan},
                            {120, 100, "VEL   30000", 18, Colour::White},
                            {120, 250, "LLO   15000", 18, Colour::White}}));
    EXPECT_TRUE(ShowsTexts(painter, player.snapshots[1],
                           {{64, 40, "    5000(MAX)/       0(F  )", 12, Colour::White},
                            {64, 68, "       0(F  )/       0(F  )", 12, Colour::White},
                            {64, 152, "   14000(MAX)/       0(F  )", 12, Colour::White},
                            {64, 180, "   14000(MAX)/       0(F  )", 12, Colour::White},
                            {64, 236, "   14000(MAX)/       0(F  )", 12, Colour::White},
                            {64, 264, "   47000", 12, Colour::Yellow}},
                           Colour::DarkBlue));
    // FREE MODE offers songs 0, 4, 5, 7, 11, 12, 13 and 15, in that order.
    const struct {
        int level;
        const char* hiScore;
    } offered[] = {{1, "5000 (MAX)"}, {3, "14000 (MAX)"}, {4, "14000 (MAX)"}, {5, "14000 (MAX)"},
                   {5, "0 (F)"},      {6, "0 (F)"},       {6, "0 (F)"},       {7, "0 (F)"},
                   {1, "5000 (MAX)"}};
    for (int k = 0; k <= 8; ++k)
        EXPECT_TRUE(PanelShows(painter, player.snapshots[static_cast<size_t>(2 + k)], offered[k].level,
                               offered[k].hiScore))
            << "offer " << k;

    // The failed run (5000 points) left the hall of fame as it was.
    const Catalogue after = SavedRecords(app.Data());
    EXPECT_EQ(after.Ranking[0].Name, "ACE");
    EXPECT_EQ(after.Ranking[4].Score, 15000);
    EXPECT_EQ(after.SongTable[3].Unlocked, 0);  // WIS was failed
}
