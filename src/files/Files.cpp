#include "files/Files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// Six letters or digits that no other writer is likely to pick at the same moment.
std::string RandomSuffix() {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // Without the kernel's randomness (very early at boot) the clock and the process
        // still vary from one attempt to the next; O_EXCL keeps any clash harmless.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bits = static_cast<uint64_t>(now.tv_nsec) * 2654435761u ^ static_cast<uint64_t>(getpid()) << 32;
    }
    std::string suffix;
    for (int k = 0; k < 6; ++k, bits /= sizeof Letters - 1) suffix += Letters[bits % (sizeof Letters - 1)];
    return suffix;
}

// Creates a new file beside `path` under a name no file has, and returns its descriptor
// (or -1) and its name. O_EXCL with O_CREAT never opens an existing file, and never
// follows a link in its place, not even one pointing nowhere.
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + "." + RandomSuffix() + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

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
    // One byte past the limit tells whether the file goes on.
    FileHead head;
    head.bytes.resize(limit + 1);
    size_t done = 0;
    while (done < head.bytes.size()) {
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

ReplaceOutcome ReplaceFile(const std::string& path, std::string_view content, mode_t mode) {
    struct stat target {};
    if (::lstat(path.c_str(), &target) == 0) {
        if (S_ISLNK(target.st_mode)) return ReplaceOutcome::TargetIsLink;
        if (!S_ISREG(target.st_mode)) return ReplaceOutcome::Failed;
    }
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, mode, temporary);
    if (fd < 0) return ReplaceOutcome::Failed;
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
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
