/*
 * Stores what a scan of the songs folders found as text and reads it back. The text is a header
 * line naming the version, then one line per song folder of sixteen tab-separated fields, each
 * escaped so that tabs and line ends inside a value cannot split it. ReadSongCache drops the whole
 * cache on a wrong header or a cut or unreadable file, but skips only a single damaged line.
 * SongCacheText and ReadLine keep the same field order, so a change to one needs the same change
 * to the other.
 */
#include "songs/SongCache.h"

#include <charconv>
#include <filesystem>
#include <vector>

#include "files/Files.h"
#include "files/GameFolders.h"

namespace {

// Version 2 names each chart and tells the charts passed over; a cache of another version
// is not read (every folder is read again).
constexpr std::string_view CacheHeader = "vellquillonde song cache 2";
// The number of fields per line: the length of the array in SongCacheText and the count ReadLine
// demands.
constexpr size_t Fields = 16;

// Backslashes are doubled, and tab, LF and CR become \t, \n and \r: a tab inside a value is
// written as a backslash followed by "t".
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reverses Escaped; any other escaped character stands for itself ("\x" gives "x"), and a lone
// backslash at the end is kept.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\' || k + 1 == text.size()) {
            out += text[k];
            continue;
        }
        const char c = text[++k];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// n separators give n+1 parts, and empty text gives one empty part, which callers guard against.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t k = 0; k <= text.size(); ++k)
        if (k == text.size() || text[k] == separator) {
            parts.emplace_back(text.substr(start, k - start));
            start = k + 1;
        }
    return parts;
}

// std::to_chars without a precision writes the shortest form that reads back as the same double,
// so ReadNumber restores the value exactly.
std::string Number(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Takes the whole text only: an empty field or trailing characters fail.
bool ReadNumber(const std::string& text, double& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ReadInt(const std::string& text, int& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A chart's name with its spaces, colons and percent signs as %20, %3A, %25.
std::string NamePart(const std::string& name) {
    // Spaces separate difficulties and colons separate their parts, so both are coded; "%" is
    // coded too, so a name holding "%20" comes back unchanged. For example, "Ex: 2" gives
    // "Ex%3A%202".
    std::string out;
    for (char c : name) out += c == ' ' ? "%20" : c == ':' ? "%3A" : c == '%' ? "%25" : std::string(1, c);
    return out;
}

std::string NameOfPart(const std::string& part) {
    std::string out;
    for (size_t k = 0; k < part.size(); ++k) {
        const std::string_view code = std::string_view(part).substr(k, 3);
        // Only these three codes are read back; any other "%" and what follows it are kept as they
        // are.
        if (code == "%20" || code == "%3A" || code == "%25") {
            out += code == "%20" ? ' ' : code == "%3A" ? ':' : '%';
            k += 2;
        } else {
            out += part[k];
        }
    }
    return out;
}

std::string DifficultiesText(const std::vector<SongDifficulty>& difficulties) {
    std::string text;
    // Each difficulty is written as "difficulty:level:notes:hash:name", joined by single spaces;
    // an empty list gives an empty field.
    for (const SongDifficulty& d : difficulties)
        text += (text.empty() ? "" : " ") + std::to_string(d.difficulty) + ":" + std::to_string(d.level) + ":" +
                std::to_string(d.notes) + ":" + d.hash + ":" + NamePart(d.name);
    return text;
}

bool ReadDifficulties(const std::string& text, std::vector<SongDifficulty>& out) {
    // Empty means no difficulties; without this check, Split would give one empty item and the
    // line would be refused.
    if (text.empty()) return true;
    for (const std::string& item : Split(text, ' ')) {
        const std::vector<std::string> parts = Split(item, ':');
        SongDifficulty d;
        // One bad item refuses the whole line. Each item needs a difficulty from 0 to below
        // MaxChartsPerSong, a level from 1 to 7, a hash of 16 characters and a name that is not
        // empty.
        if (parts.size() != 5 || !ReadInt(parts[0], d.difficulty) || !ReadInt(parts[1], d.level) ||
            !ReadInt(parts[2], d.notes) || d.difficulty < 0 || d.difficulty >= static_cast<int>(MaxChartsPerSong) ||
            d.level < 1 || d.level > 7 || parts[3].size() != 16 || parts[4].empty())
            return false;
        d.hash = parts[3];
        d.name = NameOfPart(parts[4]);
        out.push_back(d);
    }
    return true;
}

// One cache line into `song`; false when it is damaged.
bool ReadLine(std::string_view line, std::string& folder, CachedSong& song) {
    const std::vector<std::string> raw = Split(line, '\t');
    // The fields are counted before unescaping, which works because escaped values hold no tabs.
    if (raw.size() != Fields) return false;
    std::vector<std::string> f;
    for (const std::string& field : raw) f.push_back(Unescaped(field));
    SongEntry& e = song.entry;
    folder = e.folder = f[0];
    song.signature = f[1];
    e.pack = f[2], e.title = f[3], e.artist = f[4], e.charter = f[5], e.genre = f[6];
    if (!ReadNumber(f[7], e.delayMs)) return false;
    // An empty field means no preview start, whereas the delay in field 7 must be present.
    if (!f[8].empty()) {
        double preview;
        if (!ReadNumber(f[8], preview)) return false;
        e.previewStartMs = preview;
    }
    e.chartFile = f[9];
    // Guarded because Split would turn an empty field into one empty stem.
    if (!f[10].empty()) e.stems = Split(f[10], '/');  // a file name holds no slash
    e.banner = f[11], e.background = f[12];
    if (!ReadDifficulties(f[13], e.difficulties)) return false;
    e.fault = f[14];
    e.notOffered = f[15];
    // A line with no folder or no signature is damaged.
    return !folder.empty() && !song.signature.empty();
}

}  // namespace

SongCache ReadSongCache(const std::string& file) {
    SongCache cache;
    const std::optional<FileHead> head = ReadFileHead(file, MaxSongCacheBytes, LinkRule::Refuse);
    // A cut file is dropped whole, so every folder is read again.
    if (!head || head->cut) return cache;
    const std::vector<std::string> lines = Split(head->bytes, '\n');
    // The header must match exactly; a file from another version, or one whose lines end in CRLF,
    // gives an empty cache.
    if (lines.empty() || lines[0] != CacheHeader) return cache;
    for (size_t k = 1; k < lines.size(); ++k) {
        std::string folder;
        CachedSong song;
        // The trailing line feed leaves an empty last line, which fails the field count and is
        // skipped; a folder named twice keeps its later line.
        if (ReadLine(lines[k], folder, song)) cache[folder] = std::move(song);
    }
    return cache;
}

std::string SongCacheText(const SongCache& cache) {
    std::string text(CacheHeader);
    text += "\n";
    for (const auto& [folder, song] : cache) {
        const SongEntry& e = song.entry;
        std::string stems;
        // Stems are joined by "/", which ReadLine splits on.
        for (const std::string& stem : e.stems) stems += (stems.empty() ? "" : "/") + stem;
        const std::string fields[Fields] = {folder,
                                            song.signature,
                                            e.pack,
                                            e.title,
                                            e.artist,
                                            e.charter,
                                            e.genre,
                                            Number(e.delayMs),
                                            e.previewStartMs ? Number(*e.previewStartMs) : "",
                                            e.chartFile,
                                            stems,
                                            e.banner,
                                            e.background,
                                            DifficultiesText(e.difficulties),
                                            e.fault,
                                            e.notOffered};
        for (size_t k = 0; k < Fields; ++k) text += (k ? "\t" : "") + Escaped(fields[k]);
        text += "\n";
    }
    return text;
}

bool WriteSongCache(const std::string& file, const SongCache& cache) {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    // A bare file name has no parent folder and is refused.
    if (folder.empty() || !MakeFolders(folder)) return false;
    return ReplaceFile(file, SongCacheText(cache), 0600) == ReplaceOutcome::Replaced;
}
