/*
 * Both byte sources report the end of their data by returning a short count. The memory source
 * copies straight from its buffer; the file source copies through one cached block of 64 KiB,
 * aligned to the block size.
 */
#include "pictures/PictureBytes.h"

#include <algorithm>
#include <cstring>

namespace {
// Files are read a block at a time, so walking a header byte by byte stays cheap.
constexpr size_t FileBlockSize = 64 * 1024;
}  // namespace

size_t MemoryPictureBytes::ReadAt(uint64_t offset, uint8_t* out, size_t n) {
    if (offset >= size_) return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    std::memcpy(out, data_ + offset, count);
    return count;
}

size_t FilePictureBytes::ReadAt(uint64_t offset, uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        const uint64_t at = offset + done;
        // The cache starts empty, so the first read always loads a block.
        if (at < blockStart_ || at >= blockStart_ + block_.size()) {
            // Offset 70000 loads the block that starts at 65536. If fread returns fewer than 64
            // KiB, the file ends inside that block.
            blockStart_ = at - at % FileBlockSize;
            block_.resize(FileBlockSize);
            if (fseeko(file_, static_cast<off_t>(blockStart_), SEEK_SET) != 0) {
                // With the block cleared, the next read seeks again.
                block_.clear();
                break;
            }
            block_.resize(fread(block_.data(), 1, FileBlockSize, file_));
            if (at >= blockStart_ + block_.size()) break;
        }
        const size_t from = static_cast<size_t>(at - blockStart_);
        const size_t count = std::min(n - done, block_.size() - from);
        std::memcpy(out + done, block_.data() + from, count);
        done += count;
    }
    return done;
}
