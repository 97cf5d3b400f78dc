#include "chart/ChartLoader.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "Game.h"
#include "chart/ChartScrambler.h"
#include "chart/FieldReader.h"
#include "files/Files.h"

namespace {

constexpr std::string_view ScrambledExtension = ".sdx";

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string LastFour(const std::string& name) {
    return name.size() >= 4 ? name.substr(name.size() - 4) : name;
}

// A name that would leave the data folder is treated as a file that cannot be opened.
bool StaysInDataFolder(const std::string& name) {
    const std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || path.has_root_path()) return false;
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

// The chart text of `name`: the file itself, or for a ".sdx" name its descrambled line.
// Everything happens in memory: nothing is written while a chart loads.
ChartFault ReadChartText(const std::string& dataPath, const std::string& name, std::string& text,
                         ChartEncoding& encoding) {
    const std::string lastFour = LastFour(name);
    if (lastFour != ScrambledExtension && LowerAscii(lastFour) == ScrambledExtension)
        return ChartFault::MixedCaseExtension;
    if (!StaysInDataFolder(name)) return ChartFault::CannotOpen;

    const bool scrambled = lastFour == ScrambledExtension;
    const std::optional<FileHead> file =
        ReadFileHead(dataPath + name, scrambled ? MaxScrambledChartBytes : MaxPlainChartBytes);
    if (!file) return ChartFault::CannotOpen;
    if (file->cut) return ChartFault::TooLarge;
    if (!scrambled) {
        text = PlainChartText(file->bytes, encoding);
        return ChartFault::None;
    }

    const std::string line = FieldReader(file->bytes).Next();
    if (line.empty()) return ChartFault::EmptyScrambledFile;
    DescrambledChart plain = DescrambleChart(line);
    if (!plain.checksumMatches) return ChartFault::ChecksumMismatch;
    if (plain.text.empty()) return ChartFault::EmptyDecodedText;
    // Read as a file holding the text and one line end, as the chart was written.
    text = std::move(plain.text) + "\r\n";
    encoding = ChartEncoding::ShiftJis;
    return ChartFault::None;
}

}  // namespace

ChartFault ReadChartFile(const std::string& dataPath, const std::string& name, LoadedChart& chart,
                         ChartEncoding* encoding) {
    auto loaded = std::make_unique<LoadedChart>();
    std::string text;
    ChartEncoding readAs = ChartEncoding::Utf8;
    ChartFault fault = ReadChartText(dataPath, name, text, readAs);
    if (encoding) *encoding = readAs;
    if (fault == ChartFault::None) fault = ParseChartText(text, *loaded);
    if (fault != ChartFault::None) {
        chart.ChartName.clear();
        chart.Own.reset();
        return fault;
    }
    loaded->ChartName = name;
    chart = std::move(*loaded);
    return ChartFault::None;
}

bool LoadChart(Game& game, const std::string& name) {
    const ChartFault fault = ReadChartFile(game.DataPath, name, game.chart);
    const std::string message = ChartFaultMessage(fault, name);
    if (!message.empty()) game.io.platform.ShowMessage(message, MessageIcon::Warning, "");
    return fault == ChartFault::None;
}
