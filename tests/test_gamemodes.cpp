#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "ScreenTesting.h"
#include "app/GameModes.h"
#include "chart/ChartLoader.h"

using namespace autoplay;
using namespace screentest;

namespace {
// Songs of 20 notes at 120 BPM: all hit scores 10 x 200 + 10 x 300 = 5000 (MAX);
// 16 hit score 3800 (80 %, S); 15 hit score 3500 (75 %, AAA); none hit fails with 0.
constexpr int FixtureNotes = 20;
const SongPlan Fail = {0, false, ""};

struct ModeGame {
    explicit ModeGame(int16_t mode) {
        InitSongTable(game.catalogue);
        InitRanking(game.catalogue);
        for (int i = 0; i < CatalogueSongs; ++i) {
            const SongInfo& song = game.catalogue.SongTable[static_cast<size_t>(i)];
            platform.WriteChart(app.Data(), song.ChartFile, FixtureChart("Fixture " + song.Code, FixtureNotes));
        }
        platform.game = &game;
        platform.SetTimeLimit(300000);
        game.GameMode = mode;
    }

    std::vector<int> UnlockedSongs() const {
        std::vector<int> out;
        for (int i = 0; i < CatalogueSongs; ++i)
            if (game.catalogue.SongTable[static_cast<size_t>(i)].Unlocked == 1) out.push_back(i);
        return out;
    }
    // Whether every song's own caption came right after the product caption of its select.
    bool CaptionResetBeforeEverySong() const {
        const auto& captions = platform.Captions();
        int songs = 0;
        for (size_t i = 0; i < captions.size(); ++i) {
            if (captions[i] == CaptionText) continue;
            ++songs;
            if (i == 0 || captions[i - 1] != CaptionText) return false;
        }
        return songs == platform.songsStarted;
    }

    TempAppFolder app;
    AutoPlayer platform;
    Game game{platform, app.Path()};
};
}  // namespace

TEST(NormalMode, ExtraStageThenFullEndingAndNameEntry) {
    ModeGame m(NormalMode);
    m.platform.Keys(1500, "V");                                 // stage 1: MAN
    m.platform.plans = {{AllNotes, true, "CV"},                 // stage 2: MHG
                        {AllNotes, true, "V"},                  // stage 3: AIA
                        {16, true, "V"},                        // S: stage 4, UTM
                        {AllNotes, true, "33s Z 2s XV 2s Z"}};  // ending, name "   ", ranking
    RunGameMode(m.game);

    EXPECT_EQ(m.platform.lists, (std::vector<std::string>{"SS000102EE", "SS0304EE", "SS0506EE", "SS07EE"}));
    EXPECT_EQ(m.game.PlayedList, "-MAN-MHG-AIA-UTM");
    EXPECT_EQ(m.game.TotalScore, 5000 + 5000 + 3800 + 5000);
    EXPECT_EQ(m.game.StageNo, 5);
    EXPECT_EQ(m.UnlockedSongs(), (std::vector<int>{0, 4, 5, 7, 11, 12, 13, 15}));
    const RankingEntry& line = m.game.catalogue.Ranking[3];
    EXPECT_EQ(line.Score, 18800);
    EXPECT_EQ(line.Name, "   ");
    EXPECT_EQ(line.PlayedList, "MAN-MHG-AIA-UTM");
    EXPECT_TRUE(m.CaptionResetBeforeEverySong());
    EXPECT_TRUE(m.platform.Messages().empty());
}

TEST(NormalMode, StageThreeBelowSEndsShort) {
    ModeGame m(NormalMode);
    m.game.StageNo = 3;
    m.game.PlayedList = "-MAN-WIS";
    m.platform.Keys(1500, "V");                // AIA
    m.platform.plans = {{15, true, "11s Z"}};  // AAA; the short ending's Z
    RunGameMode(m.game);

    EXPECT_EQ(m.game.LastRank, 7);
    EXPECT_EQ(m.game.StageNo, 4);
    EXPECT_EQ(m.game.TotalScore, 3500);  // below the hall of fame: no name entry
    EXPECT_EQ(m.UnlockedSongs(), (std::vector<int>{0, 5, 11}));
    EXPECT_TRUE(ShowsTexts(m.game, m.game.io.window, {{100, 280, "Z:BACK TO TITLE", 12, Colour::Yellow}}));
    EXPECT_EQ(m.game.catalogue.Ranking[4].Name, "NDE");
}

TEST(NormalMode, FailingTheExtraStageIsGameOver) {
    ModeGame m(NormalMode);
    m.game.StageNo = 3;
    m.platform.Keys(1500, "CV");                 // OOC
    m.platform.plans = {{16, true, "V"}, Fail};  // S opens stage 4; UTM fails
    RunGameMode(m.game);

    EXPECT_EQ(m.platform.lists, (std::vector<std::string>{"SS0506EE", "SS07EE"}));
    EXPECT_EQ(m.game.ResultCode, "-10");
    EXPECT_EQ(m.game.PlayedList, "-OOC-UTM");                    // the failed song is in the list
    EXPECT_EQ(m.UnlockedSongs(), (std::vector<int>{0, 6, 14}));  // but unlocks nothing
    EXPECT_EQ(m.game.TotalScore, 3800);
    EXPECT_TRUE(ShowsTexts(m.game, m.game.io.window,
                           {{90, 140, "GAME OVER", 20, Colour::Yellow}, {5, 5, "SCORE:3800", 12, Colour::White}}));
}

TEST(FreeMode, ListsUnlockedSongsInIndexOrderAndLeavesWithZ) {
    {
        ModeGame m(FreeMode);  // a fresh catalogue: only MAN
        m.platform.Keys(1500, "Z");
        RunGameMode(m.game);
        EXPECT_EQ(m.game.SelectList, "SS00EE");
        EXPECT_EQ(m.game.SelectedSong, -1);
        EXPECT_EQ(m.platform.Captions(), std::vector<std::string>{CaptionText});
    }
    ModeGame m(NormalMode);
    m.platform.Keys(1500, "CCV");                      // CTC on stage 1
    m.platform.plans = {{AllNotes, true, "V"}, Fail};  // WIS fails on stage 2
    RunGameMode(m.game);
    ASSERT_EQ(m.game.PlayedList, "-CTC-WIS");

    m.game.GameMode = FreeMode;
    const uint32_t now = m.platform.Now();
    m.platform.Keys(now + 500, "CV");             // the second song: CTC
    m.platform.plans = {{AllNotes, true, "CZ"}};  // then leave from the list
    RunGameMode(m.game);
    EXPECT_EQ(m.platform.lists.back(), "SS000210EE");
    EXPECT_EQ(m.game.SelectList, "SS000210EE");
    EXPECT_EQ(m.game.catalogue.SongTable[2].Best, 5000);
    EXPECT_TRUE(m.CaptionResetBeforeEverySong());
}

TEST(SongThatCannotStart, LeavesTheRunAsItWasAndOffersTheStageAgain) {
    ModeGame m(NormalMode);
    m.game.StageNo = 2;
    m.game.TotalScore = 5000;
    m.game.PlayedList = "-MAN";
    m.game.LastRank = 11;
    ASSERT_TRUE(LoadChart(m.game, "01.sdx"));          // a chart left from before must not be played
    std::filesystem::remove(m.app.Data() + "03.sdx");  // WIS: no chart
    m.platform.WriteChart(m.app.Data(), "05.sdx", FixtureChart("MHG", FixtureNotes, "gone.mp3"));  // MHG: no music
    m.platform.Keys(1500, "V 2s CV");  // WIS, then MHG from the same stage's list
    m.platform.CloseAt(12000);         // on the third offer of stage 2
    EXPECT_THROW(RunGameMode(m.game), ProgramEnd);

    ASSERT_EQ(m.platform.Messages().size(), 2u);
    EXPECT_NE(m.platform.Messages()[1].text.find("Open Error"), std::string::npos);
    EXPECT_EQ(m.game.StageNo, 2);
    EXPECT_EQ(m.game.TotalScore, 5000);
    EXPECT_EQ(m.game.PlayedList, "-MAN");
    EXPECT_EQ(m.game.LastRank, 11);
    EXPECT_EQ(m.UnlockedSongs(), std::vector<int>{0});
    EXPECT_EQ(m.game.SelectList, "SS0304EE");
    EXPECT_TRUE(m.platform.SoundsOf("midi").empty());  // nothing was played
    EXPECT_EQ(std::count(m.platform.Captions().begin(), m.platform.Captions().end(), CaptionText), 3);
}

TEST(SongThatCannotStart, FreeModeShowsTheListAgain) {
    ModeGame m(FreeMode);
    std::filesystem::remove(m.app.Data() + "01.sdx");
    m.platform.Keys(1500, "V 1s Z");
    RunGameMode(m.game);
    EXPECT_EQ(m.platform.Messages().size(), 1u);
    EXPECT_EQ(m.platform.Captions(), (std::vector<std::string>{CaptionText, CaptionText}));
    EXPECT_EQ(m.game.SelectedSong, -1);
}
