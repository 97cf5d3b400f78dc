// Every lane press reaches the judgement once, at the tick it was made, on the step it was
// made in: whatever else looks at the keys, however late the loop reads them, and whether
// or not the loop is about to sleep.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "PlaySupport.h"
#include "play/Judgement.h"
#include "platform/InputLatches.h"
#include "sdl/ServerClock.h"

namespace {

// The headless platform with the ways a real one is slow: the frame of one step takes
// `slowFrameMs` to reach the window, reading the keys takes `readMs`, and a press reaches
// the game `deliveryMs` after it was made (as a busy display server hands it on late).
class SlowPlatform : public LoggingPlatform {
public:
    using LoggingPlatform::LoggingPlatform;
    int slowFrameStep = -1;
    int slowFrameMs = 0;
    int readMs = 0;
    uint32_t deliveryMs = 0;
    // GREAT + GOOD + OK when each step's frame was handed over.
    std::map<int, int> judgedAtFrame;

    void Present(const Surface& window) override {
        const int step = game ? game->play.StepCount : -1;
        SetPresentCost(step == slowFrameStep && !judgedAtFrame.contains(step) ? slowFrameMs : 0);
        if (game && !judgedAtFrame.contains(step)) {
            const PlayState& p = game->play;
            judgedAtFrame[step] = p.GreatCount + p.GoodCount + p.OkCount;
        }
        LoggingPlatform::Present(window);
    }
    std::vector<LanePress> TakeLanePresses() override {
        Read();
        for (const LanePress& press : HeadlessPlatform::TakeLanePresses()) inTransit_.push_back(press);
        std::vector<LanePress> delivered;
        while (!inTransit_.empty() && TickDiff(Now(), inTransit_.front().tick) >= static_cast<int32_t>(deliveryMs)) {
            delivered.push_back(inTransit_.front());
            inTransit_.pop_front();
        }
        return delivered;
    }
    bool LanePressWaiting() override {
        Read();
        return HeadlessPlatform::LanePressWaiting();
    }
    bool PeekEscape() override {
        Read();
        return HeadlessPlatform::PeekEscape();
    }

private:
    // Time passes while the platform reads; keys pressed meanwhile are taken in.
    void Read() {
        if (readMs > 0) Idle(readMs);
    }
    std::deque<LanePress> inTransit_;
};

struct PressBench {
    explicit PressBench(const std::string& notes, std::vector<std::pair<int, int>> tempos = {{0, 120}}) {
        platform.SetTimeLimit(600000);
        platform.game = &game;
        game.GameMode = FreeMode;
        BltCopy(game.PicChip0, 0, 0, 352, 32, game.PicChip, 0, 0);
        FillChart(game.chart, notes, std::move(tempos));
        game.play.PlayNotes = game.chart.NoteSteps;
        platform.Script("at 20000 tap Z");
    }
    void Play() {
        InitPlayState(game);
        start = platform.Now();
        RunPlayLoop(game);
    }
    uint32_t Due(int n, int interval = 125) const { return start + static_cast<uint32_t>(n * interval); }
    int Judged() const { return game.play.GreatCount + game.play.GoodCount + game.play.OkCount; }

    TempAppFolder folder;
    SlowPlatform platform{1000};
    Game game{platform, folder.Path()};
    uint32_t start = 1000;
};

}  // namespace

TEST(Presses, TheLaneMarkersOnlyLookAtTheKeys) {
    // A tap taken in as its step's frame is drawn, and over before the keys are read (the
    // frame takes 5 ms to reach the window): the markers show it, the judgement gets it.
    PressBench bench("0000300000");
    bench.platform.SetPresentCost(5);
    bench.platform.Tap(bench.Due(4), KeyC, 1);
    bench.Play();
    EXPECT_EQ(bench.game.play.GreatCount, 1);
    EXPECT_EQ(bench.game.play.JudgeTick, bench.Due(4));
    EXPECT_EQ(bench.game.play.Life, 24);  // no miss
}

TEST(Presses, APressReadAsTheLoopIsAboutToSleepIsJudgedBeforeItSleeps) {
    // Reading the keys takes a millisecond: the look at Escape after the judgement takes in
    // a press made at that moment, and nothing is left to wake the sleep that follows (held
    // long, its release comes after the next step). It is judged before that step is drawn,
    // at its own tick.
    PressBench bench("0000300000");
    bench.platform.readMs = 1;
    bench.platform.Press(bench.Due(4) + 2, KeyC);
    bench.platform.Release(bench.Due(4) + 300, KeyC);
    bench.Play();
    EXPECT_EQ(bench.game.play.GreatCount, 1);
    EXPECT_EQ(bench.game.play.JudgeTick, bench.Due(4) + 2);
    EXPECT_EQ(bench.platform.judgedAtFrame[5], 1);
}

TEST(Presses, APressIsJudgedAtItsOwnTickOnTheStepItWasMadeIn) {
    const struct {
        const char* what;
        const char* notes;
        std::vector<std::pair<int, int>> tempos;
        int slowFrameStep, slowFrameMs;
        uint32_t deliveryMs;
        int pressStep, pressAt;  // the press: this many ms into this step (at 120 BPM)
        const char* text;
    } cases[] = {
        // The frame of step 8 takes 100 ms: the press made 10 ms into it is still GREAT.
        {"slow frame", "000000003000000", {{0, 120}}, 8, 100, 0, 8, 10, "GREAT!"},
        // The frame of step 8 takes 250 ms: the press made 10 ms into step 9 waits for the
        // clock to reach step 9, and is GREAT there, not an early GOOD for step 8.
        {"loop behind", "000000000300000", {{0, 120}}, 8, 250, 0, 9, 10, "GREAT!"},
        // Read 100 ms late, after the tempo has changed: timed by step 8's own window (70 ms
        // at 120 BPM), not by the current one (75 at 60 BPM).
        {"read late", "000000003000000", {{0, 120}, {9, 60}}, -1, 0, 100, 8, 72, "GOOD!"},
        {"read late", "000000003000000", {{0, 120}, {9, 60}}, -1, 0, 100, 8, 69, "GREAT!"},
        // Read a step late: the note of the step before it is OK, late, not missed.
        {"read a step late", "000000030000000", {{0, 120}}, -1, 0, 125, 8, 10, " OK! "},
    };
    for (const auto& c : cases) {
        PressBench bench(c.notes, c.tempos);
        bench.platform.slowFrameStep = c.slowFrameStep;
        bench.platform.slowFrameMs = c.slowFrameMs;
        bench.platform.deliveryMs = c.deliveryMs;
        bench.platform.Tap(bench.Due(c.pressStep) + static_cast<uint32_t>(c.pressAt), KeyC, 20);
        bench.Play();
        EXPECT_EQ(bench.game.play.JudgeText, c.text) << c.what << " " << c.pressAt;
        EXPECT_EQ(bench.Judged(), 1) << c.what;
        EXPECT_EQ(bench.game.play.JudgeTick, bench.Due(c.pressStep) + static_cast<uint32_t>(c.pressAt)) << c.what;
        EXPECT_EQ(bench.game.play.Life, 24) << c.what;  // nothing missed
    }
}

TEST(Presses, APressReadLateIsJudgedBeforeThePassMissesItsNote) {
    // Z on step 4 and C on step 5, each pressed 10 ms into its step and read late. Read
    // 260 ms late, Z is first seen in the pass that begins step 7, whose miss check takes
    // the note of step 4: the press, made before that step began, is judged first. Read
    // 400 ms late, the notes have been missed before their presses are seen.
    const struct {
        uint32_t deliveryMs;
        int great, maxCombo, life;
    } cases[] = {{130, 2, 2, 25}, {260, 2, 2, 25}, {400, 0, 0, 8}};  // two GREATs charge a point of life
    for (const auto& c : cases) {
        PressBench bench("00001300000000");
        bench.platform.deliveryMs = c.deliveryMs;
        bench.platform.Tap(bench.Due(4) + 10, KeyZ, 20);
        bench.platform.Tap(bench.Due(5) + 10, KeyC, 20);
        bench.Play();
        EXPECT_EQ(bench.game.play.GreatCount, c.great) << c.deliveryMs;
        EXPECT_EQ(bench.game.play.MaxCombo, c.maxCombo) << c.deliveryMs;
        EXPECT_EQ(bench.game.play.Life, c.life) << c.deliveryMs;
    }
}

TEST(Presses, LatchesKeepEveryPressWithItsTick) {
    InputLatches latches;
    latches.Press(InputLatches::Keyboard, 6, 2, 100);
    latches.Release(InputLatches::Keyboard, 6);
    latches.Press(3, 11, 0, 105);  // a pad's button
    latches.Press(InputLatches::Keyboard, 6, 2, 110);
    latches.Press(InputLatches::Keyboard, 9, 5, 111);  // Escape is no lane
    // A look uses nothing up.
    EXPECT_TRUE(latches.Peek(0));
    EXPECT_TRUE(latches.Peek(0));
    EXPECT_TRUE(latches.PressWaiting());
    const std::vector<LanePress> taken = latches.TakePresses();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].lane, 2);
    EXPECT_EQ(taken[0].tick, 100u);
    EXPECT_EQ(taken[1].lane, 0);
    EXPECT_EQ(taken[2].tick, 110u);
    EXPECT_FALSE(latches.PressWaiting());
    EXPECT_TRUE(latches.Peek(0));  // the pad's button is still down
    latches.Release(3, 11);
    EXPECT_FALSE(latches.Query(0));  // its press was taken: no query sees it again
    EXPECT_TRUE(latches.Query(5));   // Escape's press waits for its own query
    // A key nobody asks about keeps only its latest presses.
    latches.Forget();
    for (uint32_t tick = 0; tick < 40; ++tick) {
        latches.Press(InputLatches::Keyboard, 10, 4, tick);
        latches.Release(InputLatches::Keyboard, 10);
    }
    const std::vector<LanePress> kept = latches.TakePresses();
    ASSERT_EQ(kept.size(), InputLatches::KeptPerKey);
    EXPECT_EQ(kept.back().tick, 39u);
}

TEST(Presses, ServerTimeIsMappedOntoTheGamesTicks) {
    ServerClock clock;
    // Nothing known yet: the tick of reading.
    EXPECT_EQ(clock.TickOf(5000, 20040), 20040u);
    // Read 40, 12 and 25 ms after the stamp: the quickest read sets the offset.
    clock.Sample(5000, 20040);
    clock.Sample(6000, 21012);
    clock.Sample(7000, 22025);
    EXPECT_EQ(clock.TickOf(8000, 23070), 23012u);  // a key stamped 58 ms before it was read
    // Never later than it was read; a stamp far before its reading is not believed.
    EXPECT_EQ(clock.TickOf(8000, 23005), 23005u);
    EXPECT_EQ(clock.TickOf(8000, 23012 + ServerClock::LongestLag + 1), 23012u + ServerClock::LongestLag + 1);
    // Across a wrap of the server's clock.
    ServerClock wrapping;
    wrapping.Sample(0xFFFFFFF0u, 1000);
    EXPECT_EQ(wrapping.TickOf(0x10u, 1040), 1032u);
    // A quickest read is forgotten after one to two spans, for clocks that drift apart.
    ServerClock drifting;
    drifting.Sample(1000, 2000);
    drifting.Sample(1000 + ServerClock::SampleLife, 2005 + ServerClock::SampleLife);
    drifting.Sample(1000 + 2 * ServerClock::SampleLife, 2005 + 2 * ServerClock::SampleLife);
    EXPECT_EQ(drifting.TickOf(1000 + 2 * ServerClock::SampleLife, 2020 + 2 * ServerClock::SampleLife),
              2005u + 2 * ServerClock::SampleLife);
}
