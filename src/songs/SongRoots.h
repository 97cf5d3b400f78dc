// Where the player's own songs are looked for, and where the list of them is cached.
#pragma once

#include <string>
#include <vector>

struct SongPlaces {
    std::vector<std::string> roots;  // songs folders, each with one trailing separator
    std::string cacheFile;           // empty when no cache folder is known
};

// The settings that decide the places; empty when unset.
struct SongEnvironment {
    std::string xdgDataHome, xdgCacheHome, home;
};
SongEnvironment CurrentSongEnvironment();

// The player's songs folder ($XDG_DATA_HOME/vellquillonde/songs/, else
// ~/.local/share/vellquillonde/songs/) and, for a copy of the game played from its own
// folder (the executable beside data/), songs/ beside data/ as well. The cache is
// $XDG_CACHE_HOME/vellquillonde/songs.cache, else ~/.cache/vellquillonde/songs.cache.
// Relative XDG folders do not count.
SongPlaces LocateSongPlaces(const std::string& executableFolder, const SongEnvironment& environment);
