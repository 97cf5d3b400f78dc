// Shared by the fuzz targets: a check that stops the run with a message, and a data
// folder of the process's own for the targets that go through real files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#define FUZZ_REQUIRE(condition)                                                                      \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "%s:%d: requirement failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

// "<tmp>/vq-fuzz-<pid>/data/", made on first use; removed when the process ends normally.
inline const std::string& FuzzDataFolder() {
    struct Folder {
        std::filesystem::path root = std::filesystem::temp_directory_path() / ("vq-fuzz-" + std::to_string(getpid()));
        std::string data;
        Folder() {
            std::filesystem::create_directories(root / "data");
            data = (root / "data").string() + "/";
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    };
    static Folder folder;
    return folder.data;
}

// The names in the data folder, sorted, as one text (for "nothing was left behind").
inline std::string FolderListing(const std::string& folder) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names += entry.path().filename().string() + "\n";
    return names;
}
