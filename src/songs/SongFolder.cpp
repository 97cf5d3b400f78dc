#include "songs/SongFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/Files.h"
#include "songs/convert/ChartFigures.h"
#include "songs/fivefret/NotesChart.h"
#include "songs/fivefret/NotesMidi.h"
#include "songs/fivefret/SongIni.h"

namespace {

constexpr const char* StemNames[] = {"song", "guitar", "rhythm", "bass", "keys", "drums", "vocals", "crowd"};
constexpr int StemKinds = sizeof StemNames / sizeof StemNames[0];

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The place of an audio stem's name in the order they are listed (drums_1.. after drums),
// or -1 when `lower` is not a stem's name.
int StemOrder(const std::string& lower) {
    const size_t dot = lower.rfind('.');
    if (dot == std::string::npos) return -1;
    const std::string base = lower.substr(0, dot), extension = lower.substr(dot + 1);
    if (extension != "ogg" && extension != "opus" && extension != "mp3") return -1;
    for (int k = 0; k < StemKinds; ++k)
        if (base == StemNames[k]) return k * 100;
    if (base.rfind("drums_", 0) == 0 && base.size() > 6 && base.size() <= 8 &&
        base.find_first_not_of("0123456789", 6) == std::string::npos)
        return 5 * 100 + std::stoi(base.substr(6));
    return -1;
}

std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not an ordinary file";
}

struct FolderFiles {
    std::string ini, midi, chart, banner, background;
    std::vector<std::pair<int, std::string>> stems;  // order, name
    std::string fault;
};

FolderFiles FindFiles(const std::string& folder) {
    FolderFiles files;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) {
        files.fault = std::string("the folder cannot be read (") + std::strerror(errno) + ")";
        return files;
    }
    size_t seen = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (++seen > MaxFolderEntries) break;
        const std::string name = entry->d_name;
        const std::string lower = Lower(name);
        if (lower == "song.ini")
            files.ini = name;
        else if (lower == "notes.mid")
            files.midi = name;
        else if (lower == "notes.chart")
            files.chart = name;
        else if (lower == "album.png" || (lower == "album.jpg" && files.banner.empty()))
            files.banner = name;
        else if (lower == "background.png" || (lower == "background.jpg" && files.background.empty()))
            files.background = name;
        else if (const int order = StemOrder(lower); order >= 0)
            files.stems.push_back({order, name});
    }
    ::closedir(listing);
    std::sort(files.stems.begin(), files.stems.end());
    return files;
}

std::string SizeText(long long bytes) {
    return bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                : std::to_string(bytes / 1024) + " KiB";
}

// Whether `name` in `folder` is an ordinary file of at most `limit` bytes; a sentence when not.
std::string CheckFile(const std::string& folder, const std::string& name, long long limit, const char* what) {
    struct stat info {};
    const std::string path = folder + "/" + name;
    if (::stat(path.c_str(), &info) != 0) {
        if (IsSymbolicLink(path)) return "its " + name + " is a symbolic link that leads nowhere";
        return "its " + name + " cannot be read (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(info.st_mode)) return "its " + name + " is " + KindOf(info.st_mode) + ", not a file";
    if (info.st_size > limit)
        return "its " + name + " is larger than any " + what + " (" + SizeText(info.st_size) + ")";
    return "";
}

std::optional<std::string> ReadSmallFile(const std::string& folder, const std::string& name, size_t limit,
                                         const char* what, std::string& fault) {
    fault = CheckFile(folder, name, static_cast<long long>(limit), what);
    if (!fault.empty()) return std::nullopt;
    std::optional<FileHead> head = ReadFileHead(folder + "/" + name, limit);
    if (!head)
        fault = "its " + name + " cannot be read";
    else if (head->cut)
        fault = "its " + name + " is larger than any " + what;
    if (!fault.empty()) return std::nullopt;
    return std::move(head->bytes);
}

std::string FolderName(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

std::string StatText(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "-";
    return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ino);
}

}  // namespace

bool IsSongFileName(const std::string& name) {
    const std::string lower = Lower(name);
    return lower == "song.ini" || lower == "notes.mid" || lower == "notes.chart";
}

std::string FolderSignature(const std::string& folder) {
    // The folder's own time changes when a file is added, removed or renamed in it; a file
    // written over in place changes its own.
    const FolderFiles files = FindFiles(folder);
    std::string signature = StatText(folder);
    for (const std::string* name : {&files.ini, &files.midi, &files.chart})
        if (!name->empty()) signature += " " + *name + "=" + StatText(folder + "/" + *name);
    return signature;
}

SongCharts ReadSongCharts(const std::string& folder, const std::string& pack) {
    SongCharts result;
    SongEntry& entry = result.entry;
    entry.folder = folder;
    entry.pack = pack;
    entry.title = FolderName(folder);
    const FolderFiles files = FindFiles(folder);
    if (!files.fault.empty()) {
        entry.fault = files.fault;
        return result;
    }

    SongIni ini;
    if (!files.ini.empty()) {
        const std::optional<std::string> bytes =
            ReadSmallFile(folder, files.ini, MaxSongIniBytes, "song.ini", entry.fault);
        if (!bytes) return result;
        ini = ParseSongIni(*bytes);
        if (!ini.fault.empty()) {
            entry.fault = ini.fault;
            return result;
        }
    }

    entry.chartFile = !files.midi.empty() ? files.midi : files.chart;
    if (entry.chartFile.empty()) {
        entry.fault = "it has a song.ini but neither notes.mid nor notes.chart";
        return result;
    }
    const std::optional<std::string> bytes =
        ReadSmallFile(folder, entry.chartFile, MaxNotesFileBytes, "chart", entry.fault);
    if (!bytes) return result;
    FiveFretRead read = !files.midi.empty() ? ReadNotesMidi(*bytes) : ReadNotesChart(*bytes);
    if (!read.charts) {
        entry.fault = read.fault;
        return result;
    }
    const FiveFretCharts& charts = result.source.emplace(std::move(*read.charts));
    if (!ini.name.empty())
        entry.title = ini.name;
    else if (!charts.title.empty())
        entry.title = charts.title;
    entry.artist = !ini.artist.empty() ? ini.artist : charts.artist;
    entry.charter = !ini.charter.empty() ? ini.charter : charts.charter;
    entry.genre = ini.genre;
    entry.previewStartMs = ini.previewStartMs;
    entry.delayMs = ini.delayMs ? *ini.delayMs : charts.offsetMs.value_or(0.0);

    for (int d = 0; d < FiveFretDifficulties; ++d) {
        SourceChart source{charts.tempo, charts.notes[static_cast<size_t>(d)], entry.delayMs};
        std::optional<ConvertedChart>& converted = result.charts[static_cast<size_t>(d)];
        converted = ConvertToSteps(source);
        if (!converted) continue;
        entry.difficulties.push_back(
            {d, LevelOf(converted->chart), NoteCountOf(converted->chart), ContentHash(converted->chart)});
    }

    for (const auto& [order, name] : files.stems) entry.stems.push_back(name);
    entry.banner = files.banner;
    entry.background = files.background;
    if (entry.difficulties.empty()) {
        entry.fault = "its " + entry.chartFile + " has no guitar notes in any difficulty";
        return result;
    }
    if (entry.stems.empty()) {
        entry.fault =
            "it has no audio (song, guitar, rhythm, bass, keys, drums, vocals or crowd as .ogg, .opus or .mp3)";
        return result;
    }
    for (const std::string& stem : entry.stems)
        if (std::string why = CheckFile(folder, stem, MaxStemBytes, "song's audio"); !why.empty()) {
            entry.fault = why;
            return result;
        }
    return result;
}

SongEntry ReadSongFolder(const std::string& folder, const std::string& pack) {
    return ReadSongCharts(folder, pack).entry;
}
