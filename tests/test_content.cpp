// Checks of the content the game ships: the sixteen charts load with the game's own loader,
// name files that exist, start after a bar of lead-in and end after the music; the music's
// tempo map lays its sixteenths on the game's step clock; every chart note sits on a sound
// the player hears; the charts keep the rules of their level (runs, phrase rests, lanes,
// lighter intros and bridges) and grow harder with it; and they can be played to MAX.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Game.h"
#include "TestSupport.h"
#include "chart/ChartLoader.h"
#include "headless/HeadlessPlatform.h"
#include "play/PlayLoop.h"
#include "play/SongSetup.h"
#include "play/StepClock.h"
#include "records/Catalogue.h"

namespace {

const fs::path ShippedData = fs::path(VQ_GAME_DIR) / "data";

struct NoteOn {
    long tick;
    int channel, key, velocity;
    int program;  // the channel's General MIDI program (0-based) when the note starts
};

// What a test needs of a standard MIDI file: its resolution, tempo map, meter, section
// markers, note-ons and end.
struct MidiSummary {
    int ticksPerQuarter = 0;
    std::vector<std::pair<long, long>> tempos;  // (tick, microseconds per quarter)
    int beatsPerBar = 4;
    long lastNoteOff = 0;
    std::vector<std::pair<long, std::string>> markers;  // (tick, section kind)
    std::vector<NoteOn> notes;

    // The time of a tick in microseconds times ticksPerQuarter, exact in integers.
    int64_t ScaledMicros(long tick) const {
        int64_t scaled = 0;
        for (size_t k = 0; k < tempos.size() && tempos[k].first < tick; ++k) {
            const long to = k + 1 < tempos.size() ? std::min(tempos[k + 1].first, tick) : tick;
            scaled += static_cast<int64_t>(to - tempos[k].first) * tempos[k].second;
        }
        return scaled;
    }
    double Ms(long tick) const { return static_cast<double>(ScaledMicros(tick)) / ticksPerQuarter / 1000.0; }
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
    std::array<int, 16> programs{};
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
                if (kind == 0x06) midi.markers.emplace_back(tick, d.substr(i, n));
                i += n;
            } else if (b == 0xF0 || b == 0xF7) {
                ++i;
                i += ReadVarLen(d, i);
            } else {
                if (b & 0x80) status = b, ++i;
                const int type = status & 0xF0;
                const bool noteOff = type == 0x80 || (type == 0x90 && d.at(i + 1) == 0);
                if (noteOff) midi.lastNoteOff = std::max(midi.lastNoteOff, tick);
                if (type == 0xC0) programs[status & 0x0F] = static_cast<unsigned char>(d.at(i));
                if (type == 0x90 && !noteOff)
                    midi.notes.push_back({tick, status & 0x0F, static_cast<unsigned char>(d.at(i)),
                                          static_cast<unsigned char>(d.at(i + 1)), programs[status & 0x0F]});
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

namespace {

int TicksPerStep(const MidiSummary& midi) {
    return midi.ticksPerQuarter / 4;
}

// The step a note-on belongs to: the files play every note a little before its step, so
// that it sounds at the step's start.
int StepOfTick(const MidiSummary& midi, long tick) {
    return static_cast<int>((tick + TicksPerStep(midi) / 2) / TicksPerStep(midi));
}

// Sounds a chart may follow: the melody (channel 1), the timpani (channel 6), and on the
// drum channel the kick, the snares and claps, the side stick, the timbales and the high
// conga. Never the chords, the bass, the pad, the arpeggio, the hi-hats or the cymbals.
bool Audible(const NoteOn& n) {
    static const std::set<int> drums = {35, 36, 37, 38, 39, 40, 63, 65, 66};
    return n.channel == 0 || n.channel == 5 || (n.channel == 9 && drums.count(n.key) > 0);
}

// How early the files send a note: 2 ms for the synthesizer's block, 3.5 ms for the
// violin (program 40), whose bowed attack speaks later than the rest.
double LeadMsOf(const NoteOn& n) {
    return n.channel != 9 && n.program == 40 ? 3.5 : 2.0;
}

struct Section {
    std::string kind;
    int first = 0, end = 0;  // steps
};

std::vector<Section> SectionsOf(const MidiSummary& midi, int totalSteps) {
    std::vector<Section> sections;
    for (const auto& [tick, kind] : midi.markers) {
        if (!sections.empty()) sections.back().end = StepOfTick(midi, tick);
        sections.push_back({kind, StepOfTick(midi, tick), totalSteps});
    }
    return sections;
}

// The figures the content report prints, computed here from the loaded chart.
struct ChartFigures {
    std::vector<int> steps;  // steps holding a note
    double mean = 0, peak = 0, difficulty = 0;
    int longestRun = 0;
    std::array<int, 6> lanes{};
};

ChartFigures FiguresOf(const LoadedChart& chart) {
    ChartFigures f;
    const std::vector<int32_t> start = StepStartTimes(chart);
    for (int s = 0; s < chart.TotalSteps; ++s)
        if (chart.NoteSteps[s] != 0) f.steps.push_back(s), ++f.lanes[chart.NoteSteps[s]];
    const auto at = [&](size_t k) { return start[static_cast<size_t>(f.steps[k])]; };
    f.mean = static_cast<double>(f.steps.size()) / ((at(f.steps.size() - 1) - at(0)) / 1000.0);
    size_t from = 0, densest = 0;
    int run = 1;
    f.longestRun = 1;
    for (size_t k = 0; k < f.steps.size(); ++k) {
        while (at(k) - at(from) >= 2000) ++from;
        densest = std::max(densest, k - from + 1);
        if (k > 0) run = f.steps[k] - f.steps[k - 1] == 1 ? run + 1 : 1;
        f.longestRun = std::max(f.longestRun, run);
    }
    f.peak = static_cast<double>(densest) / 2.0;
    f.difficulty = 0.6 * f.mean + 0.4 * f.peak + 0.08 * f.longestRun;
    return f;
}

}  // namespace

TEST_F(ShippedCharts, TheMusicsSixteenthsFallOnTheStepClock) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value()) << MidiSourceOf(c.chart->Header.MusicFile);
        EXPECT_EQ(std::to_string(c.chart->TempoValues[0]), c.info.BpmLabel) << "the label is the starting tempo";
        // Step s of the file starts exactly where the game's clock starts step s: the
        // whole milliseconds of every interval, hundredths carried, tempo changes included.
        const std::vector<int32_t> start = StepStartTimes(*c.chart);
        const long lastTick = midi->lastNoteOff;
        for (int s = 0; s <= c.chart->TotalSteps && static_cast<long>(s) * TicksPerStep(*midi) <= lastTick; ++s)
            ASSERT_EQ(midi->ScaledMicros(static_cast<long>(s) * TicksPerStep(*midi)),
                      static_cast<int64_t>(start[static_cast<size_t>(s)]) * 1000 * midi->ticksPerQuarter)
                << "step " << s;
        // A bar of lead-in before the first note, and the chart outlasts the music.
        EXPECT_GE(FiguresOf(*c.chart).steps.front(), 4 * midi->beatsPerBar);
        EXPECT_GT(c.chart->TotalSteps * TicksPerStep(*midi), midi->lastNoteOff);
    }
}

TEST_F(ShippedCharts, EveryNoteSitsOnASoundThePlayerHears) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        const std::vector<int32_t> start = StepStartTimes(*c.chart);
        // Every note of an audible part written its part's lead (to within half a tick of
        // the step before) ahead of a step's start: the synthesizer sounds it about a 1.45 ms
        // block later, at the start.
        std::set<int> heard;
        for (const NoteOn& n : midi->notes) {
            if (!Audible(n)) continue;
            const int s = StepOfTick(*midi, n.tick);
            if (s < 1 || s > c.chart->TotalSteps) continue;
            const double before = start[static_cast<size_t>(s)] - midi->Ms(n.tick);
            const double halfTick =
                (start[static_cast<size_t>(s)] - start[static_cast<size_t>(s - 1)]) / 2.0 / TicksPerStep(*midi);
            if (std::abs(before - LeadMsOf(n)) <= halfTick + 1e-9) heard.insert(s);
        }
        std::vector<int> off;
        for (int s : FiguresOf(*c.chart).steps)
            if (heard.count(s) == 0) off.push_back(s);
        EXPECT_TRUE(off.empty()) << off.size() << " notes where nothing the player hears starts, the first at step "
                                 << off.front();
    }
}

TEST_F(ShippedCharts, ChartsKeepTheRulesOfTheirLevel) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const int level = std::stoi(c.info.Level);
        const ChartFigures f = FiguresOf(*c.chart);
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        const int bar = 4 * midi->beatsPerBar;

        EXPECT_LE(f.longestRun, level <= 3 ? 4 : level <= 5 ? 8 : 16) << "run of sixteenths";
        for (int lane = 1; lane <= 5; ++lane) {
            const double share = static_cast<double>(f.lanes[static_cast<size_t>(lane)]) / f.steps.size();
            EXPECT_GE(share, 0.10) << "lane " << lane;
            EXPECT_LE(share, 0.30) << "lane " << lane;
        }
        // Up to level 4, the last beat of every two-bar phrase (from bar 1 on) is a rest.
        if (level <= 4) {
            for (int s : f.steps)
                EXPECT_LT((s - bar) % (2 * bar), 2 * bar - 4) << "note in a phrase's rest, step " << s;
        }
        // A chorus is denser than any intro or bridge by half at least; a break has at
        // most a note a bar.
        const std::vector<int32_t> start = StepStartTimes(*c.chart);
        std::map<std::string, double> densest;
        for (const Section& sec : SectionsOf(*midi, c.chart->TotalSteps)) {
            const auto notes =
                std::count_if(f.steps.begin(), f.steps.end(), [&](int s) { return s >= sec.first && s < sec.end; });
            if (sec.kind == "break") {
                EXPECT_LE(notes, (sec.end - sec.first) / bar) << "break at step " << sec.first;
                continue;
            }
            const double seconds =
                (start[static_cast<size_t>(sec.end)] - start[static_cast<size_t>(sec.first)]) / 1000.0;
            densest[sec.kind] = std::max(densest[sec.kind], notes / seconds);
        }
        ASSERT_GT(densest["chorus"], 0.0);
        for (const char* light : {"intro", "bridge"}) {
            if (densest.count(light)) {
                EXPECT_GE(densest["chorus"], 1.5 * densest[light]) << light;
            }
        }
    }
}

TEST_F(ShippedCharts, DifficultyRisesWithTheLevel) {
    for (const ShippedChart& a : *charts_) {
        for (const ShippedChart& b : *charts_) {
            if (std::stoi(a.info.Level) < std::stoi(b.info.Level)) {
                EXPECT_LT(FiguresOf(*a.chart).difficulty, FiguresOf(*b.chart).difficulty)
                    << a.info.ChartFile << " (level " << a.info.Level << ") against " << b.info.ChartFile << " (level "
                    << b.info.Level << ")";
            }
        }
    }
}

TEST_F(ShippedCharts, LanesFollowTheMelodysContour) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        std::map<int, int> melody;  // step -> key
        for (const NoteOn& n : midi->notes)
            if (n.channel == 0) melody[StepOfTick(*midi, n.tick)] = n.key;
        // Successive chart notes on melody notes: when both the lane and the pitch move,
        // they should mostly move the same way.
        int lastLane = 0, lastKey = 0, moves = 0, agreeing = 0, onMelody = 0;
        for (int s : FiguresOf(*c.chart).steps) {
            const int lane = c.chart->NoteSteps[static_cast<size_t>(s)];
            const auto note = melody.find(s);
            if (note == melody.end()) continue;
            ++onMelody;
            if (lastLane != 0 && lane != lastLane && note->second != lastKey) {
                ++moves;
                agreeing += (lane > lastLane) == (note->second > lastKey);
            }
            lastLane = lane;
            lastKey = note->second;
        }
        EXPECT_GT(onMelody, c.chart->NoteCount / 2) << "most notes come from the melody";
        ASSERT_GT(moves, 20);
        EXPECT_GE(agreeing, moves * 7 / 10) << agreeing << " of " << moves;
    }
}

TEST_F(ShippedCharts, EveryTuneLastsNinetyToHundredFiftySeconds) {
    for (int song = 0; song < 8; ++song) {
        const ShippedChart& c = (*charts_)[song];
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        const double seconds = midi->Ms(midi->lastNoteOff) / 1000.0;
        EXPECT_GE(seconds, 90.0) << c.info.Code;
        EXPECT_LE(seconds, 150.0) << c.info.Code;
    }
}

TEST_F(ShippedCharts, AtLeastOneTuneChangesTempoInTheMiddle) {
    int changing = 0;
    for (const ShippedChart& c : *charts_) changing += TempoEntries(*c.chart).size() > 1;
    EXPECT_GE(changing, 2) << "a tune and its hard version";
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
