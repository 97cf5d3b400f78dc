// The scan of the songs folders: every song folder found at any depth (a folder holding a
// song is one song, the folder above it its pack), read or taken from the cache. It touches
// nothing but its arguments, the files and its cache, so the game can run it aside and
// read its progress meanwhile; the work must own what it is given, since the program may
// end before it does:
//
//     auto progress = std::make_shared<ScanProgress>();
//     SongLibrary library = RunAside<SongLibrary>(io, [places, progress] {
//         return ScanSongs(places.roots, places.cacheFile, progress.get());
//     });
//
// with the screen showing progress->songs while it runs (RunAside pumps the window's events).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "songs/SongFolder.h"

inline constexpr int MaxFolderDepth = 16;
inline constexpr int MaxScannedFolders = 50000;

// Counts the scan raises as it goes; any thread may read them.
struct ScanProgress {
    std::atomic<int> folders{0};  // folders looked into
    std::atomic<int> songs{0};    // song folders found
    std::atomic<int> read{0};     // of those, read afresh (not taken from the cache)
};

// Something in a songs folder that is passed over: a link loop, a FIFO, an unreadable folder.
struct ScanNote {
    std::string path;
    std::string sentence;
};

struct SongLibrary {
    std::vector<SongEntry> songs;  // every song folder, by pack and title; those with a fault cannot be played
    std::vector<ScanNote> notes;
    bool readable = true;  // false when a songs folder exists but cannot be read
};

// Scans `roots` (missing ones are no songs yet). With a `cacheFile`, folders whose files
// are unchanged since the last scan are taken from it, and it is written anew when the
// list changed.
SongLibrary ScanSongs(const std::vector<std::string>& roots, const std::string& cacheFile,
                      ScanProgress* progress = nullptr);
