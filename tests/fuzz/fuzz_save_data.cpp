// Fuzz target: the save file reader. Whatever the file holds, the tables must come out
// valid, and writing them and reading them back must give the same tables again.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "records/Catalogue.h"
#include "records/SaveFile.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool SameRecords(const Catalogue& a, const Catalogue& b) {
    for (int k = 0; k < RankingPlaces; ++k)
        if (a.Ranking[k].Score != b.Ranking[k].Score || a.Ranking[k].Name != b.Ranking[k].Name ||
            a.Ranking[k].PlayedList != b.Ranking[k].PlayedList)
            return false;
    for (int i = 0; i < SongSlots; ++i)
        if (a.SongTable[i].Best != b.SongTable[i].Best || a.SongTable[i].BestRank != b.SongTable[i].BestRank ||
            a.SongTable[i].Unlocked != b.SongTable[i].Unlocked)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Catalogue first;
    InitSongTable(first);
    InitRanking(first);
    LoadSaveText(first, std::string_view(reinterpret_cast<const char*>(data), size));

    for (const SongInfo& song : first.SongTable) {
        Require(song.BestRank >= 0 && song.BestRank <= 11);
        Require(song.Unlocked == 0 || song.Unlocked == 1);
    }
    Require(!first.SongTable[0].ChartFile.empty());

    // Names come back padded to three characters, so compare the second and third reads.
    std::mt19937 random(static_cast<uint32_t>(size));
    Catalogue second = first;
    LoadSaveText(second, SaveText(first, random));
    Catalogue third = second;
    LoadSaveText(third, SaveText(second, random));
    Require(SameRecords(second, third));
    return 0;
}
