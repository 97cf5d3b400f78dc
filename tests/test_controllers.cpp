// Playing on the player's own setup, through the headless platform: a game controller's
// buttons (lanes while a song plays, menu buttons elsewhere), a plain joystick's buttons,
// keys of the player's choosing, and controllers taken away and given back mid-song.
#include <gtest/gtest.h>

#include "PlaySupport.h"
#include "app/TitleMenu.h"
#include "settings/PlayerSettings.h"

namespace {

// A song with a note in each lane, one a beat from step 8 on: lane 1 at step 8, lane 2 at
// step 12, ... lane 5 at step 24.
struct LaneBench : PlayBench {
    explicit LaneBench(const std::string& settingsText = "") {
        std::vector<SettingsProblem> problems;
        platform.UseSettings(ParseSettings(settingsText, problems));
        EXPECT_TRUE(problems.empty());
        FillChart(game.chart, "00000000100020003000400050000000", {{0, 120}});
        game.play.PlayNotes = game.chart.NoteSteps;
    }
    // "at <due of step s + 10> <action> <what>" for each lane's note, s = 8 + 4 * lane.
    void OnEachNote(const std::array<std::string, 5>& what) {
        for (int lane = 0; lane < 5; ++lane) {
            const uint32_t at = Due(8 + 4 * lane) + 10;
            platform.Script("at " + std::to_string(at) + " tap " + what[static_cast<size_t>(lane)]);
        }
        platform.Script("at 9000 tap Z");  // leaves the result screen
    }
};

}  // namespace

TEST(Controllers, EachWayOfPlayingHitsTheFiveLanes) {
    const struct {
        const char* name;
        const char* settings;
        std::array<std::string, 5> presses;
    } cases[] = {
        {"default pad", "", {"pad:dpleft", "pad:dpup", "pad:dpright", "pad:south", "pad:east"}},
        {"pad of the player's",
         "lane1-button = leftshoulder\nlane2-button = west\nlane3-button = north\nlane4-button = rightshoulder\n"
         "lane5-button = dpdown",
         {"pad:leftshoulder", "pad:x", "pad:y", "pad:rightshoulder", "pad:dpdown"}},
        {"dance mat", "", {"joy:0", "joy:1", "joy:2", "joy:3", "joy:4"}},
        {"mat of the player's",
         "lane1-joystick = 7\nlane2-joystick = 5\nlane3-joystick = 0\nlane4-joystick = 2\n"
         "lane5-joystick = 1",
         {"joy:7", "joy:5", "joy:0", "joy:2", "joy:1"}},
        {"keys of the player's",
         "lane1-key = A\nlane2-key = S\nlane3-key = Space\nlane4-key = K\nlane5-key = L",
         {"key:A", "key:S", "key:Space", "key:K", "key:L"}},
    };
    for (const auto& c : cases) {
        LaneBench bench(c.settings);
        bench.OnEachNote(c.presses);
        bench.Play();
        const PlayState& p = bench.game.play;
        EXPECT_EQ(p.GreatCount, 5) << c.name;
        EXPECT_EQ(p.BadCount, 0) << c.name;
        EXPECT_EQ(p.AbortState, 0) << c.name;
        EXPECT_FALSE(bench.platform.SongPlaying()) << c.name;
    }
}

TEST(Controllers, ButtonsThatAreNoLaneJudgeNothing) {
    // The menu-only buttons (Start, D-pad down), a joystick button past the mat's five,
    // and Z when the player gave lane 1 to another key.
    LaneBench bench("lane1-key = A");
    bench.OnEachNote({"key:Z", "pad:start", "pad:dpdown", "joy:5", "pad:y"});
    bench.Play();
    const PlayState& p = bench.game.play;
    EXPECT_EQ(p.GreatCount + p.GoodCount + p.OkCount, 0);
}

TEST(Controllers, ATapShorterThanAPollCountsOnceAtThePollThatSeesIt) {
    LaneBench bench;
    const uint32_t at = bench.Due(8) + 10;
    // Down and up before the loop polls again: the press is kept for that poll.
    bench.platform.Script("at " + std::to_string(at) + " press pad:dpleft; at " + std::to_string(at) +
                          " release pad:dpleft; at 9000 tap Z");
    bench.Play();
    EXPECT_EQ(bench.game.play.GreatCount, 1);
    EXPECT_EQ(bench.game.play.JudgeTick, bench.Due(8) + 10);
}

TEST(Controllers, BackLeavesAFreeModeSongAndOnlyThat) {
    for (const int16_t mode : {FreeMode, NormalMode}) {
        LaneBench bench;
        FillChart(bench.game.chart, "0000000000000000", {{0, 120}});  // no note to miss
        bench.game.GameMode = mode;
        bench.platform.Script("at " + std::to_string(bench.Due(10)) + " tap pad:back; at 9000 tap Z");
        bench.Play();
        EXPECT_EQ(bench.game.play.AbortState, mode == FreeMode ? 1 : 0) << mode;
    }
    LaneBench mat("leave-joystick = 9");
    mat.platform.Script("at " + std::to_string(mat.Due(10)) + " tap joy:9");
    mat.Play();
    EXPECT_EQ(mat.game.play.AbortState, 1);
}

TEST(Controllers, UnpluggingMidSongLosesNothingAndPluggingInAgainPlaysOn) {
    LaneBench bench;
    // Lane 1 is held through its note when the pad goes; the song goes on, the lane is let
    // go (lane 1's marker goes dark), and the pad plays lanes 4 and 5 once it is back.
    bench.platform.Script("at " + std::to_string(bench.Due(8) + 10) + " press pad:dpleft; at " +
                          std::to_string(bench.Due(10)) + " unplug pad; at " + std::to_string(bench.Due(12) + 10) +
                          " tap pad:dpup; at " + std::to_string(bench.Due(14)) + " plug pad; at " +
                          std::to_string(bench.Due(20) + 10) + " tap pad:south; at " +
                          std::to_string(bench.Due(24) + 10) + " tap pad:east; at 9000 tap Z");
    bool heldAfterUnplug = true;
    bench.platform.onPresent = [&](const Surface&, uint32_t) {
        if (bench.game.play.StepCount == 11) heldAfterUnplug = bench.platform.KeyHeld(KeyZ);
    };
    bench.Play();
    const PlayState& p = bench.game.play;
    EXPECT_FALSE(heldAfterUnplug);
    EXPECT_EQ(p.AbortState, 0);
    EXPECT_EQ(p.StepCount, bench.game.chart.TotalSteps);
    EXPECT_EQ(p.GreatCount, 3);  // lanes 1, 4 and 5; lane 2's press came while unplugged
    EXPECT_EQ(p.BadCount, 2);
}

TEST(Controllers, TheDpadMovesTheTitleMenuSouthDecidesEastGoesBack) {
    const struct {
        const char* script;
        int16_t mode;
    } cases[] = {
        {"at 1100 tap pad:dpdown; at 1300 tap pad:dpright; at 1500 tap pad:south", RankingMenu},
        {"at 1100 tap pad:dpup; at 1300 tap pad:start", ExitMenu},
        {"at 1100 tap pad:dpleft; at 1300 tap pad:dpdown; at 1500 tap pad:dpdown; at 1700 tap pad:south", FreeMode},
        // A plain joystick's buttons are the lane keys: 3 is V, decide; 2 is C, next.
        {"at 1100 tap joy:2; at 1300 tap joy:3", FreeMode},
        {"at 1100 tap key:C; at 1300 tap key:V", FreeMode},
    };
    for (const auto& c : cases) {
        TempAppFolder folder;
        HeadlessPlatform platform{1000};
        platform.SetTimeLimit(60000);
        Game game{platform, folder.Path()};
        platform.Script(c.script);
        RunTitleMenu(game);
        EXPECT_EQ(game.GameMode, c.mode) << c.script;
    }
    // East is Z on the menus: it goes back wherever Z does.
    HeadlessPlatform platform{1000};
    platform.Script("at 1100 press pad:east");
    platform.Idle(200);
    EXPECT_TRUE(platform.LaneKeyDown(KeyZ));
    platform.SetSongPlaying(true);
    EXPECT_TRUE(platform.LaneKeyDown(KeyZ)) << "a held button keeps the key it made";
    platform.Script("at 1300 release pad:east; at 1400 press pad:east");
    while (platform.Now() < 1450) platform.Idle(50);
    EXPECT_FALSE(platform.LaneKeyDown(KeyZ));
    EXPECT_TRUE(platform.LaneKeyDown(KeyB)) << "in a song east is lane 5";
}
