#include "ChartSummary.h"

#include <algorithm>
#include <cstdio>

namespace {

// The length of one step at `bpm`, in hundredths of a millisecond, split into whole
// milliseconds and the hundredths left over.
struct StepLength {
    int32_t base;
    int32_t fraction;
};

StepLength StepLengthOf(int32_t bpm) {
    const int32_t hundredths = 1500000 / bpm;
    return {hundredths / 100, hundredths % 100};
}

}  // namespace

int64_t ChartLengthMs(const LoadedChart& chart) {
    StepLength length = StepLengthOf(chart.TempoValues[0]);
    int fractionCounter = 0;
    int64_t interval = length.base + (length.fraction > 0 ? 1 : 0);
    int nextTempo = 1;
    int64_t total = 0;
    for (int step = 1; step <= chart.TotalSteps; ++step) {
        total += interval;
        if (length.fraction > 0) fractionCounter = (fractionCounter + 1) % 100;
        interval = length.base + (fractionCounter < length.fraction ? 1 : 0);
        if (nextTempo < ChartArraySize && chart.TempoSteps[nextTempo] == step) {
            length = StepLengthOf(chart.TempoValues[nextTempo]);
            ++nextTempo;
            interval = length.base + (fractionCounter < length.fraction ? 1 : 0);
        }
    }
    return total;
}

int64_t AllGreatScore(const LoadedChart& chart) {
    int64_t score = 0;
    int64_t combo = 0;
    for (int step = 0; step < chart.TotalSteps; ++step) {
        if (chart.NoteSteps[step] == 0) continue;
        if (step == 0) {
            score += 50;
            continue;
        }
        score += 200 + 100 * std::min<int64_t>(combo / 10, 10);
        ++combo;
    }
    return score;
}

int TempoEntryCount(const LoadedChart& chart) {
    int entries = 0;
    while (entries < ChartArraySize && chart.TempoValues[entries] != 0) ++entries;
    return entries;
}

std::vector<std::string> UnappliedTempoWarnings(const LoadedChart& chart) {
    // Play looks at one entry at a time, in the file's order, and only in the pass of a new
    // step (1, 2, ... up to the last): when the step counter equals the entry's step, the
    // entry is applied and the next one is looked at. An entry whose step the counter has
    // passed, or never reaches, is never applied, and neither is any entry after it.
    const int entries = TempoEntryCount(chart);
    int next = 1;
    for (int step = 1; step <= chart.TotalSteps && next < entries; ++step)
        if (chart.TempoSteps[next] == step) ++next;
    std::vector<std::string> warnings;
    for (int j = next; j < entries; ++j) {
        const int step = chart.TempoSteps[j];
        std::string text = "warning: tempo entry " + std::to_string(j + 1) + " (step " + std::to_string(step) + ": " +
                           std::to_string(chart.TempoValues[j]) + " BPM) is never applied: ";
        if (j > next)
            text += "play waits for entry " + std::to_string(next + 1) + " first, and that one never comes";
        else if (step < 1)
            text += "play counts steps from 1, so a step below 1 never comes";
        else if (step > chart.TotalSteps)
            text +=
                "play ends at step " + std::to_string(chart.TotalSteps) + ", the chart's last, before this one comes";
        else
            text += "it is out of order: play reaches it only after entry " + std::to_string(j) + " at step " +
                    std::to_string(chart.TempoSteps[j - 1]) + ", when step " + std::to_string(step) +
                    " has already passed";
        warnings.push_back(text);
    }
    return warnings;
}

void PrintChartSummary(std::ostream& out, const std::string& file, const LoadedChart& chart, ChartEncoding encoding) {
    const int entries = TempoEntryCount(chart);
    std::string changes;
    for (int j = 1; j < entries; ++j)
        changes += (j == 1 ? "; " : ", ") + std::string("step ") + std::to_string(chart.TempoSteps[j]) + ": " +
                   std::to_string(chart.TempoValues[j]) + " BPM";

    char length[32];
    std::snprintf(length, sizeof length, "%.2f", static_cast<double>(ChartLengthMs(chart)) / 1000.0);

    out << file << ": OK\n"
        << "  text:            " << ChartEncodingName(encoding) << "\n"
        << "  title:           " << chart.Header.Title << "\n"
        << "  music:           " << chart.Header.MusicFile << "\n"
        << "  steps:           " << chart.TotalSteps << "\n"
        << "  notes:           " << chart.NoteCount << "\n"
        << "  tempo changes:   " << entries - 1 << " (starts at " << chart.TempoValues[0] << " BPM" << changes << ")\n"
        << "  length:          " << length << " s\n"
        << "  all-GREAT score: " << AllGreatScore(chart) << "\n";
    for (const std::string& warning : UnappliedTempoWarnings(chart)) out << "  " << warning << "\n";
}
