/*
 * Tells whether any song root holds an entry, by listing each folder until the first name other
 * than "." and "..".
 */
#include "songs/OwnSongs.h"

#include <dirent.h>

#include <cstring>

bool OwnSongsPresent(const SongPlaces& places) {
    for (const std::string& root : places.roots) {
        DIR* folder = opendir(root.c_str());
        if (!folder) continue;
        bool found = false;
        while (const dirent* entry = readdir(folder)) {
            // Any such entry counts, even a stray file.
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                found = true;
                break;
            }
        }
        closedir(folder);
        if (found) return true;
    }
    return false;
}
