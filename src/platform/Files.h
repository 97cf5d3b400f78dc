// File tests and bounded reads shared by the loaders and the platforms.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

// Whether `path` names an ordinary file (a folder of that name does not count).
inline bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first bytes of a file, and whether the file holds more than were read.
struct FileHead {
    std::string bytes;
    bool cut = false;
};

// Reads at most `limit` bytes from the start of the ordinary file `path`, so that a huge
// file costs no more than a small one. Nothing when `path` is not an ordinary file (a
// folder, a FIFO, a device) or cannot be opened or read.
std::optional<FileHead> ReadFileHead(const std::string& path, size_t limit);
