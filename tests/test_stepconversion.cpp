// A source chart into the game's steps: where each step starts, the lead-in, snapping, one
// note per step, chords, long notes, and the level calibrated on the shipped charts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "chart/ChartLoader.h"
#include "chart/StepChartText.h"
#include "play/StepClock.h"
#include "records/Catalogue.h"
#include "songs/convert/ChartFigures.h"
#include "songs/convert/StepConversion.h"

namespace {

// Where the source puts the start of converted step `step`.
double SourceStepMs(const SourceChart& source, const ConvertedChart& converted, int step) {
    return source.zeroMs + source.tempo.MsAt((step - converted.report.leadInSteps) / 4.0);
}

double LargestStepError(const SourceChart& source, const ConvertedChart& converted) {
    const std::vector<double> starts = StepStartsMs(converted.chart);
    double largest = 0;
    for (size_t s = 0; s < starts.size(); ++s)
        largest = std::max(largest, std::abs(starts[s] - SourceStepMs(source, converted, static_cast<int>(s))));
    return largest;
}

std::vector<SourceNote> NotesAt(std::initializer_list<double> beats, int lane = 1) {
    std::vector<SourceNote> notes;
    for (double beat : beats) notes.push_back({beat, lane, 0.0});
    return notes;
}

}  // namespace

TEST(StepConversion, StepsStartWhereATempoMapChangingMidMeasureAndMidStepPutsThem) {
    // 120 BPM, then 150 from the second eighth of beat 2 and 97.3 a tenth of a beat after beat 3.
    SourceChart source{TempoMap({{0, 120}, {1.5, 150}, {2.1, 97.3}}), NotesAt({0, 1, 2, 3, 4, 5}), 250};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    EXPECT_LT(LargestStepError(source, *converted), 1e-6);
    // Step 16 + 8 covers beats 2..2.25 across the change at 2.1: it has a tempo of its own.
    const int lead = converted->report.leadInSteps;
    ASSERT_EQ(lead, 16);
    const auto& tempos = converted->chart.tempos;
    const auto at = [&](int step) {
        return std::find_if(tempos.begin(), tempos.end(), [&](const StepTempo& t) { return t.step == step; });
    };
    ASSERT_NE(at(lead + 6), tempos.end());  // 150 from beat 1.5, a step boundary
    EXPECT_DOUBLE_EQ(at(lead + 6)->bpm, 150);
    ASSERT_NE(at(lead + 8), tempos.end());
    EXPECT_DOUBLE_EQ(at(lead + 8)->bpm, 15000.0 / (source.tempo.MsAt(2.25) - source.tempo.MsAt(2.0)));
    ASSERT_NE(at(lead + 9), tempos.end());
    EXPECT_DOUBLE_EQ(at(lead + 9)->bpm, 97.3);
}

TEST(StepConversion, FifteenMinutesOfManyTempoChangesDoNotDriftEvenThroughTheChartText) {
    std::mt19937 random(7);
    std::vector<SourceTempo> tempos{{0, 147.53}};
    double beat = 0;
    while (tempos.size() < 400) {
        beat += std::uniform_int_distribution<int>(1, 40)(random) / 7.0;  // off the sixteenth grid
        tempos.push_back({beat, std::uniform_real_distribution<double>(60, 260)(random)});
    }
    TempoMap map(tempos);
    std::vector<SourceNote> notes;
    for (double b = 0; map.MsAt(b) < 15 * 60 * 1000.0; b += 0.5) notes.push_back({b, 1 + static_cast<int>(b) % 5, 0});
    SourceChart source{map, notes, -1234.5};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    EXPECT_GT(StepStartsMs(converted->chart).back(), 15 * 60 * 1000.0);
    EXPECT_LT(LargestStepError(source, *converted), 1e-6);

    // Written and read back, the steps start at the same times.
    ChartHeader header;
    StepChart reread;
    ASSERT_EQ(ParseStepChartText(WriteStepChartText(header, converted->chart), header, reread), StepChartFault::None);
    EXPECT_EQ(reread.steps, converted->chart.steps);
    EXPECT_EQ(StepStartsMs(reread), StepStartsMs(converted->chart));
}

TEST(StepConversion, TheLeadInPutsTheChartsTimeZeroAtItsDelayWithSixteenStepsBeforeTheFirstNote) {
    struct Case {
        double delayMs;
        double firstBeat;
        int lead;
    };
    for (const Case c : {Case{0, 0, 16}, Case{-480, 0, 16}, Case{2750, 0, 16}, Case{2750, 1, 12}, Case{-480, 4, 0},
                         Case{100, 30, 0}}) {
        SCOPED_TRACE("delay " + std::to_string(c.delayMs) + " first beat " + std::to_string(c.firstBeat));
        SourceChart source{TempoMap({{0, 150}}), NotesAt({c.firstBeat, c.firstBeat + 1}), c.delayMs};
        const std::optional<ConvertedChart> converted = ConvertToSteps(source);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->report.leadInSteps, c.lead);
        const std::vector<double> starts = StepStartsMs(converted->chart);
        EXPECT_NEAR(starts[static_cast<size_t>(c.lead)], c.delayMs, 1e-9);  // the chart's time zero
        EXPECT_NEAR(converted->chart.firstStepMs, c.delayMs - c.lead * 100.0, 1e-9);
        const auto first = std::find_if(converted->chart.steps.begin(), converted->chart.steps.end(),
                                        [](uint8_t lane) { return lane != 0; });
        EXPECT_GE(first - converted->chart.steps.begin(), LeadSteps);
    }
}

TEST(StepConversion, NotesGoToTheNearestSixteenthAndMovesOver15MsAreCounted) {
    // 120 BPM at 480 ticks a beat: a tick lasts 1.0417 ms, a sixteenth is 120 ticks.
    SourceChart source{TempoMap({{0, 120}}), NotesAt({0, 130 / 480.0, 200 / 480.0, 3.0}), 0};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    const ConversionReport& r = converted->report;
    EXPECT_EQ(r.kept, 4);
    EXPECT_EQ(r.snapped, 2);
    EXPECT_EQ(r.movedOver15Ms, 1);
    EXPECT_NEAR(r.largestMoveMs, 40 * 500.0 / 480.0, 1e-9);
    const auto& steps = converted->chart.steps;
    for (int s : {16, 17, 18, 28}) EXPECT_EQ(steps[static_cast<size_t>(s)], 1) << "step " << s;
}

TEST(StepConversion, AnOddDivisionSnapsByTimeNotByTick) {
    // 97 ticks a beat: tick 24 is beat 0.2474, a little before the second sixteenth.
    SourceChart source{TempoMap({{0, 120}}), NotesAt({0, 24 / 97.0, 291 / 97.0}), 0};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->chart.steps[17], 1);
    EXPECT_EQ(converted->chart.steps[28], 1);
    EXPECT_EQ(converted->report.snapped, 1);
    EXPECT_NEAR(converted->report.largestMoveMs, (0.25 - 24 / 97.0) * 500.0, 1e-9);
}

TEST(StepConversion, TwoNotesOnOneStepKeepTheNearerOneAndALongNoteBecomesItsStart) {
    SourceChart source{TempoMap({{0, 120}}), {{0, 1, 2.0}, {115 / 480.0, 2, 0}, {130 / 480.0, 3, 0}, {1, 4, 0.1}}, 0};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    const ConversionReport& r = converted->report;
    EXPECT_EQ(r.longNotes, 1);
    EXPECT_EQ(r.merged, 1);
    EXPECT_EQ(r.kept, 3);
    const std::vector<uint8_t> expected{1, 2, 0, 0, 4};
    EXPECT_EQ(std::vector<uint8_t>(converted->chart.steps.begin() + 16, converted->chart.steps.begin() + 21), expected);
    EXPECT_EQ(NoteCountOf(converted->chart), 3);
}

TEST(StepConversion, NotesPastTheLongestChartAreLeftOutAndCounted) {
    SourceChart source{TempoMap({{0, 120}}), NotesAt({0, 1, 60000}), 0};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->report.leftOut, 1);
    EXPECT_EQ(converted->report.kept, 2);
    EXPECT_FALSE(ConvertToSteps({TempoMap(), {}, 0}));  // no notes: not offered
}

TEST(ChordRule, AChordTakesTheLaneThatMovesTheWayTheChartMoves) {
    struct Case {
        const char* what;
        std::vector<LaneSet> events;
        std::vector<int> lanes;
    };
    const Case cases[] = {
        {"a climbing run of power chords climbs", {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, {1, 2, 3, 4}},
        {"a falling run falls", {{4, 5}, {3, 4}, {2, 3}, {1, 2}}, {4, 3, 2, 1}},
        {"a repeated chord stays", {{2, 4}, {2, 4}, {2, 4}}, {2, 2, 2}},
        {"a chord above a note goes up by the least", {{1}, {3, 5}}, {1, 3}},
        {"a chord below a note goes down by the least", {{5}, {1, 3}}, {5, 3}},
        {"up with nothing above the lane before: the highest", {{2}, {1, 4}, {3, 4}}, {2, 4, 4}},
        {"level with the note before: the nearest lane", {{3}, {2, 4}, {3}}, {3, 2, 3}},
        {"single notes are themselves", {{5}, {1}, {3}}, {5, 1, 3}},
        // Down to the chord, then up to 4: from 4 (the nearest lane down) the way up is shut.
        {"a chord takes the lane from which the next move goes the chart's way too", {{5}, {2, 4}, {4}}, {5, 2, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReduceChords(c.events, ChordRule::FollowMovement), c.lanes) << c.what;
    EXPECT_EQ(ReduceChords({{1, 2}, {3, 5}}, ChordRule::Lowest), (std::vector<int>{1, 3}));
    EXPECT_EQ(ReduceChords({{1, 2}, {3, 5}}, ChordRule::Highest), (std::vector<int>{2, 5}));
}

TEST(ChordRule, TheConversionCountsChordsAndHowManyMovesItFollowed) {
    SourceChart source{
        TempoMap({{0, 120}}), {{0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {1, 3, 0}, {2, 3, 0}, {2, 4, 0}, {3, 1, 0}}, 0};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->report.chords, 3);
    EXPECT_EQ(converted->report.chordNotesDropped, 3);
    EXPECT_EQ(converted->report.moves, 3);
    EXPECT_EQ(converted->report.movesFollowed, 3);
}

TEST(LaneFigures, JumpsAndTurnsAreCountedAsTheContentReportCountsThem) {
    // Back-to-back pairs: 0-1 leaps 4 lanes, 1-2 one, 4-5 and 5-6 three each. Groups with gaps
    // of at most two steps: (0,1,2) turns, (1,2,4) goes on, (2,4,5) turns, (4,5,6) turns.
    const LaneFigures figures = MeasureLanes({{0, 1}, {1, 5}, {2, 4}, {4, 2}, {5, 5}, {6, 2}});
    EXPECT_EQ(figures.pairs, 4);
    EXPECT_EQ(figures.jumps, 3);
    EXPECT_EQ(figures.groups, 4);
    EXPECT_EQ(figures.turns, 3);
}

// The level bounds lie between the difficulty figures of the shipped charts of neighbouring
// levels, so each shipped chart gets its catalogue level back.
TEST(ChartLevel, EachShippedChartGetsItsCatalogueLevelFromItsDifficultyFigure) {
    Catalogue catalogue;
    InitSongTable(catalogue);
    for (int song = 0; song < CatalogueSongs; ++song) {
        const SongInfo& info = catalogue.SongTable[static_cast<size_t>(song)];
        LoadedChart chart;
        ASSERT_EQ(ReadChartFile(std::string(VQ_GAME_DIR) + "/data/", info.ChartFile, chart), ChartFault::None);
        const std::vector<int32_t> ticks = StepStartTimes(chart);
        const std::vector<double> starts(ticks.begin(), ticks.end());
        const std::vector<uint8_t> steps(chart.NoteSteps.begin(), chart.NoteSteps.begin() + chart.TotalSteps);
        const double figure = DifficultyFigure(steps, starts);
        EXPECT_EQ(LevelOf(figure), std::stoi(info.Level)) << info.ChartFile << ": figure " << figure;
    }
    EXPECT_EQ(LevelOf(0.0), 1);
    EXPECT_EQ(LevelOf(50.0), 7);
}

TEST(ChartHash, TheSameStepsGiveTheSameHashAndAnyChangeAnother) {
    StepChart chart{{0, 1, 0, 2}, {{0, 150.0}}, -100.0};
    const std::string hash = ContentHash(chart);
    EXPECT_EQ(hash.size(), 16u);
    EXPECT_EQ(ContentHash(chart), hash);
    StepChart moved = chart;
    moved.firstStepMs = -100.5;
    StepChart faster = chart;
    faster.tempos[0].bpm = 150.001;
    StepChart lane = chart;
    lane.steps[3] = 3;
    for (const StepChart* other : {&moved, &faster, &lane}) EXPECT_NE(ContentHash(*other), hash);
}

TEST(StepConversion, StopsAndDelaysBecomeStepsOfTheirOwnTempoAndTheStepsAfterKeepTheirTimes) {
    // 120 BPM, then 90 from beat 3; a stop of 500 ms at beat 2 (after its notes), a delay
    // of 120 ms at 2.6 (before them, inside a step) and a stop of 80 ms at 3.
    const TempoMap map({{0, 120}, {3, 90}}, {{2.0, 500, false}, {2.6, 120, true}, {3.0, 80, false}});
    EXPECT_DOUBLE_EQ(map.MsAt(2.0), 1000);
    EXPECT_DOUBLE_EQ(map.MsAt(2.5), 1750);
    EXPECT_DOUBLE_EQ(map.MsAt(2.6), 1920);
    EXPECT_DOUBLE_EQ(map.MsAt(3.0), 2120);
    EXPECT_DOUBLE_EQ(map.MsAt(4.0), 2120 + 80 + 60000.0 / 90);
    for (double beat : {-1.0, 0.0, 1.9, 2.0, 2.3, 2.6, 2.9, 3.0, 3.5, 10.0})
        EXPECT_NEAR(map.BeatAt(map.MsAt(beat)), beat, 1e-9);
    EXPECT_DOUBLE_EQ(map.BeatAt(1200), 2.0);  // in the stop
    EXPECT_DOUBLE_EQ(map.BeatAt(1850), 2.6);  // in the delay

    std::vector<SourceNote> notes;
    for (double beat = 0; beat <= 6; beat += 0.5) notes.push_back({beat, 1 + static_cast<int>(beat * 2) % 5, 0});
    const SourceChart source{map, notes, 40};
    const std::optional<ConvertedChart> converted = ConvertToSteps(source);
    ASSERT_TRUE(converted);
    EXPECT_LT(LargestStepError(source, *converted), 1e-6);
    EXPECT_EQ(converted->report.snapped, 0);
    // Every note's step starts at the note's time.
    const std::vector<double> starts = StepStartsMs(converted->chart);
    const int lead = converted->report.leadInSteps;
    for (const SourceNote& note : notes)
        EXPECT_NEAR(starts[static_cast<size_t>(lead + note.beat * 4)], 40 + map.MsAt(note.beat), 1e-6) << note.beat;
    // The step from beat 2 holds the stop: a tempo of its own.
    const auto& tempos = converted->chart.tempos;
    const auto entry =
        std::find_if(tempos.begin(), tempos.end(), [&](const StepTempo& t) { return t.step == lead + 8; });
    ASSERT_NE(entry, tempos.end());
    EXPECT_DOUBLE_EQ(entry->bpm, 15000.0 / 625);
}

TEST(StepConversion, PausesBeyondTenMinutesInAQuarterBeatArePassedOver) {
    const TempoMap map({{0, 120}}, {{1.0, 400000}, {1.1, 300000}, {1.3, 300000}, {1.0, -5}, {1.2, NAN}});
    // The second would make 700 s within a quarter beat; the third is a quarter beat past
    // the first.
    EXPECT_DOUBLE_EQ(map.MsAt(2.0), 1000 + 400000 + 300000);
}
