// vqchart: turns plain chart text into the game's scrambled chart files and back, checks
// charts with the game's own loader, and imports a player's own song folder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ChartSummary.h"
#include "ImportSong.h"
#include "chart/ChartLoader.h"
#include "chart/ChartScrambler.h"
#include "chart/FieldReader.h"
#include "files/Files.h"

namespace {

// Check merges per-file results with std::max, so the status order matters: one refused file
// outweighs any number that succeed.
constexpr int ExitOk = 0;
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;

// Printed after every usage error, and after the help text.
const char* const Usage =
    "usage: vqchart encode PLAIN OUT.sdx [--seed N]\n"
    "       vqchart decode IN.sdx\n"
    "       vqchart check FILE...\n"
    "       vqchart import FOLDER|FILE [-o DIR]\n"
    "       vqchart --help\n";

const char* const Help =
    "Chart tool for Vell Quillonde 2nd Volume.\n"
    "\n"
    "  encode PLAIN OUT.sdx [--seed N]\n"
    "      Reads plain chart text (UTF-8, or Shift-JIS when it is not valid UTF-8),\n"
    "      converts it to Shift-JIS and writes it scrambled to OUT.sdx. N is the seed\n"
    "      byte, 0..255; without it the seed is derived from the text, so encoding the\n"
    "      same text again gives the same file.\n"
    "  decode IN.sdx\n"
    "      Writes the plain chart text of a scrambled chart to standard output (UTF-8).\n"
    "  check FILE...\n"
    "      Loads each chart the way the game does (a name ending in \".sdx\" is read as\n"
    "      scrambled, any other as plain text) and prints how its text was read\n"
    "      (plain text is UTF-8 when valid, otherwise Shift-JIS), its title, music,\n"
    "      steps, notes, tempo changes, length and the score of an all-GREAT play,\n"
    "      and warns about tempo entries that play never applies (out of order, at a\n"
    "      step below 1, or beyond the last step).\n"
    "      An own song's chart (as import -o writes it) is read as the game reads those:\n"
    "      its steps, notes, tempo entries, where step 0 starts, length, level and hash.\n"
    "      Nothing is written, so checks may run side by side.\n"
    "  import FOLDER|FILE [-o DIR]\n"
    "      Reads a song folder (five-fret: song.ini, notes.mid or notes.chart and audio\n"
    "      stems; a step file .ssc or .sm; five-key beatmaps .osu), or one step file or\n"
    "      beatmap, and converts each chart into the game's sixteenth-note steps as\n"
    "      the game does, printing what the conversion did: notes kept, snapped and by\n"
    "      how much at most, moved over 15 ms, chords reduced to one note, long notes\n"
    "      shortened to their start, notes left out, the level and the lane measures.\n"
    "      With -o, writes each chart's text to DIR (easy.txt ... expert.txt, hard-9.txt):\n"
    "      tempos as exact decimals, and the fifth line saying where step 0 starts.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file is refused, 2 on bad usage.\n";

// Writes the reason and the usage to standard error and returns ExitUsage, so callers can return
// its result directly.
int UsageError(const std::string& reason) {
    std::cerr << "vqchart: " << reason << "\n" << Usage;
    return ExitUsage;
}

// A chart file's bytes, read no further than the game's loader would read them.
std::optional<std::string> ReadChartBytes(const std::string& path, size_t limit) {
    // `limit` differs by caller: MaxPlainChartBytes for encode, MaxScrambledChartBytes for decode.
    // An unreadable file and a cut file are both reported here and give nullopt, which callers
    // turn into ExitRefused.
    std::optional<FileHead> file = ReadFileHead(path, limit);
    if (!file) {
        std::cerr << "vqchart: cannot read " << path << "\n";
        return std::nullopt;
    }
    if (file->cut) {
        std::cerr << "vqchart: " << path << " is too large to be a chart\n";
        return std::nullopt;
    }
    return std::move(file->bytes);
}

std::optional<int> ParseSeed(const std::string& text) {
    // Only one to three ASCII digits are accepted, with no sign or spaces. The length check keeps
    // the value within 999 before the range check: "007" gives 7, while "256" and "1000" are
    // refused.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    return value;
}

// The same text always gives the same seed (FNV-1a folded to one byte).
uint8_t SeedOf(const std::string& bytes) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    // The low byte of the fold is the XOR of the hash's four bytes; 0x01020304 gives 0x04.
    return static_cast<uint8_t>(hash ^ (hash >> 8) ^ (hash >> 16) ^ (hash >> 24));
}

int Encode(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::optional<int> seed;
    // Arguments may come in any order. "--seed" takes the next argument, and a later "--seed"
    // overrides an earlier one; every other argument counts as a file, and there must be exactly
    // two.
    for (size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--seed") {
            if (k + 1 >= args.size()) return UsageError("--seed needs a number 0..255");
            seed = ParseSeed(args[++k]);
            if (!seed) return UsageError("the seed must be a whole number 0..255, not \"" + args[k] + "\"");
        } else {
            files.push_back(args[k]);
        }
    }
    if (files.size() != 2) return UsageError("encode takes a plain chart file and an output file");

    std::optional<std::string> text = ReadChartBytes(files[0], MaxPlainChartBytes);
    if (!text) return ExitRefused;
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // The UTF-8 byte order mark is removed before the UTF-8 check and conversion, so it is neither
    // scrambled nor converted.
    if (text->starts_with(byteOrderMark)) text->erase(0, byteOrderMark.size());
    // Text that is not UTF-8 is read as Shift-JIS, as the game reads it: its bytes are
    // scrambled as they are. UTF-8 text must also read back as the same characters under
    // the game's lead-byte rule.
    std::optional<std::string> bytes = *text;
    // `bytes` keeps the text as read unless it is valid UTF-8, in which case it is replaced by its
    // Shift-JIS conversion.
    if (IsValidUtf8(*text)) {
        bytes = EncodeShiftJis(*text);
        // The converted bytes must survive a decode and re-encode unchanged. A failed conversion
        // or a mismatch refuses the file rather than writing a chart that reads back differently.
        if (!bytes || EncodeShiftJis(DecodeShiftJis(*bytes)) != bytes) {
            std::cerr << "vqchart: " << files[0] << " is not UTF-8 text that Shift-JIS can hold\n";
            return ExitRefused;
        }
    }
    // A derived seed comes from the bytes that are scrambled (after conversion), not from the file
    // as read.
    const uint8_t seedByte = seed ? static_cast<uint8_t>(*seed) : SeedOf(*bytes);
    // Written beside the output and renamed over it: a planted link is never written
    // through, and a failed write leaves the old file whole.
    switch (ReplaceFile(files[1], ScrambleChart(*bytes, seedByte) + "\r\n", 0666)) {
        case ReplaceOutcome::Replaced: return ExitOk;
        case ReplaceOutcome::TargetIsLink:
            std::cerr << "vqchart: " << files[1]
                      << " is a symbolic link; vqchart does not write through links (name the file itself)\n";
            return ExitRefused;
        // A failed replace falls out of the switch to the generic write error below.
        case ReplaceOutcome::Failed: break;
    }
    std::cerr << "vqchart: cannot write " << files[1] << "\n";
    return ExitRefused;
}

int Decode(const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError("decode takes one scrambled chart file");
    std::optional<std::string> content = ReadChartBytes(args[0], MaxScrambledChartBytes);
    if (!content) return ExitRefused;
    // Only the first field that FieldReader yields is descrambled. On a checksum match its text
    // goes to standard output as it is.
    const DescrambledChart plain = DescrambleChart(FieldReader(*content).Next());
    if (!plain.checksumMatches) {
        std::cerr << "vqchart: " << args[0] << ": the checksum does not match (not a scrambled chart)\n";
        return ExitRefused;
    }
    std::cout << plain.text;
    return ExitOk;
}

int Import(const std::vector<std::string>& args) {
    std::string folder, outFolder;
    // "-o" takes the next argument, and the last "-o" wins. The first other argument is the
    // folder, and any further one is a usage error.
    for (size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "-o") {
            if (k + 1 >= args.size()) return UsageError("-o needs a folder");
            outFolder = args[++k];
        } else if (folder.empty()) {
            folder = args[k];
        } else {
            return UsageError("import takes one song folder or file");
        }
    }
    if (folder.empty()) return UsageError("import takes one song folder or file");
    return ImportSong(folder, outFolder, std::cout, std::cerr);
}

int Check(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("check takes one or more chart files");
    int status = ExitOk;
    // Every file is checked even after a refusal; the returned status is the worst over all files.
    for (const std::string& file : args) {
        const std::filesystem::path path(file);
        // ReadChartFile takes the folder and the name separately, the folder ending in "/"; a bare
        // name gets "./".
        const std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : "./";
        const std::string name = path.filename().string();
        int ownStatus = ExitOk;
        // The own-chart check runs first, and the game's loader is used only when that check
        // returns false.
        if (CheckOwnChart(file, std::cout, ownStatus)) {
            status = std::max(status, ownStatus);
            continue;
        }
        LoadedChart chart;
        ChartEncoding encoding = ChartEncoding::Utf8;
        const ChartFault fault = ReadChartFile(folder, name, chart, &encoding);
        if (fault != ChartFault::None) {
            std::string reason = ChartFaultMessage(fault, name);
            // The checksum fault keeps the loader's message inside its own wording, while an empty
            // decoded text replaces it entirely.
            if (fault == ChartFault::ChecksumMismatch) reason = "the checksum does not match (" + reason + ")";
            if (fault == ChartFault::EmptyDecodedText) reason = "the scrambled line holds no chart text";
            std::cout << file << ": REFUSED: " << reason << "\n";
            status = ExitRefused;
            continue;
        }
        PrintChartSummary(std::cout, file, chart, encoding);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is left out, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("no command given");
    const std::string command = args[0];
    // The command is removed so that each handler sees only its own arguments.
    args.erase(args.begin());
    // Any of the three spellings prints the help and then the usage to standard output and exits
    // with ExitOk.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Help << "\n" << Usage;
        return ExitOk;
    }
    if (command == "encode") return Encode(args);
    if (command == "decode") return Decode(args);
    if (command == "check") return Check(args);
    if (command == "import") return Import(args);
    return UsageError("unknown command \"" + command + "\"");
}
