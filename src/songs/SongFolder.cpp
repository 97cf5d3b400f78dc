/*
 * Reads one song folder into a SongEntry and its converted charts. FindFiles lists the folder
 * once, picking out five-fret files, audio stems, pictures, step files and beatmaps by lowercased
 * name. ReadSongCharts then either takes the five-fret path (song.ini, with notes.mid preferred
 * over notes.chart) or hands step files and beatmaps to ReadChartSetSong. Each chart is converted
 * with ConvertToSteps, and only those that convert become difficulties. The charts, sources, names
 * and passedOver vectors keep one slot per chart, so SongDifficulty::difficulty indexes all of
 * them. The first problem found becomes entry.fault and ends the read.
 */
#include "songs/SongFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/Files.h"
#include "songs/beatmap/Beatmap.h"
#include "songs/convert/ChartFigures.h"
#include "songs/fivefret/NotesChart.h"
#include "songs/fivefret/NotesMidi.h"
#include "songs/fivefret/SongIni.h"
#include "songs/stepfile/StepFile.h"

namespace {

// This order is the order in which stems are listed. StemOrder gives each name its index times
// 100, so "bass.ogg" is 300, and the gaps leave room for numbered drums.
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
    // Only the last dot splits the name, so "song.backup.ogg" has the base "song.backup" and is
    // not a stem.
    const size_t dot = lower.rfind('.');
    if (dot == std::string::npos) return -1;
    const std::string base = lower.substr(0, dot), extension = lower.substr(dot + 1);
    if (extension != "ogg" && extension != "opus" && extension != "mp3") return -1;
    for (int k = 0; k < StemKinds; ++k)
        if (base == StemNames[k]) return k * 100;
    // Numbered drums take one or two digits after "drums_" (a base of 7 or 8 characters).
    // "drums_2.ogg" gives 500 + 2 = 502, which falls after "drums.ogg" at 500 and before
    // "vocals.ogg" at 600. "drums_" alone or "drums_123" gives -1.
    if (base.rfind("drums_", 0) == 0 && base.size() > 6 && base.size() <= 8 &&
        base.find_first_not_of("0123456789", 6) == std::string::npos)
        return 5 * 100 + std::stoi(base.substr(6));
    return -1;
}

// The text must be strictly longer than the ending, so a name that is only ".ogg" does not count.
bool EndsWith(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    return text.size() > n && text.compare(text.size() - n, n, end) == 0;
}

bool IsAudioName(const std::string& lower) {
    return EndsWith(lower, ".ogg") || EndsWith(lower, ".opus") || EndsWith(lower, ".mp3");
}

// Callers use stat, which follows links, so a symbolic link never reaches here; the last text
// covers every other kind.
std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not an ordinary file";
}

// Holds names as the folder spells them, with empty strings where no such file was found; fault is
// non-empty only when the folder could not be opened.
struct FolderFiles {
    std::string ini, midi, chart, banner, background;
    std::vector<std::pair<int, std::string>> stems;  // order, name
    std::vector<std::string> ssc, sm, osu;           // step files and beatmaps, by name
    std::vector<std::string> names;                  // every entry's name, for the names a file gives
    std::string fault;
};

// Matching uses the lowercased name, and a later entry of the same name replaces an earlier one.
// The exception is album.jpg and background.jpg, which fill in only while no picture of that kind
// is set, so the .png wins whichever is listed first.
FolderFiles FindFiles(const std::string& folder) {
    FolderFiles files;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) {
        files.fault = std::string("the folder cannot be read (") + std::strerror(errno) + ")";
        return files;
    }
    size_t seen = 0;
    while (const dirent* entry = ::readdir(listing)) {
        // The count includes "." and "..", which readdir also returns; past MaxFolderEntries the
        // rest of the listing is ignored.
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
        // This test is separate from the chain above, and every entry, whatever it matched, is
        // also added to names.
        if (EndsWith(lower, ".ssc"))
            files.ssc.push_back(name);
        else if (EndsWith(lower, ".sm"))
            files.sm.push_back(name);
        else if (EndsWith(lower, ".osu"))
            files.osu.push_back(name);
        files.names.push_back(name);
    }
    ::closedir(listing);
    // Pairs sort by order first, then by name, so "song.ogg" and "song.opus" (both 0) come out
    // alphabetically. The other lists are sorted so that "first" below means first in byte order.
    std::sort(files.stems.begin(), files.stems.end());
    for (auto* list : {&files.ssc, &files.sm, &files.osu, &files.names}) std::sort(list->begin(), list->end());
    return files;
}

// Rounds down to whole units: 3,500,000 bytes gives "3 MiB", and 900,000 gives "878 KiB".
std::string SizeText(long long bytes) {
    return bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                : std::to_string(bytes / 1024) + " KiB";
}

// Whether `name` in `folder` is an ordinary file of at most `limit` bytes; a sentence when not.
std::string CheckFile(const std::string& folder, const std::string& name, long long limit, const char* what) {
    // Uses stat, so a link to an ordinary file passes; when stat fails on a path that is itself a
    // link, the link's target is missing.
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

// Returns the bytes, or nothing with `fault` set to one sentence. The size is checked by CheckFile
// and again through the head's cut flag, so a file larger than `limit` is refused either way.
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

// Takes the last path component: "a/b/Song" gives "Song", which stays the title until a chart file
// names one.
std::string FolderName(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The name, as the folder spells it, of a file that a song's file names (in any case; a
// name with folders in it as it is); empty when the folder has no such file or the name
// would leave the folder.
std::string NamedFile(const std::string& folder, const FolderFiles& files, std::string given) {
    // Backslashes become slashes first, so "art\bg.png" is tested as "art/bg.png".
    for (char& c : given)
        if (c == '\\') c = '/';
    if (given.empty()) return "";
    // A name with a folder in it is refused when it is absolute or when any component is "..".
    // Otherwise it is accepted only if stat finds it, in the case given. "../x.ogg" and
    // "a/../../x" both yield empty.
    if (given.find('/') != std::string::npos) {
        if (given.front() == '/' || given == ".." || given.rfind("../", 0) == 0 ||
            given.find("/../") != std::string::npos || EndsWith(given, "/.."))
            return "";
        struct stat info {};
        return ::stat((folder + "/" + given).c_str(), &info) == 0 ? given : "";
    }
    // A bare name is looked up in the listing: an exact match first, then the first
    // case-insensitive match in sorted order, so "Song.OGG" finds "song.ogg".
    const std::string lower = Lower(given);
    for (const std::string& name : files.names)
        if (name == given) return name;
    for (const std::string& name : files.names)
        if (Lower(name) == lower) return name;
    return "";
}

// Joined({"a.osu", "b.osu"}, ", ") gives "a.osu, b.osu".
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// The song of a step file (its five-panel charts) or of beatmaps (each one chart): the
// texts of the first file read, one audio file for all.
void ReadChartSetSong(SongCharts& result, const FolderFiles& files, const std::string& onlyFile) {
    SongEntry& entry = result.entry;
    const std::string& folder = entry.folder;
    std::vector<std::string> chartFiles;
    // Picks the files that make the song: `onlyFile` alone; else the first .ssc by name; else the
    // first .sm; else up to MaxChartsPerSong beatmaps. ReadSongCharts calls this only when one of
    // these is non-empty, so front() below has a file.
    if (!onlyFile.empty())
        chartFiles = {onlyFile};
    else if (!files.ssc.empty())
        chartFiles = {files.ssc.front()};
    else if (!files.sm.empty())
        chartFiles = {files.sm.front()};
    else
        chartFiles.assign(files.osu.begin(), files.osu.begin() + std::min(files.osu.size(), MaxChartsPerSong));
    // Whether every file is read as a beatmap is decided by the first name alone.
    const bool beatmaps = EndsWith(Lower(chartFiles.front()), ".osu");
    entry.chartFile = Joined(chartFiles, ", ");

    std::optional<ChartSet> song;  // the texts and files of the first file read
    std::vector<std::string> notOffered;
    std::string firstFault;
    // A file that cannot be read or parsed is skipped. Its sentence becomes the fault only if
    // nothing is read at all, and for beatmaps it is also listed as not offered.
    for (const std::string& name : chartFiles) {
        std::string fault;
        const std::optional<std::string> bytes = ReadSmallFile(
            folder, name, beatmaps ? MaxBeatmapBytes : MaxStepFileBytes, beatmaps ? "beatmap" : "step file", fault);
        ChartSetRead read;
        if (bytes) read = beatmaps ? ReadBeatmap(*bytes) : ReadStepFile(*bytes, EndsWith(Lower(name), ".ssc"));
        if (!read.set) {
            const std::string why = !bytes ? fault : beatmaps ? "its " + name + " " + read.fault : read.fault;
            if (firstFault.empty()) firstFault = why;
            if (beatmaps) notOffered.push_back(why);
            continue;
        }
        ChartSet& set = *read.set;
        // The first set read supplies the title, artist, pictures and audio name; its charts are
        // cleared from this copy and added in the loop below like any other file's. A later file
        // whose audio differs, compared ignoring case, is passed over whole.
        if (!song) {
            song = set;
            song->charts.clear();
        } else if (Lower(set.music) != Lower(song->music)) {
            notOffered.push_back("its " + name + " plays another audio file (" + set.music + ")");
            continue;
        }
        if (!set.notOffered.empty()) notOffered.push_back(set.notOffered);
        for (NamedChart& chart : set.charts) {
            // The cap counts charts across all files. index is the chart's slot in result.charts,
            // and the slot is kept even when conversion fails, so each difficulty points at its
            // own source and name.
            if (result.charts.size() >= MaxChartsPerSong) break;
            const int index = static_cast<int>(result.charts.size());
            std::optional<ConvertedChart>& converted = result.charts.emplace_back(ConvertToSteps(chart.source));
            result.sources.push_back(chart.source);
            result.names.push_back(chart.name);
            result.passedOver.push_back(chart.passedOver);
            if (converted)
                entry.difficulties.push_back({index, chart.name, LevelOf(converted->chart),
                                              NoteCountOf(converted->chart), ContentHash(converted->chart)});
        }
    }
    entry.notOffered = Joined(notOffered, "; ");
    // With one file, the reader's own sentence is the fault; with several beatmaps, the fault is a
    // summary carrying every reason gathered in notOffered.
    if (!song) {
        entry.fault =
            chartFiles.size() == 1 ? firstFault : "none of its beatmaps is one of five keys (" + entry.notOffered + ")";
        return;
    }
    if (!song->title.empty()) entry.title = song->title;
    entry.artist = song->artist;
    entry.charter = song->charter;
    // The first chart's zero time stands for the whole song.
    if (!result.sources.empty()) entry.delayMs = result.sources.front().zeroMs;
    // A picture that the file names but the folder lacks falls back to the album or background
    // picture FindFiles found.
    entry.banner = NamedFile(folder, files, song->banner);
    if (entry.banner.empty()) entry.banner = files.banner;
    entry.background = NamedFile(folder, files, song->background);
    if (entry.background.empty()) entry.background = files.background;
    if (entry.difficulties.empty()) {
        entry.fault = "its " + entry.chartFile + (beatmaps ? " have" : " has") + " no notes the game can place";
        return;
    }

    // The one audio file it names; without a name, the folder's first Ogg, Opus or MP3 file.
    std::string music = NamedFile(folder, files, song->music);
    // The folder's first audio file is taken only when the file names none; a named file that is
    // missing is a fault, not a reason to fall back.
    if (song->music.empty())
        for (const std::string& name : files.names)
            if (IsAudioName(Lower(name))) {
                music = name;
                break;
            }
    if (music.empty()) {
        entry.fault = song->music.empty() ? "it names no audio file and holds no .ogg, .opus or .mp3"
                                          : "its audio file " + song->music + " is not in its folder";
        return;
    }
    // stems is set before the checks, so a song refused below still carries its audio name.
    entry.stems = {music};
    if (!IsAudioName(Lower(music))) {
        entry.fault =
            "its audio " + music + " is not Ogg Vorbis, Opus or MP3 (.ogg, .opus, .mp3), which the game plays";
        return;
    }
    // Empty when the audio is an ordinary file within MaxStemBytes, which leaves the song
    // playable.
    entry.fault = CheckFile(folder, music, MaxStemBytes, "song's audio");
}

// Produces size:mtime-seconds.mtime-nanoseconds:inode, e.g. "2048:17.5:99" for 2048 bytes, mtime
// 17 s and 5 ns, and inode 99. It gives "-" when stat fails, so a file appearing or vanishing also
// changes the text.
std::string StatText(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "-";
    return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ino);
}

}  // namespace

// Case-insensitive: any name ending in .sm, .ssc or .osu counts, while the five-fret files must
// match their whole names.
bool IsSongFileName(const std::string& name) {
    const std::string lower = Lower(name);
    return lower == "song.ini" || lower == "notes.mid" || lower == "notes.chart" || EndsWith(lower, ".sm") ||
           EndsWith(lower, ".ssc") || EndsWith(lower, ".osu");
}

std::string FolderSignature(const std::string& folder) {
    // The folder's own time changes when a file is added, removed or renamed in it; a file
    // written over in place changes its own.
    const FolderFiles files = FindFiles(folder);
    // Audio and picture files are not stamped themselves; adding or removing one shows only in the
    // folder's own time.
    std::string signature = StatText(folder);
    for (const std::string* name : {&files.ini, &files.midi, &files.chart})
        if (!name->empty()) signature += " " + *name + "=" + StatText(folder + "/" + *name);
    // The lists are sorted, so the same files always produce the same text.
    for (const auto* list : {&files.ssc, &files.sm, &files.osu})
        for (const std::string& name : *list) signature += " " + name + "=" + StatText(folder + "/" + name);
    return signature;
}

SongCharts ReadSongCharts(const std::string& folder, const std::string& pack, const std::string& onlyFile) {
    SongCharts result;
    SongEntry& entry = result.entry;
    entry.folder = folder;
    entry.pack = pack;
    // The folder's name is the title until song.ini or a chart gives one, and it stays the title
    // on every fault path.
    entry.title = FolderName(folder);
    const FolderFiles files = FindFiles(folder);
    if (!files.fault.empty()) {
        entry.fault = files.fault;
        return result;
    }
    // Five-fret files take precedence: step files and beatmaps are read only when none of
    // song.ini, notes.mid or notes.chart is present, or when `onlyFile` names one.
    const bool fiveFret = !files.ini.empty() || !files.midi.empty() || !files.chart.empty();
    if (!onlyFile.empty() || (!fiveFret && (!files.ssc.empty() || !files.sm.empty() || !files.osu.empty()))) {
        ReadChartSetSong(result, files, onlyFile);
        return result;
    }

    SongIni ini;
    // song.ini is optional, but when present, any read or parse failure ends the read with its
    // fault.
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

    // notes.mid is read when both chart files exist.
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
    // The parsed charts are moved into result.source and read from there.
    const FiveFretCharts& charts = result.source.emplace(std::move(*read.charts));
    // song.ini's texts win over the chart file's; the title keeps the folder name when neither
    // gives one.
    if (!ini.name.empty())
        entry.title = ini.name;
    else if (!charts.title.empty())
        entry.title = charts.title;
    entry.artist = !ini.artist.empty() ? ini.artist : charts.artist;
    entry.charter = !ini.charter.empty() ? ini.charter : charts.charter;
    entry.genre = ini.genre;
    entry.previewStartMs = ini.previewStartMs;
    // A delay set in song.ini wins even when it is zero; otherwise the chart's offset is used,
    // else 0.
    entry.delayMs = ini.delayMs ? *ini.delayMs : charts.offsetMs.value_or(0.0);

    // Every difficulty gets a slot in charts, sources, names and passedOver, even one without
    // notes, so index d stays the difficulty. Only charts that convert are offered.
    for (int d = 0; d < FiveFretDifficulties; ++d) {
        SourceChart source{charts.tempo, charts.notes[static_cast<size_t>(d)], entry.delayMs};
        std::optional<ConvertedChart>& converted = result.charts.emplace_back(ConvertToSteps(source));
        result.sources.push_back(std::move(source));
        result.names.push_back(DifficultyNames[d]);
        result.passedOver.push_back(0);
        if (!converted) continue;
        entry.difficulties.push_back({d, DifficultyNames[d], LevelOf(converted->chart), NoteCountOf(converted->chart),
                                      ContentHash(converted->chart)});
    }

    // Stems come in StemOrder's order: song, guitar, rhythm, bass, keys, drums, drums_1.., vocals,
    // crowd.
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
    // Every stem must pass, and the first one that fails gives the fault.
    for (const std::string& stem : entry.stems)
        if (std::string why = CheckFile(folder, stem, MaxStemBytes, "song's audio"); !why.empty()) {
            entry.fault = why;
            return result;
        }
    return result;
}

// Converts the charts only to fill in levels and hashes, then keeps the entry alone.
SongEntry ReadSongFolder(const std::string& folder, const std::string& pack) {
    return ReadSongCharts(folder, pack).entry;
}
