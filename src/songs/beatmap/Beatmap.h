// Room songs/beatmap/: the reader of five-key beatmaps (.osu of Mode 3 with CircleSize 5):
// the song's texts and files and the beatmap's chart, its hit objects at beats of a tempo
// map made from its timing points. It uses songs/convert/.
#pragma once

#include <cstddef>
#include <string_view>

#include "songs/convert/ChartSet.h"

inline constexpr size_t MaxBeatmapBytes = 4 * 1024 * 1024;
inline constexpr double MaxBeatmapMs = 24.0 * 3600 * 1000;  // a time beyond a day is no song's
inline constexpr int BeatmapKeys = 5;

// Reads one beatmap's bytes into a set of one chart, named by its [Metadata] Version.
//
// [General] AudioFilename and Mode, [Metadata] Title, Artist, Creator, Version,
// [Difficulty] CircleSize (the keys), [Events] the background picture, [TimingPoints]
// (those of their own tempo, "uninherited", make the tempo map: beat 0 falls on the first;
// each later one starts on a sixteenth of its own, the sixteenth before it taking up the
// difference; inherited ones only change the scrolling and are passed over), [HitObjects]
// (x, y, time, type: a note or a hold note, in column floor(x × 5 / 512); a hold note is
// its start).
ChartSetRead ReadBeatmap(std::string_view bytes);
