// Fuzz target: the chart loader end to end, through a real file in a data folder. The
// first byte chooses what the rest is:
//   0  a plain chart file ("fuzz.txt"), also read in memory (UTF-8 when valid, else
//      Shift-JIS): both must agree;
//   1  a scrambled chart file ("fuzz.sdx") as it is;
//   2  plain chart bytes (code page 932) that are scrambled into "fuzz.sdx" with the next
//      byte as the seed, so the checksum passes and the text reaches the loader's checks;
//      the result must equal parsing the decoded text in memory.
// An accepted chart must keep every invariant the play relies on; a refused one must
// leave the previous chart in place with an empty name; and the data folder must hold
// only the chart file afterwards (no temporary file left behind).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "chart/ChartLoader.h"
#include "chart/ChartScrambler.h"
#include "chart/ChartText.h"

namespace {

bool SameChart(const LoadedChart& a, const LoadedChart& b) {
    return a.Header.Title == b.Header.Title && a.Header.MusicFile == b.Header.MusicFile &&
           a.Header.BackgroundImage == b.Header.BackgroundImage && a.Header.ObjectImage == b.Header.ObjectImage &&
           a.Header.ExtraLine == b.Header.ExtraLine && a.ChartCaption == b.ChartCaption && a.NoteSteps == b.NoteSteps &&
           a.TempoSteps == b.TempoSteps && a.TempoValues == b.TempoValues && a.TotalSteps == b.TotalSteps &&
           a.NoteCount == b.NoteCount;
}

void CheckAccepted(const LoadedChart& chart, const std::string& name) {
    FUZZ_REQUIRE(chart.ChartName == name);
    FUZZ_REQUIRE(chart.TotalSteps >= 0 && chart.TotalSteps <= MaxChartSteps);
    FUZZ_REQUIRE(chart.NoteCount > 0);
    const auto notes = std::count_if(chart.NoteSteps.begin(), chart.NoteSteps.end(), [](uint8_t n) { return n != 0; });
    FUZZ_REQUIRE(notes == chart.NoteCount);
    for (int i = 0; i < ChartArraySize; ++i) {
        FUZZ_REQUIRE(chart.NoteSteps[i] <= 5);
        if (i >= chart.TotalSteps) FUZZ_REQUIRE(chart.NoteSteps[i] == 0);
    }
    // The stored tempo entries come first, every one above 0; after them both arrays hold 0.
    FUZZ_REQUIRE(chart.TempoValues[0] > 0);
    int stored = 0;
    while (stored < ChartArraySize && chart.TempoValues[stored] > 0) ++stored;
    for (int j = stored; j < ChartArraySize; ++j) FUZZ_REQUIRE(chart.TempoValues[j] == 0 && chart.TempoSteps[j] == 0);
    FUZZ_REQUIRE(chart.ChartCaption == chart.Header.Title + " ");
}

// A chart that every refused load must leave as it was.
const LoadedChart& Previous() {
    static const LoadedChart previous = [] {
        LoadedChart chart;
        FUZZ_REQUIRE(ParseChartText("Previous\r\nsong.mid\r\n\r\n\r\n\r\n0,150\r\nZX.C\r\n", chart) ==
                     ChartFault::None);
        chart.ChartName = "previous.txt";
        return chart;
    }();
    return previous;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string fileBytes(body);
    std::string name = mode == 0 ? "fuzz.txt" : "fuzz.sdx";
    if (mode == 2) {
        if (body.empty()) return 0;
        fileBytes = ScrambleChart(body.substr(1), static_cast<uint8_t>(body[0])) + "\r\n";
    }

    const std::string& folder = FuzzDataFolder();
    std::ofstream(folder + name, std::ios::binary) << fileBytes;
    auto chart = std::make_unique<LoadedChart>(Previous());
    ChartEncoding encoding = ChartEncoding::Utf8;
    const ChartFault fault = ReadChartFile(folder, name, *chart, &encoding);

    // Nothing but the chart file is left in the data folder.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        FUZZ_REQUIRE(entry.path().filename() == name);
        ++entries;
    }
    FUZZ_REQUIRE(entries == 1);
    std::filesystem::remove(folder + name);

    if (fault == ChartFault::None) {
        CheckAccepted(*chart, name);
    } else {
        FUZZ_REQUIRE(chart->ChartName.empty());
        FUZZ_REQUIRE(SameChart(*chart, Previous()));
    }

    // The same text parsed in memory gives the same outcome.
    if (mode == 0 || (mode == 2 && body.size() > 1)) {
        ChartEncoding readAs = ChartEncoding::ShiftJis;
        const std::string text = mode == 0 ? PlainChartText(body, readAs) : DecodeShiftJis(body.substr(1)) + "\r\n";
        FUZZ_REQUIRE(encoding == readAs);
        auto parsed = std::make_unique<LoadedChart>();
        const ChartFault inMemory = ParseChartText(text, *parsed);
        FUZZ_REQUIRE(inMemory == fault);
        if (fault == ChartFault::None) FUZZ_REQUIRE(SameChart(*parsed, *chart));
    }
    return 0;
}
