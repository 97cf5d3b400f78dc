// Fuzz target: the picture header check. The header must read the same from a buffer and
// from a file; and when it lets a picture through, the decoder must make a picture of
// exactly the size the header declared, so the check bounds what is really allocated.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "pictures/PictureHeader.h"
#include "pictures/Pictures.h"

namespace {

// Pictures up to this many pixels are decoded to compare their size (larger ones cost
// the fuzzer too much time per input).
constexpr int64_t DecodedPixels = 1 << 20;

bool SameHeader(const PictureHeader& a, const PictureHeader& b) {
    return a.format == b.format && a.width == b.width && a.height == b.height && a.damage == b.damage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryPictureBytes memory(data, size);
    const PictureHeader header = ReadPictureHeader(memory);
    const std::string refusal = PictureRefusal(header);

    if (size > 0) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        FUZZ_REQUIRE(file != nullptr);
        FilePictureBytes bytes(file);
        FUZZ_REQUIRE(SameHeader(ReadPictureHeader(bytes), header));
        std::fclose(file);
    }

    if (!refusal.empty()) {
        try {
            LoadPictureFromMemory(data, size);
            FUZZ_REQUIRE(!"a refused picture was decoded");
        } catch (const PictureError&) {
        }
        return 0;
    }
    FUZZ_REQUIRE(header.width >= 1 && header.width <= MaxPictureSide);
    FUZZ_REQUIRE(header.height >= 1 && header.height <= MaxPictureSide);
    if (header.width * header.height > DecodedPixels) return 0;
    try {
        const Surface picture = LoadPictureFromMemory(data, size);
        FUZZ_REQUIRE(picture.Width() == header.width && picture.Height() == header.height);
    } catch (const PictureError&) {
        // Damage past the header: the decoder gives up, which is fine.
    }
    return 0;
}
