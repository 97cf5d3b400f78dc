// The steps of an own song: their times, their chart text (what the game writes and reads
// back), and `vqchart import`, which writes it.
#include <gtest/gtest.h>

#include <thread>

#include "SongFixtures.h"
#include "TestSupport.h"
#include "chart/StepChartText.h"
#include "songs/SongScan.h"

// Tempo entries are {step, BPM} pairs, and each step is a sixteenth lasting 15000 / BPM ms. The
// times before step 4 come from 147.53 BPM. Step 4 alone runs at 60 BPM, so it is 250 ms long, and
// steps 5 and 6 run at 200 BPM, 75 ms each. StepStartsMs returns one more time than there are
// steps, so the last time is where the final step ends.
TEST(StepChart, EachTempoEntryTimesItsStepsFromItsOwnStart) {
    const StepChart chart{{1, 0, 0, 0, 2, 0, 3}, {{0, 147.53}, {4, 15000.0 / 250.0}, {5, 200}}, -300.0};
    const std::vector<double> starts = StepStartsMs(chart);
    ASSERT_EQ(starts.size(), 8u);
    // 15000 / 147.53 is about 101.67 ms; the expected times are built from this step length rather
    // than from rounded numbers.
    const double step = 15000.0 / 147.53;
    EXPECT_DOUBLE_EQ(starts[0], -300.0);
    EXPECT_DOUBLE_EQ(starts[3], -300.0 + 3 * step);
    EXPECT_DOUBLE_EQ(starts[4], -300.0 + 4 * step);
    EXPECT_DOUBLE_EQ(starts[5], -300.0 + 4 * step + 250.0);  // a step of its own tempo: a stop, a lead-in
    EXPECT_DOUBLE_EQ(starts[7], -300.0 + 4 * step + 250.0 + 2 * 75.0);
    // Only the three steps that are not zero count as notes.
    EXPECT_EQ(NoteCountOf(chart), 3);
    EXPECT_TRUE(IsWellFormed(chart));
}

// The title is written in quotes, the fifth header field does not appear in the text, and each
// tempo is written as step,BPM. Steps are written sixteen to a line with '.' for an empty step, so
// 1 becomes Z and 5 becomes B.
TEST(StepChartText, WritesTheHeaderTheMarkExactTemposAndSixteenStepsALine) {
    ChartHeader header{"Song, With Comma [Expert]", "song.ogg guitar.ogg", "background.jpg", "", "ignored"};
    StepChart chart;
    chart.steps.assign(20, 0);
    chart.steps[0] = 1, chart.steps[17] = 5;
    // The entry at step 18 breaks the step lines: 16 steps and then 2 steps come before it, and
    // the last 2 steps come after it.
    chart.tempos = {{0, 170.0000850000425}, {18, 60.5}};
    chart.firstStepMs = -1411.7640000000001;
    const std::string text = WriteStepChartText(header, chart);
    EXPECT_EQ(text,
              "\"Song, With Comma [Expert]\"\r\nsong.ogg guitar.ogg\r\nbackground.jpg\r\n\r\n"
              "own chart: step 0 at -1411.7640000000001 ms\r\n0,170.0000850000425\r\nZ...............\r\n"
              ".B\r\n18,60.5\r\n..\r\n");
    ChartHeader readHeader;
    StepChart read;
    // The doubles are compared exactly after being read back, so the written digits must give the
    // same values again.
    ASSERT_EQ(ParseStepChartText(text, readHeader, read), StepChartFault::None);
    EXPECT_EQ(readHeader.Title, header.Title);
    EXPECT_EQ(readHeader.MusicFile, header.MusicFile);
    EXPECT_EQ(read.steps, chart.steps);
    EXPECT_EQ(read.firstStepMs, chart.firstStepMs);
    ASSERT_EQ(read.tempos.size(), 2u);
    EXPECT_EQ(read.tempos[0].bpm, chart.tempos[0].bpm);
    EXPECT_EQ(read.tempos[1].step, 18);
}

// The first case mixes a byte order mark, lower-case letters, a comma and a multi-byte character
// in with the steps, and the parse must still return the six steps checked below. The other cases
// each break one rule: too few header lines, a fifth line that is not the own-chart mark or that
// has no number, a tempo line cut off, a step that is not a whole number, a zero or non-numeric
// BPM, an entry behind the one before it or past the steps read, no entry at step 0, no notes, and
// one step over the limit.
TEST(StepChartText, AcceptsTheTextEditedByHandAndRefusesWhatCannotBePlayed) {
    const std::string head = "T\r\nsong.ogg\r\n\r\n\r\nown chart: step 0 at 12.5 ms\r\n";
    struct Case {
        std::string text;
        StepChartFault fault;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF" + head +
             "0,120\r\nz.x,c\r\n3,90.25\r\n\xE3\x81\x82"
             "b\r\n",
         StepChartFault::None},
        {"T\r\nsong.ogg\r\n\r\n", StepChartFault::FewerThanFiveFields},
        {"T\r\nsong.ogg\r\n\r\n\r\n\r\n0,120\r\nZ\r\n", StepChartFault::NotOwnChart},
        {"T\r\nsong.ogg\r\n\r\n\r\nown chart: step 0 at soon ms\r\n0,120\r\nZ\r\n", StepChartFault::NotOwnChart},
        {head + "Z\r\n0", StepChartFault::TempoCutOff},
        {head + "0,120\r\nZZ\r\n1.5,100\r\nZ\r\n", StepChartFault::BadTempoEntry},
        {head + "0,120\r\nZZ\r\n1,0\r\nZ\r\n", StepChartFault::BadTempoEntry},
        {head + "0,120\r\nZZ\r\n1,fast\r\nZ\r\n", StepChartFault::BadTempoEntry},
        {head + "0,120\r\n2,100\r\nZZZ\r\n1,110\r\n", StepChartFault::BadTempoEntry},
        {head + "0,120\r\nZZ\r\n5,100\r\n", StepChartFault::BadTempoEntry},
        {head + "2,120\r\nZZZ\r\n", StepChartFault::NoTempo},
        {head + "ZZZ\r\n", StepChartFault::NoTempo},
        {head + "0,120\r\n....\r\n", StepChartFault::NoNotes},
        {head + "0,120\r\n" + std::string(MaxStepChartSteps + 1, 'Z') + "\r\n", StepChartFault::TooManySteps},
    };
    for (const Case& c : cases) {
        ChartHeader header;
        StepChart chart;
        // Only the first 120 characters of the text are printed on failure, which keeps the long
        // TooManySteps case readable.
        EXPECT_EQ(ParseStepChartText(c.text, header, chart), c.fault) << c.text.substr(0, 120);
        if (c.fault == StepChartFault::None) {
            EXPECT_EQ(chart.steps, (std::vector<uint8_t>{1, 0, 2, 3, 0, 5}));
            EXPECT_EQ(chart.firstStepMs, 12.5);
            EXPECT_EQ(chart.tempos[1].bpm, 90.25);
        } else {
            // Every fault must have a message to show for the named file.
            EXPECT_NE(StepChartFaultMessage(c.fault, "x.txt"), "");
        }
    }
}

// The MIDI file has 480 ticks a beat and 500000 µs a beat, which is 120 BPM. A sixteenth is 120
// ticks, and a tick lasts 500 / 480 ms. A note 50 ticks off the grid is moved by 50 × 500 / 480 ≈
// 52.08 ms, which the report prints as 52.1.
TEST(SongTool, ImportPrintsWhatTheConversionDidAndWritesChartsTheGameReadsBack) {
    ScratchFolder root("vq-import");
    const std::string song = root / "Pack/Song";
    // Expert: a chord, a note 50 ticks off its sixteenth at 120 BPM (52 ms), a long note.
    WriteBytes(song + "/notes.mid", MidiFile(0, 480,
                                             {MidiTrack(Join({{TempoEvent(0, 500000)},
                                                              Note(0, 96),
                                                              Note(0, 98),
                                                              Note(170, 99),
                                                              Note(480, 100, 960),
                                                              Note(0, 60)}))}));
    // The delay of 40 ms is where the converted chart's time zero lands, as the check below shows.
    WriteBytes(song + "/song.ini", "[song]\nname = Imported\nartist = Someone\ndelay = 40\n");
    WriteBytes(song + "/song.ogg", "audio");
    const std::string out = root / "out";
    const ToolRun run = RunCommand(std::string(VQ_GAME_DIR) + "/vqchart import '" + song + "' -o '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line :
         {"  Easy: 1 notes read, 1 kept\n", "  Medium: no notes (not offered)\n", "  Expert: 4 notes read, 3 kept\n",
          "    snapped 1 (at most 52.1 ms), moved over 15 ms 1\n",
          "    chords reduced 1 (1 notes), long notes shortened 1, merged onto a taken step 0, "
          "left out 0\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    ChartHeader header;
    StepChart chart;
    ASSERT_EQ(ParseStepChartText(ReadFile(out + "/expert.txt"), header, chart), StepChartFault::None);
    EXPECT_EQ(header.Title, "Imported [Expert]");
    EXPECT_EQ(header.MusicFile, "song.ogg");
    EXPECT_EQ(NoteCountOf(chart), 3);
    // Step 16 follows the sixteen lead-in steps.
    EXPECT_NEAR(StepStartsMs(chart)[16], 40.0, 1e-9);  // the chart's time zero at the delay
    EXPECT_TRUE(fs::exists(out + "/easy.txt"));
    EXPECT_FALSE(fs::exists(out + "/medium.txt"));

    // vqchart check reads it as an own chart, not with the shipped charts' rules.
    const ToolRun check = RunCommand(std::string(VQ_GAME_DIR) + "/vqchart check '" + out + "/expert.txt'");
    EXPECT_EQ(check.status, 0) << check.output;
    // At 120 BPM a step is 125 ms, so step 0 is at 40 − 16 × 125 = −1960 ms.
    EXPECT_NE(check.output.find(": OK (an own song's chart)\n"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("  step 0 at:     -1960.000 ms from the audio's start\n"), std::string::npos)
        << check.output;

    // Without its audio the same song is refused, and the tool exits with status 1.
    fs::remove(song + "/song.ogg");
    const ToolRun refused = RunCommand(std::string(VQ_GAME_DIR) + "/vqchart import '" + song + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("  cannot be played: it has no audio"), std::string::npos) << refused.output;
}

// The game runs the scan aside and reads its progress meanwhile: everything the scan
// touches is its own or shared and atomic.
TEST(SongScan, RunsOnAnotherThreadWhileItsProgressIsRead) {
    ScratchFolder root("vq-scanaside");
    for (int k = 0; k < 40; ++k) {
        const std::string song = root / ("songs/pack/song " + std::to_string(k));
        WriteBytes(song + "/notes.mid", MidiFile(0, 480, {MidiTrack(Join({Note(0, 96), Note(480, 97)}))}));
        WriteBytes(song + "/guitar.ogg", "audio");
    }
    // The progress object is shared and captured by value, so it stays alive for the thread. The
    // library is captured by reference and is read only after join.
    auto progress = std::make_shared<ScanProgress>();
    SongLibrary library;
    std::thread scan([&library, progress, roots = std::vector<std::string>{root / "songs"}] {
        library = ScanSongs(roots, "", progress.get());
    });
    int seen = 0, last = 0;
    // The loop waits until the counter reaches all 40 songs. The counter must never go back, and
    // seen counts how many rises were observed while the scan was running.
    while (last < 40) {
        const int now = progress->songs.load();
        ASSERT_GE(now, last);
        seen += now != last;
        last = now;
        std::this_thread::yield();
    }
    scan.join();
    EXPECT_EQ(library.songs.size(), 40u);
    // Every one of the 40 songs was also counted as read.
    EXPECT_EQ(progress->read.load(), 40);
    EXPECT_GE(seen, 1);
}
