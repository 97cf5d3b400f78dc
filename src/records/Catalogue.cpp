/*
 * Builds the song catalogue's fixed tables and its defaults. Each of the 16 built-in songs takes
 * its own fields from BuiltInSongs and its shared texts from NormalSongTexts through Twin. Indices
 * 8..15 are hard versions, whose titles get "[H]".
 */
#include "records/Catalogue.h"

#include "records/ProductTexts.h"

const std::array<std::string, 12> RankNames = {
    "F  ", "E  ", "D  ", "C  ", "B  ", "A  ", "AA ", "AAA", "S  ", "SS ", "SSS", "MAX",
};

const std::string PlaceLabels = "1ST2ND3RD4TH5TH";

// The inverse of Twin over indices 8..15. For example, HardTwin[1] is 8, and entry 8's Twin is 1.
const std::array<int16_t, 8> HardTwin = {12, 8, 10, 9, 13, 11, 14, 15};

namespace {

// The fields of one catalogue song that are not shared texts. `Twin` is the normal song
// whose texts a hard version repeats (its own index for a normal song).
struct BuiltInSong {
    const char* Code;
    const char* ChartFile;
    const char* Picture;
    const char* Level;
    const char* BpmLabel;
    int16_t Unlocked;
    int Twin;
};

// The position is the SongTable index. Chart file numbers do not follow it: index 2 reads 04.sdx.
constexpr std::array<BuiltInSong, CatalogueSongs> BuiltInSongs = {{
    {"MAN", "01.sdx", "mana.png", "1", "120", 1, 0},
    {"OIW", "02.sdx", "oiw.png", "1", "92", 0, 1},
    {"CTC", "04.sdx", "ctc.png", "2", "156", 0, 2},
    {"WIS", "03.sdx", "wis.png", "2", "128", 0, 3},
    {"MHG", "05.sdx", "mhg.png", "3", "165", 0, 4},
    {"AIA", "06.sdx", "aia.png", "4", "164", 0, 5},
    {"OOC", "07.sdx", "ooc.png", "4", "162", 0, 6},
    {"UTM", "08.sdx", "umky.png", "5", "145", 0, 7},
    {"OIW", "09.sdx", "oiw_h.png", "4", "92", 0, 1},
    {"WIS", "10.sdx", "wis_h.png", "4", "128", 0, 3},
    {"CTC", "11.sdx", "ctc_h.png", "5", "156", 0, 2},
    {"AIA", "12.sdx", "aia_h.png", "5", "164", 0, 5},
    {"MAN", "13.sdx", "mana_h.png", "6", "120", 0, 0},
    {"MHG", "14.sdx", "mhg_h.png", "6", "165", 0, 4},
    {"OOC", "15.sdx", "ooc_h.png", "6", "162", 0, 6},
    {"UTM", "16.sdx", "umky_h.png", "7", "145", 0, 7},
}};

constexpr int NormalSongs = 8;

}  // namespace

void InitSongTable(Catalogue& catalogue) {
    for (int i = 0; i < CatalogueSongs; ++i) {
        const BuiltInSong& built = BuiltInSongs[i];
        // at() would throw for a Twin outside 0..7; every Twin here is within that range.
        const SongTexts& texts = NormalSongTexts.at(built.Twin);
        const bool hard = i >= NormalSongs;

        SongInfo& song = catalogue.SongTable[i];
        // For example, index 8 has Twin 1 and becomes "Old Iron Waltz[H]".
        song.Title = hard ? texts.Title + "[H]" : texts.Title;
        song.Code = built.Code;
        song.ChartFile = built.ChartFile;
        song.Picture = built.Picture;
        song.Genre = texts.Genre;
        song.Level = built.Level;
        song.BpmLabel = built.BpmLabel;
        song.Composer = texts.Composer;
        song.Description = texts.Description;
        song.Best = 0;
        song.BestRank = 0;
        song.Unlocked = built.Unlocked;
    }
}

void InitRanking(Catalogue& catalogue) {
    const std::string names = "VELL..QUILLONDE";
    for (int k = 0; k < RankingPlaces; ++k) {
        RankingEntry& entry = catalogue.Ranking[k];
        // The scores are 30000, 25000, 20000, 15000 and 10000, descending as PlaceOf expects.
        entry.Score = 30000 - 5000 * k;
        // Each name is three consecutive characters of the fifteen-character string, at 3k.
        entry.Name = names.substr(3 * k, 3);
        entry.PlayedList = "MAN";
    }
}
