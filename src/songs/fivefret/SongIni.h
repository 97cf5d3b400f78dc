// Room songs/fivefret/: the readers of a five-fret song folder's files: song.ini, notes.mid
// and notes.chart. Each reads bytes the caller has read within its bounds and gives what
// the conversion needs (songs/convert/), or one sentence on why it cannot. It uses chart/
// (the field reader's number rules) and songs/convert/.
//
// song.ini: the song's texts and its delay.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t MaxSongIniBytes = 64 * 1024;
inline constexpr size_t MaxSongIniValue = 256;  // characters kept of a text value

struct SongIni {
    bool hasSongSection = false;
    std::string name, artist, charter, genre;  // UTF-8; charter from "charter" or else "frets"
    std::optional<double> delayMs;             // where the chart's time zero falls in the audio
    std::optional<int> guitarDifficulty;       // diff_guitar
    std::optional<double> previewStartMs;      // preview_start_time
    std::string fault;                         // a sentence when a value cannot be used; empty when fine
};

// Reads the [song] section (any case) of song.ini: "key = value" lines, keys in any case,
// other sections, unknown keys and comment lines (";" or "#") passed over. Text that is
// not UTF-8 is read as Latin-1. A delay is whole or decimal milliseconds within ±10 minutes.
SongIni ParseSongIni(std::string_view bytes);
