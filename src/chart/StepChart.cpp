/*
 * Times each step of a StepChart, counts its notes and checks its rules; StepStartsMs relies on
 * the ascending, in-range tempo entries that IsWellFormed checks.
 */
#include "chart/StepChart.h"

#include <cmath>

std::vector<double> StepStartsMs(const StepChart& chart) {
    const int total = static_cast<int>(chart.steps.size());
    std::vector<double> starts(static_cast<size_t>(total) + 1, chart.firstStepMs);
    double entryStart = chart.firstStepMs;
    for (size_t j = 0; j < chart.tempos.size(); ++j) {
        const StepTempo& entry = chart.tempos[j];
        const int end = j + 1 < chart.tempos.size() ? chart.tempos[j + 1].step : total;
        const double stepMs = 15000.0 / entry.bpm;
        // Each entry fills its steps up to and including the next entry's first step, which the
        // next entry rewrites with the same sum. Example: start 1000, 120 bpm (125 ms a step) from
        // step 0, 60 bpm from step 4, six steps: steps 0..4 at 1000..1500, step 5 at 1750, the end
        // at 2000.
        for (int step = entry.step; step <= end && step <= total; ++step)
            starts[static_cast<size_t>(step)] = entryStart + (step - entry.step) * stepMs;
        entryStart += (end - entry.step) * stepMs;
    }
    return starts;
}

int NoteCountOf(const StepChart& chart) {
    int notes = 0;
    for (uint8_t lane : chart.steps) notes += lane != 0;
    return notes;
}

bool IsWellFormed(const StepChart& chart) {
    const int total = static_cast<int>(chart.steps.size());
    if (total > MaxStepChartSteps || chart.tempos.empty() || chart.tempos.front().step != 0) return false;
    if (!std::isfinite(chart.firstStepMs)) return false;
    for (size_t j = 0; j < chart.tempos.size(); ++j) {
        const StepTempo& entry = chart.tempos[j];
        if (!(entry.bpm >= MinStepChartBpm && entry.bpm <= MaxStepChartBpm)) return false;
        // Only later entries must lie inside the chart, so the entry at step 0 passes even when
        // there are no steps.
        if (j > 0 && (entry.step <= chart.tempos[j - 1].step || entry.step >= total)) return false;
    }
    for (uint8_t lane : chart.steps)
        if (lane > 5) return false;
    return true;
}
