// --calibrate: taps against a steady beat played as music, their median, the offset that
// centres it in the GREAT window, and the settings file written only when confirmed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "app/Calibration.h"
#include "headless/HeadlessPlatform.h"
#include "platform/Io.h"

namespace {

// Taps a lane key at `deviation(beat)` ms from beats 1 to `taps` once the beat has started,
// then presses `answer` (V: store, Z: leave); a round of taps after "tap again" answers
// with the next of `laterAnswers` and takes its distances from `laterDeviation`.
class TappingPlatform : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    void PlayMidi(const std::string& path) override {
        HeadlessPlatform::PlayMidi(path);
        if (path.empty()) return;
        beatPath = path;
        beatFileThere = fs::is_regular_file(path);
        beatBytes = ReadFile(path);
        const uint32_t start = Now();
        const auto& deviationNow = rounds == 0 ? deviation : laterDeviation;
        const std::string answerNow = rounds == 0 ? answer : laterAnswers.at(static_cast<size_t>(rounds - 1));
        ++rounds;
        int last = 0;
        for (int beat = 1; beat <= taps; ++beat) {
            last = 500 * beat + deviationNow(beat);
            Tap(start + static_cast<uint32_t>(last), beat % 5, 20);
        }
        // After the beat's 32 beats, so that the answer is no tap.
        Script("at " + std::to_string(start + static_cast<uint32_t>(std::max(last + 2000, 17000))) + " tap " +
               answerNow);
    }
    int taps = 24;  // four beats count in; the 25th tap would come after the twenty
    std::function<int(int)> deviation = [](int) { return 0; };
    std::string answer = "V";
    std::function<int(int)> laterDeviation = [](int) { return 0; };
    std::vector<std::string> laterAnswers;
    int rounds = 0;
    std::string beatPath;
    bool beatFileThere = false;
    std::string beatBytes;
};

struct CalibrationBench {
    TempAppFolder folder;
    TappingPlatform platform{1000};
    Io io{platform, folder.Path()};
    std::string settings = folder.Path() + "config/";
    std::FILE* report = std::tmpfile();
    CalibrationBench() {
        platform.SetTimeLimit(120000);
        platform.Script("at 1100 tap C");  // starts the beat
    }
    ~CalibrationBench() { std::fclose(report); }
    std::string Report() {
        std::rewind(report);
        std::string text;
        for (int c; (c = std::fgetc(report)) != EOF;) text += static_cast<char>(c);
        return text;
    }
};

}  // namespace

TEST(Calibration, TheMedianLandsInTheMiddleOfTheGreatWindow) {
    const struct {
        std::vector<int> taps;
        int median, offset;
    } cases[] = {
        {{80, 80, 80}, 80, 45},            // GREAT is 0..69 ms into the step at 120 BPM: its middle is 35
        {{35, -200, 240, 30, 40}, 35, 0},  // strays do not move the median
        {{10, 20}, 15, -20},
        {{-250, -250, -240}, -250, -285},
        {{250}, 250, 215},
    };
    for (const auto& c : cases) {
        const CalibrationResult result = SummariseTaps(c.taps);
        EXPECT_EQ(result.medianMs, c.median);
        EXPECT_EQ(result.offsetMs, c.offset);
    }
}

TEST(Calibration, TheSpreadIsTheWidthOfTheMiddleHalfOfTheTaps) {
    const struct {
        std::vector<int> taps;
        int spread;
        bool trusted;
    } cases[] = {
        {{80, 80, 80, 80}, 0, true},
        {{35, -200, 240, 30, 40}, 10, true},  // strays at both ends do not widen it
        {{-20, -10, 0, 10, 20, 30, 40, 50}, 40, true},
        {{-35, 35, -35, 35, -35, 35, -35, 35}, 70, true},  // as wide as the GREAT window: still trusted
        {{-36, 35, -36, 35, -36, 35, -36, 35}, 71, false},
        {{-200, -150, -100, -50, 0, 50, 100, 150, 200, 220}, 250, false},  // scattered over the beat
    };
    EXPECT_EQ(ScatterLimitMs(), 70);
    for (const auto& c : cases) {
        const CalibrationResult result = SummariseTaps(c.taps);
        EXPECT_EQ(result.spreadMs, c.spread) << testing::PrintToString(c.taps);
        EXPECT_EQ(result.spreadMs <= ScatterLimitMs(), c.trusted) << testing::PrintToString(c.taps);
    }
}

TEST(Calibration, TheBeatIsAClickEveryHalfSecondFromTheFirstSample) {
    const std::string midi = BeatMidi(3);
    ASSERT_EQ(midi.substr(0, 4), "MThd");
    EXPECT_EQ(midi.substr(8, 6), std::string("\x00\x00\x00\x01\x01\xE0", 6));  // one track, 480 a beat
    const size_t track = midi.find("MTrk");
    ASSERT_NE(track, std::string::npos);
    const auto length = static_cast<size_t>(static_cast<unsigned char>(midi[track + 6]) << 8 |
                                            static_cast<unsigned char>(midi[track + 7]));
    EXPECT_EQ(track + 8 + length, midi.size());
    // Note on at once, then every 480 ticks (60 on, 420 off).
    const std::string onAt0 = std::string("\x00\x99\x4B\x78", 4);
    EXPECT_NE(midi.find(onAt0), std::string::npos);
    size_t count = 0;
    for (size_t at = midi.find("\x83\x24\x99\x4B"); at != std::string::npos; at = midi.find("\x83\x24\x99\x4B", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST(Calibration, TapsLateByEightyStoreFortyFiveWhenConfirmed) {
    CalibrationBench bench;
    bench.platform.deviation = [](int beat) { return beat % 3 == 0 ? 70 : 80 + beat % 2; };
    EXPECT_EQ(RunCalibration(bench.io, bench.settings, bench.report, true), 0);
    EXPECT_TRUE(bench.platform.beatFileThere);
    EXPECT_EQ(bench.platform.beatBytes, BeatMidi(32));
    EXPECT_FALSE(fs::is_regular_file(bench.platform.beatPath)) << "the beat file is removed";
    ASSERT_FALSE(bench.platform.SoundsOf("midi-stop").empty());
    EXPECT_EQ(bench.Report(),
              "calibration: 20 taps, median +80 ms against the beat; audio-offset = 45\n"
              "calibration: stored in " +
                  bench.settings + "settings.txt\n");
    EXPECT_EQ(ReadFile(bench.settings + "settings.txt"), "audio-offset = 45\n");
}

TEST(Calibration, NothingIsWrittenUnlessConfirmed) {
    CalibrationBench leave;
    leave.platform.answer = "Z";
    EXPECT_EQ(RunCalibration(leave.io, leave.settings, leave.report, true), 0);
    EXPECT_NE(leave.Report().find("not stored"), std::string::npos);
    EXPECT_FALSE(fs::exists(leave.settings));

    CalibrationBench few;
    few.platform.taps = 11;  // beats 1 to 3 are heard before the taps count: eight are too few
    few.platform.answer = "Z";
    EXPECT_EQ(RunCalibration(few.io, few.settings, few.report, true), 1);
    EXPECT_NE(few.Report().find("8 taps on the beat are too few"), std::string::npos);
    EXPECT_FALSE(fs::exists(few.settings));
}

TEST(Calibration, ScatteredTapsGiveNoFigureAndTheChanceToTapAgain) {
    // Taps 150 ms early and late by turns: their median says nothing.
    const auto scattered = [](int beat) { return beat % 2 ? -150 : 150; };
    CalibrationBench leave;
    leave.platform.deviation = scattered;
    leave.platform.answer = "Z";
    EXPECT_EQ(RunCalibration(leave.io, leave.settings, leave.report, true), 1);
    EXPECT_EQ(leave.Report(),
              "calibration: 20 taps too scattered to trust: the middle half of them spread over 300 ms, more than "
              "the 70 ms of the GREAT window; nothing stored\n");
    EXPECT_FALSE(fs::exists(leave.settings));

    // V taps again; a steady round then measures and stores as ever.
    CalibrationBench again;
    again.platform.deviation = scattered;
    again.platform.answer = "V";
    again.platform.laterDeviation = [](int beat) { return 80 + beat % 3; };
    again.platform.laterAnswers = {"V"};
    EXPECT_EQ(RunCalibration(again.io, again.settings, again.report, true), 0);
    EXPECT_EQ(again.platform.rounds, 2);
    EXPECT_NE(again.Report().find("calibration: 20 taps, median +81 ms against the beat; audio-offset = 46\n"),
              std::string::npos)
        << again.Report();
    EXPECT_EQ(ReadFile(again.settings + "settings.txt"), "audio-offset = 46\n");
}

TEST(Calibration, WithoutASoundDeviceNothingIsMeasuredOrStored) {
    CalibrationBench bench;
    bench.platform.Script("at 1500 tap Z");
    EXPECT_EQ(RunCalibration(bench.io, bench.settings, bench.report, false), 1);
    EXPECT_EQ(bench.Report(),
              "calibration: no sound device could be opened, so there is no beat to tap along with; nothing "
              "measured, nothing stored\n");
    EXPECT_TRUE(bench.platform.SoundsOf("midi").empty()) << "no beat played";
    EXPECT_FALSE(fs::exists(bench.settings));
}

TEST(Calibration, BeatFilesLeftByEndedCalibrationsAreRemoved) {
    TempAppFolder folder;
    const std::string tmp = folder.Path();
    // A process that has ended, and one that runs (this one).
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string dead = "vellquillonde-beat-" + std::to_string(ended) + "-aB3xYz.mid";
    const std::string live = "vellquillonde-beat-" + std::to_string(getpid()) + "-aB3xYz.mid";
    const std::string earlier = "vellquillonde-beat-Qw9ErT.mid";  // named as earlier versions named them
    for (const std::string& name :
         {dead, live, earlier, std::string("vellquillonde-beat-notes.txt"), std::string("other-12-aB3xYz.mid")})
        std::ofstream(tmp + name) << "MThd";
    fs::create_symlink(tmp + "other-12-aB3xYz.mid", tmp + "vellquillonde-beat-Lnk123.mid");
    EXPECT_EQ(RemoveStaleBeatFiles(tmp), 2);
    EXPECT_FALSE(fs::exists(tmp + dead));
    EXPECT_FALSE(fs::exists(tmp + earlier));
    EXPECT_TRUE(fs::exists(tmp + live));
    EXPECT_TRUE(fs::exists(tmp + "vellquillonde-beat-notes.txt"));
    EXPECT_TRUE(fs::is_symlink(tmp + "vellquillonde-beat-Lnk123.mid"));
}
