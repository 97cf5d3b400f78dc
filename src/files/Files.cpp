#include "files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

bool WriteAll(int fd, std::string_view content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The characters of a temporary file's six-character suffix.
constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t SuffixLength = 6;
constexpr const char* TemporaryEnding = ".tmp";

// Six letters or digits that no other writer is likely to pick at the same moment.
std::string RandomSuffix() {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // Without the kernel's randomness (very early at boot) the clock and the process
        // still vary from one attempt to the next; O_EXCL keeps any clash harmless.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bits = static_cast<uint64_t>(now.tv_nsec) * 2654435761u ^ static_cast<uint64_t>(getpid()) << 32;
    }
    std::string suffix;
    for (size_t k = 0; k < SuffixLength; ++k, bits /= sizeof Letters - 1)
        suffix += Letters[bits % (sizeof Letters - 1)];
    return suffix;
}

// Creates a new file beside `path` under a name no file has, and returns its descriptor
// (or -1) and its name. O_EXCL with O_CREAT never opens an existing file, and never
// follows a link in its place, not even one pointing nowhere.
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + "." + RandomSuffix() + TemporaryEnding;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Whether `name` (a name inside the folder of `path`) is one CreateTemporaryBeside makes
// for `path`, whose own name is `base`.
bool IsTemporaryName(const std::string& name, const std::string& base) {
    const size_t ending = std::char_traits<char>::length(TemporaryEnding);
    if (name.size() != base.size() + 1 + SuffixLength + ending) return false;
    if (name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') return false;
    if (name.compare(name.size() - ending, ending, TemporaryEnding) != 0) return false;
    const std::string_view suffix = std::string_view(name).substr(base.size() + 1, SuffixLength);
    return suffix.find_first_not_of(Letters) == std::string_view::npos;
}

// A second name for the file (or link) `from`: `to`, `to`-2, `to`-3, ...; never an existing
// name. The new name, or nothing when link() fails for another reason than a taken name.
std::optional<std::string> LinkUnderNewName(const std::string& from, const std::string& to) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = attempt == 1 ? to : to + "-" + std::to_string(attempt);
        if (::link(from.c_str(), name.c_str()) == 0) return name;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Copies the ordinary file `path` of at most `limit` bytes into a new temporary file
// beside it; returns the temporary's name.
std::optional<std::string> CopyToTemporary(const std::string& path, size_t limit) {
    const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return std::nullopt;
    struct stat info {};
    std::string content;
    bool read = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) <= limit;
    if (read) {
        content.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (read && done < content.size()) {
            const ssize_t n = ::read(in, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            read = n > 0;
            if (read) done += static_cast<size_t>(n);
        }
    }
    ::close(in);
    if (!read) return std::nullopt;
    std::string temporary;
    const int out = CreateTemporaryBeside(path, info.st_mode & 0644, temporary);
    if (out < 0) return std::nullopt;
    const bool written = WriteAll(out, content) && ::fsync(out) == 0;
    if (::close(out) != 0 || !written) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return temporary;
}

}  // namespace

FileCheck CheckFileToRead(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {FileCheck::Missing, ""};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ELOOP) return {FileCheck::Refused, "is a loop of symbolic links"};
        if (errno == ENOENT) return {FileCheck::Refused, "is a symbolic link to nothing"};
        return {FileCheck::Refused, std::string("cannot be read (") + std::strerror(errno) + ")"};
    }
    if (S_ISDIR(info.st_mode)) return {FileCheck::Refused, "is a folder, not a file"};
    if (S_ISFIFO(info.st_mode)) return {FileCheck::Refused, "is a named pipe (FIFO), not a file"};
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return {FileCheck::Refused, "is a device, not a file"};
    if (S_ISSOCK(info.st_mode)) return {FileCheck::Refused, "is a socket, not a file"};
    if (!S_ISREG(info.st_mode)) return {FileCheck::Refused, "is not a file"};
    if (::access(path.c_str(), R_OK) != 0)
        return {FileCheck::Refused, std::string("cannot be read (") + std::strerror(errno) + ")"};
    return {FileCheck::Readable, ""};
}

std::optional<FileHead> ReadFileHead(const std::string& path, size_t limit, LinkRule links) {
    // Non-blocking, so that a FIFO does not wait for a writer before fstat refuses it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == LinkRule::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte past the limit tells whether the file goes on. The buffer starts at the
    // file's own size (a small file does not cost a limit's worth of zeroed memory) and
    // grows, up to that one byte past the limit, should the file turn out longer.
    const size_t wanted = limit + 1;
    const size_t sized = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 4096;
    FileHead head;
    head.bytes.resize(std::min(sized, wanted));
    size_t done = 0;
    while (done < wanted) {
        if (done == head.bytes.size()) head.bytes.resize(std::min(wanted, head.bytes.size() * 2));
        const ssize_t n = ::read(fd, head.bytes.data() + done, head.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    head.cut = done > limit;
    head.bytes.resize(head.cut ? limit : done);
    return head;
}

ReplaceOutcome ReplaceFile(const std::string& path, std::string_view content, mode_t mode, ModeRule rule) {
    struct stat target {};
    if (::lstat(path.c_str(), &target) == 0) {
        if (S_ISLNK(target.st_mode)) return ReplaceOutcome::TargetIsLink;
        if (!S_ISREG(target.st_mode)) return ReplaceOutcome::Failed;
    }
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, mode, temporary);
    if (fd < 0) return ReplaceOutcome::Failed;
    const bool moded = rule == ModeRule::Umask || ::fchmod(fd, mode) == 0;
    const bool written = moded && WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // rename replaces the name `path` itself; it never writes into what a link there
    // points to, even one put there since the check above.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceOutcome::Failed;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);  // makes the rename itself durable; a failure here loses nothing
        ::close(folderFd);
    }
    return ReplaceOutcome::Replaced;
}

std::optional<std::string> KeepCopyBeside(const std::string& path, const std::string& tag, size_t copyLimit) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (std::optional<std::string> kept = LinkUnderNewName(path, path + tag)) return kept;
    // A file system without hard links (or one refusing them): a copy, made under a
    // temporary name first, so that the kept name never holds half a copy.
    const std::optional<std::string> temporary = CopyToTemporary(path, copyLimit);
    if (!temporary) return std::nullopt;
    if (std::optional<std::string> kept = LinkUnderNewName(*temporary, path + tag)) {
        ::unlink(temporary->c_str());
        return kept;
    }
    // No links at all here: a rename that refuses to replace an existing name.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = path + tag + (attempt == 1 ? "" : "-" + std::to_string(attempt));
        if (::renameat2(AT_FDCWD, temporary->c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
        if (errno != EEXIST) break;
    }
    ::unlink(temporary->c_str());
    return std::nullopt;
}

int RemoveStaleTemporaries(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string base = target.filename().string();
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return 0;
    int removed = 0;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name, base)) continue;
        // The entry itself, never what a link points to; and only an ordinary file.
        struct stat info {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlinkat(folderFd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}
