#include "sdl/SingleCopy.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

namespace single_copy {
namespace {

std::atomic<bool> forwardAsked{false};

// An abstract-namespace socket address (no file) named for this user and these records.
sockaddr_un AddressOf(const std::string& recordsFolder, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "vellquillonde2-records-" + std::to_string(getuid()) + "-" +
                             std::to_string(std::hash<std::string>{}(recordsFolder));
    const size_t size = std::min(name.size(), sizeof address.sun_path - 2);
    std::memcpy(address.sun_path + 1, name.data(), size);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return address;
}

// Each connection is another copy that found the records taken: it asks this one to come
// forward, and says nothing more.
void AnswerOtherCopies(int listening) {
    for (;;) {
        const int other = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (other >= 0) {
            forwardAsked.store(true);
            close(other);
        } else if (errno != EINTR && errno != ECONNABORTED) {
            return;
        }
    }
}

}  // namespace

Claim ClaimRecords(const std::string& recordsFolder) {
    static int claim = -1;
    if (claim >= 0) return Claim::Ours;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Claim::Ours;
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(recordsFolder, length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const bool taken = errno == EADDRINUSE;
        close(fd);
        return taken ? Claim::Running : Claim::Ours;
    }
    claim = fd;
    if (listen(fd, 8) == 0) {
        try {
            std::thread(AnswerOtherCopies, fd).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the claim still holds; the window just is not brought forward.
        }
    }
    return Claim::Ours;
}

void AskForward(const std::string& recordsFolder) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(recordsFolder, length);
    (void)!connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    close(fd);
}

bool ForwardAsked() {
    return forwardAsked.exchange(false);
}

}  // namespace single_copy
