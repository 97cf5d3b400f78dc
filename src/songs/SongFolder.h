// Room songs/: the player's own songs: the folders they are found in, each song folder
// read (its texts, charts, audio stems and pictures), the scan of the songs folders with
// its cache, and the list that `--songs` prints. The readers of each shared format are in
// songs/fivefret/ (and the folders beside it); the conversion into the game's steps is in
// songs/convert/. It uses files/, chart/ and those folders.
//
// One song folder: what the list shows of it, or why it cannot be played.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "songs/convert/ChartSet.h"
#include "songs/convert/StepConversion.h"
#include "songs/fivefret/FiveFretCharts.h"

// Audio larger than this is no song's (a 15-minute song in Ogg Vorbis is some 30 MiB).
inline constexpr long long MaxStemBytes = 512LL * 1024 * 1024;
inline constexpr size_t MaxFolderEntries = 10000;

// One chart of a song, as the list offers it.
struct SongDifficulty {
    int difficulty = Easy;  // its place among the song's charts (SongCharts::charts): a FiveFretDifficulty
                            // for a five-fret song, the step file's or beatmaps' own order otherwise
    std::string name;       // "Expert"; "Hard 9" (a step file's difficulty and meter); a beatmap's version
    int level = 1;          // 1..7 (♪ marks)
    int notes = 0;
    std::string hash;  // ContentHash of the converted chart: the key of its records
};

struct SongEntry {
    std::string folder;  // the song's folder, without a trailing separator
    std::string pack;    // the name of the folder above it; empty directly in a songs folder
    std::string title, artist, charter, genre;
    double delayMs = 0.0;  // where the chart's time zero falls in the audio
    std::optional<double> previewStartMs;
    std::string chartFile;           // "notes.mid", "notes.chart", the step file, or the beatmaps ("a.osu, b.osu")
    std::vector<std::string> stems;  // audio file names, all played together
    std::string banner, background;  // picture file names; empty when none
    std::vector<SongDifficulty> difficulties;  // those with notes, Easy to Expert or in the file's order
    std::string fault;                         // one sentence on why it cannot be played; empty when it can
    std::string notOffered;                    // one sentence on the charts passed over; empty when none
};

// Whether a folder holding an entry of this name holds a song (song.ini, notes.mid,
// notes.chart, a step file .sm or .ssc, a beatmap .osu; in any case). A folder is one song:
// its five-fret files first, else its step file (.ssc before .sm), else its beatmaps, each a
// chart of the song.
bool IsSongFileName(const std::string& name);

// The files of a song folder that decide what it is: their names, sizes and times; the
// scan's cache compares it to know whether a folder must be read again.
std::string FolderSignature(const std::string& folder);

// Reads the song folder `folder` (its charts converted to find the levels and hashes).
SongEntry ReadSongFolder(const std::string& folder, const std::string& pack);

// The folder's charts converted, one per difficulty or chart of the file (nothing where one
// has no notes), with `fault` set when the folder cannot be played.
struct SongCharts {
    SongEntry entry;
    std::vector<std::optional<ConvertedChart>> charts;  // by SongDifficulty::difficulty
    std::vector<SourceChart> sources;                   // what each was converted from
    std::vector<std::string> names;                     // each one's name
    std::vector<int> passedOver;                        // each one's notes not played (fakes, warped over)
    std::optional<FiveFretCharts> source;               // what a five-fret chart file gave, when it could be read
};
// With `onlyFile`, the folder's song is that step file or beatmap alone.
SongCharts ReadSongCharts(const std::string& folder, const std::string& pack, const std::string& onlyFile = "");
