// Shared by the song readers' fuzz targets: every difficulty a reader gives is converted,
// and the converted chart must keep every rule the play relies on, read back the same from
// its chart text, and start its steps where the source's tempo map puts them.
#pragma once

#include <cmath>

#include "FuzzSupport.h"
#include "chart/StepChartText.h"
#include "songs/convert/ChartFigures.h"
#include "songs/convert/ChartSet.h"
#include "songs/fivefret/FiveFretCharts.h"

// The chart's text reads back as the same chart.
inline void RequireSameAfterText(const ChartHeader& header, const StepChart& chart) {
    ChartHeader again;
    StepChart reread;
    FUZZ_REQUIRE(ParseStepChartText(WriteStepChartText(header, chart), again, reread) == StepChartFault::None);
    FUZZ_REQUIRE(reread.steps == chart.steps && reread.firstStepMs == chart.firstStepMs);
    FUZZ_REQUIRE(reread.tempos.size() == chart.tempos.size());
    for (size_t j = 0; j < chart.tempos.size(); ++j)
        FUZZ_REQUIRE(reread.tempos[j].step == chart.tempos[j].step && reread.tempos[j].bpm == chart.tempos[j].bpm);
}

inline void CheckConverted(const SourceChart& source, const ConvertedChart& converted) {
    const StepChart& chart = converted.chart;
    const ConversionReport& r = converted.report;
    FUZZ_REQUIRE(IsWellFormed(chart));
    FUZZ_REQUIRE(NoteCountOf(chart) == r.kept && r.kept > 0);
    FUZZ_REQUIRE(r.kept + r.merged + r.chordNotesDropped + r.leftOut == r.sourceNotes);
    const std::vector<double> starts = StepStartsMs(chart);
    for (size_t s = 0; s < starts.size(); ++s) {
        FUZZ_REQUIRE(std::isfinite(starts[s]));
        if (s > 0) FUZZ_REQUIRE(starts[s] > starts[s - 1]);
        const double expected = source.zeroMs + source.tempo.MsAt((static_cast<double>(s) - r.leadInSteps) / 4.0);
        FUZZ_REQUIRE(std::abs(starts[s] - expected) <= 1.0);
    }
    RequireSameAfterText(ChartHeader{}, chart);
    const int level = LevelOf(chart);
    FUZZ_REQUIRE(level >= 1 && level <= 7);
}

inline void CheckRead(const FiveFretRead& read) {
    FUZZ_REQUIRE(read.charts.has_value() == read.fault.empty());
    if (!read.charts) return;
    for (const auto& notes : read.charts->notes) {
        FUZZ_REQUIRE(notes.size() <= MaxNotesPerDifficulty);
        for (const SourceNote& note : notes) FUZZ_REQUIRE(note.lane >= 1 && note.lane <= 5 && std::isfinite(note.beat));
        const SourceChart source{read.charts->tempo, notes, read.charts->offsetMs.value_or(0.0)};
        const std::optional<ConvertedChart> converted = ConvertToSteps(source);
        // A difficulty whose every note lies past the longest chart is not offered either.
        FUZZ_REQUIRE(!converted || !notes.empty());
        for (const SourceNote& note : notes)
            if (!converted) FUZZ_REQUIRE(note.beat * 4 > MaxStepChartSteps - 2 * LeadSteps - 2);
        if (converted) CheckConverted(source, *converted);
    }
}

// A one-file song format's read: every chart it offers is converted under the same rules.
inline void CheckSet(const ChartSetRead& read) {
    FUZZ_REQUIRE(read.set.has_value() == read.fault.empty());
    if (!read.set) return;
    FUZZ_REQUIRE(!read.set->charts.empty() && read.set->charts.size() <= MaxChartsPerSong);
    for (const NamedChart& chart : read.set->charts) {
        FUZZ_REQUIRE(!chart.name.empty() && chart.passedOver >= 0);
        FUZZ_REQUIRE(chart.source.notes.size() <= MaxNotesPerDifficulty && std::isfinite(chart.source.zeroMs));
        for (const SourceNote& note : chart.source.notes)
            FUZZ_REQUIRE(note.lane >= 1 && note.lane <= 5 && std::isfinite(note.beat));
        const std::optional<ConvertedChart> converted = ConvertToSteps(chart.source);
        if (converted) CheckConverted(chart.source, *converted);
    }
}
