// Room records/: the catalogue of songs, the grade labels, the hall of fame and the save
// file that keeps them. It uses platform/ (text columns) and files/.
//
// The built-in song catalogue, the grade labels and the hall of fame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct SongInfo {
    std::string Title;
    std::string Code;       // three capital letters, shared by a song and its hard version
    std::string ChartFile;  // relative to the data folder
    std::string Picture;    // banner, relative to the data folder
    std::string Genre;
    std::string Level;     // decimal text, 1..7
    std::string BpmLabel;  // decimal text, shown as it is
    std::string Composer;
    std::string Description;  // at most 26 characters: two lines of 13
    int32_t Best = 0;
    int16_t BestRank = 0;
    int16_t Unlocked = 0;
};

struct RankingEntry {
    int32_t Score = 0;
    std::string Name;        // three characters, blanks allowed
    std::string PlayedList;  // song codes joined by "-"
};

constexpr int SongSlots = 40;  // records 0..39; 0..15 are the catalogue
constexpr int CatalogueSongs = 16;
constexpr int RankingSlots = 11;  // lines 0..10; 0..4 are the hall of fame
constexpr int RankingPlaces = 5;

struct Catalogue {
    std::array<SongInfo, SongSlots> SongTable;
    std::array<RankingEntry, RankingSlots> Ranking;
};

// Grade labels by RankIndex 0..11, each three characters with trailing blanks.
extern const std::array<std::string, 12> RankNames;
// "1ST2ND3RD4TH5TH": place k is characters 3k+1..3k+3.
extern const std::string PlaceLabels;
// The hard version of each normal song 0..7.
extern const std::array<int16_t, 8> HardTwin;

// Writes songs 0..15 from the built-in table (Best 0, BestRank 0, only song 0 unlocked);
// records 16..39 are left as they are.
void InitSongTable(Catalogue& catalogue);
// Writes the five default hall-of-fame lines; lines 5..10 are left as they are.
void InitRanking(Catalogue& catalogue);
