// Checks of the content the game ships: the sixteen charts load with the game's own loader,
// name files that exist, carry the tempo map of their music, start after a bar of lead-in,
// end after the music, get denser with the level, and can be played to MAX.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Game.h"
#include "TestSupport.h"
#include "chart/ChartLoader.h"
#include "platform/HeadlessPlatform.h"
#include "play/PlayLoop.h"
#include "play/SongSetup.h"
#include "records/Catalogue.h"

namespace {

const fs::path ShippedData = fs::path(VQ_GAME_DIR) / "data";

// What a test needs of a standard MIDI file: its resolution, tempo map, meter and end.
struct MidiSummary {
    int ticksPerQuarter = 0;
    std::vector<std::pair<long, long>> tempos;  // (tick, microseconds per quarter)
    int beatsPerBar = 4;
    long lastNoteOff = 0;
    std::map<long, int> melody;  // tick -> key of the notes on the first channel, our tunes' melody
};

uint32_t ReadVarLen(const std::string& d, size_t& i) {
    uint32_t value = 0;
    while (i < d.size()) {
        auto b = static_cast<unsigned char>(d[i++]);
        value = (value << 7) | (b & 0x7F);
        if (b < 0x80) break;
    }
    return value;
}

uint32_t BigEndian(const std::string& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | static_cast<unsigned char>(d.at(at + k));
    return v;
}

std::optional<MidiSummary> ReadMidi(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (d.size() < 14 || d.compare(0, 4, "MThd") != 0) return std::nullopt;
    MidiSummary midi;
    const int tracks = static_cast<int>(BigEndian(d, 10, 2));
    midi.ticksPerQuarter = static_cast<int>(BigEndian(d, 12, 2));
    size_t pos = 8 + BigEndian(d, 4, 4);
    for (int t = 0; t < tracks; ++t) {
        const size_t end = pos + 8 + BigEndian(d, pos + 4, 4);
        size_t i = pos + 8;
        long tick = 0;
        unsigned char status = 0;
        while (i < end) {
            tick += ReadVarLen(d, i);
            auto b = static_cast<unsigned char>(d.at(i));
            if (b == 0xFF) {
                const auto kind = static_cast<unsigned char>(d.at(i + 1));
                i += 2;
                const uint32_t n = ReadVarLen(d, i);
                if (kind == 0x51) midi.tempos.emplace_back(tick, static_cast<long>(BigEndian(d, i, 3)));
                if (kind == 0x58) midi.beatsPerBar = static_cast<unsigned char>(d.at(i));
                i += n;
            } else if (b == 0xF0 || b == 0xF7) {
                ++i;
                i += ReadVarLen(d, i);
            } else {
                if (b & 0x80) status = b, ++i;
                const int type = status & 0xF0;
                const bool noteOff = type == 0x80 || (type == 0x90 && d.at(i + 1) == 0);
                if (noteOff) midi.lastNoteOff = std::max(midi.lastNoteOff, tick);
                if (status == 0x90 && !noteOff) midi.melody[tick] = static_cast<unsigned char>(d.at(i));
                i += (type == 0xC0 || type == 0xD0) ? 1 : 2;
            }
        }
        pos = end;
    }
    std::stable_sort(midi.tempos.begin(), midi.tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return midi;
}

// The MIDI file a chart's music comes from: the music itself, or for an MP3 the MIDI it
// was rendered from, kept with the sources.
fs::path MidiSourceOf(const std::string& musicFile) {
    const std::string stem = musicFile.substr(0, musicFile.size() - 4);
    if (musicFile.ends_with(".mid")) return ShippedData / musicFile;
    return fs::path(VQ_SOURCE_DIR) / "content" / "music" / (stem + ".mid");
}

struct ShippedChart {
    int song = 0;  // catalogue index
    SongInfo info;
    std::unique_ptr<LoadedChart> chart = std::make_unique<LoadedChart>();
    std::vector<std::string> messages;
    bool loaded = false;
};

// Loads a catalogue song's chart with the game's loader, from a copy of the shipped file.
ShippedChart LoadShipped(int song) {
    ShippedChart out;
    TempAppFolder folder;
    HeadlessPlatform platform;
    platform.SetTimeLimit(60000);
    auto game = std::make_unique<Game>(platform, folder.Path());
    InitSongTable(game->catalogue);
    out.song = song;
    out.info = game->catalogue.SongTable[song];
    folder.CopyShipped(out.info.ChartFile);
    out.loaded = LoadChart(*game, out.info.ChartFile);
    *out.chart = game->chart;
    for (const auto& m : platform.Messages()) out.messages.push_back(m.text);
    return out;
}

std::vector<std::pair<int, int>> TempoEntries(const LoadedChart& chart) {
    std::vector<std::pair<int, int>> entries;
    for (int j = 0; j < ChartArraySize && chart.TempoValues[j] != 0; ++j)
        entries.emplace_back(chart.TempoSteps[j], chart.TempoValues[j]);
    return entries;
}

// Playing time of the chart in seconds: each step lasts 15 / tempo seconds.
double ChartSeconds(const LoadedChart& chart) {
    const auto tempos = TempoEntries(chart);
    double seconds = 0;
    size_t next = 1;
    int bpm = tempos.at(0).second;
    for (int s = 0; s < chart.TotalSteps; ++s) {
        if (next < tempos.size() && tempos[next].first == s) bpm = tempos[next++].second;
        seconds += 15.0 / bpm;
    }
    return seconds;
}

double NotesPerSecond(const LoadedChart& chart) {
    return chart.NoteCount / ChartSeconds(chart);
}

int FirstNoteStep(const LoadedChart& chart) {
    for (int s = 0; s < chart.TotalSteps; ++s)
        if (chart.NoteSteps[s] != 0) return s;
    return -1;
}

class ShippedCharts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        charts_ = new std::vector<ShippedChart>;
        for (int song = 0; song < CatalogueSongs; ++song) charts_->push_back(LoadShipped(song));
    }
    static void TearDownTestSuite() {
        delete charts_;
        charts_ = nullptr;
    }
    static std::vector<ShippedChart>* charts_;
};
std::vector<ShippedChart>* ShippedCharts::charts_ = nullptr;

}  // namespace

TEST_F(ShippedCharts, LoadWithTheGamesLoaderWithinTheStepLimit) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        EXPECT_TRUE(c.loaded);
        EXPECT_TRUE(c.messages.empty()) << c.messages.front();
        EXPECT_EQ(c.chart->ChartName, c.info.ChartFile);
        EXPECT_GT(c.chart->NoteCount, 0);
        EXPECT_LE(c.chart->TotalSteps, MaxChartSteps);
        EXPECT_EQ(c.chart->Header.Title, c.info.Title) << "the chart and the catalogue name the song alike";
        for (int s = 1; s < c.chart->TotalSteps; ++s)
            ASSERT_TRUE(c.chart->NoteSteps[s] == 0 || c.chart->NoteSteps[s] <= 5);
    }
}

TEST_F(ShippedCharts, EveryFileTheyNameIsShipped) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const ChartHeader& h = c.chart->Header;
        EXPECT_TRUE(fs::is_regular_file(ShippedData / c.info.Picture)) << c.info.Picture;
        EXPECT_TRUE(fs::is_regular_file(ShippedData / h.MusicFile)) << h.MusicFile;
        EXPECT_TRUE(h.MusicFile.ends_with(".mid") || h.MusicFile.ends_with(".mp3")) << h.MusicFile;
        for (const std::string* name : {&h.BackgroundImage, &h.ObjectImage}) {
            if (!name->empty()) {
                EXPECT_TRUE(fs::is_regular_file(ShippedData / *name)) << *name;
            }
        }
    }
}

TEST_F(ShippedCharts, HardVersionsUseTheirTwinsMusic) {
    for (int song = 0; song < 8; ++song) {
        const ShippedChart& normal = (*charts_)[song];
        const ShippedChart& hard = (*charts_)[HardTwin[song]];
        EXPECT_EQ(normal.chart->Header.MusicFile, hard.chart->Header.MusicFile) << normal.info.Code;
    }
}

TEST_F(ShippedCharts, TempoEntriesMatchTheMusicsTempoMap) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value()) << MidiSourceOf(c.chart->Header.MusicFile);
        const int ticksPerStep = midi->ticksPerQuarter / 4;
        std::vector<std::pair<int, int>> fromMidi;
        for (const auto& [tick, micros] : midi->tempos) {
            ASSERT_EQ(tick % ticksPerStep, 0) << "a tempo change between two steps";
            fromMidi.emplace_back(static_cast<int>(tick / ticksPerStep),
                                  static_cast<int>(std::lround(60000000.0 / static_cast<double>(micros))));
        }
        EXPECT_EQ(TempoEntries(*c.chart), fromMidi);
        EXPECT_EQ(std::to_string(fromMidi.at(0).second), c.info.BpmLabel) << "the label is the starting tempo";
        // A bar of lead-in before the first note, and the chart outlasts the music.
        EXPECT_GE(FirstNoteStep(*c.chart), 4 * midi->beatsPerBar);
        EXPECT_GT(c.chart->TotalSteps * ticksPerStep, midi->lastNoteOff);
    }
}

TEST_F(ShippedCharts, LanesFollowTheMelodysContour) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        const long ticksPerStep = midi->ticksPerQuarter / 4;
        // Successive chart notes on melody notes: when both the lane and the pitch move,
        // they should mostly move the same way.
        int lastLane = 0, lastKey = 0, moves = 0, agreeing = 0, onMelody = 0;
        for (int s = 0; s < c.chart->TotalSteps; ++s) {
            const int lane = c.chart->NoteSteps[s];
            const auto note = midi->melody.find(s * ticksPerStep);
            if (lane == 0 || note == midi->melody.end()) continue;
            ++onMelody;
            if (lastLane != 0 && lane != lastLane && note->second != lastKey) {
                ++moves;
                agreeing += (lane > lastLane) == (note->second > lastKey);
            }
            lastLane = lane;
            lastKey = note->second;
        }
        EXPECT_GT(onMelody, c.chart->NoteCount / 3) << "most notes come from the melody";
        ASSERT_GT(moves, 20);
        EXPECT_GE(agreeing, moves * 6 / 10) << agreeing << " of " << moves;
    }
}

TEST_F(ShippedCharts, EveryTuneLastsNinetyToHundredFiftySeconds) {
    for (int song = 0; song < 8; ++song) {
        const ShippedChart& c = (*charts_)[song];
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        double seconds = 0;
        for (size_t k = 0; k < midi->tempos.size(); ++k) {
            const long from = midi->tempos[k].first;
            const long to = k + 1 < midi->tempos.size() ? midi->tempos[k + 1].first : midi->lastNoteOff;
            seconds += static_cast<double>(std::min(to, midi->lastNoteOff) - from) / midi->ticksPerQuarter *
                       static_cast<double>(midi->tempos[k].second) / 1e6;
        }
        EXPECT_GE(seconds, 90.0) << c.info.Code;
        EXPECT_LE(seconds, 150.0) << c.info.Code;
    }
}

TEST_F(ShippedCharts, AtLeastOneTuneChangesTempoInTheMiddle) {
    int changing = 0;
    for (const ShippedChart& c : *charts_) changing += TempoEntries(*c.chart).size() > 1;
    EXPECT_GE(changing, 2) << "a tune and its hard version";
}

TEST_F(ShippedCharts, NoteDensityRisesWithTheLevel) {
    for (const ShippedChart& a : *charts_) {
        for (const ShippedChart& b : *charts_) {
            if (std::stoi(a.info.Level) < std::stoi(b.info.Level)) {
                EXPECT_LT(NotesPerSecond(*a.chart), NotesPerSecond(*b.chart))
                    << a.info.ChartFile << " (level " << a.info.Level << ") against " << b.info.ChartFile << " (level "
                    << b.info.Level << ")";
            }
        }
    }
    for (int song = 0; song < 8; ++song) {
        const ShippedChart& normal = (*charts_)[song];
        const ShippedChart& hard = (*charts_)[HardTwin[song]];
        EXPECT_GT(NotesPerSecond(*hard.chart), 1.15 * NotesPerSecond(*normal.chart)) << normal.info.Code;
    }
    // The ends of the scale: about 1.5 notes a second at level 1, about 7 at level 7.
    for (const ShippedChart& c : *charts_) {
        const double expected = 1.5 + (std::stoi(c.info.Level) - 1) * 5.5 / 6;
        EXPECT_NEAR(NotesPerSecond(*c.chart), expected, 0.5) << c.info.ChartFile;
    }
}

namespace {

// A player who strikes every note's lane the moment its step is drawn, and leaves the
// result screen with Z once the chart is over.
class PerfectPlayer : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    void Present(const Surface& window) override {
        HeadlessPlatform::Present(window);
        if (!game || game->play.StepCount == lastStep_) return;
        lastStep_ = game->play.StepCount;
        const uint8_t lane = game->play.PlayNotes[static_cast<size_t>(lastStep_)];
        if (lane != 0) Tap(Now(), lane - 1, 25);
        if (lastStep_ == game->chart.TotalSteps) Script("at " + std::to_string(Now() + 4000) + " tap Z");
    }
    const Game* game = nullptr;

private:
    int lastStep_ = -1;
};

}  // namespace

TEST(ShippedChartPlay, APerfectKeyScriptReachesMaxOnEveryChart) {
    for (int song = 0; song < CatalogueSongs; ++song) {
        TempAppFolder folder;
        PerfectPlayer platform;
        Game game(platform, folder.Path());
        platform.game = &game;
        InitSongTable(game.catalogue);
        const SongInfo& info = game.catalogue.SongTable[song];
        SCOPED_TRACE(info.ChartFile);
        folder.CopyShipped(info.ChartFile);
        ASSERT_TRUE(LoadChart(game, info.ChartFile));
        const ChartHeader header = game.chart.Header;
        for (const std::string& name : {info.Picture, header.MusicFile, header.BackgroundImage, header.ObjectImage})
            if (!name.empty()) folder.CopyShipped(name);
        game.SelectedSong = static_cast<int16_t>(song);
        game.GameMode = FreeMode;
        platform.SetTimeLimit(platform.Now() + 200000);

        ASSERT_TRUE(SetUpSong(game));

        EXPECT_TRUE(platform.Messages().empty()) << platform.Messages().front().text;
        if (!header.BackgroundImage.empty()) {
            // The background picture was read (whatever its format): its status strip ends
            // in a coloured line at row 31.
            EXPECT_NE(game.PicBG.At(160, 31), Colour::Black) << header.BackgroundImage;
        }
        EXPECT_EQ(game.play.GreatCount, game.chart.NoteCount);
        EXPECT_EQ(game.ResultCode.substr(0, 2), "11") << game.ResultCode;
        EXPECT_EQ(game.catalogue.SongTable[song].BestRank, 11);
    }
}
