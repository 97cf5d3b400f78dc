// Checks of the content the game ships: the sixteen charts load with the game's own loader,
// name files that exist, start after a bar of lead-in and end after the music; the music's
// tempo map lays its sixteenths on the game's step clock; every chart note sits on a sound
// the player hears; the charts keep the rules of their level (runs, phrase rests, lanes,
// lighter intros and bridges) and grow harder and denser with it; every tune has a form of
// its own and a chorus that comes back, whose notes keep their lanes; the lanes of the
// hardest charts read as stairs more than zigzags; and they can be played to MAX.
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
#include <tuple>
#include <vector>

#include "Game.h"
#include "ShippedMusic.h"
#include "TestSupport.h"
#include "chart/ChartLoader.h"
#include "headless/HeadlessPlatform.h"
#include "play/PlayLoop.h"
#include "play/SongSetup.h"
#include "play/StepClock.h"
#include "records/Catalogue.h"

namespace {

using namespace shipped_music;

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

namespace {

// The melody (channel 1) of a section: step from the section's start -> key.
using SectionMelody = std::map<int, int>;

struct TuneMelody {
    std::vector<Section> sections;
    std::vector<SectionMelody> melody;  // per section
};

TuneMelody MelodyOf(const MidiSummary& midi, int totalSteps) {
    TuneMelody t;
    t.sections = SectionsOf(midi, totalSteps);
    t.melody.resize(t.sections.size());
    for (const NoteOn& n : midi.notes) {
        if (n.channel != 0) continue;
        const int s = StepOfTick(midi, n.tick);
        for (size_t k = 0; k < t.sections.size(); ++k)
            if (s >= t.sections[k].first && s < t.sections[k].end) t.melody[k][s - t.sections[k].first] = n.key;
    }
    return t;
}

// The interval that moves most notes of `later` onto notes of `first` (same step, over the
// first `span` steps), and how many it moves: a whole section in a new key is the same.
std::pair<int, int> BestShift(const SectionMelody& first, const SectionMelody& later, int span) {
    std::pair<int, int> best{0, -1};  // (shift, matched)
    for (int shift : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, -9, 10, -10, 11, -11, 12, -12}) {
        int matched = 0;
        for (const auto& [s, key] : later) {
            const auto f = first.find(s);
            matched += s < span && f != first.end() && f->second == key - shift;
        }
        if (matched > best.second) best = {shift, matched};
    }
    return best;
}

// Each returning section of a kind against the first of that kind: (first, later, span).
std::vector<std::tuple<size_t, size_t, int>> Returns(const TuneMelody& t, const std::string& kind) {
    std::vector<std::tuple<size_t, size_t, int>> out;
    std::optional<size_t> first;
    for (size_t k = 0; k < t.sections.size(); ++k) {
        if (t.sections[k].kind != kind || t.melody[k].empty()) continue;
        if (!first) {
            first = k;
            continue;
        }
        const int span = std::min(t.sections[k].end - t.sections[k].first,
                                  t.sections[*first].end - t.sections[*first].first);
        out.emplace_back(*first, k, span);
    }
    return out;
}

int CountBelow(const SectionMelody& m, int span) {
    return static_cast<int>(std::count_if(m.begin(), m.end(), [&](const auto& n) { return n.first < span; }));
}

}  // namespace

TEST_F(ShippedCharts, EveryTuneHasAHookThatComesBack) {
    for (int song = 0; song < 8; ++song) {
        const ShippedChart& c = (*charts_)[song];
        SCOPED_TRACE(c.info.Code);
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        const TuneMelody t = MelodyOf(*midi, c.chart->TotalSteps);
        // A returning chorus plays at least 70 % of its notes as the first chorus did (same
        // step, same pitch, the whole chorus maybe in a new key); a returning verse half.
        for (const auto& [kind, least] : {std::pair<std::string, double>{"chorus", 0.7}, {"verse", 0.5}}) {
            for (const auto& [first, later, span] : Returns(t, kind)) {
                const int matched = BestShift(t.melody[first], t.melody[later], span).second;
                const int notes = std::max(CountBelow(t.melody[first], span), CountBelow(t.melody[later], span));
                EXPECT_GE(matched, least * notes) << kind << " at step " << t.sections[later].first;
            }
        }
        EXPECT_FALSE(Returns(t, "chorus").empty()) << "the chorus comes back";
        // A song, not a loop: at most 40 % of the bars with melody repeat an earlier bar exactly.
        const int bar = 4 * midi->beatsPerBar;
        std::map<int, std::vector<std::pair<int, int>>> bars;
        for (const NoteOn& n : midi->notes)
            if (n.channel == 0) bars[StepOfTick(*midi, n.tick) / bar].emplace_back(StepOfTick(*midi, n.tick) % bar, n.key);
        std::set<std::vector<std::pair<int, int>>> seen;
        int repeats = 0;
        for (const auto& [_, content] : bars) repeats += !seen.insert(content).second;
        EXPECT_LE(repeats, 0.4 * bars.size()) << repeats << " of " << bars.size();
        // The highest note first sounds in the last chorus.
        int top = 0;
        size_t where = 0, lastChorus = 0;
        for (size_t k = 0; k < t.sections.size(); ++k) {
            if (t.sections[k].kind == "chorus") lastChorus = k;
            for (const auto& [_, key] : t.melody[k])
                if (key > top) top = key, where = k;
        }
        EXPECT_EQ(where, lastChorus) << "highest note " << top << " in section " << where;
    }
}

TEST_F(ShippedCharts, EachTuneHasAFormOfItsOwn) {
    std::set<std::string> forms;
    for (int song = 0; song < 8; ++song) {
        const ShippedChart& c = (*charts_)[song];
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        std::string form;
        for (const Section& s : SectionsOf(*midi, c.chart->TotalSteps)) form += s.kind + " ";
        EXPECT_TRUE(forms.insert(form).second) << c.info.Code << " shares its form: " << form;
    }
}

TEST_F(ShippedCharts, LanesCanBeLearned) {
    for (const ShippedChart& c : *charts_) {
        SCOPED_TRACE(c.info.ChartFile);
        const int level = std::stoi(c.info.Level);
        const std::vector<int>& steps = FiguresOf(*c.chart).steps;
        const auto lane = [&](int s) { return static_cast<int>(c.chart->NoteSteps[static_cast<size_t>(s)]); };
        // At levels 6 and 7: few leaps of three lanes between back-to-back sixteenths, and
        // close notes that mostly keep their direction (stairs more than zigzags).
        if (level >= 6) {
            int pairs = 0, leaps = 0, groups = 0, turns = 0;
            for (size_t k = 1; k < steps.size(); ++k) {
                if (steps[k] - steps[k - 1] == 1) ++pairs, leaps += std::abs(lane(steps[k]) - lane(steps[k - 1])) >= 3;
                if (k >= 2 && steps[k] - steps[k - 1] <= 2 && steps[k - 1] - steps[k - 2] <= 2) {
                    ++groups;
                    turns += (lane(steps[k - 1]) - lane(steps[k - 2])) * (lane(steps[k]) - lane(steps[k - 1])) < 0;
                }
            }
            EXPECT_LE(leaps, 0.05 * pairs) << leaps << " of " << pairs;
            EXPECT_LE(turns, 0.5 * groups) << turns << " of " << groups;
        }
        // Above level 2, the hook's notes take the lanes they took the first time.
        if (level <= 2) continue;
        const auto midi = ReadMidi(MidiSourceOf(c.chart->Header.MusicFile));
        ASSERT_TRUE(midi.has_value());
        const TuneMelody t = MelodyOf(*midi, c.chart->TotalSteps);
        for (const auto& [first, later, span] : Returns(t, "chorus")) {
            const int shift = BestShift(t.melody[first], t.melody[later], span).first;
            int matched = 0, same = 0;
            for (const auto& [s, key] : t.melody[later]) {
                const auto f = t.melody[first].find(s);
                if (s >= span || f == t.melody[first].end() || f->second != key - shift) continue;
                const int a = t.sections[first].first + s, b = t.sections[later].first + s;
                if (lane(a) == 0 || lane(b) == 0) continue;
                ++matched;
                same += lane(a) == lane(b);
            }
            EXPECT_GE(same, 0.7 * matched) << "chorus at step " << t.sections[later].first;
        }
    }
}

TEST_F(ShippedCharts, NotesPerSecondRiseWithTheLevel) {
    // Over the whole chart; at most one pair of charts out of order across the catalogue,
    // and that within 5 %; a hard version always denser than its normal one.
    std::vector<std::tuple<int, double, std::string>> rates;  // (level, notes/s, music)
    for (const ShippedChart& c : *charts_) {
        const std::vector<int32_t> start = StepStartTimes(*c.chart);
        rates.emplace_back(std::stoi(c.info.Level),
                           c.chart->NoteCount / (start[static_cast<size_t>(c.chart->TotalSteps)] / 1000.0),
                           c.chart->Header.MusicFile);
    }
    int inversions = 0;
    for (const auto& [la, ra, ma] : rates) {
        for (const auto& [lb, rb, mb] : rates) {
            if (la >= lb || ra <= rb) continue;
            ++inversions;
            EXPECT_LE(ra, 1.05 * rb) << "level " << la << " at " << ra << " against level " << lb << " at " << rb;
            EXPECT_NE(ma, mb) << "a hard version lighter than its normal one";
        }
    }
    EXPECT_LE(inversions, 1);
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
