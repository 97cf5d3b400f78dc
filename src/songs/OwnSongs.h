// What the game keeps of the player's own songs while it runs: where they are, the list
// last scanned, their records, and the chart being played.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "songs/OwnRecords.h"
#include "songs/SongRoots.h"
#include "songs/SongScan.h"

struct OwnSongs {
    SongPlaces places;
    std::optional<SongLibrary> library;  // scanned when the list is first asked for

    bool recordsRead = false;
    std::string recordsFile;  // where the records are written; empty when they cannot be
    std::map<std::string, OwnRecord> records;

    int listRow = 0;           // the list's cursor, kept between visits
    std::string playingHash;   // the chart being played; empty for the sixteen songs
    std::string playingLabel;  // its label in the records file
};

// Whether one of the songs folders holds anything: the song list then offers them.
bool OwnSongsPresent(const SongPlaces& places);
