#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sdl/sound/StemDecoders.h"

// A stem file read within its budget, the decoding bounds every stem shares, and the
// choice of decoder by the file's first bytes.

namespace {

// How much is read ahead of the decoder: its callbacks ask for a few bytes at a time while
// they look for a page or a frame.
constexpr size_t ReadAheadBytes = 65536;
// Damaged stretches passed over in a row before a stem is taken as ended.
constexpr int MaxHolesInARow = 64;
// Changes of rate or channels (the links of a chained file) after which a stem is taken as
// ended: each needs a converter of its own, made on the mixer's thread.
constexpr int MaxFormatChanges = 64;

}  // namespace

StemFile::~StemFile() {
    if (fd >= 0) close(fd);
}

bool StemFile::Open(const std::string& path, std::string& reason) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        reason = errno == ENOENT ? "there is no such file" : std::string("it cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "it is not an ordinary file";
        return false;
    }
    // Without waiting, should the name have become a FIFO since.
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = fd < 0 ? std::string("it cannot be read: ") + std::strerror(errno) : "it is not an ordinary file";
        return false;
    }
    size = info.st_size;
    if (size == 0) {
        reason = "the file is empty";
        return false;
    }
    if (size > MaxStemFileBytes) {
        reason = "the file is larger than " + std::to_string(MaxStemFileBytes >> 20) + " MiB";
        return false;
    }
    return true;
}

long StemFile::Read(void* out, size_t bytes) {
    bytes = std::min({bytes, static_cast<size_t>(size - position), static_cast<size_t>(std::max<off_t>(budget, 0))});
    if (bytes == 0) return 0;
    const off_t aheadEnd = aheadStart + static_cast<off_t>(ahead.size());
    if (position < aheadStart || position >= aheadEnd) {
        ahead.resize(std::min(ReadAheadBytes, static_cast<size_t>(size - position)));
        ssize_t got;
        do got = pread(fd, ahead.data(), ahead.size(), position);
        while (got < 0 && errno == EINTR);
        ahead.resize(got > 0 ? static_cast<size_t>(got) : 0);
        aheadStart = position;
        if (got < 0) return -1;
    }
    const auto offset = static_cast<size_t>(position - aheadStart);
    bytes = std::min(bytes, ahead.size() - offset);
    if (bytes > 0) std::memcpy(out, ahead.data() + offset, bytes);
    position += static_cast<off_t>(bytes);
    budget -= static_cast<off_t>(bytes);
    return static_cast<long>(bytes);
}

bool StemFile::Seek(int64_t offset, int whence) {
    if (whence == SEEK_CUR) offset += position;
    if (whence == SEEK_END) offset += size;
    if (offset < 0 || offset > size) return false;
    position = static_cast<off_t>(offset);
    return true;
}

int StemDecoder::Read(float* out, int frames) {
    if (ended_ || frames <= 0) return 0;
    file_.budget = MaxStemReadBytes;
    for (int holes = 0; holes < MaxHolesInARow; ++holes) {
        const int got = Decode(out, frames);
        if (got < 0) continue;
        if (got == 0) break;
        if (rate_ != lastRate_ || channels_ != lastChannels_) {
            lastRate_ = rate_;
            lastChannels_ = channels_;
            if (++formatChanges_ > MaxFormatChanges) break;
        }
        // MaxStemSeconds of music at whatever rates the stem has come at.
        secondsGiven_ += static_cast<double>(got) / static_cast<double>(rate_);
        if (secondsGiven_ >= MaxStemSeconds) ended_ = true;
        return got;
    }
    ended_ = true;
    return 0;
}

StemFormat StemFormatOf(const uint8_t* head, size_t size) {
    // An Ogg stream's first page holds its codec's first header packet alone.
    if (size >= 27 && std::memcmp(head, "OggS", 4) == 0) {
        const size_t payload = 27 + size_t{head[26]};
        if (size >= payload + 8 && std::memcmp(head + payload, "\x01vorbis", 7) == 0) return StemFormat::Vorbis;
        if (size >= payload + 8 && std::memcmp(head + payload, "OpusHead", 8) == 0) return StemFormat::Opus;
        return StemFormat::Unknown;
    }
    // An ID3v2 tag, or an MPEG Layer III frame header.
    if (size >= 3 && std::memcmp(head, "ID3", 3) == 0) return StemFormat::Mp3;
    if (size >= 2 && head[0] == 0xFF && (head[1] & 0xE6) == 0xE2) return StemFormat::Mp3;
    return StemFormat::Unknown;
}

std::unique_ptr<StemDecoder> OpenStem(const std::string& path, std::string& reason) {
    StemFile file;
    if (!file.Open(path, reason)) return nullptr;
    uint8_t head[27 + 255 + 8] = {};
    const long got = file.Read(head, sizeof head);
    switch (StemFormatOf(head, got > 0 ? static_cast<size_t>(got) : 0)) {
        case StemFormat::Vorbis: return OpenVorbisStem(path, reason);
        case StemFormat::Opus: return OpenOpusStem(path, reason);
        case StemFormat::Mp3: return OpenMp3Stem(path, reason);
        case StemFormat::Unknown: break;
    }
    reason = got < 0 ? std::string("it cannot be read: ") + std::strerror(errno)
                     : "it is not an Ogg Vorbis, Opus or MP3 file";
    return nullptr;
}
