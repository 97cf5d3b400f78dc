// An own song played through the game's play loop: its notes judged GREAT when pressed
// just after their time in its music, whatever its tempos; its best kept in the records
// file; the screens that lead to it.
#include <gtest/gtest.h>

#include <cmath>

#include "Game.h"
#include "SongFixtures.h"
#include "TestSupport.h"
#include "app/OwnSongsMode.h"
#include "headless/HeadlessPlatform.h"
#include "play/OwnResults.h"
#include "play/OwnSongSetup.h"
#include "play/PlayLoop.h"
#include "records/Catalogue.h"
#include "songs/SongFolder.h"

namespace {

// A notes.chart of `notes` notes on Expert (a lane pattern over all five lanes), a
// sixteenth apart in places and a triplet eighth in others, under `tempos` ("tick = B
// milli-bpm" entries) at 192 ticks a beat.
std::string ChartText(const std::vector<std::pair<int, int>>& tempos, int notes, int firstTick, double offsetS) {
    std::string text = "[Song]\n{\n  Name = \"Odd Tempo\"\n  Artist = \"Tester\"\n  Resolution = 192\n  Offset = " +
                       std::to_string(offsetS) + "\n}\n[SyncTrack]\n{\n";
    for (const auto& [tick, milliBpm] : tempos)
        text += "  " + std::to_string(tick) + " = B " + std::to_string(milliBpm) + "\n";
    text += "}\n[ExpertSingle]\n{\n";
    int tick = firstTick;
    for (int n = 0; n < notes; ++n) {
        text += "  " + std::to_string(tick) + " = N " + std::to_string((n * 3 + n / 7) % 5) + " 0\n";
        tick += (n / 40) % 2 == 0 ? 48 : 64;  // sixteenths, then triplet eighths
    }
    return text + "}\n";
}

// Presses each note's lane `late` ms after the note's time in the music, the music
// starting on the tick the stems were prepared for.
class MusicTimedPlayer : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    const StepChart* chart = nullptr;
    int late = 0;

    void SetCaption(const std::string& text) override {
        HeadlessPlatform::SetCaption(text);
        if (!chart || PreparedStemSets().empty()) return;
        const uint32_t audioStart = PreparedStemSets().back().startTick;
        const std::vector<double> starts = StepStartsMs(*chart);
        for (size_t step = 0; step < chart->steps.size(); ++step)
            if (chart->steps[step] != 0)
                Tap(audioStart + static_cast<uint32_t>(std::lround(starts[step]) + late), chart->steps[step] - 1, 20);
        lastStepAt = audioStart + static_cast<uint32_t>(std::lround(starts.back()));
        Tap(lastStepAt + 2500, KeyZ);  // leaves the results
    }
    uint32_t lastStepAt = 0;
};

struct TempoCase {
    const char* what;
    std::vector<std::pair<int, int>> tempos;
    int firstTick;
    double offsetS;
};

const TempoCase TempoCases[] = {
    // Tempos that no whole number of milliseconds a step can time, a change in the
    // middle of a bar, and a song whose first note comes late (no lead-in needed).
    {"odd tempos, late start", {{0, 123457}, {1000, 87300}, {3600, 201003}, {6000, 99999}}, 192 * 16, 0.037},
    // The first note on beat 0: the clock starts before the music (a lead-in).
    {"lead-in before the music", {{0, 140000}, {1500, 140500}}, 0, 0.0},
};

}  // namespace

class OwnSongPlay : public testing::TestWithParam<TempoCase> {};

TEST_P(OwnSongPlay, EveryNotePressedJustAfterItsTimeInTheMusicIsGreat) {
    const TempoCase& c = GetParam();
    ScratchFolder songs("vq-ownplay");
    const std::string folder = songs / "Pack/Odd Tempo";
    WriteBytes(folder + "/notes.chart", ChartText(c.tempos, 300, c.firstTick, c.offsetS));
    WriteBytes(folder + "/song.ogg", "audio");
    const SongCharts read = ReadSongCharts(folder, "Pack");
    ASSERT_EQ(read.entry.fault, "");
    ASSERT_TRUE(read.charts[Expert]);
    const StepChart& chart = read.charts[Expert]->chart;
    ASSERT_EQ(NoteCountOf(chart), 300);
    if (c.firstTick == 0) {
        EXPECT_LT(chart.firstStepMs, -1000.0) << "the case must have a lead-in";
    }

    // Presses 1 ms and 32 ms after each note: all GREAT. 5 ms before: never all (the test
    // can fail).
    for (int late : {1, 32, -5}) {
        TempAppFolder app;
        MusicTimedPlayer platform;
        platform.chart = &chart;
        platform.late = late;
        Game game(platform, app.Path());
        InitSongTable(game.catalogue);
        platform.SetTimeLimit(platform.Now() + 600000);
        game.own.recordsFile = app.Data() + OwnRecordsFileName;
        ASSERT_TRUE(PlayOwnChart(game, read.entry, Expert)) << c.what;
        SCOPED_TRACE(std::string(c.what) + ", pressed " + std::to_string(late) + " ms after");
        EXPECT_EQ(game.chart.NoteCount, 300);
        EXPECT_EQ(game.play.AbortState, 0);
        if (late > 0) {
            EXPECT_EQ(game.play.GreatCount, 300);
            EXPECT_EQ(game.ResultCode.substr(0, 2), "11");  // MAX
            // The best is kept, in the records file at once, under the chart's hash.
            const OwnRecordsFile file = ReadOwnRecordsFile(game.own.recordsFile);
            ASSERT_EQ(file.read.records.size(), 1u);
            EXPECT_EQ(file.read.records.begin()->first, read.entry.difficulties.back().hash);
            EXPECT_EQ(file.read.records.begin()->second.best, game.play.DisplayScore);
            EXPECT_EQ(file.read.records.begin()->second.rank, 11);
            EXPECT_EQ(file.read.records.begin()->second.label, "Pack / Odd Tempo / Expert");
        } else {
            EXPECT_LT(game.play.GreatCount, 300);
        }
        // The music was asked for once, on the tick that puts the chart's step 0 where the
        // chart says against the music's first sample, and stopped after the song.
        ASSERT_EQ(platform.PreparedStemSets().size(), 1u);
        EXPECT_EQ(platform.PreparedStemSets().back().paths, std::vector<std::string>{folder + "/song.ogg"});
        EXPECT_EQ(platform.SoundsOf("stems-stop").size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Tempos, OwnSongPlay, testing::ValuesIn(TempoCases),
                         [](const testing::TestParamInfo<TempoCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(OwnSongPlay, AFolderThatCannotBePlayedNowIsToldAndNothingStarts) {
    ScratchFolder songs("vq-ownplay-gone");
    const std::string folder = songs / "Gone";
    WriteBytes(folder + "/notes.chart", ChartText({{0, 120000}}, 20, 192 * 8, 0));
    WriteBytes(folder + "/song.ogg", "audio");
    const SongEntry entry = ReadSongCharts(folder, "").entry;
    ASSERT_EQ(entry.fault, "");

    struct Case {
        const char* what;
        std::function<void(HeadlessPlatform&)> change;
        const char* told;
    } cases[] = {
        {"its audio cannot be opened", [&](HeadlessPlatform& p) { p.FailStem(folder + "/song.ogg", "not audio"); },
         "cannot be played:\r" },
        {"its chart file is gone", [&](HeadlessPlatform&) { std::filesystem::remove(folder + "/notes.chart"); },
         "cannot be played now"},
    };
    for (const Case& c : cases) {
        TempAppFolder app;
        HeadlessPlatform platform;
        platform.SetTimeLimit(platform.Now() + 60000);
        Game game(platform, app.Path());
        c.change(platform);
        EXPECT_FALSE(PlayOwnChart(game, entry, Expert)) << c.what;
        ASSERT_EQ(platform.Messages().size(), 1u) << c.what;
        EXPECT_NE(platform.Messages()[0].text.find(c.told), std::string::npos) << platform.Messages()[0].text;
        EXPECT_TRUE(game.own.playingHash.empty());
    }
}

TEST(OwnSongRecords, ADamagedFileIsKeptAsideAndToldAndAFailedWriteIsTold) {
    TempAppFolder app;
    HeadlessPlatform platform;
    platform.SetTimeLimit(platform.Now() + 60000);
    Game game(platform, app.Path());
    ASSERT_FALSE(game.io.SavePath.empty());
    const std::string file = game.io.SavePath + OwnRecordsFileName;
    std::map<std::string, OwnRecord> records = {{"aa", {100, 3, "A"}}, {"bb", {200, 4, "B"}}};
    std::string text = OwnRecordsText(records);
    text[text.find("\t100\t") + 1] = '7';  // the first line's score no longer matches its check
    WriteBytes(file, text);

    ReadOwnRecordsOnce(game);
    EXPECT_EQ(game.own.records.size(), 1u);
    EXPECT_EQ(game.own.records.count("bb"), 1u);
    EXPECT_EQ(game.own.recordsFile, file);
    ASSERT_EQ(platform.Messages().size(), 1u);
    EXPECT_NE(platform.Messages()[0].text.find("1 line is damaged"), std::string::npos) << platform.Messages()[0].text;
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game.io.SavePath))
        kept += entry.path().filename().string().starts_with(std::string(OwnRecordsFileName) + ".damaged-");
    EXPECT_EQ(kept, 1);
    // Read once a session: a second visit says nothing more.
    ReadOwnRecordsOnce(game);
    EXPECT_EQ(platform.Messages().size(), 1u);

    // A best that cannot be written is kept for the session, and the player is told.
    game.own.recordsFile = app.Data() + "no such folder/" + OwnRecordsFileName;
    game.own.playingHash = "cc";
    EXPECT_FALSE(KeepOwnResult(game, 500, 5));
    EXPECT_EQ(game.own.records.at("cc").best, 500);
}
