/*
 * Finds where the game reads its files and where it saves, from the executable's folder and the
 * player's environment. LocateGameFolders picks the layout, and ChooseSaveFolder then picks the
 * save folder for it. Every folder passes through AppPathOf, so each result ends in one separator
 * and can be joined by plain concatenation such as appPath + "data/".
 */
#include "files/GameFolders.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

// The installed share folder relative to the installed executable's folder; the build
// derives it from the install directories.
#ifndef VQ_SHARE_FROM_GAMES
#define VQ_SHARE_FROM_GAMES "../share/games/vellquillonde"
#endif

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable becomes empty, which ChooseSaveFolder treats like a relative value and
    // skips.
    return value ? value : "";
}

}  // namespace

PlayerEnvironment CurrentPlayerEnvironment() {
    return {Variable("XDG_DATA_HOME"), Variable("HOME")};
}

GameFolders PortableFolders(const std::string& appPath) {
    const std::string folder = AppPathOf(appPath);
    return {folder, folder + "data/"};
}

GameFolders LocateGameFolders(const std::string& executableFolder, const PlayerEnvironment& environment) {
    const std::string portable = AppPathOf(executableFolder);
    // lexically_normal folds the "..": "/usr/games/" + "../share/games/vellquillonde" becomes
    // "/usr/share/games/vellquillonde", and AppPathOf then adds the separator.
    const std::string share =
        AppPathOf(std::filesystem::path(portable + VQ_SHARE_FROM_GAMES).lexically_normal().string());
    // A data/ folder beside the executable always wins, so a portable copy stays portable even
    // when a share tree also exists.
    const bool installed = !IsFolder(portable + "data") && IsFolder(share + "data");
    const std::string appPath = installed ? share : portable;
    return {appPath, ChooseSaveFolder(appPath + "data/", installed, environment)};
}

std::string RecordsFolder(const GameFolders& folders) {
    const std::string folder = folders.SavePath.empty() ? AppPathOf(folders.AppPath) + "data/" : folders.SavePath;
    std::error_code error;
    // The error-code overload does not throw; if the path cannot be resolved, the text as given is
    // used instead.
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    return AppPathOf(error ? folder : real.string());
}

std::string ChooseSaveFolder(const std::string& dataPath, bool installed, const PlayerEnvironment& environment) {
    // A portable folder that cannot be written falls through to the player's folder, like an
    // installed one.
    if (!installed && FolderWritable(dataPath)) return dataPath;
    if (IsAbsolute(environment.xdgDataHome)) return AppPathOf(environment.xdgDataHome) + PlayerFolderName + "/";
    if (IsAbsolute(environment.home)) return AppPathOf(environment.home) + ".local/share/" + PlayerFolderName + "/";
    return "";
}

bool FolderWritable(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    struct statvfs fileSystem {};
    // A read-only mount refuses writes even to root. If statvfs itself fails, the checks below
    // still decide.
    if (statvfs(folder.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY)) return false;
    // For root, access() would report success, so only the mode's write bits are checked.
    if (geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    // Creating a file in a folder needs both write and search permission on it.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool MakeFolders(const std::string& folder) {
    // Each missing level is made private to the player, as the XDG base directories ask.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        if (mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
    // The loop stops at the last separator, so "/a/b" has made only "/a" by here; this makes the
    // last level. With a trailing separator it meets EEXIST.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST also comes back for a plain file of that name, so the result is checked again.
    return IsFolder(folder);
}

std::string AppPathOf(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/') folder.pop_back();
    // Only the trailing run is folded: "/opt//game//" becomes "/opt//game/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // The buffer leaves one byte spare, and only the n bytes read are used.
    if (n <= 0) return "./";
    std::string path(buffer, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    // A link with no separator gives "./". Otherwise the kept substring ends in its separator.
    return AppPathOf(slash == std::string::npos ? "." : path.substr(0, slash + 1));
}
