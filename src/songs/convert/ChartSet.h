// What a one-file song format (a step file, a set of beatmaps) gives: the song's texts and
// files, and each of its charts with its own name and timing, ready for the conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "songs/convert/StepConversion.h"

inline constexpr size_t MaxChartsPerSong = 64;
inline constexpr size_t MaxSongTextCharacters = 256;

struct NamedChart {
    std::string name;    // "Hard 9", a beatmap's version
    SourceChart source;  // its notes at beats of its own tempo map
    int passedOver = 0;  // notes the format plays no sound for or skips (fakes, warped over)
};

struct ChartSet {
    std::string title, artist, charter;
    std::string music;               // the audio file's name as the file gives it
    std::string banner, background;  // picture file names as the file gives them; empty when none
    std::vector<NamedChart> charts;  // in the order they are offered
    std::string notOffered;          // one sentence on charts of other kinds passed over; empty when none
};

// A reader's outcome: the charts, or a sentence (starting lower case) on why there are none.
struct ChartSetRead {
    std::optional<ChartSet> set;
    std::string fault;
};

// A text value as UTF-8 (bytes that are not UTF-8 read as Latin-1), spaces at its ends
// taken off, at most MaxSongTextCharacters characters.
std::string SongText(std::string_view bytes);
