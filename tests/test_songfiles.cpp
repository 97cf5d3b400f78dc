// The readers of step files (.sm, .ssc) and five-key beatmaps (.osu), each fixture
// hand-written to show one rule, and their charts converted: every kept note's step starts
// at the time the format gives the note, to the millisecond.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "songs/beatmap/Beatmap.h"
#include "songs/stepfile/StepFile.h"

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/songfiles/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ChartSet ReadFixture(const std::string& name) {
    const std::string bytes = Fixture(name);
    const bool beatmap = name.ends_with(".osu");
    ChartSetRead read = beatmap ? ReadBeatmap(bytes) : ReadStepFile(bytes, name.ends_with(".ssc"));
    EXPECT_EQ(read.fault, "") << name;
    return read.set ? std::move(*read.set) : ChartSet{};
}

struct TimedNote {
    double ms;  // from the audio's first sample
    int lane;
};

// The converted chart's notes: the start of each step holding one, and its lane.
std::vector<TimedNote> NotesPlayed(const ConvertedChart& converted) {
    const std::vector<double> starts = StepStartsMs(converted.chart);
    std::vector<TimedNote> notes;
    for (size_t s = 0; s < converted.chart.steps.size(); ++s)
        if (converted.chart.steps[s]) notes.push_back({starts[s], converted.chart.steps[s]});
    return notes;
}

void ExpectNotesAt(const ConvertedChart& converted, const std::vector<TimedNote>& expected, const std::string& what) {
    const std::vector<TimedNote> played = NotesPlayed(converted);
    ASSERT_EQ(played.size(), expected.size()) << what;
    for (size_t k = 0; k < played.size(); ++k) {
        EXPECT_NEAR(played[k].ms, expected[k].ms, 1.0) << what << ", note " << k;
        EXPECT_EQ(played[k].lane, expected[k].lane) << what << ", note " << k;
    }
}

ConvertedChart Converted(const NamedChart& chart) {
    std::optional<ConvertedChart> converted = ConvertToSteps(chart.source);
    EXPECT_TRUE(converted) << chart.name;
    return converted ? std::move(*converted) : ConvertedChart{};
}

}  // namespace

TEST(StepFile, ATempoChangeMidMeasureKeepsEveryNoteOnItsTime) {
    const ChartSet set = ReadFixture("tempo-change-mid-measure.sm");
    EXPECT_EQ(set.title, "Mid Measure");
    EXPECT_EQ(set.artist, "Fixture");
    EXPECT_EQ(set.music, "song.ogg");
    ASSERT_EQ(set.charts.size(), 1u);
    EXPECT_EQ(set.charts[0].name, "Hard 7");
    // #OFFSET -0.1: beat 0 at 100 ms; 500 ms a beat up to beat 2.5, then 333.3.
    const auto at = [](double beat) { return 100 + (beat <= 2.5 ? beat * 500 : 1250 + (beat - 2.5) * 60000 / 180); };
    const ConvertedChart converted = Converted(set.charts[0]);
    ExpectNotesAt(
        converted,
        {{at(0), 1}, {at(1), 2}, {at(2), 3}, {at(3), 4}, {at(3.5), 3}, {at(4), 5}, {at(5), 4}, {at(6), 3}, {at(7), 2}},
        "mid-measure change");
    EXPECT_EQ(converted.report.snapped, 0);
    // The first note on the offset: the lead-in of whole steps ends exactly there.
    EXPECT_NEAR(StepStartsMs(converted.chart)[static_cast<size_t>(converted.report.leadInSteps)], 100.0, 1.0);
}

TEST(StepFile, StopsAndDelaysKeepTheNotesAfterThemOnTime) {
    // Stops of 0.5 s at beat 2 (on a step: after its notes) and 0.3 s at beat 5.5 (inside a
    // step); the notes after each come that much later.
    const ChartSet stops = ReadFixture("stop.sm");
    ASSERT_EQ(stops.charts.size(), 1u);
    ExpectNotesAt(Converted(stops.charts[0]),
                  {{0, 1}, {500, 2}, {1000, 3}, {2000, 4}, {2500, 5}, {3000, 4}, {3800, 3}, {4300, 2}}, "stops");

    // A chart of the .ssc with timing of its own: 150 BPM, beat 0 at 200 ms, a delay of
    // 0.25 s at beat 2 (before its notes) and a warp over beats 5 to 6.
    const ChartSet ssc = ReadFixture("per-chart-timing.ssc");
    ASSERT_EQ(ssc.charts.size(), 2u);
    const NamedChart& hard = ssc.charts[1];
    EXPECT_EQ(hard.name, "Hard 8");
    EXPECT_EQ(hard.passedOver, 1);  // the note at 5.5, warped over
    ExpectNotesAt(Converted(hard), {{200, 1}, {600, 2}, {1250, 3}, {1650, 4}, {2050, 5}, {2450, 3}, {2850, 2}},
                  "own timing");

    // An older file's negative stop: -0.5 s at beat 2 of 120 BPM skips beats 2 to 3 (the
    // note at 2.5 is not played); the note at 3.5 comes at 2.5's time.
    const ChartSetRead negative = ReadStepFile(
        "#BPMS:0=120;#STOPS:2=-0.5;#NOTES:pump-single::Hard:5::\n10000\n00000\n01000\n00000\n00000\n00010\n00000\n"
        "00001\n;",
        false);
    ASSERT_TRUE(negative.set);
    EXPECT_EQ(negative.set->charts[0].passedOver, 1);
    ExpectNotesAt(Converted(negative.set->charts[0]), {{0, 1}, {500, 2}, {1250, 5}}, "negative stop");
}

TEST(StepFile, TheSscTakesTheSongsTimingWhereAChartHasNoneAndOffersOnlyFivePanelCharts) {
    const ChartSet set = ReadFixture("per-chart-timing.ssc");
    EXPECT_EQ(set.title, "Own Timing");
    EXPECT_EQ(set.charter, "Us");
    EXPECT_EQ(set.banner, "banner.png");
    EXPECT_EQ(set.background, "bg.png");
    ASSERT_EQ(set.charts.size(), 2u);
    EXPECT_EQ(set.charts[0].name, "Easy 3");
    EXPECT_EQ(set.notOffered, "its dance-single chart is not of five panels and not offered");
    // Taps, a hold head and a roll head are notes; the mine, lift, fake and tails are not.
    const ConvertedChart easy = Converted(set.charts[0]);
    ExpectNotesAt(easy, {{0, 1}, {500, 1}, {2500, 1}, {3500, 5}}, "song timing");
    EXPECT_EQ(easy.report.longNotes, 2);
}

TEST(StepFile, TripletsGoToTheNearestSixteenthAndTheirMovesAreReported) {
    const ChartSet set = ReadFixture("triplets.sm");
    ASSERT_EQ(set.charts.size(), 1u);
    EXPECT_EQ(set.charts[0].name, "Challenge 12");
    const ConvertedChart converted = Converted(set.charts[0]);
    // 150 BPM, beat 0 at -50 ms: a beat is 400 ms; the triplets at thirds of beats 4..7.
    std::vector<TimedNote> expected{{-50, 1}};
    const int lanes[] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 2, 3, 4};
    for (int k = 0; k < 12; ++k) {
        const double beat = 4 + k / 3.0;
        const double sixteenth = std::round(beat * 4) / 4;
        expected.push_back({-50 + 400 * sixteenth, lanes[k]});
    }
    expected.push_back({-50 + 400 * 8, 1});
    ExpectNotesAt(converted, expected, "triplets");
    EXPECT_EQ(converted.report.snapped, 8);
    EXPECT_EQ(converted.report.movedOver15Ms, 8);
    EXPECT_NEAR(converted.report.largestMoveMs, 400.0 / 12, 1e-6);
    EXPECT_EQ(converted.report.merged, 0);
}

TEST(StepFile, MeasuresOfAnyRowCountPlaceTheirRowsEvenly) {
    const ChartSet set = ReadFixture("row-counts.sm");
    ASSERT_EQ(set.charts.size(), 1u);
    const ConvertedChart converted = Converted(set.charts[0]);
    // Measures of 4 .. 192 rows: notes at beats 4m and 4m + 2, 500 ms a beat.
    std::vector<TimedNote> expected;
    int lane = 0;
    for (int m = 0; m < 9; ++m)
        for (double beat : {4.0 * m, 4.0 * m + 2}) expected.push_back({beat * 500, 1 + lane++ % 5});
    // The last, 192 rows: row 0; row 3 (a 64th after it: the same step, one kept); row 48;
    // row 100 (beat 38.083) on the sixteenth of beat 38.
    expected.push_back({36 * 500, 1});
    expected.push_back({37 * 500, 3});
    expected.push_back({38 * 500, 4});
    ExpectNotesAt(converted, expected, "row counts");
    EXPECT_EQ(converted.report.merged, 1);
    EXPECT_EQ(converted.report.movedOver15Ms, 1);
}

TEST(StepFile, FaultsAreOneSentence) {
    struct Case {
        const char* text;
        bool ssc;
        const char* fault;
    } cases[] = {
        {"#TITLE:x;#NOTES:dance-single::Hard:5::1000\n;", false,
         "it has no five-panel (pump-single) chart with notes (its dance-single chart is not of five panels and not "
         "offered)"},
        {"#BPMS:0=-120;#NOTES:pump-single::Hard:5::10000\n;", false,
         "its #BPMS hold a tempo that is not between 1 and 10000 BPM"},
        {"#OFFSET:soon;#NOTES:pump-single::Hard:5::10000\n;", false,
         "its #OFFSET is not a number of seconds within ten minutes"},
        {"#NOTEDATA:;#STEPSTYPE:pump-single;#DIFFICULTY:Hard;#METER:5;#BPMS:0=x;#NOTES:10000\n;", true,
         "its chart Hard 5: its #BPMS hold an entry that is not a beat and a number"},
        {"#NOTES:pump-single::Hard:5::00000\n;", false, "it has no five-panel (pump-single) chart with notes"},
    };
    for (const Case& c : cases) {
        const ChartSetRead read = ReadStepFile(c.text, c.ssc);
        EXPECT_FALSE(read.set) << c.text;
        EXPECT_EQ(read.fault, c.fault) << c.text;
    }
    // A measure of more rows than any chart's is refused, not read.
    std::string huge = "#NOTES:pump-single::Hard:5::";
    for (int r = 0; r <= MaxRowsPerMeasure; ++r) huge += "10000\n";
    EXPECT_EQ(ReadStepFile(huge + ";", false).fault, "its chart Hard 5: a measure of its notes has more than 768 rows");
}

TEST(Beatmap, AFirstTimingPointBeforeTheAudioAndAnOffGridOneKeepEveryNoteOnItsTime) {
    const ChartSet set = ReadFixture("negative-first-point.osu");
    EXPECT_EQ(set.title, "Before Zero");
    EXPECT_EQ(set.artist, "Fixture");
    EXPECT_EQ(set.charter, "Us");
    EXPECT_EQ(set.music, "audio.mp3");
    EXPECT_EQ(set.background, "bg.jpg");
    ASSERT_EQ(set.charts.size(), 1u);
    EXPECT_EQ(set.charts[0].name, "5K Normal");
    const ConvertedChart converted = Converted(set.charts[0]);
    // Beat 0 at -30 ms, 500 ms a beat; the point of 400 ms a beat at 3100 ms lies a 50th of
    // a beat after a sixteenth: the sixteenth before it lasts 130 ms instead of 125. The
    // columns from x: 51 → 1, 153 → 2, 256 → 3, 358 → 4, 460 and 511 → 5; the chord at
    // 1970 ms becomes one of its notes; the hold note its start.
    const std::vector<TimedNote> played = NotesPlayed(converted);
    const std::vector<double> times{470, 970, 1470, 1720, 1970, 3100, 3500, 3700};
    ASSERT_EQ(played.size(), times.size());
    for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(played[k].ms, times[k], 1.0) << k;
    EXPECT_EQ(played[0].lane, 1);
    EXPECT_EQ(played[1].lane, 2);
    EXPECT_EQ(played[2].lane, 3);
    EXPECT_EQ(played[3].lane, 4);
    EXPECT_TRUE(played[4].lane == 1 || played[4].lane == 5);
    EXPECT_EQ(played[5].lane, 2);
    EXPECT_EQ(played[7].lane, 5);
    EXPECT_EQ(converted.report.chords, 1);
    EXPECT_EQ(converted.report.longNotes, 1);
    EXPECT_EQ(converted.report.snapped, 0);
}

TEST(Beatmap, OtherModesAndKeyCountsAreNotOffered) {
    EXPECT_EQ(ReadBeatmap(Fixture("seven-keys.osu")).fault, "is a beatmap of 7 keys, not five");
    // A count of keys no beatmap has is told without being counted.
    for (const char* keys : {"5222222222222222222222222222222222222222222222222222222222", "4.5", "-3"}) {
        std::string odd = Fixture("seven-keys.osu");
        odd.replace(odd.find("CircleSize:7"), 12, std::string("CircleSize:") + keys);
        EXPECT_EQ(ReadBeatmap(odd).fault, "is not a beatmap of five keys (CircleSize 5)") << keys;
    }
    std::string standard = Fixture("negative-first-point.osu");
    standard.replace(standard.find("Mode: 3"), 7, "Mode: 0");
    EXPECT_EQ(ReadBeatmap(standard).fault, "is not a beatmap of keys (Mode 3)");
    std::string inherited = Fixture("negative-first-point.osu");
    inherited.replace(inherited.find("-30,500,4,2,0,70,1,0"), 20, "-30,-100,4,2,0,70,0,0");
    inherited.replace(inherited.find("3100,400,4,2,0,70,1,0"), 21, "3100,-100,4,2,0,70,0,0");
    EXPECT_EQ(ReadBeatmap(inherited).fault, "has no timing point of its own tempo");
}
