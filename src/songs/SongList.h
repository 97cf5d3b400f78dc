// The list of the player's own songs as `vellquillonde --songs` prints it.
#pragma once

#include <string>
#include <vector>

#include "songs/SongScan.h"

// One line per playable song ("pack: title (artist): Easy ♪2, ..."), then each song folder
// that cannot be played with its reason, then what the scan passed over.
std::string SongListText(const SongLibrary& library, const std::vector<std::string>& roots);

// "Easy ♪2, Medium ♪3, ..." for a song's difficulties.
std::string DifficultiesText(const SongEntry& song);
