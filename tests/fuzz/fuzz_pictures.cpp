// Fuzz target: both picture loaders on any bytes, from memory and through a file. The
// PNG loader gives a picture or an empty one, the general loader a picture or its own
// error; nothing else escapes, and the file and the memory give the same result.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "pictures/PictureHeader.h"
#include "pictures/Pictures.h"

namespace {

// The general loader's picture, or an empty one with `failed` set on its error.
Surface General(const std::string* path, const uint8_t* data, size_t size, bool& failed) {
    failed = false;
    try {
        return path ? LoadPicture(*path) : LoadPictureFromMemory(data, size);
    } catch (const PictureError& error) {
        FUZZ_REQUIRE(std::string(error.what()).rfind("Invalid picture: ", 0) == 0);
        failed = true;
        return {};
    }
}

// Compared as whole buffers: pixel by pixel, the instrumented comparison of a picture of
// millions of pixels took longer than the decoding it checks.
bool Same(const Surface& a, const Surface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    const size_t count = static_cast<size_t>(a.Width()) * static_cast<size_t>(a.Height());
    return count == 0 || std::memcmp(a.Pixels(), b.Pixels(), count * sizeof(uint32_t)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzDataFolder() + "picture";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

    const Surface png = LoadPngFromMemory(data, size);
    FUZZ_REQUIRE(Same(png, LoadPng(path)));

    bool failed = false, fileFailed = false;
    const Surface picture = General(nullptr, data, size, failed);
    const Surface fromFile = General(&path, data, size, fileFailed);
    FUZZ_REQUIRE(failed == fileFailed && Same(picture, fromFile));
    FUZZ_REQUIRE(failed == picture.Empty());
    FUZZ_REQUIRE(picture.Width() <= MaxPictureSide && picture.Height() <= MaxPictureSide);
    // A PNG the PNG loader reads, the general loader reads the same.
    if (!png.Empty()) FUZZ_REQUIRE(Same(png, picture));
    return 0;
}
