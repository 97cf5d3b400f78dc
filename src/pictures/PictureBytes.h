// What every picture reader starts from: the bytes of a picture file, read at any offset
// from a file on disk or a buffer in memory, and the largest picture the game decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The largest picture the game decodes: no side above 4096 pixels, and no more than
// 64 MiB once decoded at four bytes a pixel.
constexpr int64_t MaxPictureSide = 4096;
constexpr int64_t MaxPictureBytes = int64_t{64} << 20;

// Bytes of a picture read at any offset: a file on disk or a buffer in memory.
class PictureBytes {
public:
    virtual ~PictureBytes() = default;
    // Copies up to `n` bytes found at `offset` into `out`; returns how many there were.
    virtual size_t ReadAt(uint64_t offset, uint8_t* out, size_t n) = 0;
};

class MemoryPictureBytes : public PictureBytes {
public:
    MemoryPictureBytes(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    size_t ReadAt(uint64_t offset, uint8_t* out, size_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
};

// Reads through an open file in blocks, so walking a header byte by byte stays cheap.
// The file is not closed here.
class FilePictureBytes : public PictureBytes {
public:
    explicit FilePictureBytes(FILE* file) : file_(file) {}
    size_t ReadAt(uint64_t offset, uint8_t* out, size_t n) override;

private:
    FILE* file_;
    std::vector<uint8_t> block_;
    uint64_t blockStart_ = 0;
};
