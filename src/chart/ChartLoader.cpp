#include "chart/ChartLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>

#include "Game.h"
#include "chart/ChartScrambler.h"
#include "chart/FieldReader.h"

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

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return content;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    return !out.fail();
}

// Writes a scrambled chart's text to the temporary file and reads it back, as the chart
// text for the rest of the load; the file is deleted again whatever happens.
std::optional<std::string> PassThroughTemporaryFile(const std::string& dataPath, const std::string& text) {
    const std::string tempPath = dataPath + ChartTempFileName;
    std::optional<std::string> readBack;
    if (WriteWholeFile(tempPath, text + "\r\n")) readBack = ReadWholeFile(tempPath);
    std::error_code ignored;
    std::filesystem::remove(tempPath, ignored);
    return readBack;
}

// The chart text of `name`: the file itself, or for a ".sdx" name its descrambled line.
ChartFault ReadChartText(const std::string& dataPath, const std::string& name, std::string& text) {
    const std::string lastFour = LastFour(name);
    if (lastFour != ScrambledExtension && LowerAscii(lastFour) == ScrambledExtension)
        return ChartFault::MixedCaseExtension;
    if (!StaysInDataFolder(name)) return ChartFault::CannotOpen;

    std::optional<std::string> content = ReadWholeFile(dataPath + name);
    if (!content) return ChartFault::CannotOpen;
    if (lastFour != ScrambledExtension) {
        text = std::move(*content);
        return ChartFault::None;
    }

    const std::string line = FieldReader(*content).Next();
    if (line.empty()) return ChartFault::EmptyScrambledFile;
    DescrambledChart plain = DescrambleChart(line);
    if (!plain.checksumMatches) return ChartFault::ChecksumMismatch;
    if (plain.text.empty()) return ChartFault::EmptyDecodedText;
    std::optional<std::string> readBack = PassThroughTemporaryFile(dataPath, plain.text);
    if (!readBack) return ChartFault::TemporaryFile;
    text = std::move(*readBack);
    return ChartFault::None;
}

}  // namespace

ChartFault ReadChartFile(const std::string& dataPath, const std::string& name, LoadedChart& chart) {
    auto loaded = std::make_unique<LoadedChart>();
    std::string text;
    ChartFault fault = ReadChartText(dataPath, name, text);
    if (fault == ChartFault::None) fault = ParseChartText(text, *loaded);
    if (fault != ChartFault::None) {
        chart.ChartName.clear();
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
