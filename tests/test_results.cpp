// Grades, the result screen, the failure sequence, and whole songs from a chart file.
#include <gtest/gtest.h>

#include "PlaySupport.h"
#include "RecordsSupport.h"
#include "app/StartUp.h"
#include "chart/ChartLoader.h"
#include "play/Results.h"
#include "play/SongSetup.h"

namespace {

int CountColour(const Surface& w, int x1, int y1, int x2, int y2, Rgb colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += w.At(x, y) == colour;
    return n;
}

// A finished song's counts, ready for ShowResults.
struct ResultBench : PlayBench {
    ResultBench(int notes, int great, int good, int ok, int score, const char* script = "at 3000 tap Z") {
        game.chart.NoteCount = notes;
        game.play.GreatCount = static_cast<int16_t>(great);
        game.play.GoodCount = static_cast<int16_t>(good);
        game.play.OkCount = static_cast<int16_t>(ok);
        game.play.DisplayScore = score;
        platform.Script(script);
    }
};

}  // namespace

TEST(Results, GradeTable) {
    const struct {
        int great, good, notes, rank;
    } cases[] = {
        {44, 0, 100, 0},   {45, 0, 100, 1},   {64, 0, 100, 4},   {65, 0, 100, 5}, {94, 0, 100, 10}, {95, 0, 100, 11},
        {100, 0, 100, 11}, {150, 30, 200, 8}, {150, 29, 200, 7}, {0, 0, 200, 0},  {0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GradeOf(c.great, c.good, c.notes), c.rank) << c.great << "/" << c.good << "/" << c.notes;
}

TEST(Results, ResultCodeAndBadCount) {
    const struct {
        int notes, great, good, ok, score;
        const char* code;
        int bad;
    } cases[] = {
        {200, 150, 30, 10, 123450, "08123450", 10},
        {200, 150, 29, 10, 5, "075", 11},
        {10, 0, 0, 0, 0, "000", 10},
    };
    for (const auto& c : cases) {
        ResultBench bench(c.notes, c.great, c.good, c.ok, c.score);
        ShowResults(bench.game);
        EXPECT_EQ(bench.game.ResultCode, c.code);
        EXPECT_EQ(bench.game.play.BadCount, c.bad);
    }
}

TEST(Results, BestScoreRisesOnlyForAHigherScore) {
    const struct {
        int best, bestRank, score, great;
        int newBest, newRank;
    } cases[] = {
        {5000, 3, 5000, 100, 5000, 3},  // equal: nothing changes, though the grade is higher
        {5000, 9, 5001, 0, 5001, 0},    // higher with a lower grade replaces both
        {5000, 9, 4000, 100, 5000, 9},
    };
    for (const auto& c : cases) {
        ResultBench bench(100, c.great, 0, 0, c.score);
        bench.game.SelectedSong = 3;
        SongInfo& song = bench.game.catalogue.SongTable[3];
        song.Best = c.best;
        song.BestRank = static_cast<int16_t>(c.bestRank);
        ShowResults(bench.game);
        EXPECT_EQ(song.Best, c.newBest);
        EXPECT_EQ(song.BestRank, c.newRank);
    }
}

TEST(Results, TheGameClosedOnTheResultScreenKeepsTheBestItShows) {
    // The chart ends at 1000; the playfield stays for a second, then the result screen waits
    // for Z (held here until 3000, then pressed at 9000). Closed at each of those moments,
    // the save file holds the score as the song's best.
    for (const uint32_t closeAt : {1500u, 2500u, 4000u}) {
        SCOPED_TRACE(closeAt);
        ResultBench bench(100, 80, 10, 5, 950, "at 900 press Z; at 3000 release Z; at 9000 tap Z");
        StartUp(bench.game);  // the close box saves, as in the game
        bench.game.SelectedSong = 3;
        bench.game.catalogue.SongTable[3].Best = 900;
        bench.platform.CloseAt(closeAt);
        EXPECT_THROW(ShowResults(bench.game), ProgramEnd);
        const Catalogue saved = RecordsSavedIn(bench.folder.Data());
        EXPECT_EQ(saved.SongTable[3].Best, 950);
        EXPECT_EQ(saved.SongTable[3].BestRank, GradeOf(80, 10, 100));
    }
}

TEST(Results, ZHeldAtTheEndKeepsThePlayfieldUntilReleased) {
    ResultBench bench(10, 10, 0, 0, 2000, "at 900 press Z; at 4000 release Z; at 5000 tap Z");
    FillBox(bench.game.io.window, 0, 0, 319, 319, Colour::Cyan);  // stands for the last playfield
    uint32_t resultShown = 0;
    bench.platform.onPresent = [&](const Surface& w, uint32_t tick) {
        if (!resultShown && w.At(0, 0) == Colour::Black) resultShown = tick;
    };
    ShowResults(bench.game);
    EXPECT_GE(resultShown, 4000u);
    EXPECT_LT(resultShown, 5000u);
    EXPECT_EQ(bench.platform.Now(), 5000u);  // it returns on the new press of Z
    const Surface& w = bench.platform.LastFrame();
    EXPECT_GT(CountColour(w, 50, 10, 319, 34, Colour::Green), 0);     // the heading
    EXPECT_GT(CountColour(w, 160, 230, 319, 252, Colour::White), 0);  // MAXCOMBO's number
    EXPECT_GT(CountColour(w, 80, 270, 319, 290, Colour::White), 0);   // Push [Z] Key To Next
    EXPECT_EQ(bench.platform.SoundsOf("midi-stop").size(), 1u);
}

TEST(Results, FailureSequence) {
    PlayBench bench;
    bench.game.play.DisplayScore = 0;
    std::vector<std::pair<uint32_t, int>> letters;  // tick, yellow pixels so far
    bench.platform.onPresent = [&](const Surface& w, uint32_t tick) {
        letters.emplace_back(tick, CountColour(w, 100, 140, 240, 170, Colour::Yellow));
    };
    ShowFailed(bench.game);
    EXPECT_EQ(bench.game.ResultCode, "-10");
    EXPECT_EQ(bench.platform.Now(), 1000u + 9 * 150 + 2000);
    ASSERT_GE(letters.size(), 9u);
    for (size_t i = 1; i < 9; ++i) {
        EXPECT_EQ(letters[i].first - letters[i - 1].first, 150u);
        EXPECT_GE(letters[i].second, letters[i - 1].second) << "letter " << i;
    }
    EXPECT_GT(letters[8].second, letters[0].second);
}

// Whole songs: a chart file loaded, set up and played by a key script.
class SongScenario : public ::testing::Test {
protected:
    void SetUp() override {
        bench.folder.WriteData("song.mid", "MThd");
        fs::copy_file(fs::path(VQ_SOURCE_DIR) / "tests/fixtures/play/perfect.txt",
                      bench.folder.Root() / "data/perfect.txt");
        bench.game.GameMode = NormalMode;
        bench.game.SelectedSong = 2;
        ASSERT_TRUE(LoadChart(bench.game, "perfect.txt"));
        ASSERT_EQ(bench.game.chart.NoteCount, 30);
    }
    PlayBench bench{120000};
};

TEST_F(SongScenario, PerfectPlayEndsOnMax) {
    // The player strikes each note's key 5 ms after its step is drawn.
    const LoadedChart& chart = bench.game.chart;
    bench.platform.onPresent = [&](const Surface&, uint32_t tick) {
        const int step = bench.game.play.StepCount;
        if (bench.game.play.AbortState != 0 || step < 1 || step >= chart.TotalSteps) return;
        if (tick != bench.game.play.StepStartTick) return;
        if (const int lane = chart.NoteSteps[static_cast<size_t>(step)]) bench.platform.Tap(tick + 5, lane - 1, 30);
    };
    // Step 0's note can only ever be OK; this chart has none there.
    bench.platform.Script("at 60000 tap Z");
    ASSERT_TRUE(SetUpSong(bench.game));
    const PlayState& p = bench.game.play;
    EXPECT_EQ(p.GreatCount, 30);
    EXPECT_EQ(p.BadCount, 0);
    EXPECT_EQ(p.MaxCombo, 30);
    EXPECT_EQ(bench.game.ResultCode.substr(0, 2), "11");
    EXPECT_EQ(bench.game.ResultCode.substr(2), std::to_string(p.DisplayScore));
    EXPECT_EQ(bench.game.catalogue.SongTable[2].BestRank, 11);
    EXPECT_EQ(bench.platform.SoundsOf("midi").size(), 1u);
}

TEST_F(SongScenario, PressingNothingFails) {
    ASSERT_TRUE(SetUpSong(bench.game));
    EXPECT_EQ(bench.game.play.AbortState, 2);
    EXPECT_EQ(bench.game.ResultCode, "-10");
    // Three misses empty the gauge (notes at steps 4, 8 and 12); the step after the third
    // miss fails the song.
    EXPECT_EQ(bench.platform.frames.back().life, 0);
    EXPECT_EQ(bench.platform.frames.back().step, 16);
    EXPECT_EQ(bench.platform.SoundsOf("mp3-stop").size(), 1u);
    EXPECT_GT(CountColour(bench.platform.LastFrame(), 100, 140, 240, 170, Colour::Yellow), 0);
    EXPECT_EQ(bench.game.catalogue.SongTable[2].Best, 0);
}
