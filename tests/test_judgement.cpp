// Lane input and judgement: timing windows, points, life, and the key edge rules, played
// through the loop with key scripts where timing matters.
#include <gtest/gtest.h>

#include "PlaySupport.h"
#include "play/Judgement.h"

namespace {

// A bench whose clock stands at step s, t milliseconds into it, at 120 BPM.
struct JudgeBench : PlayBench {
    JudgeBench(const std::string& notes, int s, int t) {
        FillChart(game.chart, notes, {{0, 120}});
        game.play.PlayNotes = game.chart.NoteSteps;
        InitPlayState(game);
        game.play.StepCount = static_cast<int16_t>(s);
        game.play.StepStartTick = platform.Now() - static_cast<uint32_t>(t);
    }
    void Press(int lane) {
        game.play.PressedLane = static_cast<int16_t>(lane);
        JudgeInput(game);
    }
};

// Every judgement holds whether the screen moves once a step or smoothly between steps.
class Judgement : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { BenchesMoveSmoothly() = GetParam(); }
    void TearDown() override { BenchesMoveSmoothly() = false; }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Motion, Judgement, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Smooth" : "Steps"; });

TEST_P(Judgement, TimingWindowsAt120Bpm) {
    // One C note on step 8; a press d ms from the moment its step falls due.
    const struct {
        int d;
        const char* text;  // "" when the press judges nothing
    } cases[] = {
        {-126, ""},    {-125, " OK! "}, {-70, " OK! "}, {-69, "GOOD!"}, {-1, "GOOD!"}, {0, "GREAT!"}, {69, "GREAT!"},
        {70, "GOOD!"}, {124, "GOOD!"},  {125, " OK! "}, {249, " OK! "}, {250, ""},     {374, ""},
    };
    for (const auto& c : cases) {
        PlayBench bench;
        FillChart(bench.game.chart, "000000003000000", {{0, 120}});
        bench.game.play.PlayNotes = bench.game.chart.NoteSteps;
        bench.platform.Tap(bench.Due(8) + static_cast<uint32_t>(c.d), KeyC, 20);
        bench.platform.Script("at 4000 tap Z");
        bench.Play();
        const PlayState& p = bench.game.play;
        EXPECT_EQ(p.JudgeText, c.text) << c.d;
        const bool judged = *c.text != 0;
        EXPECT_EQ(p.GreatCount + p.GoodCount + p.OkCount, judged ? 1 : 0) << c.d;
        if (judged) {
            EXPECT_EQ(p.JudgeTick, bench.Due(8) + static_cast<uint32_t>(c.d)) << c.d;
            EXPECT_EQ(p.JudgeColumn, 2) << c.d;
        }
        // An unjudged note is missed when step 11 begins.
        const StepFrame* atMiss = bench.platform.Frame(12);
        ASSERT_NE(atMiss, nullptr);
        EXPECT_EQ(atMiss->life, judged ? 24 : 16) << c.d;
    }
}

TEST_P(Judgement, MissIsCountedWhenTheThirdStepAfterBegins) {
    PlayBench bench;
    FillChart(bench.game.chart, "000000003000000", {{0, 120}});
    bench.game.play.PlayNotes = bench.game.chart.NoteSteps;
    bench.platform.Script("at 4000 tap Z");
    bench.Play();
    EXPECT_EQ(bench.platform.Frame(11)->life, 24);  // drawn before the pass judges step 11
    EXPECT_EQ(bench.platform.Frame(12)->life, 16);
    EXPECT_EQ(bench.game.play.BadCount, 1);
}

TEST_P(Judgement, PointsGrowWithTheComboShownBeforeThePress) {
    const struct {
        int combo, great, good, ok;
    } cases[] = {{0, 200, 100, 50}, {9, 200, 100, 50}, {10, 300, 150, 50}, {57, 700, 350, 50}, {120, 1200, 600, 50}};
    for (const auto& c : cases) {
        const struct {
            const char* notes;
            int t, points;
            int combo;
        } presses[] = {
            {"0001000", 10, c.great, c.combo + 1},  // current step, early in it
            {"0001000", 100, c.good, c.combo},      // current step, late in it
            {"0010000", 10, c.ok, c.combo},         // previous step
        };
        for (const auto& press : presses) {
            JudgeBench bench(press.notes, 3, press.t);
            bench.game.play.Combo = c.combo;
            bench.Press(1);
            EXPECT_EQ(bench.game.play.Score, press.points) << c.combo << " " << press.notes << " t=" << press.t;
            EXPECT_EQ(bench.game.play.DisplayScore, press.points);
            EXPECT_EQ(bench.game.play.Combo, press.combo);
        }
    }
}

TEST_P(Judgement, LifeChargeAndMisses) {
    {  // Five GREATs give three points of life; five GOODs give one.
        JudgeBench great("0111110000", 1, 0), good("0111110000", 1, 100);
        for (int n = 1; n <= 5; ++n) {
            great.game.play.StepCount = good.game.play.StepCount = static_cast<int16_t>(n);
            great.Press(1);
            good.Press(1);
        }
        EXPECT_EQ(great.game.play.Life, 27);
        EXPECT_EQ(good.game.play.Life, 25);
        EXPECT_EQ(great.game.play.LifeCharge, 0);
    }
    {  // A full gauge is cut back to 100 in the same call; the charge keeps its excess.
        JudgeBench bench("01000", 1, 0);
        bench.game.play.Life = 100;
        bench.game.play.LifeCharge = 4;
        bench.Press(1);
        EXPECT_EQ(bench.game.play.Life, 100);
        EXPECT_EQ(bench.game.play.LifeCharge, 2);
    }
    {  // Three misses empty the starting gauge; a miss never takes it below 0.
        JudgeBench bench("1110000", 3, 0);
        for (int s = 3; s <= 5; ++s) {
            bench.game.play.StepCount = static_cast<int16_t>(s);
            bench.Press(0);
            EXPECT_EQ(bench.game.play.Life, 24 - 8 * (s - 2));
        }
        JudgeBench low("1000", 3, 0);
        low.game.play.Life = 5;
        low.Press(0);
        EXPECT_EQ(low.game.play.Life, 0);
    }
    {  // A GREAT and a miss in one call: the GREAT counts first, then the combo breaks.
        JudgeBench bench("10010", 3, 0);
        bench.game.play.Combo = 57;
        bench.Press(1);
        EXPECT_EQ(bench.game.play.Score, 700);
        EXPECT_EQ(bench.game.play.MaxCombo, 58);
        EXPECT_EQ(bench.game.play.Combo, 0);
    }
}

TEST_P(Judgement, TieBreaksBetweenTheThreeSteps) {
    const struct {
        const char* notes;  // steps s - 1, s, s + 1 at 4, 5, 6
        int t;
        int judgedStep;
        const char* text;
    } cases[] = {
        {"0000022", 10, 5, "GREAT!"},  // s and s + 1: the current step wins
        {"0000202", 10, 4, " OK! "},   // s - 1 and s + 1: the previous step wins
        {"0000222", 100, 5, "GOOD!"},  // all three: the current step
        {"0000002", 110, 6, "GOOD!"},  // only s + 1, close to it
        {"0000002", 55, 6, " OK! "},   // only s + 1, far from it
        {"0000030", 10, -1, ""},       // another lane: nothing, no penalty
    };
    for (const auto& c : cases) {
        JudgeBench bench(c.notes, 5, c.t);
        bench.Press(2);
        const PlayState& p = bench.game.play;
        EXPECT_EQ(p.JudgeText, c.text) << c.notes;
        for (int step = 4; step <= 6; ++step) {
            const bool hadNote = c.notes[step] != '0';
            EXPECT_EQ(p.PlayNotes[step] != 0, hadNote && step != c.judgedStep) << c.notes << " step " << step;
        }
        EXPECT_EQ(p.Life, 24);
    }
}

TEST_P(Judgement, PressBeforeTheFirstStepJudgesNothing) {
    JudgeBench bench("11", 0, 10);
    bench.Press(1);
    EXPECT_EQ(bench.game.play.JudgeText, "");
    EXPECT_EQ(bench.game.play.PlayNotes[0], 1);

    // Through the loop: Z held from before step 1 is latched and never judged.
    PlayBench played;
    FillChart(played.game.chart, "1100000", {{0, 120}});
    played.game.play.PlayNotes = played.game.chart.NoteSteps;
    played.platform.Script("at 1050 press Z; at 1300 release Z; at 3000 tap Z");
    played.Play();
    EXPECT_EQ(played.game.play.GreatCount + played.game.play.GoodCount + played.game.play.OkCount, 0);
}

TEST_P(Judgement, HeldKeyCountsOnceAndOnlyTheHighestNewLane) {
    PlayBench bench;
    // Z on steps 4, 5 and 6; V on step 8 and X on step 9.
    FillChart(bench.game.chart, "000011104200000", {{0, 120}});
    bench.game.play.PlayNotes = bench.game.chart.NoteSteps;
    const uint32_t at4 = bench.Due(4), at8 = bench.Due(8), at9 = bench.Due(9);
    bench.platform.Press(at4 + 5, KeyZ);
    bench.platform.Release(at4 + 400, KeyZ);
    bench.platform.Press(at8 + 5, KeyX);  // X and V down together: V is judged
    bench.platform.Press(at8 + 5, KeyV);
    bench.platform.Release(at8 + 30, KeyV);
    bench.platform.Release(at9 + 20, KeyX);  // X held into step 9 counts only once released...
    bench.platform.Tap(at9 + 40, KeyX, 20);  // ...and pressed again
    bench.platform.Script("at 5000 tap Z");
    bench.Play();
    const PlayState& p = bench.game.play;
    EXPECT_EQ(p.GreatCount, 3);  // Z on step 4, V on step 8, X on step 9
    EXPECT_EQ(p.MaxCombo, 1);    // the two missed Z notes broke the combo in between
    EXPECT_EQ(p.BadCount, 2);
}

TEST_P(Judgement, TapBetweenPollsCountsOnce) {
    PlayBench bench;
    FillChart(bench.game.chart, "0000300000", {{0, 120}});
    bench.game.play.PlayNotes = bench.game.chart.NoteSteps;
    bench.platform.Tap(bench.Due(4) + 10, KeyC, 1);
    bench.platform.Script("at 4000 tap Z");
    bench.Play();
    EXPECT_EQ(bench.game.play.GreatCount, 1);
}

TEST_P(Judgement, NotesOfTheLastTwoStepsAreNeverMissed) {
    PlayBench bench;
    FillChart(bench.game.chart, "0000000111", {{0, 120}});
    bench.game.play.PlayNotes = bench.game.chart.NoteSteps;
    bench.platform.Script("at 4000 tap Z");
    bench.Play();
    const PlayState& p = bench.game.play;
    EXPECT_EQ(p.Life, 16);  // only step 7's note was missed, at step 10
    EXPECT_EQ(p.BadCount, 3);
}
