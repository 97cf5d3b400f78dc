// Fuzz target: both picture loaders on any bytes, from memory and through a file. The
// PNG loader gives a picture or an empty one, the general loader a picture or its own
// error; nothing else escapes, and the file and the memory give the same result.
#include <cstdint>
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

bool Same(const Surface& a, const Surface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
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
