// The play screen as drawn on the window: note paths, markers, judgement text, gauge.
#include <gtest/gtest.h>

#include "PlaySupport.h"
#include "play/Playfield.h"

namespace {

// A bench with a chart on black, the clock at StepCount s.
struct FrameBench : PlayBench {
    FrameBench(const std::string& notes, int s) {
        FillChart(game.chart, notes, {{0, 120}});
        game.play.PlayNotes = game.chart.NoteSteps;
        FillBox(game.PicBG, 0, 0, 320, 320, Colour::Black);
        InitPlayState(game);
        game.play.StepCount = static_cast<int16_t>(s);
    }
    const Surface& Draw() {
        RenderStep(game);
        return platform.LastFrame();
    }
    int CountIn(int x1, int y1, int x2, int y2, Rgb colour) {
        const Surface& w = platform.LastFrame();
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += w.At(x, y) == colour;
        return n;
    }
};

// A disc pixel clear of the outline, the ring and the letters: (5, 10) of the cell.
constexpr int ProbeX = 5, ProbeY = 10;

}  // namespace

TEST(Playfield, NotesRiseAlongTheirLanes) {
    const struct {
        int lane, e, x;
    } cases[] = {
        {1, 15, 136}, {1, 8, 80},  {1, 0, 16},   {1, -2, 0},  {3, 15, 144},
        {3, 8, 144},  {3, 0, 144}, {3, -2, 144}, {5, 8, 208}, {2, 8, 112},
    };
    for (const auto& c : cases) {
        std::string notes(40, '0');
        notes[20] = static_cast<char>('0' + c.lane);
        FrameBench bench(notes, 20 - c.e);
        const Surface& w = bench.Draw();
        const int windowY = 16 * c.e + 64;
        EXPECT_EQ(w.At(c.x + ProbeX, windowY + ProbeY), Colour::Yellow) << c.lane << " e=" << c.e;
        // Left of the disc's leftmost column in that row the background shows.
        if (c.x >= 1) {
            EXPECT_EQ(w.At(c.x - 1, windowY + ProbeY), Colour::Black) << c.lane << " e=" << c.e;
        }
    }
}

TEST(Playfield, RowsDrawnFromTheFirstStepIncludeStepZero) {
    // At StepCount 1 the note of step 0 shows at row -1, its top at window row 48.
    FrameBench bench("30", 1);
    const Surface& w = bench.Draw();
    EXPECT_EQ(w.At(144 + 16, 48), Colour::DarkYellow);
    EXPECT_EQ(w.At(144 + 16, 47), Colour::Black);
    EXPECT_EQ(w.At(144 + ProbeX, 48 + ProbeY), Colour::Yellow);
}

TEST(Playfield, MarkersAreGreenAtRestAndWhiteWhileHeld) {
    FrameBench bench("0000000000", 2);
    bench.platform.Press(bench.platform.Now(), KeyC);
    const Surface& w = bench.Draw();
    // The ring's leftmost pixel in row 15 of each marker cell.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(w.At(64 * k + 16, 64 + 15), k == KeyC ? Colour::White : Colour::Green) << k;
    EXPECT_EQ(w.At(64 * KeyC + 16 + 5, 64 + 15), Colour::Black);  // inside the ring the playfield shows
}

TEST(Playfield, JudgementTextShowsForHalfASecond) {
    const struct {
        const char* text;
        int age;
        bool shown;
    } cases[] = {{"GREAT!", 0, true}, {"GREAT!", 499, true}, {"GREAT!", 500, false}, {"", 10, false}};
    for (const auto& c : cases) {
        FrameBench bench("0000000000", 2);
        bench.game.play.JudgeText = c.text;
        bench.game.play.JudgeColumn = 2;
        bench.game.play.JudgeTick = bench.platform.Now() - static_cast<uint32_t>(c.age);
        bench.Draw();
        EXPECT_EQ(bench.CountIn(136, 44, 220, 62, Colour::White) > 0, c.shown) << c.text << " " << c.age;
    }
}

TEST(Playfield, LifeGaugeAndAnEmptyGaugeFailing) {
    const struct {
        int life;
        int barEnd;
        int16_t abortState;
    } cases[] = {{100, 308, 0}, {24, 80, 0}, {0, 8, 2}};
    for (const auto& c : cases) {
        FrameBench bench("0000000000", 2);
        bench.game.play.Life = static_cast<int16_t>(c.life);
        const Surface& w = bench.Draw();
        EXPECT_EQ(bench.CountIn(8, 27, 308, 27, Colour::White), c.barEnd - 8 + 1) << c.life;
        EXPECT_EQ(w.At(309, 27), Colour::White) << "frame";
        EXPECT_EQ(bench.CountIn(8, 25, 309, 25, Colour::White), 302) << "frame top";
        EXPECT_EQ(bench.game.play.AbortState, c.abortState) << c.life;
    }
}

TEST(Playfield, StatusTextsAndBackgroundStrip) {
    FrameBench bench("0000000000", 2);
    FillBox(bench.game.PicBG, 0, 0, 319, 31, Colour::DarkBlue);
    bench.game.play.DisplayScore = 12345;
    const Surface& w = bench.Draw();
    EXPECT_EQ(w.At(2, 2), Colour::DarkBlue);
    EXPECT_GT(bench.CountIn(16, 4, 180, 22, Colour::White), 0);      // SCORE:
    EXPECT_GT(bench.CountIn(188, 4, 319, 22, Colour::White), 0);     // COMBO:
    EXPECT_GT(bench.CountIn(224, 296, 319, 319, Colour::White), 0);  // BPM:
    EXPECT_EQ(w.At(2, 40), Colour::Black);                           // playfield from PicBG's row 40 + 32
}
