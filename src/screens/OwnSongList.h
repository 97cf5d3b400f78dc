// The list of the player's own songs: made for hundreds of songs, several rows in view,
// pack headings, each song's title and artist, and a row per chart with its difficulty,
// level (♪ marks) and best score and grade.
//
// X and C move the cursor a chart at a time (held, they repeat), V plays the chart under
// it, Z goes back. B finds a chart by halves: the charts between two bounds are marked,
// the cursor on the middle one; X keeps those before it, C those after it, V plays it, Z
// or B stops finding. Any chart of a list of n charts is reached in 1 + log2(n) presses
// and V: 14 for 4,000 charts (a thousand songs of four difficulties).
#pragma once

#include <string>
#include <vector>

#include "songs/OwnSongs.h"

struct Game;

struct OwnListRow {
    enum Kind { Pack, Song, Chart } kind = Pack;
    int song = 0;        // index in the library's songs
    int difficulty = 0;  // for a chart: the song's difficulties' index
};

// The rows of the playable songs of the library: a heading where the pack changes, the
// song, then its charts.
std::vector<OwnListRow> OwnListRows(const SongLibrary& library);

// The charts between `first` and `last` (indexes among the chart rows, both included)
// that finding by halves still keeps.
struct FindRange {
    int first = 0;
    int last = -1;
    int Middle() const { return first + (last - first) / 2; }
    bool Single() const { return first >= last; }
    // X: the target is before the middle chart; C: after it.
    FindRange Earlier() const { return {first, Middle() - 1 < first ? first : Middle() - 1}; }
    FindRange Later() const { return {Middle() + 1 > last ? last : Middle() + 1, last}; }
};

// What the player chose on the list.
struct OwnChoice {
    int song = -1;        // -1: left with Z
    int difficulty = 0;   // the song's difficulties' index
};

// Shows the list (game.own.library, which holds at least one playable song), from the
// row it was left at, until a chart is chosen or the list left.
OwnChoice ChooseOwnChart(Game& game);

// Draws the list with the cursor on chart row `cursor` (an index among the chart rows),
// and `find` marked when finding.
void DrawOwnList(Game& game, const std::vector<OwnListRow>& rows, int cursor, const FindRange* find);
