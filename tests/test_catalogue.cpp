/*
 * Checks the catalogue's defaults. InitSongTable fills the song table's texts, files, pictures and
 * levels and resets each catalogue song's unlock and best fields. Hard entries repeat their normal
 * twins' texts, and InitRanking fills the hall of fame. Values planted before each initialiser
 * runs show what it must leave untouched.
 */
#include <gtest/gtest.h>

#include "records/Catalogue.h"
#include "records/ProductTexts.h"

TEST(Catalogue, DefaultSongTable) {
    Catalogue c;
    // Planted so the checks at the end show that InitSongTable leaves entry 16's title and entry
    // 39's best score as they were.
    c.SongTable[16].Title = "untouched";
    c.SongTable[39].Best = 77;
    InitSongTable(c);

    EXPECT_EQ(c.SongTable[2].ChartFile, "04.sdx");
    EXPECT_EQ(c.SongTable[3].ChartFile, "03.sdx");
    EXPECT_EQ(c.SongTable[0].Code, "MAN");
    EXPECT_EQ(c.SongTable[12].Code, "MAN");
    EXPECT_EQ(c.SongTable[7].Picture, "umky.png");
    EXPECT_EQ(c.SongTable[15].Picture, "umky_h.png");
    EXPECT_EQ(c.SongTable[8].Level, "4");
    EXPECT_EQ(c.SongTable[1].BpmLabel, "92");
    for (int i = 0; i < CatalogueSongs; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.SongTable[i].Unlocked, i == 0 ? 1 : 0);
        EXPECT_EQ(c.SongTable[i].Best, 0);
        EXPECT_EQ(c.SongTable[i].BestRank, 0);
    }
    EXPECT_EQ(c.SongTable[16].Title, "untouched");
    EXPECT_EQ(c.SongTable[39].Best, 77);
}

TEST(Catalogue, HardVersionsRepeatTheirTwinsTexts) {
    Catalogue c;
    InitSongTable(c);
    for (int normal = 0; normal < 8; ++normal) {
        SCOPED_TRACE(normal);
        const SongInfo& song = c.SongTable[normal];
        // HardTwin gives the index of the hard version of each of the eight normal songs;
        // std::stoi throws on a non-numeric level, which fails the test.
        const SongInfo& hard = c.SongTable[HardTwin[normal]];
        EXPECT_EQ(song.Title, NormalSongTexts[normal].Title);
        EXPECT_EQ(hard.Title, song.Title + "[H]");
        EXPECT_EQ(hard.Code, song.Code);
        EXPECT_EQ(hard.Genre, song.Genre);
        EXPECT_EQ(hard.BpmLabel, song.BpmLabel);
        EXPECT_EQ(hard.Composer, song.Composer);
        EXPECT_EQ(hard.Description, song.Description);
        EXPECT_NE(hard.ChartFile, song.ChartFile);
        EXPECT_GT(std::stoi(hard.Level), std::stoi(song.Level));
    }
}

TEST(Catalogue, GradeLabelsAndDefaultHallOfFame) {
    EXPECT_EQ(RankNames[0], "F  ");
    EXPECT_EQ(RankNames[6], "AA ");
    EXPECT_EQ(RankNames[7], "AAA");
    EXPECT_EQ(RankNames[11], "MAX");
    for (const std::string& label : RankNames) EXPECT_EQ(label.size(), 3u);
    EXPECT_EQ(PlaceLabels.substr(3 * 4, 3), "5TH");

    Catalogue c;
    // Place six is planted to show that InitRanking writes no further than place five.
    c.Ranking[5].Name = "XYZ";
    InitRanking(c);
    EXPECT_EQ(c.Ranking[0].Score, 30000);
    EXPECT_EQ(c.Ranking[0].Name, "VEL");
    EXPECT_EQ(c.Ranking[1].Name, "L..");
    EXPECT_EQ(c.Ranking[4].Score, 10000);
    EXPECT_EQ(c.Ranking[4].Name, "NDE");
    EXPECT_EQ(c.Ranking[4].PlayedList, "MAN");
    EXPECT_EQ(c.Ranking[5].Name, "XYZ");
}
