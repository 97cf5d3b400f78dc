/*
 * Turns the XDG_DATA_HOME, XDG_CACHE_HOME and HOME settings into the songs folders and the cache
 * file's path, using only absolute settings.
 */
#include "songs/SongRoots.h"

#include <cstdlib>

#include "files/GameFolders.h"

namespace {

// An unset variable reads as empty, which PlayerFolder treats as unknown.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// `xdg` + "vellquillonde/", else `home` + `fallback` + "vellquillonde/"; empty when neither is known.
std::string PlayerFolder(const std::string& xdg, const std::string& home, const char* fallback) {
    // XDG wins over HOME; a relative value, such as XDG_DATA_HOME=data, is skipped as if it were
    // unset.
    if (IsAbsolute(xdg)) return AppPathOf(xdg) + PlayerFolderName + "/";
    if (IsAbsolute(home)) return AppPathOf(home) + fallback + PlayerFolderName + "/";
    return "";
}

}  // namespace

SongEnvironment CurrentSongEnvironment() {
    return {Variable("XDG_DATA_HOME"), Variable("XDG_CACHE_HOME"), Variable("HOME")};
}

SongPlaces LocateSongPlaces(const std::string& executableFolder, const SongEnvironment& environment) {
    SongPlaces places;
    const std::string data = PlayerFolder(environment.xdgDataHome, environment.home, ".local/share/");
    if (!data.empty()) places.roots.push_back(data + "songs/");
    const GameFolders folders = LocateGameFolders(executableFolder, {environment.xdgDataHome, environment.home});
    // The folder beside the executable is added as a root only when LocateGameFolders chose that
    // folder as its AppPath.
    if (folders.AppPath == AppPathOf(executableFolder)) places.roots.push_back(folders.AppPath + "songs/");
    const std::string cache = PlayerFolder(environment.xdgCacheHome, environment.home, ".cache/");
    // cacheFile stays empty when neither XDG_CACHE_HOME nor HOME is absolute, and ScanSongs then
    // neither reads nor writes a cache.
    if (!cache.empty()) places.cacheFile = cache + "songs.cache";
    return places;
}
