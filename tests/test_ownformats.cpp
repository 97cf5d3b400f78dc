// Step files and beatmaps as song folders: found by the scan, listed with their charts'
// own names, kept in the cache, refused with one sentence; and played end to end through
// the play loop, every note pressed just after the time its file gives it: all GREAT.
#include <gtest/gtest.h>

#include <cmath>

#include "Game.h"
#include "SongFixtures.h"
#include "TestSupport.h"
#include "headless/HeadlessPlatform.h"
#include "play/OwnSongSetup.h"
#include "records/Catalogue.h"
#include "songs/OwnRecords.h"
#include "songs/SongCache.h"
#include "songs/SongFolder.h"
#include "songs/SongList.h"
#include "songs/SongScan.h"

namespace fs = std::filesystem;

namespace {

struct TimedNote {
    double ms;  // from the audio's first sample, as the file defines it
    int lane;   // 1..5
};

// A step file: 150 BPM, 96 from beat 6.5 (mid-measure), a stop of 0.4 s at beat 10 and one
// of 0.25 s at beat 17.5; beat 0 at 30 ms (#OFFSET -0.03); a note each eighth from beat 2
// to beat 40, in measures of 8 rows. `expected` gets each note's time by the file's rules.
std::string StepFileText(std::vector<TimedNote>& expected) {
    const auto timeOf = [](double beat) {
        double ms = 30 + std::min(beat, 6.5) * 400 + std::max(beat - 6.5, 0.0) * 625;
        if (beat > 10) ms += 400;
        if (beat > 17.5) ms += 250;
        return ms;
    };
    std::string text =
        "#TITLE:Stepping;\n#ARTIST:Tester;\n#MUSIC:Song.OGG;\n#OFFSET:-0.030;\n"
        "#BPMS:0=150,6.5=96;\n#STOPS:10=0.4,17.5=0.25;\n"
        "#NOTES:\n  pump-single:\n  :\n  Hard:\n  9:\n  :\n";
    int n = 0;
    for (int measure = 0; measure < 10; ++measure) {
        for (int row = 0; row < 8; ++row) {
            const double beat = measure * 4 + row * 0.5;
            std::string line = "00000";
            if (beat >= 2) {
                const int lane = 1 + (n * 3 + n / 5) % 5;
                line[static_cast<size_t>(lane - 1)] = '1';
                expected.push_back({timeOf(beat), lane});
                ++n;
            }
            text += line + "\n";
        }
        text += measure < 9 ? ",\n" : ";\n";
    }
    return text;
}

// A five-key beatmap: its first timing point at -40 ms (130 BPM), one at 8003 ms (160 BPM,
// off the earlier sixteenths); a note each eighth of a beat from 500 ms, at whole
// milliseconds as beatmaps give them, some held.
std::string BeatmapText(std::vector<TimedNote>& expected, const std::string& version) {
    std::string text =
        "osu file format v14\n\n[General]\nAudioFilename: audio.mp3\nMode: 3\n\n[Metadata]\n"
        "Title:Mapped\nArtist:Tester\nCreator:Us\nVersion:" +
        version +
        "\n\n[Difficulty]\nCircleSize:5\n\n[TimingPoints]\n-40,461.538461538462,4,2,0,70,1,0\n"
        "4000,-50,4,2,0,70,0,0\n8003,375,4,2,0,70,1,0\n\n[HitObjects]\n";
    int n = 0;
    for (double ms = -40 + 461.538461538462; ms < 15000; ++n) {
        const int column = (n * 2 + n / 3) % 5;
        const long whole = std::lround(ms);
        const bool held = n % 7 == 3;
        text += std::to_string(column * 102 + 51) + ",192," + std::to_string(whole) + (held ? ",128,0," : ",1,0,") +
                (held ? std::to_string(whole + 300) + ":" : "") + "0:0:0:0:\n";
        expected.push_back({static_cast<double>(whole), column + 1});
        const double next = ms + (ms < 8003 ? 461.538461538462 : 375) / 2;
        ms = ms < 8003 && next > 8003 - 1 ? 8003 : next;
    }
    return text;
}

// Presses each expected note's lane `late` ms after its time in the music.
class FileTimedPlayer : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    std::vector<TimedNote> notes;
    int late = 1;

    void SetCaption(const std::string& text) override {
        HeadlessPlatform::SetCaption(text);
        if (notes.empty() || PreparedStemSets().empty() || tapped_) return;
        tapped_ = true;
        const uint32_t audioStart = PreparedStemSets().back().startTick;
        for (const TimedNote& note : notes)
            Tap(audioStart + static_cast<uint32_t>(std::lround(note.ms) + late), note.lane - 1, 20);
        Tap(audioStart + static_cast<uint32_t>(std::lround(notes.back().ms)) + 5000, KeyZ);  // leaves the results
    }

private:
    bool tapped_ = false;
};

void PlayAllGreat(const std::string& folder, int difficulty, const std::vector<TimedNote>& notes,
                  const std::string& label) {
    const SongCharts read = ReadSongCharts(folder, "Pack");
    ASSERT_EQ(read.entry.fault, "");
    ASSERT_LT(static_cast<size_t>(difficulty), read.charts.size());
    ASSERT_TRUE(read.charts[static_cast<size_t>(difficulty)]);
    const StepChart& chart = read.charts[static_cast<size_t>(difficulty)]->chart;
    ASSERT_EQ(NoteCountOf(chart), static_cast<int>(notes.size()));

    TempAppFolder app;
    FileTimedPlayer platform;
    platform.notes = notes;
    Game game(platform, app.Path());
    InitSongTable(game.catalogue);
    platform.SetTimeLimit(platform.Now() + 600000);
    game.own.recordsFile = app.Data() + OwnRecordsFileName;
    ASSERT_TRUE(PlayOwnChart(game, read.entry, difficulty));
    EXPECT_EQ(game.chart.NoteCount, static_cast<int>(notes.size()));
    EXPECT_EQ(game.play.GreatCount, static_cast<int>(notes.size()));
    EXPECT_EQ(game.ResultCode.substr(0, 2), "11");  // MAX
    const OwnRecordsFile file = ReadOwnRecordsFile(game.own.recordsFile);
    ASSERT_EQ(file.read.records.size(), 1u);
    EXPECT_EQ(file.read.records.begin()->second.label, label);
    ASSERT_EQ(platform.PreparedStemSets().size(), 1u);
    EXPECT_EQ(platform.PreparedStemSets().back().paths.size(), 1u);
}

}  // namespace

TEST(OwnFormatPlay, AStepFileWithATempoChangeMidMeasureAndStopsPlaysAllGreatOnTheFilesTimes) {
    ScratchFolder songs("vq-ownformats-sm");
    const std::string folder = songs / "Pack/Stepping";
    std::vector<TimedNote> notes;
    WriteBytes(folder + "/stepping.sm", StepFileText(notes));
    WriteBytes(folder + "/song.ogg", "audio");  // #MUSIC names it in another case
    PlayAllGreat(folder, 0, notes, "Pack / Stepping / Hard 9");
}

TEST(OwnFormatPlay, ABeatmapWhoseFirstTimingPointIsBeforeTheAudioPlaysAllGreatOnItsTimes) {
    ScratchFolder songs("vq-ownformats-osu");
    const std::string folder = songs / "Pack/Mapped";
    std::vector<TimedNote> notes;
    WriteBytes(folder + "/mapped [Easy].osu", BeatmapText(notes, "Easy"));
    std::vector<TimedNote> otherNotes;
    WriteBytes(folder + "/mapped [Hard].osu", BeatmapText(otherNotes, "Hard"));
    WriteBytes(folder + "/audio.mp3", "audio");
    PlayAllGreat(folder, 1, notes, "Pack / Mapped / Hard");
}

TEST(OwnFormatFolders, StepFilesAndBeatmapsAreSongsListedWithTheirChartsNamesAndCached) {
    ScratchFolder root("vq-ownformats-scan");
    const std::string songs = root / "songs";
    const std::string cache = root / "cache/songs.cache";
    const std::string fixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/songfiles/";
    // A .ssc beside the .sm it replaced: the .ssc is the song.
    fs::create_directories(songs + "/Steps/Own Timing");
    fs::copy_file(fixtures + "per-chart-timing.ssc", songs + "/Steps/Own Timing/own.ssc");
    fs::copy_file(fixtures + "stop.sm", songs + "/Steps/Own Timing/own.sm");
    WriteBytes(songs + "/Steps/Own Timing/song.ogg", "audio");
    // Two beatmaps of five keys and one of seven: one song of two charts.
    fs::create_directories(songs + "/Maps/Before Zero");
    fs::copy_file(fixtures + "negative-first-point.osu", songs + "/Maps/Before Zero/a.osu");
    std::string other = ReadFile(fixtures + "negative-first-point.osu");
    other.replace(other.find("Version:5K Normal"), 17, "Version:5K Hyper");
    WriteBytes(songs + "/Maps/Before Zero/b.osu", other);
    fs::copy_file(fixtures + "seven-keys.osu", songs + "/Maps/Before Zero/c.osu");
    WriteBytes(songs + "/Maps/Before Zero/audio.mp3", "audio");
    // Music the game does not play; and a step file of no five-panel chart.
    fs::create_directories(songs + "/Steps/Wave");
    std::string wave = ReadFile(fixtures + "stop.sm");
    wave.replace(wave.find("song.ogg"), 8, "song.wav");
    WriteBytes(songs + "/Steps/Wave/wave.sm", wave);
    WriteBytes(songs + "/Steps/Wave/song.wav", "audio");
    WriteBytes(songs + "/Steps/Dance/dance.sm", "#TITLE:Dance;#NOTES:dance-single::Hard:3::1000\n;");

    ScanProgress progress;
    const SongLibrary library = ScanSongs({songs}, cache, &progress);
    EXPECT_EQ(progress.songs.load(), 4);
    EXPECT_EQ(SongListText(library, {songs}),
              "Songs folders: " + songs +
                  "\n"
                  "Maps: Before Zero (Fixture): 5K Normal ♪2, 5K Hyper ♪2\n"
                  "  not offered: its c.osu is a beatmap of 7 keys, not five.\n"
                  "Steps: Own Timing (Fixture): Easy 3 ♪1, Hard 8 ♪2\n"
                  "  not offered: its dance-single chart is not of five panels and not offered.\n"
                  "2 songs to play, 2 that cannot be played.\n"
                  "Cannot be played:\n"
                  "  " +
                  songs +
                  "/Steps/Dance: it has no five-panel (pump-single) chart with notes (its dance-single "
                  "chart is not of five panels and not offered).\n"
                  "  " +
                  songs +
                  "/Steps/Wave: its audio song.wav is not Ogg Vorbis, Opus or MP3 (.ogg, .opus, .mp3), "
                  "which the game plays.\n");
    for (const SongEntry& song : library.songs)
        if (song.title == "Own Timing") {
            EXPECT_EQ(song.chartFile, "own.ssc");
            EXPECT_EQ(song.stems, std::vector<std::string>{"song.ogg"});
        }

    // Read again from the cache, the same list.
    ScanProgress again;
    const SongLibrary cached = ScanSongs({songs}, cache, &again);
    EXPECT_EQ(again.read.load(), 0);
    EXPECT_EQ(SongListText(cached, {songs}), SongListText(library, {songs}));
    // A cache of the earlier version is not read: every folder is read again.
    std::string text = ReadFile(cache);
    text.replace(0, text.find('\n'), "vellquillonde song cache 1");
    WriteBytes(cache, text);
    ScanProgress older;
    ScanSongs({songs}, cache, &older);
    EXPECT_EQ(older.read.load(), 4);
}
