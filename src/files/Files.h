// Room files/: paths, folders and bounded reads: where the game's files and records live,
// file tests, reads that stop at a size, and safe writes. It uses nothing of the game; every
// other room may use it.
//
// File tests and bounded reads shared by the loaders and the platforms.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Whether `path` itself is a symbolic link (whatever it points to, if anything).
inline bool IsSymbolicLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Whether `path` names an ordinary file (a folder of that name does not count).
inline bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What stands at a path that a file is to be read from.
struct FileCheck {
    enum State { Missing, Readable, Refused } state;
    // For Refused, why, in a few words that follow the path: "is a folder, not a file".
    std::string why;
};
// Looks at `path` without opening it (a FIFO is never waited on): Missing when nothing is
// there, Readable for an ordinary file (through links) the player may read, Refused for
// anything else: a folder, a FIFO, a device, a socket, a link to nothing, a loop of links,
// a file the player may not read.
FileCheck CheckFileToRead(const std::string& path);

// The first bytes of a file, and whether the file holds more than were read.
struct FileHead {
    std::string bytes;
    bool cut = false;
};

// Whether ReadFileHead may open `path` when it is a symbolic link.
enum class LinkRule { Follow, Refuse };

// Reads at most `limit` bytes from the start of the ordinary file `path`, so that a huge
// file costs no more than a small one. Nothing when `path` is not an ordinary file (a
// folder, a FIFO, a device) or cannot be opened or read, or, under LinkRule::Refuse, when
// it is a symbolic link.
std::optional<FileHead> ReadFileHead(const std::string& path, size_t limit, LinkRule links = LinkRule::Follow);

enum class ReplaceOutcome { Replaced, TargetIsLink, Failed };

// Puts `content` in the file `path` atomically: it is written to a new temporary file
// beside `path` (a unique name, created afresh: never through a link or over an existing
// file), flushed to the disk and renamed over `path`, so `path` holds either its old
// content or the new one. A `path` that is a symbolic link is refused (TargetIsLink), as
// is one that exists but is not an ordinary file (Failed): neither is ever replaced or
// written through. No temporary file is left behind when it fails. `mode` is the new
// file's permission bits before the umask; with ModeRule::Exact, the bits as they are
// (a file that keeps the mode its owner gave it).
enum class ModeRule { Umask, Exact };
ReplaceOutcome ReplaceFile(const std::string& path, std::string_view content, mode_t mode,
                           ModeRule rule = ModeRule::Umask);

// Keeps the ordinary file `path` under a new name beside it: `path` followed by `tag`, or,
// when that name is taken, by `tag` and "-2", "-3", ... A second link to the same file
// where the file system allows it (instant, whatever the size), otherwise a copy of a file
// of at most `copyLimit` bytes. Never writes over an existing file, nor through a link.
// Returns the new name; nothing when `path` is not an ordinary file (a link, a FIFO) or no
// name could be made (a full disk, a folder the player cannot write to).
std::optional<std::string> KeepCopyBeside(const std::string& path, const std::string& tag, size_t copyLimit);

// Removes what a process ended in the middle of ReplaceFile(path, ...) left behind: the
// ordinary files named like its temporaries (`path`, ".", six letters or digits, ".tmp").
// A link of such a name is removed neither itself nor through; other names are left alone.
// Returns how many files were removed.
int RemoveStaleTemporaries(const std::string& path);
