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

#include "../SavedRecords.h"
#include "FuzzSupport.h"
#include "records/Catalogue.h"
#include "records/SaveFile.h"

namespace {

Catalogue Defaults() {
    Catalogue catalogue;
    InitSongTable(catalogue);
    InitRanking(catalogue);
    return catalogue;
}

void CheckWrittenFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string why;
    FUZZ_REQUIRE(ValidSaveText(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, why));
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
        FUZZ_REQUIRE(SameSavedRecords(first, inMemory));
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
    FUZZ_REQUIRE(SameSavedRecords(second, third));
    return 0;
}
