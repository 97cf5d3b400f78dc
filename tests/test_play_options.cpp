// The player's choices of how a song looks and what FREE MODE does: the timing marks (FAST,
// SLOW, the presses' median on the results), a FREE MODE song played on past an emptied
// gauge, and the FREE MODE list opened on the song just played.
#include <gtest/gtest.h>

#include "PlaySupport.h"
#include "ScreenTesting.h"
#include "play/Playfield.h"
#include "play/PressTiming.h"
#include "screens/SongSelect.h"

using namespace screentest;

TEST(PressTiming, APressIsFastBeforeItsStepAndSlowPastTheMiddleOfTheGreatWindow) {
    const struct {
        int offset;
        int mark;
    } cases[] = {{-60, -1}, {-1, -1}, {0, 0}, {35, 0}, {36, 1}, {69, 1}, {90, 1}, {160, 1}};
    for (const auto& c : cases) {
        PressTimings timings;
        NotePress(timings, c.offset, 70);
        EXPECT_EQ(timings.latest, c.mark) << c.offset;
    }
}

TEST(PressTiming, TheMedianAndTheOffsetThatWouldCentreIt) {
    const struct {
        std::vector<int> presses;
        int currentOffset;
        int median;
        std::optional<int> better;  // only when the median is a quarter of the window off its middle
    } cases[] = {
        {{-12, -10, -15, -12, -11}, 0, -12, -47}, {{15, 15, 15, 14}, 0, 15, -20},
        {{30, 40, 35}, 0, 35, std::nullopt},      {{18, 52}, 0, 35, std::nullopt},
        {{-12, -12, -12}, 290, -12, 243},         {{200, 200, 200}, 250, 200, 300},  // within the offset's bounds
    };
    for (const auto& c : cases) {
        PressTimings timings;
        for (const int offset : c.presses) NotePress(timings, offset, 70);
        const std::optional<PressSummary> summary = SummarisePresses(timings, c.currentOffset);
        ASSERT_TRUE(summary.has_value());
        EXPECT_EQ(summary->medianMs, c.median) << c.presses.front();
        EXPECT_EQ(summary->betterOffsetMs, c.better) << c.presses.front();
    }
    EXPECT_FALSE(SummarisePresses(PressTimings{}, 0).has_value());
}

namespace {

// Eight notes a beat apart from step 8 (lane 1, 2, 3, 4, 5, 1, 2, 3) at 120 BPM, each struck
// `early` ms before its step's start.
struct EarlyPlayer : PlayBench {
    explicit EarlyPlayer(int early, bool marks) {
        FillChart(game.chart, "00000000100020003000400050001000200030000000", {{0, 120}});
        game.play.PlayNotes = game.chart.NoteSteps;
        game.Options.timingMarks = marks;
        const std::string lanes = "ZXCVBZXC";
        for (int k = 0; k < 8; ++k)
            platform.Script("at " + std::to_string(Due(8 + 4 * k) - static_cast<uint32_t>(early)) + " tap " +
                            lanes[static_cast<size_t>(k)]);
        platform.Script("at 20000 tap Z");
        platform.onPresent = [this](const Surface& window, uint32_t) {
            if (game.play.StepCount == 9 && firstJudged.Width() == 0) firstJudged = window;
        };
    }
    Surface firstJudged;
};

}  // namespace

TEST(TimingMarks, EarlyPressesShowFastAndTheResultsTellTheOffsetThatWouldCentreThem) {
    EarlyPlayer marked(12, true);
    marked.Play();
    EXPECT_EQ(marked.game.play.GoodCount, 8);
    // The first note was lane 1's: FAST beside its GOOD!.
    const int besideGood = 8 + marked.game.io.text.Width("GOOD!", 12) + 2;
    EXPECT_TRUE(ShowsTexts(marked.game, marked.firstJudged,
                           {{8, 44, "GOOD!", 12, Colour::White}, {besideGood, 47, "FAST", 10, 0x33CCFF}}));
    EXPECT_TRUE(ShowsTexts(marked.game, marked.game.io.window,
                           {{(WindowSize - marked.game.io.text.Width("MEDIAN -12ms  audio-offset = -47", 12)) / 2, 254,
                             "MEDIAN -12ms  audio-offset = -47", 12, Colour::Cyan}}));

    // Without the choice the same play shows neither.
    EarlyPlayer plain(12, false);
    plain.Play();
    EXPECT_EQ(plain.game.play.GoodCount, 8);
    EXPECT_FALSE(HasColour(plain.firstJudged, 0, 44, 319, 60, 0x33CCFF));
    EXPECT_FALSE(HasColour(plain.game.io.window, 0, 254, 319, 269, Colour::Cyan));
}

namespace {

// Lane 1 struck at steps 8 and 12, then four notes missed: the gauge is empty after the
// fourth miss.
struct EmptiedGauge : PlayBench {
    EmptiedGauge(int16_t mode, bool freeModeFail) {
        FillChart(game.chart, "0000000010001000100010001000100000000000", {{0, 120}});
        game.play.PlayNotes = game.chart.NoteSteps;
        game.GameMode = mode;
        game.Options.freeModeFail = freeModeFail;
        game.SelectedSong = 2;
        platform.Script("at " + std::to_string(Due(8) + 5) + " tap Z; at " + std::to_string(Due(12) + 5) +
                        " tap Z; at 20000 tap Z");
    }
};

}  // namespace

TEST(FreeModeFail, AFreeModeSongPlaysOnPastAnEmptyGaugeOnlyWhenThePlayerChoseSo) {
    EmptiedGauge playsOn(FreeMode, false);
    playsOn.Play();
    const PlayState& p = playsOn.game.play;
    EXPECT_EQ(p.AbortState, 0);
    EXPECT_EQ(p.StepCount, playsOn.game.chart.TotalSteps);
    EXPECT_EQ(p.GreatCount, 2);
    EXPECT_TRUE(p.GaugeEmptied);
    // Its results, marked; not cleared, so no best score.
    EXPECT_TRUE(
        ShowsTexts(playsOn.game, playsOn.game.io.window,
                   {{WindowSize - 10 - playsOn.game.io.text.Width("NOT CLEARED", 12), 32, "NOT CLEARED", 12, 0xFF4040},
                    {80, 270, "Push [Z] Key To Next", 12, Colour::White}}));
    EXPECT_EQ(playsOn.game.ResultCode, "-1" + std::to_string(p.DisplayScore));
    EXPECT_GT(p.DisplayScore, 0);
    EXPECT_EQ(playsOn.game.catalogue.SongTable[2].Best, 0);

    // The game's own rule everywhere else: the song fails.
    for (const auto& [mode, fails] :
         {std::pair<int16_t, bool>{FreeMode, true}, std::pair<int16_t, bool>{NormalMode, false}}) {
        EmptiedGauge failed(mode, fails);
        failed.Play();
        EXPECT_EQ(failed.game.play.AbortState, 2) << mode;
        EXPECT_LT(failed.game.play.StepCount, failed.game.chart.TotalSteps) << mode;
    }
}

TEST(FreeModeList, TheListOpensOnTheSongJustPlayedWhenThePlayerChoseSo) {
    const struct {
        int16_t mode;
        bool onLast;
        int16_t played;
        int16_t taken;
    } cases[] = {
        {FreeMode, true, 5, 5},   {FreeMode, true, 3, 3},
        {FreeMode, false, 5, 0},  {FreeMode, true, 9, 0},  // not in the list: its first song
        {FreeMode, true, -1, 0},                           // the list was left last time
        {NormalMode, true, 3, 0},                          // a normal run's stages always open on their first song
    };
    for (const auto& c : cases) {
        ScreenGame s;
        s.game.GameMode = c.mode;
        s.game.Options.freeModeListOnLast = c.onLast;
        s.game.SelectList = "SS000305EE";
        s.game.SelectedSong = c.played;
        s.platform.Script("at 1500 tap V");
        SelectSong(s.game);
        EXPECT_EQ(s.game.SelectedSong, c.taken) << c.mode << " " << c.onLast << " " << c.played;
    }
}

namespace {

// One C note at step 8 at 120 BPM, every frame the window shows kept with its tick.
struct WatchedNote : PlayBench {
    explicit WatchedNote(bool smooth) {
        FillChart(game.chart, "000000003000000", {{0, 120}});
        game.play.PlayNotes = game.chart.NoteSteps;
        game.Options.smoothMotion = smooth;
        platform.Script("at 4000 tap Z");
        platform.onPresent = [this](const Surface& window, uint32_t tick) {
            if (game.play.AbortState == 0 && game.play.StepCount < game.chart.TotalSteps)
                frames.push_back({tick, game.play.StepCount, window});
        };
    }
    struct Frame {
        uint32_t tick;
        int step;
        Surface window;
    };
    std::vector<Frame> frames;
};

// The top row of the note's yellow in the window, -1 when it is not there.
int NoteTop(const Surface& window) {
    for (int y = 32; y < WindowSize; ++y)
        for (int x = 0; x < WindowSize; ++x)
            if (window.At(x, y) == Colour::Yellow) return y;
    return -1;
}

}  // namespace

TEST(SmoothMotion, NotesGlideBetweenTheirStepPlacesAtTheDisplaysRate) {
    WatchedNote steps(false), smooth(true);
    steps.Play();
    smooth.Play();
    // Once a step, or at 60 Hz where the display's rate is unknown: about 8 frames a step.
    int stepFrames = 0, between = 0;
    uint32_t widestGap = 0;
    for (size_t i = 0; i < smooth.frames.size(); ++i) {
        const auto& f = smooth.frames[i];
        if (f.step < 2 || f.step > 10) continue;
        if (f.tick == smooth.Due(f.step))
            ++stepFrames;
        else
            ++between;
        if (i > 0) widestGap = std::max(widestGap, f.tick - smooth.frames[i - 1].tick);
    }
    EXPECT_EQ(stepFrames, 9);
    EXPECT_EQ(between, 9 * 7);
    EXPECT_LE(widestGap, 17u);
    EXPECT_EQ(steps.frames.size(), static_cast<size_t>(steps.game.chart.TotalSteps - 1));

    // Each step's own frame is the step-wise game's, pixel for pixel; between two steps the
    // note rises steadily from the one's place to the next's.
    for (const auto& s : steps.frames) {
        const auto same = std::find_if(smooth.frames.begin(), smooth.frames.end(),
                                       [&](const auto& f) { return f.step == s.step && f.tick == s.tick; });
        ASSERT_NE(same, smooth.frames.end()) << s.step;
        EXPECT_TRUE(std::equal(s.window.Pixels(), s.window.Pixels() + WindowSize * WindowSize, same->window.Pixels()))
            << s.step;
    }
    ASSERT_EQ(smooth.frames.front().step, 1) << "nothing is drawn before step 1";
    int previous = -1;
    for (const auto& f : smooth.frames) {
        if (f.step < 1 || f.step > 8) continue;
        const int top = NoteTop(f.window);
        if (top < 0 || previous < 0) {
            previous = top;
            continue;
        }
        EXPECT_LT(top, previous) << "step " << f.step << " at " << f.tick;
        EXPECT_GE(previous - top, 1);
        EXPECT_LE(previous - top, 3) << "no jump: a step's 16 rows over its 8 frames";
        previous = top;
    }
}

TEST(SmoothMotion, AFrameBetweenStepsDrawsOnlyWhatMovedYetShowsTheWholeFramesPicture) {
    // A note on every other step in every lane in turn, some struck early, some late, so that
    // judgements, timing marks, held markers, the gauge and the score change among the frames.
    PlayBench bench;
    std::string steps = "00000000";
    for (int k = 0; k < 40; ++k) steps += k % 2 ? '0' : static_cast<char>('1' + k / 2 % 5);
    FillChart(bench.game.chart, steps + "00000000", {{0, 120}});
    bench.game.play.PlayNotes = bench.game.chart.NoteSteps;
    bench.game.Options.smoothMotion = true;
    bench.game.Options.timingMarks = true;
    bench.game.Options.freeModeFail = false;  // the notes left alone empty the gauge
    bench.game.SelectedSong = 2;
    const std::string lanes = "ZXCVB";
    const int offsets[] = {-20, 10, 60};
    for (int k = 0; k < 40; k += 6)
        bench.platform.Script("at " + std::to_string(bench.Due(8 + k) + offsets[k / 6 % 3]) + " tap " +
                              lanes[static_cast<size_t>(k / 2 % 5)]);
    bench.platform.Script("at 20000 tap Z");
    bool redrawing = false;
    int compared = 0;
    bench.platform.onPresent = [&](const Surface& window, uint32_t tick) {
        const PlayState& play = bench.game.play;
        if (redrawing || play.AbortState != 0 || play.StepCount < 1 || play.StepCount >= bench.game.chart.TotalSteps ||
            tick == play.StepStartTick)
            return;
        const Surface between = window;
        redrawing = true;
        RenderWholeFrame(bench.game, static_cast<int>((tick - play.StepStartTick) * 1000 / play.StepInterval));
        redrawing = false;
        const Surface& whole = bench.game.io.window;
        EXPECT_TRUE(std::equal(between.Pixels(), between.Pixels() + WindowSize * WindowSize, whole.Pixels()))
            << "step " << play.StepCount << " at " << tick;
        ++compared;
    };
    bench.Play();
    EXPECT_GT(compared, 40 * 6);
    EXPECT_GE(bench.game.play.GreatCount + bench.game.play.GoodCount + bench.game.play.OkCount, 6);
}
