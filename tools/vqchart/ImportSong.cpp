/*
 * Reads a song folder, or one step file or beatmap inside it, through ReadSongCharts and prints
 * what converting each difficulty to steps did. With an output folder it also writes each
 * converted chart as chart text. ImportSong normalizes the path, prints the song entry, then walks
 * the difficulties using the parallel `charts`, `names`, `passedOver` and `sources` vectors by the
 * same index. CheckOwnChart lets `vqchart check` recognize chart text in the step format and
 * report it through StepStartsMs, DifficultyFigure and ContentHash; when it returns false, the
 * caller falls back to the shipped charts' loader.
 */
#include "ImportSong.h"

#include <cstdio>
#include <filesystem>

#include "chart/StepChartText.h"
#include "files/Files.h"
#include "files/GameFolders.h"
#include "songs/SongFolder.h"
#include "songs/convert/ChartFigures.h"

namespace {

// Precision comes from `decimals` through "%.*f", so Fixed(12.345, 1) gives "12.3"; output longer
// than the 64-byte buffer is cut by snprintf.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A zero `whole` prints "-" instead of dividing by zero; Percent(3, 8) gives "37.5 %".
std::string Percent(int part, int whole) {
    return whole ? Fixed(100.0 * part / whole, 1) + " %" : "-";
}

// The lane measures of the same source with every chord played as its lowest or highest lane.
std::string OtherRules(const SourceChart& source) {
    // Converts the same source again under each other chord rule; a rule whose conversion yields
    // nothing is skipped, and the rest are joined with "; ".
    std::string text;
    for (const auto& [rule, name] :
         {std::pair{ChordRule::Lowest, "lowest"}, std::pair{ChordRule::Highest, "highest"}}) {
        const std::optional<ConvertedChart> other = ConvertToSteps(source, rule);
        if (!other) continue;
        const ConversionReport& r = other->report;
        text += std::string(text.empty() ? "" : "; ") + "as its " + name + " lane: jumps " +
                Percent(r.after.jumps, r.after.pairs) + ", turns " + Percent(r.after.turns, r.after.groups) +
                ", moves followed " + Percent(r.movesFollowed, r.moves);
    }
    return text;
}

}  // namespace

int ImportSong(const std::string& folder, const std::string& outFolder, std::ostream& out, std::ostream& errors) {
    // Trailing slashes are stripped so that parent_path below names the enclosing folder, but a
    // lone "/" is kept because of the size check.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // A step file or beatmap given by itself is its folder's song alone.
    std::string onlyFile;
    std::error_code error;
    // The error_code overload makes a missing or unreadable path count as "not a file" instead of
    // throwing, so the path is then read as a folder.
    if (std::filesystem::is_regular_file(path, error)) {
        const std::filesystem::path file(path);
        onlyFile = file.filename().string();
        // A bare file name with no folder part is read from ".".
        path = file.has_parent_path() ? file.parent_path().string() : ".";
    }
    // The name of the folder that holds the song folder: for "a/b/song" this is "b".
    const std::string parent = std::filesystem::path(path).parent_path().filename().string();
    const SongCharts song = ReadSongCharts(path, parent, onlyFile);
    const SongEntry& entry = song.entry;
    out << path << ": " << entry.title;
    if (!entry.artist.empty()) out << " (" << entry.artist << ")";
    out << "\n  chart: " << (entry.chartFile.empty() ? "-" : entry.chartFile) << ", delay " << Fixed(entry.delayMs, 1)
        << " ms\n  audio:";
    for (const std::string& stem : entry.stems) out << " " << stem;
    out << "\n";
    // A fault ends the import with status 1 only when no difficulty was read; otherwise the rest
    // is still reported, and the status stays 1.
    if (!entry.fault.empty()) {
        out << "  cannot be played: " << entry.fault << ".\n";
        if (entry.difficulties.empty()) return 1;
    }

    int status = entry.fault.empty() ? 0 : 1;
    // AppPathOf's result is later used directly as a prefix for file names; its last character is
    // cut off before the folders are made. A failure here stops before any difficulty is reported.
    if (!outFolder.empty() && !MakeFolders(AppPathOf(outFolder).substr(0, AppPathOf(outFolder).size() - 1))) {
        errors << "vqchart: cannot make the folder " << outFolder << "\n";
        return 1;
    }
    if (!entry.notOffered.empty()) out << "  not offered: " << entry.notOffered << ".\n";
    for (size_t d = 0; d < song.charts.size(); ++d) {
        const std::optional<ConvertedChart>& converted = song.charts[d];
        out << "  " << song.names[d] << ": ";
        // A difficulty without a converted chart is reported and gets no file.
        if (!converted) {
            out << "no notes (not offered)\n";
            continue;
        }
        const ConversionReport& r = converted->report;
        const StepChart& chart = converted->chart;
        // Step start times in milliseconds; the printed length is the last start minus the first,
        // in seconds.
        const std::vector<double> starts = StepStartsMs(chart);
        const double figure = DifficultyFigure(chart.steps, starts);
        out << r.sourceNotes << " notes read, " << r.kept << " kept\n"
            << "    snapped " << r.snapped << " (at most " << Fixed(r.largestMoveMs, 1) << " ms), moved over 15 ms "
            << r.movedOver15Ms << "\n"
            << "    chords reduced " << r.chords << " (" << r.chordNotesDropped << " notes), long notes shortened "
            << r.longNotes << ", merged onto a taken step " << r.merged << ", left out " << r.leftOut;
        if (song.passedOver[d] > 0) out << ", not played by the file (fakes, warped over) " << song.passedOver[d];
        out << "\n"
            << "    steps " << chart.steps.size() << " (lead-in " << r.leadInSteps << "), tempo entries "
            << chart.tempos.size() << ", step 0 at " << Fixed(chart.firstStepMs, 3) << " ms, length "
            << Fixed((starts.back() - starts.front()) / 1000.0, 1) << " s\n"
            << "    level ♪" << LevelOf(figure) << " (difficulty figure " << Fixed(figure, 2) << "), hash "
            << ContentHash(chart) << "\n"
            << "    lanes: 3-lane jumps " << Percent(r.before.jumps, r.before.pairs)
            << " with chords at their mean lane, " << Percent(r.after.jumps, r.after.pairs) << " converted (of "
            << r.after.pairs << " pairs); turning triples " << Percent(r.before.turns, r.before.groups) << ", "
            << Percent(r.after.turns, r.after.groups) << " (of " << r.after.groups << "); moves followed "
            << Percent(r.movesFollowed, r.moves) << "\n";
        // The other chord rules are shown only when this conversion reduced chords.
        if (r.chords > 0) out << "    chords " << OtherRules(song.sources[d]) << "\n";
        if (outFolder.empty()) continue;
        ChartHeader header;
        header.Title = entry.title + " [" + song.names[d] + "]";
        for (const std::string& stem : entry.stems) header.MusicFile += (header.MusicFile.empty() ? "" : " ") + stem;
        header.BackgroundImage = entry.background;
        // "expert", "hard-9": the name in lower case, anything but letters and digits as "-".
        std::string name;
        for (const char c : song.names[d]) {
            const auto u = static_cast<unsigned char>(c);
            const char kept = std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
            // A "-" is added only after a character that is not "-", which collapses runs and
            // drops leading dashes. "Hard 9!" becomes "hard-9-", and the next line trims it to
            // "hard-9".
            if (kept != '-' || (!name.empty() && name.back() != '-')) name += kept;
        }
        while (!name.empty() && name.back() == '-') name.pop_back();
        // A name with no letters or digits becomes "chart-N", with N counted from 1.
        if (name.empty()) name = "chart-" + std::to_string(d + 1);
        const std::string file = AppPathOf(outFolder) + name + ".txt";
        // Any outcome other than Replaced counts as a write failure; the status becomes 1, but the
        // remaining difficulties are still reported and written.
        if (ReplaceFile(file, WriteStepChartText(header, chart), 0666) != ReplaceOutcome::Replaced) {
            errors << "vqchart: cannot write " << file << "\n";
            status = 1;
        } else {
            out << "    written to " << file << "\n";
        }
    }
    return status;
}

bool CheckOwnChart(const std::string& file, std::ostream& out, int& status) {
    constexpr size_t MaxOwnChartBytes = 8 * 1024 * 1024;  // 65536 steps and as many tempo entries
    // At most MaxOwnChartBytes are read, and `cut` marks a larger file.
    const std::optional<FileHead> head = ReadFileHead(file, MaxOwnChartBytes);
    // An unreadable file, or one without OwnChartMark, is left to the shipped charts' loader.
    if (!head || head->bytes.find(OwnChartMark) == std::string::npos) return false;
    ChartHeader header;
    StepChart chart;
    const StepChartFault fault = ParseStepChartText(head->bytes, header, chart);
    if (fault == StepChartFault::NotOwnChart) return false;
    // A cut file is still parsed first, so one the parser calls NotOwnChart goes to the other
    // loader. Otherwise the size message takes precedence over a parse fault.
    if (head->cut || fault != StepChartFault::None) {
        out << file
            << ": REFUSED: " << (head->cut ? "it is larger than any own chart" : StepChartFaultMessage(fault, file))
            << "\n";
        status = 1;
        return true;
    }
    const std::vector<double> starts = StepStartsMs(chart);
    const double figure = DifficultyFigure(chart.steps, starts);
    out << file << ": OK (an own song's chart)\n"
        << "  title:         " << header.Title << "\n"
        << "  music:         " << header.MusicFile << "\n"
        << "  steps:         " << chart.steps.size() << "\n"
        << "  notes:         " << NoteCountOf(chart) << "\n"
        << "  tempo entries: " << chart.tempos.size() << " (starts at " << Fixed(chart.tempos.front().bpm, 3)
        << " BPM)\n"
        << "  step 0 at:     " << Fixed(chart.firstStepMs, 3) << " ms from the audio's start\n"
        << "  length:        " << Fixed((starts.back() - starts.front()) / 1000.0, 2) << " s\n"
        << "  level:         ♪" << LevelOf(figure) << " (difficulty figure " << Fixed(figure, 2) << ")\n"
        << "  hash:          " << ContentHash(chart) << "\n";
    // The caller merges this status with the other files' statuses by taking the maximum.
    status = 0;
    return true;
}
