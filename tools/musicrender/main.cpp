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
    "       musicrender timing WAV CHART [--list]\n"
    "\n"
    "render   plays the tune through the game's sound code (SDL2_mixer with the game's\n"
    "         soundfont and settings) and writes what the mixer puts out, from the\n"
    "         music's first sample to its end, as 16-bit stereo WAV.\n"
    "measure  prints length, integrated loudness (LUFS), sample peak (dBFS) and clipped\n"
    "         samples; with section starts, the loudness of each section too.\n"
    "onsets   prints the time in milliseconds of every onset found in the render.\n"
    "timing   lines the onsets up with the chart's notes, timed by the game's step clock\n"
    "         from the music's first sample: notes, notes within 2 ms and within 30 ms of\n"
    "         an onset, the largest offset within 30 ms; --list prints every note.\n";

bool Load(const std::string& path, Pcm& pcm) {
    std::string error;
    if (ReadWav(path, pcm, error)) return true;
    std::cerr << "musicrender: " << error << "\n";
    return false;
}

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

int Timing(const std::string& wav, const std::string& chartPath, bool list) {
    Pcm pcm;
    if (!Load(wav, pcm)) return 1;
    const std::filesystem::path path(chartPath);
    auto chart = std::make_unique<LoadedChart>();
    const ChartFault fault = ReadChartFile(path.parent_path().string() + "/", path.filename().string(), *chart);
    if (fault != ChartFault::None) {
        std::cerr << "musicrender: " << ChartFaultMessage(fault, chartPath) << "\n";
        return 1;
    }
    const std::vector<double> onsets = Onsets(pcm);
    const std::vector<int32_t> start = StepStartTimes(*chart);
    int notes = 0, within2 = 0, within30 = 0;
    double worst = 0;
    for (int s = 0; s < chart->TotalSteps; ++s) {
        if (chart->NoteSteps[static_cast<size_t>(s)] == 0) continue;
        ++notes;
        const double t = start[static_cast<size_t>(s)];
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

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "render") return Render(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "measure") return Measure(args[1], {args.begin() + 2, args.end()});
    if (args.size() == 2 && args[0] == "onsets") return PrintOnsets(args[1]);
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "--list")) && args[0] == "timing")
        return Timing(args[1], args[2], args.size() == 4);
    std::cerr << Usage;
    return 2;
}
