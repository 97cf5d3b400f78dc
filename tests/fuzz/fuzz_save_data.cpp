// Fuzz target: the save file reader end to end, through a real "savedata.dat" in a data
// folder. Whatever the file holds, the tables must come out valid, and for a file no
// longer than the reader reads (4096 bytes) the same as the reader's in-memory work on
// the same bytes gives; writing them must give a valid file
// (45 lines of upper-case hexadecimal digits, each ended by CR LF) that reads back to the
// same tables; and no temporary file may be left in the folder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "records/Catalogue.h"
#include "records/SaveFile.h"

namespace {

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

Catalogue Defaults() {
    Catalogue catalogue;
    InitSongTable(catalogue);
    InitRanking(catalogue);
    return catalogue;
}

void CheckWrittenFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int lines = 0;
    size_t start = 0;
    while (start < content.size()) {
        const size_t end = content.find("\r\n", start);
        FUZZ_REQUIRE(end != std::string::npos);
        for (size_t p = start; p < end; ++p)
            FUZZ_REQUIRE((content[p] >= '0' && content[p] <= '9') || (content[p] >= 'A' && content[p] <= 'F'));
        ++lines;
        start = end + 2;
    }
    FUZZ_REQUIRE(lines == 45);
}

void CheckOnlySaveFile(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        FUZZ_REQUIRE(entry.path().filename() == SaveFileName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = FuzzDataFolder();
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder + SaveFileName, std::ios::binary) << content;

    Catalogue first = Defaults();
    LoadSaveData(first, folder);
    for (const SongInfo& song : first.SongTable) {
        FUZZ_REQUIRE(song.BestRank >= 0 && song.BestRank <= 11);
        FUZZ_REQUIRE(song.Unlocked == 0 || song.Unlocked == 1);
    }
    FUZZ_REQUIRE(!first.SongTable[0].ChartFile.empty());
    if (size <= 4096) {
        Catalogue inMemory = Defaults();
        LoadSaveText(inMemory, content);
        FUZZ_REQUIRE(SameRecords(first, inMemory));
    }

    // Names come back padded to three characters, so compare the second and third reads.
    std::mt19937 random(static_cast<uint32_t>(size));
    FUZZ_REQUIRE(WriteSaveData(first, folder, random));
    CheckOnlySaveFile(folder);
    CheckWrittenFile(folder + SaveFileName);
    Catalogue second = Defaults();
    LoadSaveData(second, folder);
    FUZZ_REQUIRE(WriteSaveData(second, folder, random));
    Catalogue third = Defaults();
    LoadSaveData(third, folder);
    FUZZ_REQUIRE(SameRecords(second, third));
    return 0;
}
