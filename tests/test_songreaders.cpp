// The readers of a five-fret song folder's files: song.ini, notes.mid and notes.chart.
#include <gtest/gtest.h>

#include "SongFixtures.h"
#include "songs/fivefret/NotesChart.h"
#include "songs/fivefret/NotesMidi.h"
#include "songs/fivefret/SongIni.h"

namespace {

// Gathers each note's beat in source order, so a test can check a whole difficulty's timing with
// one comparison; a difficulty with no notes gives an empty vector.
std::vector<double> Beats(const std::vector<SourceNote>& notes) {
    std::vector<double> beats;
    for (const SourceNote& note : notes) beats.push_back(note.beat);
    return beats;
}

// Gathers the lane of each note in the same order as Beats, so the two vectors line up note by
// note.
std::vector<int> Lanes(const std::vector<SourceNote>& notes) {
    std::vector<int> lanes;
    for (const SourceNote& note : notes) lanes.push_back(note.lane);
    return lanes;
}

}  // namespace

// Only keys under the [Song] header count: the name under [other] is ignored. NAME and Artist
// match in any case, frets fills the charter, and unknown keys such as cassettecolor and scores
// leave the fault empty.
TEST(SongIni, ReadsTheSongSectionWithKeysInAnyCase) {
    const SongIni ini = ParseSongIni(
        "; a comment\r\n[other]\r\nname = Not This\r\n[Song]\r\nNAME = Armygeddon\r\nArtist=Muldjord\r\n"
        "frets = Somebody\r\ngenre = Metal\r\ndelay = -120\r\ndiff_guitar = 4\r\npreview_start_time = 45000\r\n"
        "cassettecolor = #111111\r\nscores = 6364\r\n");
    EXPECT_TRUE(ini.hasSongSection);
    EXPECT_EQ(ini.name, "Armygeddon");
    EXPECT_EQ(ini.artist, "Muldjord");
    EXPECT_EQ(ini.charter, "Somebody");
    EXPECT_EQ(ini.genre, "Metal");
    EXPECT_EQ(ini.delayMs, -120.0);
    EXPECT_EQ(ini.guitarDifficulty, 4);
    EXPECT_EQ(ini.previewStartMs, 45000.0);
    EXPECT_TRUE(ini.fault.empty());
}

// charter wins although frets comes first. The byte 0xE9 is not UTF-8 on its own, so it is read as
// Latin-1 é and comes back as the UTF-8 pair C3 A9.
TEST(SongIni, CharterWinsOverFretsAndLatin1IsRead) {
    const SongIni ini = ParseSongIni("[song]\nfrets = A\ncharter = B\nname = Caf\xE9\n");
    EXPECT_EQ(ini.charter, "B");
    EXPECT_EQ(ini.name, "Caf\xC3\xA9");
}

TEST(SongIni, ADelayThatIsNoNumberOfMillisecondsIsAFault) {
    // A bare word, a number with a unit, 700000 ms (beyond ten minutes, which is 600000 ms) and
    // nan must each give a fault that names the delay.
    for (const char* delay : {"soon", "12ms", "700000", "nan"}) {
        const SongIni ini = ParseSongIni(std::string("[song]\ndelay = ") + delay + "\n");
        EXPECT_NE(ini.fault.find("delay"), std::string::npos) << delay;
    }
    // With no delay key, delayMs tests false. With no [song] header at all, hasSongSection is
    // false.
    EXPECT_FALSE(ParseSongIni("[song]\nname = x\n").delayMs);
    EXPECT_FALSE(ParseSongIni("name = x\n").hasSongSection);
}

// The note numbers choose the difficulty and the lane: 60..64 Easy, 72 Medium lane 1, 88 Hard lane
// 5, 96..100 Expert. Notes 59, 65 and 101 lie just outside these ranges and are dropped.
TEST(NotesMidi, AFormat0FileTakesEveryDifficultyFromItsNoteRanges) {
    const std::string file = MidiFile(0, 480,
                                      {MidiTrack(Join({{TempoEvent(0, 500000), NameEvent(0, "notes")},
                                                       Note(0, 60),
                                                       Note(480, 64),
                                                       Note(240, 72),
                                                       Note(960, 88),
                                                       Note(1200, 96),
                                                       Note(1200, 100),
                                                       Note(0, 59),
                                                       Note(0, 65),
                                                       Note(0, 101)}))});
    const FiveFretRead read = ReadNotesMidi(file);
    ASSERT_TRUE(read.charts) << read.fault;
    const FiveFretCharts& c = *read.charts;
    // A beat is the tick divided by the division of 480: tick 480 is beat 1 and tick 240 is beat
    // 0.5.
    EXPECT_EQ(Beats(c.notes[Easy]), (std::vector<double>{0, 1}));
    EXPECT_EQ(Lanes(c.notes[Easy]), (std::vector<int>{1, 5}));
    EXPECT_EQ(Beats(c.notes[Medium]), (std::vector<double>{0.5}));
    EXPECT_EQ(Lanes(c.notes[Hard]), (std::vector<int>{5}));
    EXPECT_EQ(Lanes(c.notes[Expert]), (std::vector<int>{1, 5}));
    // 500000 microseconds per quarter note gives 60000000 / 500000 = 120 BPM.
    EXPECT_DOUBLE_EQ(c.tempo.BpmAt(0), 120);
}

// The bass track's note 96 must not reach Expert. Only PART GUITAR's notes 97 and 98 become lanes
// 2 and 3, and the tempo still comes from the first track.
TEST(NotesMidi, AFormat1FileTakesThePartGuitarTrackAndTheFirstTracksTempoMap) {
    const std::string tempoTrack = MidiTrack({NameEvent(0, "song"), TempoEvent(0, 400000), TempoEvent(1920, 600000)});
    const std::string bass = MidiTrack(Join({{NameEvent(0, "PART BASS")}, Note(0, 96)}));
    const std::string guitar = MidiTrack(Join({{NameEvent(0, "PART GUITAR")}, Note(1920, 97), Note(2880, 98, 960)}));
    const FiveFretRead read = ReadNotesMidi(MidiFile(1, 960, {tempoTrack, bass, guitar}));
    ASSERT_TRUE(read.charts) << read.fault;
    const FiveFretCharts& c = *read.charts;
    EXPECT_EQ(Beats(c.notes[Expert]), (std::vector<double>{2, 3}));
    EXPECT_EQ(Lanes(c.notes[Expert]), (std::vector<int>{2, 3}));
    // The third argument of the note at 2880 is 960 ticks, which is one beat at a division of 960.
    EXPECT_DOUBLE_EQ(c.notes[Expert][1].lengthBeats, 1.0);
    // The first track has 400000 µs (400 ms a beat) up to tick 1920 (beat 2), then 600 ms a beat.
    // So beat 2 is 2 × 400 = 800 ms and beat 3 is 800 + 600 = 1400 ms.
    EXPECT_DOUBLE_EQ(c.tempo.MsAt(2), 800);
    EXPECT_DOUBLE_EQ(c.tempo.MsAt(3), 1400);
}

TEST(NotesMidi, TracksWithoutNamesAreAllTheGuitarPartAndNamedOnesNeedPartGuitar) {
    const std::string tempoTrack = MidiTrack({TempoEvent(0, 500000)});
    // None of these tracks is named, so both note tracks count as guitar: 60 at tick 0 and 61 at
    // tick 96 become Easy lanes 1 and 2.
    const FiveFretRead unnamed =
        ReadNotesMidi(MidiFile(1, 96, {tempoTrack, MidiTrack(Note(0, 60)), MidiTrack(Note(96, 61))}));
    ASSERT_TRUE(unnamed.charts) << unnamed.fault;
    EXPECT_EQ(Lanes(unnamed.charts->notes[Easy]), (std::vector<int>{1, 2}));
    const FiveFretRead named =
        ReadNotesMidi(MidiFile(1, 96, {tempoTrack, MidiTrack(Join({{NameEvent(0, "PART BASS")}, Note(0, 60)}))}));
    EXPECT_FALSE(named.charts);
    EXPECT_EQ(named.fault, "its notes.mid has named tracks but none called PART GUITAR");
}

TEST(NotesMidi, RunningStatusAndNoteOnsOfVelocityZeroEndNotes) {
    // 90 3C 64 | (running) 3C 00 after 240 ticks | 3E 64 | 3E 00
    const std::string body = std::string("\x00\x90\x3C\x64", 4) + std::string("\x81\x70\x3C\x00", 4) +
                             std::string("\x00\x3E\x64", 3) + std::string("\x83\x60\x3E\x00", 4) +
                             std::string("\x00\xFF\x2F\x00", 4);
    // The track's length is written as a single byte after three zero bytes, which holds only
    // because the body is shorter than 256 bytes.
    const std::string track = std::string("MTrk\0\0\0", 7) + static_cast<char>(body.size()) + body;
    const FiveFretRead read = ReadNotesMidi(MidiFile(0, 480, {track}));
    ASSERT_TRUE(read.charts) << read.fault;
    const auto& easy = read.charts->notes[Easy];
    ASSERT_EQ(easy.size(), 2u);
    // The delta 81 70 is 128 + 112 = 240 ticks, half a beat at 480. The delta 83 60 is 3 × 128 +
    // 96 = 480 ticks, one beat. So the second note starts at beat 0.5 and lasts a whole beat.
    EXPECT_DOUBLE_EQ(easy[0].lengthBeats, 0.5);
    EXPECT_DOUBLE_EQ(easy[1].beat, 0.5);
    EXPECT_DOUBLE_EQ(easy[1].lengthBeats, 1.0);
}

TEST(NotesMidi, AnSmpteDivisionCountsTimeAndTheTemposPlaceTheBeats) {
    // 25 frames of 40 ticks: a tick is 1 ms. 120 BPM until 1000 ms, then 60.
    const uint16_t division = static_cast<uint16_t>((256 - 25) << 8 | 40);
    const std::string track =
        MidiTrack(Join({{TempoEvent(0, 500000), TempoEvent(1000, 1000000)}, Note(500, 60), Note(2000, 61)}));
    const FiveFretRead read = ReadNotesMidi(MidiFile(0, division, {track}));
    ASSERT_TRUE(read.charts) << read.fault;
    // At 120 BPM, 500 ms is beat 1. The tempo change at 1000 ms is beat 2, and at 60 BPM the next
    // 1000 ms add one beat, so 2000 ms is beat 3.
    EXPECT_EQ(Beats(read.charts->notes[Easy]), (std::vector<double>{1, 3}));
    EXPECT_DOUBLE_EQ(read.charts->tempo.MsAt(3), 2000);
}

TEST(NotesMidi, DamagedFilesGetASentence) {
    const std::string good = MidiTrack(Note(0, 60));
    struct Case {
        std::string bytes;
        const char* fault;
    };
    // Each damage must give no charts and exactly the listed sentence. The status case sends the
    // data byte 0x3C before any status byte, so running status has nothing to repeat.
    const Case cases[] = {
        {"RIFF....", "its notes.mid is not a Standard MIDI File"},
        {MidiFile(2, 480, {good}), "its notes.mid is a MIDI file of format 2, not 0 or 1"},
        {MidiFile(0, 0, {good}), "its notes.mid gives a division of 0 ticks per quarter note"},
        {MidiFile(0, 480, {good}).substr(0, 30), "its notes.mid ends in the middle of a track"},
        {MidiFile(0, 480, {MidiTrack({TempoEvent(0, 0)})}),
         "its notes.mid gives a tempo of 0 microseconds per quarter note"},
        {MidiFile(0, 480, {MidiTrack({{0, std::string("\x3C\x40", 2)}})}),
         "its notes.mid a track has data without a status byte"},
        {MidiFile(0, 480, {}), "its notes.mid holds no track"},
    };
    for (const Case& c : cases) {
        const FiveFretRead read = ReadNotesMidi(c.bytes);
        EXPECT_FALSE(read.charts) << c.fault;
        EXPECT_EQ(read.fault, c.fault);
    }
}

TEST(NotesChart, ReadsResolutionOffsetTemposAndTheFourDifficulties) {
    // After the byte-order mark, B values are thousandths of a BPM. Tick 768 at Resolution 192 is
    // beat 4. The note 2 at 192 with length 384 lasts 384 / 192 = 2 beats. Frets 5 and 7, the S
    // entry and the E entry give no note. EasyDoubleBass is not read as Easy.
    const std::string text =
        "\xEF\xBB\xBF[Song]\r\n{\r\n  Name = \"Chart Song\"\r\n  Artist = \"Someone\"\r\n  Offset = 0.25\r\n"
        "  Resolution = 192\r\n}\r\n[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 120000\r\n  768 = B 147530\r\n}\r\n"
        "[Events]\r\n{\r\n  0 = E \"section Intro\"\r\n}\r\n[ExpertSingle]\r\n{\r\n  0 = N 0 0\r\n  0 = N 4 0\r\n"
        "  192 = N 2 384\r\n  192 = N 5 0\r\n  288 = N 7 0\r\n  384 = S 2 192\r\n  480 = E solo\r\n}\r\n"
        "[EasySingle]\r\n{\r\n  96 = N 1 0\r\n}\r\n[EasyDoubleBass]\r\n{\r\n  0 = N 0 0\r\n}\r\n";
    const FiveFretRead read = ReadNotesChart(text);
    ASSERT_TRUE(read.charts) << read.fault;
    const FiveFretCharts& c = *read.charts;
    EXPECT_EQ(c.title, "Chart Song");
    EXPECT_EQ(c.artist, "Someone");
    EXPECT_EQ(c.offsetMs, 250.0);
    EXPECT_EQ(Beats(c.notes[Expert]), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(Lanes(c.notes[Expert]), (std::vector<int>{1, 5, 3}));
    EXPECT_DOUBLE_EQ(c.notes[Expert][2].lengthBeats, 2.0);
    EXPECT_EQ(Beats(c.notes[Easy]), (std::vector<double>{0.5}));
    EXPECT_TRUE(c.notes[Medium].empty());
    // At beat 3.9, just before the change at beat 4, the tempo is still 120 BPM.
    EXPECT_DOUBLE_EQ(c.tempo.BpmAt(3.9), 120);
    EXPECT_DOUBLE_EQ(c.tempo.BpmAt(4), 147.53);
}

TEST(NotesChart, UnreadableEntriesGetASentence) {
    struct Case {
        std::string text;
        const char* fault;
    };
    // Every entry here is wrong in exactly one way. The last case is built with an explicit length
    // of 7 so that its NUL byte stays in the string instead of ending it.
    const Case cases[] = {
        {"[Song]\n{\nResolution = 0\n}\n",
         "its notes.chart gives a Resolution of \"0\", not 1 to 1000000 ticks per beat"},
        {"[Song]\n{\nOffset = soon\n}\n",
         "its notes.chart gives an Offset of \"soon\", not a number of seconds within ±10 minutes"},
        {"[SyncTrack]\n{\n0 = B 0\n}\n", "its notes.chart gives a tempo outside 1..10000 BPM"},
        {"[SyncTrack]\n{\nx = B 120000\n}\n", "its notes.chart has a tempo entry it cannot read: \"x = B 120000\""},
        {"[Song]\n{\n}\n[ExpertSingle]\n{\n-5 = N 0 0\n}\n",
         "its notes.chart has a note it cannot read: \"-5 = N 0 0\""},
        {"just some text\n", "its notes.chart has neither a [Song] nor a [SyncTrack] section"},
        {std::string("[Song]\0", 7), "its notes.chart is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        const FiveFretRead read = ReadNotesChart(c.text);
        EXPECT_FALSE(read.charts) << c.fault;
        EXPECT_EQ(read.fault, c.fault);
    }
}
