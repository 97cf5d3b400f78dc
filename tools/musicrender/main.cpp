// musicrender: a tune as the player hears it, and figures of that sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Audio.h"
#include "Render.h"
#include "chart/ChartLoader.h"
#include "play/StepClock.h"

namespace {

const char* const Usage =
    "usage: musicrender render MUSIC.mid|MUSIC.mp3 OUT.wav\n"
    "       musicrender measure WAV [SECTION_START_MS...]\n"
    "       musicrender onsets WAV\n"
    "       musicrender peaks WAV DBFS\n"
    "       musicrender timing WAV CHART [--list]\n"
    "       musicrender audibility SOURCES.wav MIX.wav CHART\n"
    "       musicrender starts WITH.wav WITHOUT.wav CHART STEP...\n"
    "\n"
    "render   plays the tune through the game's sound code (SDL2_mixer with the game's\n"
    "         soundfont and settings) and writes what the mixer puts out, from the\n"
    "         music's first sample to its end, as 16-bit stereo WAV.\n"
    "measure  prints length, integrated loudness (LUFS), sample peak (dBFS) and clipped\n"
    "         samples; with section starts, the loudness of each section too.\n"
    "onsets   prints the time in milliseconds of every onset found in the render.\n"
    "peaks    prints the time in milliseconds and the level in dBFS of every place\n"
    "         where the render reaches DBFS or more (places 30 ms apart or less are one).\n"
    "timing   lines the onsets up with the chart's notes, timed by the game's step clock\n"
    "         from the music's first sample: notes, notes within 2 ms and within 30 ms of\n"
    "         an onset, the largest offset within 30 ms; --list prints every note.\n"
    "audibility  compares, for the 60 ms from each note's step start, a render of only\n"
    "         the parts the chart follows with the whole mix: notes where those parts are\n"
    "         no more than 10 dB under the mix, and the lowest difference in dB.\n"
    "starts   for renders of the same music with and without the notes of some steps\n"
    "         (the synthesizer is deterministic and adds its voices, so the difference\n"
    "         holds only those notes), prints for each step the offset in ms from its\n"
    "         start on the step clock to the first sample where the difference rises out\n"
    "         of what came before (\"none\" when nothing starts from 5 ms before to\n"
    "         30 ms after).\n";

// Prints the reader's reason with the tool's prefix, so every subcommand that reads a render only
// has to return 1 on false.
bool Load(const std::string& path, Pcm& pcm) {
    std::string error;
    if (ReadWav(path, pcm, error)) return true;
    std::cerr << "musicrender: " << error << "\n";
    return false;
}

// Both failures end in exit code 1; the WAV is written only after the whole tune has been
// captured, so a tune that never plays leaves no output file.
int Render(const std::string& music, const std::string& wav) {
    Pcm pcm;
    std::string error;
    if (!RenderTune(music, pcm, error)) {
        std::cerr << "musicrender: " << music << ": " << error << "\n";
        return 1;
    }
    if (!WriteWav(wav, pcm)) {
        std::cerr << "musicrender: cannot write " << wav << "\n";
        return 1;
    }
    return 0;
}

// Each section starts at its given start and runs to the next start; the last one runs to the end,
// because 1e12 is clamped to the frame count. For example, at 44100 Hz a start of 1500 ms becomes
// frame 66150. A section that starts at or past the end gives -inf, since IntegratedLoudness
// returns -inf when from is not below to.
int Measure(const std::string& wav, const std::vector<std::string>& sections) {
    Pcm pcm;
    if (!Load(wav, pcm)) return 1;
    std::printf("seconds %.3f\nlufs %.2f\npeak_dbfs %.2f\nclipped %ld\n", static_cast<double>(pcm.Frames()) / pcm.rate,
                IntegratedLoudness(pcm), PeakDbfs(pcm), ClippedSamples(pcm));
    for (size_t k = 0; k < sections.size(); ++k) {
        const double from = std::stod(sections[k]);
        const double to = k + 1 < sections.size() ? std::stod(sections[k + 1]) : 1e12;
        const auto frame = [&](double ms) {
            return static_cast<size_t>(std::min(ms * pcm.rate / 1000.0, static_cast<double>(pcm.Frames())));
        };
        std::printf("section %.0f %.2f\n", from, IntegratedLoudness(pcm, frame(from), frame(to)));
    }
    return 0;
}

int PrintOnsets(const std::string& wav) {
    Pcm pcm;
    if (!Load(wav, pcm)) return 1;
    for (double t : Onsets(pcm)) std::printf("%.3f\n", t);
    return 0;
}

// The threshold is a sample magnitude: -1 dBFS gives 32768 × 10^(-0.05), about 29205. A group
// opens at the first frame where either channel reaches it. Later loud frames join the group while
// they are no more than 30 ms (1323 frames at 44100 Hz) after the previous loud frame.
int Peaks(const std::string& wav, double dbfs) {
    Pcm pcm;
    if (!Load(wav, pcm)) return 1;
    const double threshold = 32768.0 * std::pow(10.0, dbfs / 20.0);
    const auto merge = static_cast<size_t>(0.030 * pcm.rate);
    size_t at = 0, last = 0;
    int loudest = 0;
    bool open = false;
    const auto flush = [&] {
        // Prints the group's first loud frame as milliseconds and the loudest channel magnitude
        // seen in the group as dBFS; it does nothing before any group has opened.
        if (open) std::printf("%.1f %.2f\n", 1000.0 * at / pcm.rate, 20.0 * std::log10(loudest / 32768.0));
    };
    for (size_t f = 0; f < pcm.Frames(); ++f) {
        const int level = std::max(std::abs(static_cast<int>(pcm.samples[2 * f])),
                                   std::abs(static_cast<int>(pcm.samples[2 * f + 1])));
        if (level < threshold) continue;
        // A gap longer than the merge distance closes the current group and starts a new one at
        // this frame.
        if (!open || f - last > merge) {
            flush();
            at = f;
            loudest = 0;
            open = true;
        }
        last = f;
        loudest = std::max(loudest, level);
    }
    // The last group is still open when the loop ends, so it is printed here.
    flush();
    return 0;
}

// ReadChartFile takes the folder with a trailing slash and the file name separately. A path with
// no folder part therefore yields "/" as its folder. On any fault the message is printed and null
// is returned.
std::unique_ptr<LoadedChart> LoadChartFile(const std::string& chartPath) {
    const std::filesystem::path path(chartPath);
    auto chart = std::make_unique<LoadedChart>();
    const ChartFault fault = ReadChartFile(path.parent_path().string() + "/", path.filename().string(), *chart);
    if (fault == ChartFault::None) return chart;
    std::cerr << "musicrender: " << ChartFaultMessage(fault, chartPath) << "\n";
    return nullptr;
}

// Mean square of both channels over [fromMs, fromMs + lengthMs).
double Energy(const Pcm& pcm, double fromMs, double lengthMs) {
    // The window's first frame is rounded down and its end is clamped to the render's length. A
    // window lying wholly past the end returns 0, which callers treat as silence.
    const auto first = static_cast<size_t>(fromMs * pcm.rate / 1000.0);
    const auto last = std::min(pcm.Frames(), static_cast<size_t>((fromMs + lengthMs) * pcm.rate / 1000.0));
    double sum = 0;
    for (size_t f = first; f < last; ++f)
        sum += static_cast<double>(pcm.samples[2 * f]) * pcm.samples[2 * f] +
               static_cast<double>(pcm.samples[2 * f + 1]) * pcm.samples[2 * f + 1];
    return last > first ? sum / static_cast<double>(last - first) : 0.0;
}

// For each step that holds notes, compares the energy of the sources render with that of the mix
// over the 60 ms from the step's start (2646 frames at 44100 Hz). A silent window on either side
// counts as -99 dB. With no note steps, lowest stays at 1e9 when it is printed.
int Audibility(const std::string& sourcesWav, const std::string& mixWav, const std::string& chartPath) {
    Pcm sources, mix;
    if (!Load(sourcesWav, sources) || !Load(mixWav, mix)) return 1;
    const auto chart = LoadChartFile(chartPath);
    if (!chart) return 1;
    // The step start times are used directly as milliseconds from the first sample of the render.
    const std::vector<int32_t> start = StepStartTimes(*chart);
    int notes = 0, audible = 0;
    double lowest = 1e9;
    for (int s = 0; s < chart->TotalSteps; ++s) {
        if (chart->NoteSteps[static_cast<size_t>(s)] == 0) continue;
        ++notes;
        const double t = start[static_cast<size_t>(s)];
        const double own = Energy(sources, t, 60.0), all = Energy(mix, t, 60.0);
        const double db = own > 0 && all > 0 ? 10.0 * std::log10(own / all) : -99.0;
        audible += db >= -10.0;
        lowest = std::min(lowest, db);
    }
    std::printf("notes %d\naudible %d\nlowest_db %.2f\n", notes, audible, lowest);
    return 0;
}

int Starts(const std::string& withWav, const std::string& withoutWav, const std::string& chartPath,
           const std::vector<std::string>& steps) {
    Pcm with, without;
    if (!Load(withWav, with) || !Load(withoutWav, without)) return 1;
    const auto chart = LoadChartFile(chartPath);
    if (!chart) return 1;
    const std::vector<int32_t> start = StepStartTimes(*chart);
    const size_t frames = std::min(with.Frames(), without.Frames());
    // The larger of the two channels' absolute differences. The int16 values are promoted to int
    // before subtracting, so a full-scale difference of 65535 fits.
    const auto diff = [&](size_t f) {
        return std::max(std::abs(with.samples[2 * f] - without.samples[2 * f]),
                        std::abs(with.samples[2 * f + 1] - without.samples[2 * f + 1]));
    };
    const double perMs = with.rate / 1000.0;
    for (const std::string& text : steps) {
        const int step = std::stoi(text);
        // Steps outside 0..TotalSteps are skipped silently and print no line at all.
        if (step < 0 || step > chart->TotalSteps) continue;
        const double t = start[static_cast<size_t>(step)];
        // What the earlier notes of the difference still ring with (their reverb, decaying)
        // in the 20 ms before the window: a new note rises over it.
        const auto from = static_cast<size_t>(std::max(0.0, (t - 5.0) * perMs));
        // The ringing is the loudest difference in the 20 ms from t - 25 ms up to t - 5 ms. The
        // threshold is 1.5 times that, but never below 4: ringing of 10 gives 15, and ringing of 2
        // gives 4.
        const auto quietFrom = static_cast<size_t>(std::max(0.0, (t - 25.0) * perMs));
        int ringing = 0;
        for (size_t f = quietFrom; f < from && f < frames; ++f) ringing = std::max(ringing, diff(f));
        const int threshold = std::max(4, ringing + ringing / 2);
        // The search runs from 5 ms before the step to 30 ms after it, clipped to the shorter of
        // the two renders. The printed offset can therefore be as low as -5 ms.
        const auto to = std::min(frames, static_cast<size_t>((t + 30.0) * perMs));
        size_t f = from;
        while (f < to && diff(f) <= threshold) ++f;
        if (f < to)
            std::printf("%d %.3f\n", step, f / perMs - t);
        else
            std::printf("%d none\n", step);
    }
    return 0;
}

// Each note step is matched with its nearest onset on either side; the offset is signed, onset
// minus step start. A tie between the two neighbours keeps the later onset, because the earlier
// one must be strictly closer. With no onsets at all the offset stays at 1e9 and the note counts
// in neither range.
int Timing(const std::string& wav, const std::string& chartPath, bool list) {
    Pcm pcm;
    if (!Load(wav, pcm)) return 1;
    const auto chart = LoadChartFile(chartPath);
    if (!chart) return 1;
    const std::vector<double> onsets = Onsets(pcm);
    const std::vector<int32_t> start = StepStartTimes(*chart);
    int notes = 0, within2 = 0, within30 = 0;
    double worst = 0;
    for (int s = 0; s < chart->TotalSteps; ++s) {
        if (chart->NoteSteps[static_cast<size_t>(s)] == 0) continue;
        ++notes;
        const double t = start[static_cast<size_t>(s)];
        // Onsets comes back sorted, which lower_bound needs to find the first onset at or after
        // the step start.
        const auto after = std::lower_bound(onsets.begin(), onsets.end(), t);
        double offset = 1e9;
        if (after != onsets.end()) offset = *after - t;
        if (after != onsets.begin() && std::abs(*(after - 1) - t) < std::abs(offset)) offset = *(after - 1) - t;
        within2 += std::abs(offset) <= 2.0;
        if (std::abs(offset) <= 30.0) {
            ++within30;
            worst = std::max(worst, std::abs(offset));
        }
        if (list) std::printf("note %d %.0f %.3f\n", s, t, offset);
    }
    std::printf("notes %d\nwithin_2ms %d\nwithin_30ms %d\nworst_within_30ms %.3f\n", notes, within2, within30, worst);
    return 0;
}

}  // namespace

// Each subcommand is chosen only with its exact argument count, and anything else prints the usage
// and returns 2. For timing, the fourth argument must be exactly --list. Measure and starts take
// every argument after their fixed ones as section starts or step numbers.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "render") return Render(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "measure") return Measure(args[1], {args.begin() + 2, args.end()});
    if (args.size() == 2 && args[0] == "onsets") return PrintOnsets(args[1]);
    if (args.size() == 3 && args[0] == "peaks") return Peaks(args[1], std::stod(args[2]));
    if (args.size() == 4 && args[0] == "audibility") return Audibility(args[1], args[2], args[3]);
    if (args.size() >= 4 && args[0] == "starts")
        return Starts(args[1], args[2], args[3], {args.begin() + 4, args.end()});
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "--list")) && args[0] == "timing")
        return Timing(args[1], args[2], args.size() == 4);
    std::cerr << Usage;
    return 2;
}
