// Room songs/: the player's own songs: the folders they are found in, each song folder
// read (its texts, charts, audio stems and pictures), the scan of the songs folders with
// its cache, and the list that `--songs` prints. The readers of each shared format are in
// songs/fivefret/ (and the folders beside it); the conversion into the game's steps is in
// songs/convert/. It uses files/, chart/ and those folders.
//
// One song folder: what the list shows of it, or why it cannot be played.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "songs/convert/StepConversion.h"
#include "songs/fivefret/FiveFretCharts.h"

// Audio larger than this is no song's (a 15-minute song in Ogg Vorbis is some 30 MiB).
inline constexpr long long MaxStemBytes = 512LL * 1024 * 1024;
inline constexpr size_t MaxFolderEntries = 10000;

struct SongDifficulty {
    int difficulty = Easy;  // FiveFretDifficulty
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
    std::string chartFile;                     // "notes.mid" or "notes.chart" as the folder spells it
    std::vector<std::string> stems;            // audio file names, all played together
    std::string banner, background;            // picture file names; empty when none
    std::vector<SongDifficulty> difficulties;  // those with notes, Easy to Expert
    std::string fault;                         // one sentence on why it cannot be played; empty when it can
};

// Whether a folder holding an entry of this name holds a song (song.ini, notes.mid or
// notes.chart, in any case).
bool IsSongFileName(const std::string& name);

// The files of a song folder that decide what it is: their names, sizes and times; the
// scan's cache compares it to know whether a folder must be read again.
std::string FolderSignature(const std::string& folder);

// Reads the song folder `folder` (its charts converted to find the levels and hashes).
SongEntry ReadSongFolder(const std::string& folder, const std::string& pack);

// The folder's charts converted, one per difficulty (nothing where a difficulty has no
// notes), with `fault` set when the folder cannot be played.
struct SongCharts {
    SongEntry entry;
    std::array<std::optional<ConvertedChart>, FiveFretDifficulties> charts;
    std::optional<FiveFretCharts> source;  // what the chart file gave, when it could be read
};
SongCharts ReadSongCharts(const std::string& folder, const std::string& pack);
