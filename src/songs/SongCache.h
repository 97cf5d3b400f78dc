// The list of song folders as last read, kept between starts so that a folder whose files
// have not changed is not read again: one line per folder, with the signature of its files.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "songs/SongFolder.h"

inline constexpr size_t MaxSongCacheBytes = 64 * 1024 * 1024;

struct CachedSong {
    std::string signature;  // FolderSignature when it was read
    SongEntry entry;
};
using SongCache = std::map<std::string, CachedSong>;  // by folder

// The cache file's songs; an empty cache when the file is missing, too large, of another
// version, or a symbolic link. A damaged line costs only its own folder (read again).
SongCache ReadSongCache(const std::string& file);
// The text of the cache file.
std::string SongCacheText(const SongCache& cache);
// Writes the cache file whole (its folder made when missing); false when it could not.
bool WriteSongCache(const std::string& file, const SongCache& cache);
