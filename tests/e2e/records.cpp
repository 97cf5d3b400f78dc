// Reads or prepares the records of a folder's save file for the real-window tests, with the
// game's own reader and writer.
//   records show FOLDER     one line a hall-of-fame place, "place K: SCORE [NAME] LIST", then
//                           one line a song with a best, "song I: BEST grade G"
//   records low FOLDER      writes the default records with every hall-of-fame score 0, so
//                           that any run's total earns a place (the fifth)
#include <cstdio>
#include <random>
#include <string>

#include "records/Catalogue.h"
#include "records/SaveFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: records show|low FOLDER\n");
        return 2;
    }
    const std::string verb = argv[1];
    std::string folder = argv[2];
    if (folder.back() != '/') folder += '/';
    Catalogue catalogue;
    InitSongTable(catalogue);
    InitRanking(catalogue);
    if (verb == "low") {
        for (RankingEntry& line : catalogue.Ranking) line.Score = 0;
        std::mt19937 random(1);
        return WriteSaveData(catalogue, folder, random) ? 0 : 1;
    }
    if (verb != "show") return 2;
    if (LoadSaveData(catalogue, folder) != 0) std::printf("damaged or missing lines\n");
    for (int k = 0; k < RankingPlaces; ++k) {
        const RankingEntry& line = catalogue.Ranking[static_cast<size_t>(k)];
        std::printf("place %d: %d [%s] %s\n", k + 1, line.Score, line.Name.c_str(), line.PlayedList.c_str());
    }
    for (int i = 0; i < CatalogueSongs; ++i) {
        const SongInfo& song = catalogue.SongTable[static_cast<size_t>(i)];
        if (song.Best > 0) std::printf("song %d: %d grade %d\n", i, song.Best, song.BestRank);
    }
    return 0;
}
