// The step clock: step lengths from the tempo, the carried hundredths, tempo changes and
// the play loop's passes.
#include <gtest/gtest.h>

#include "PlaySupport.h"
#include "play/StepClock.h"

// BaseInterval is the whole milliseconds of 15000 / BPM, and IntervalFraction is the hundredths
// left over. For example, 92 BPM gives 163.04 ms, which is 163 and 4. When there are hundredths,
// the first interval is one millisecond longer (164), while 120 BPM gives exactly 125 ms.
TEST(StepClock, LengthAndGreatWindowByTempo) {
    const struct {
        int bpm, base, fraction, firstInterval, greatWindow;
    } cases[] = {
        {120, 125, 0, 125, 70},  {92, 163, 4, 164, 75},   {156, 96, 15, 97, 54},
        {113, 132, 74, 133, 74}, {112, 133, 92, 134, 75},
    };
    for (const auto& c : cases) {
        PlayBench bench;
        FillChart(bench.game.chart, "00", {{0, c.bpm}});
        InitPlayState(bench.game);
        const PlayState& p = bench.game.play;
        EXPECT_EQ(p.BaseInterval, c.base) << c.bpm;
        EXPECT_EQ(p.IntervalFraction, c.fraction) << c.bpm;
        EXPECT_EQ(p.StepInterval, c.firstInterval) << c.bpm;
        EXPECT_EQ(p.GreatWindow, c.greatWindow) << c.bpm;
        EXPECT_EQ(p.StepStartTick, bench.platform.Now()) << c.bpm;
    }
}

// At 92 BPM each step carries 4 hundredths of a millisecond. This makes the first four intervals
// of every hundred 164 ms, so each hundred steps takes 16304 ms, which is exactly 100 × 163.04.
// The tap at 40000 ms comes after the chart's 32608 ms.
TEST(StepClock, HundredthsAreCarriedSoHundredStepsLastExactly) {
    PlayBench bench;
    FillChart(bench.game.chart, std::string(200, '0'), {{0, 92}});
    bench.platform.Script("at 40000 tap Z");
    bench.Play();
    auto& log = bench.platform;
    ASSERT_EQ(log.frames.size(), 200u);
    for (int n = 1; n <= 200; ++n) {
        const uint32_t previous = n == 1 ? bench.start : log.Frame(n - 1)->tick;
        // The interval before step n began at step n - 1 and is one millisecond longer for
        // the first four steps of every hundred.
        const int expected = (n - 1) % 100 < 4 ? 164 : 163;
        ASSERT_EQ(static_cast<int>(log.Frame(n)->tick - previous), expected) << "step " << n;
    }
    EXPECT_EQ(log.Frame(200)->tick - bench.start, 2u * 16304u);
}

// The change to 120 BPM has no hundredths, so the carry counter stays at 3 from step 3 through
// step 7. The interval and great window then match the 120 BPM row above.
TEST(StepClock, TempoChangeKeepsTheCarryCounter) {
    PlayBench bench;
    FillChart(bench.game.chart, std::string(8, '0'), {{0, 92}, {3, 120}});
    bench.platform.Script("at 5000 tap Z");
    bench.Play();
    const auto& log = bench.platform;
    const StepFrame* before = log.Frame(2);
    const StepFrame* changed = log.Frame(3);
    ASSERT_TRUE(before && changed);
    EXPECT_EQ(before->bpm, 92);
    EXPECT_EQ(changed->bpm, 120);
    EXPECT_EQ(changed->fractionCounter, 3);
    EXPECT_EQ(changed->interval, 125);
    EXPECT_EQ(changed->greatWindow, 70);
    EXPECT_EQ(log.Frame(4)->tick - changed->tick, 125u);  // step 3 itself runs at the new tempo
    EXPECT_EQ(log.Frame(7)->fractionCounter, 3);
}

// The entry for step 5 comes after the one for step 10, so the loop stops there. NextTempo stays
// at index 2, and the 200 BPM entry for step 20 is never applied.
TEST(StepClock, TempoEntriesApplyInOrderUntilOneIsOutOfOrder) {
    PlayBench bench;
    FillChart(bench.game.chart, std::string(30, '0'), {{0, 120}, {10, 150}, {5, 90}, {20, 200}});
    bench.platform.Script("at 20000 tap Z");
    bench.Play();
    const auto& log = bench.platform;
    EXPECT_EQ(log.Frame(9)->bpm, 120);
    EXPECT_EQ(log.Frame(10)->bpm, 150);
    EXPECT_EQ(log.Frame(29)->bpm, 150);
    EXPECT_EQ(bench.game.play.NextTempo, 2);
}

// A stall of 385 ms after step 4 makes steps 5, 6 and 7 due at once. Each is still drawn, all at
// the same late tick. Step 8 is back on its own due time, so the grid is not shifted, and no frame
// is lost out of the twelve.
TEST(StepClock, LateLoopDrawsEveryMissedStepOnTheSameGrid) {
    PlayBench bench;
    FillChart(bench.game.chart, std::string(12, '0'), {{0, 120}});
    bench.platform.stallAtStep = 4;
    bench.platform.stallMs = 3 * 125 + 10;
    bench.platform.Script("at 5000 tap Z");
    bench.Play();
    const auto& log = bench.platform;
    ASSERT_GE(log.frames.size(), 8u);
    const uint32_t late = bench.Due(4) + 3 * 125 + 10;
    for (int n : {5, 6, 7}) EXPECT_EQ(log.Frame(n)->tick, late) << "step " << n << " drawn in its own pass";
    EXPECT_EQ(log.Frame(8)->tick, bench.Due(8));
    EXPECT_EQ(log.frames.size(), 12u);
}

// Pressing Escape aborts only in FreeMode: no step is drawn and the music is stopped once. In
// NormalMode, Escape is ignored and all ten steps play.
TEST(StepClock, EscapeLeavesOnlyAFreeModeSong) {
    for (int16_t mode : {FreeMode, NormalMode}) {
        PlayBench bench;
        bench.game.GameMode = mode;
        FillChart(bench.game.chart, std::string(10, '0'), {{0, 120}});
        bench.platform.Script("at 1000 press ESC; at 1400 release ESC; at 4000 tap Z");
        bench.Play();
        if (mode == FreeMode) {
            EXPECT_EQ(bench.game.play.AbortState, 1);
            EXPECT_TRUE(bench.platform.frames.empty());
            EXPECT_EQ(bench.platform.SoundsOf("mp3-stop").size(), 1u);
            EXPECT_EQ(bench.game.ResultCode, "00000");
        } else {
            EXPECT_EQ(bench.game.play.AbortState, 0);
            EXPECT_EQ(bench.platform.frames.size(), 10u);
        }
    }
}

// With zero steps no frame is drawn and the results come straight away.
TEST(StepClock, ChartWithoutStepsGoesStraightToTheResults) {
    PlayBench bench;
    FillChart(bench.game.chart, "", {{0, 120}});
    bench.platform.Script("at 2500 tap Z");
    bench.Play();
    EXPECT_TRUE(bench.platform.frames.empty());
    EXPECT_EQ(bench.game.ResultCode, "000");
}

// The third map includes a zero-BPM entry. StepStartTimes must give, for each of the 400 steps,
// the same tick that the play loop reached, plus one more entry for the end.
TEST(StepClock, StepStartTimesAreTheLoopsOwnGrid) {
    // Tempos with and without hundredths, a change while the carry counter runs, one to a
    // tempo without hundredths and back, and an entry the loop passes over.
    const std::vector<std::vector<std::pair<int, int>>> maps = {
        {{0, 156}},
        {{0, 92}, {130, 145}, {260, 120}, {330, 164}},
        {{0, 145}, {70, 112}, {140, 0}, {200, 145}},
    };
    for (const auto& tempos : maps) {
        PlayBench bench;
        FillChart(bench.game.chart, std::string(400, '0'), tempos);
        bench.platform.Script("at 80000 tap Z");
        bench.Play();
        const std::vector<int32_t> start = StepStartTimes(bench.game.chart);
        ASSERT_EQ(start.size(), 401u);
        EXPECT_EQ(start[0], 0);
        for (int n = 1; n <= 400; ++n)
            ASSERT_EQ(static_cast<int32_t>(bench.platform.Frame(n)->tick - bench.start), start[static_cast<size_t>(n)])
                << "tempo " << tempos[0].second << ", step " << n;
    }
}
