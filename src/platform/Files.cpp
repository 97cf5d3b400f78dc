#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::optional<FileHead> ReadFileHead(const std::string& path, size_t limit) {
    // Non-blocking, so that a FIFO does not wait for a writer before fstat refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
