// Real songs that nobody on this team wrote: the four songs of Debian's
// fretsonfire-songs-muldjord (a test dependency, never shipped), each with Easy to Expert
// charts in notes.mid and Ogg Vorbis stems. All sixteen charts import with their steps on
// the songs' own tempo maps, and the converted notes land on what aubio hears in the audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "SongFixtures.h"
#include "chart/StepChartText.h"
#include "songs/SongFolder.h"
#include "songs/convert/ChartFigures.h"

namespace {

// Onsets in milliseconds that aubio finds in `file`, as the content report finds them in the
// shipped tunes (high-frequency content, hop 128, buffer 512).
std::vector<double> Onsets(const std::string& file) {
    std::vector<double> onsets;
    FILE* pipe = popen(("aubioonset -i '" + file + "' -O hfc -H 128 -B 512 2>/dev/null").c_str(), "r");
    if (!pipe) return onsets;
    for (double seconds; std::fscanf(pipe, "%lf", &seconds) == 1;) onsets.push_back(seconds * 1000.0);
    pclose(pipe);
    return onsets;
}

double ShareNear(const std::vector<double>& times, const std::vector<double>& onsets, double shiftMs = 0) {
    int near = 0;
    for (double t : times) {
        const auto it = std::lower_bound(onsets.begin(), onsets.end(), t + shiftMs - 30.0);
        near += it != onsets.end() && *it <= t + shiftMs + 30.0;
    }
    return times.empty() ? 0.0 : static_cast<double>(near) / static_cast<double>(times.size());
}

// The share of random moments between the first note and the last that lie as near an onset.
double ChanceNear(const std::vector<double>& times, const std::vector<double>& onsets) {
    std::mt19937 random(23);
    std::uniform_real_distribution<double> moment(times.front(), times.back());
    std::vector<double> moments(4000);
    for (double& t : moments) t = moment(random);
    return ShareNear(moments, onsets);
}

std::vector<double> NoteTimes(const StepChart& chart) {
    const std::vector<double> starts = StepStartsMs(chart);
    std::vector<double> times;
    for (size_t s = 0; s < chart.steps.size(); ++s)
        if (chart.steps[s]) times.push_back(starts[s]);
    return times;
}

}  // namespace

TEST(Muldjord, AllSixteenChartsImportWithEveryStepOnTheSongsTempoMap) {
    ASSERT_TRUE(std::filesystem::is_directory(MuldjordFolder))
        << "the test songs are missing: scripts/install-deps installs fretsonfire-songs-muldjord";
    for (const std::string& name : MuldjordSongs) {
        SCOPED_TRACE(name);
        const SongCharts song = ReadSongCharts(MuldjordFolder + "/" + name, "muldjord");
        EXPECT_EQ(song.entry.fault, "");
        EXPECT_EQ(song.entry.stems, (std::vector<std::string>{"song.ogg", "guitar.ogg"}));
        ASSERT_TRUE(song.source);
        ASSERT_EQ(song.entry.difficulties.size(), 4u);
        for (int d = 0; d < FiveFretDifficulties; ++d) {
            SCOPED_TRACE(DifficultyNames[d]);
            ASSERT_TRUE(song.charts[static_cast<size_t>(d)]);
            const ConvertedChart& converted = *song.charts[static_cast<size_t>(d)];
            const StepChart& chart = converted.chart;
            const ConversionReport& r = converted.report;
            EXPECT_TRUE(IsWellFormed(chart));
            EXPECT_EQ(NoteCountOf(chart), r.kept);
            EXPECT_EQ(r.kept + r.merged + r.chordNotesDropped + r.leftOut, r.sourceNotes);
            EXPECT_GT(r.kept, 300);
            // Every step where the MIDI file's tempo map puts it; no note moved by more than
            // half a sixteenth.
            const std::vector<double> starts = StepStartsMs(chart);
            const TempoMap& tempo = song.source->tempo;
            for (size_t s = 0; s < starts.size(); ++s)
                ASSERT_NEAR(starts[s], song.entry.delayMs + tempo.MsAt((static_cast<double>(s) - r.leadInSteps) / 4.0),
                            1e-6)
                    << "step " << s;
            EXPECT_LE(r.largestMoveMs, 15000.0 / tempo.BpmAt(0) / 2 + 1e-9);
            EXPECT_GE(std::find_if(chart.steps.begin(), chart.steps.end(), [](uint8_t n) { return n != 0; }) -
                          chart.steps.begin(),
                      LeadSteps);
            // The chord rule follows at least as many of the chart's moves as taking every
            // chord's lowest or highest note would.
            const SourceChart source{tempo, song.source->notes[static_cast<size_t>(d)], song.entry.delayMs};
            for (const ChordRule other : {ChordRule::Lowest, ChordRule::Highest})
                EXPECT_GE(r.movesFollowed, ConvertToSteps(source, other)->report.movesFollowed);
            // Its chart text reads back as the same steps at the same times.
            ChartHeader header;
            StepChart reread;
            ASSERT_EQ(ParseStepChartText(WriteStepChartText(header, chart), header, reread), StepChartFault::None);
            EXPECT_EQ(reread.steps, chart.steps);
            EXPECT_EQ(StepStartsMs(reread), starts);
        }
    }
}

// aubio's onsets in a song's audio against the converted notes: the share of notes within
// 30 ms of an onset, beside the share of random moments that are (the chance baseline),
// and beside the same notes moved half a step either way. Printed for every chart; the
// notes must agree with the audio clearly better than chance and than notes half a step off.
TEST(Muldjord, ConvertedNotesLandOnTheOnsetsOfTheSongsAudio) {
    ASSERT_TRUE(std::filesystem::is_directory(MuldjordFolder))
        << "the test songs are missing: scripts/install-deps installs fretsonfire-songs-muldjord";
    std::printf("%-22s %-6s %5s | %-26s | %-26s\n", "song", "chart", "notes", "guitar.ogg: on / chance / off",
                "song.ogg: on / chance / off");
    double onTotal[2] = {0, 0}, chanceTotal[2] = {0, 0}, offTotal[2] = {0, 0};
    int charts = 0;
    for (const std::string& name : MuldjordSongs) {
        const SongCharts song = ReadSongCharts(MuldjordFolder + "/" + name, "muldjord");
        const std::vector<double> onsets[2] = {Onsets(MuldjordFolder + "/" + name + "/guitar.ogg"),
                                               Onsets(MuldjordFolder + "/" + name + "/song.ogg")};
        ASSERT_FALSE(onsets[0].empty() || onsets[1].empty()) << "aubioonset (aubio-tools) found nothing in " << name;
        for (int d = 0; d < FiveFretDifficulties; ++d) {
            ASSERT_TRUE(song.charts[static_cast<size_t>(d)]);
            const std::vector<double> times = NoteTimes(song.charts[static_cast<size_t>(d)]->chart);
            const double halfStep = 7500.0 / song.source->tempo.BpmAt(0);
            std::printf("%-22s %-6s %5zu", name.c_str(), DifficultyNames[d], times.size());
            for (int k = 0; k < 2; ++k) {
                const double on = ShareNear(times, onsets[k]);
                const double chance = ChanceNear(times, onsets[k]);
                const double off = (ShareNear(times, onsets[k], halfStep) + ShareNear(times, onsets[k], -halfStep)) / 2;
                std::printf(" | %7.1f %% %6.1f %% %6.1f %%", 100 * on, 100 * chance, 100 * off);
                if (k == 1) {  // the mix, whose drums mark the beats: each chart on its own
                    EXPECT_GT(on, chance) << name << " " << DifficultyNames[d];
                    EXPECT_GT(on, off) << name << " " << DifficultyNames[d];
                }
                onTotal[k] += on, chanceTotal[k] += chance, offTotal[k] += off;
            }
            std::printf("\n");
            ++charts;
        }
    }
    std::printf("%-35s", "mean of the sixteen charts");
    for (int k = 0; k < 2; ++k)
        std::printf(" | %7.1f %% %6.1f %% %6.1f %%", 100 * onTotal[k] / charts, 100 * chanceTotal[k] / charts,
                    100 * offTotal[k] / charts);
    std::printf("\n");
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(onTotal[k], 1.5 * chanceTotal[k]) << (k ? "song.ogg" : "guitar.ogg");
        EXPECT_GT(onTotal[k], 2.0 * offTotal[k]) << (k ? "song.ogg" : "guitar.ogg");
    }
}
