// File tests shared by the loaders and the platforms.
#pragma once

#include <sys/stat.h>

#include <string>

// Whether `path` names an ordinary file (a folder of that name does not count).
inline bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
