/*
 * Turns picture files or memory into Surfaces and writes Surfaces as PNG. Decode reads the header
 * first, then refuses the picture, gives it to the GIF decoder, or gives it to SDL2_image, whose
 * result FromSdl copies into 0xRRGGBB pixels. The PNG-only loaders return an empty Surface on any
 * failure. The general loaders throw PictureError with an error number and the reason.
 */
#include "platform/Pictures.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>

#include "platform/Files.h"
#include "platform/GifPicture.h"
#include "platform/PictureHeader.h"

namespace {

Surface FromSdl(SDL_Surface* picture) {
    // Converting to RGB888 gives every pixel one 32-bit word in a single layout, whatever the
    // source format. A failed conversion returns an empty Surface, which Decode reports as a
    // failure.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0);
    if (!rgb) return {};
    Surface out(rgb->w, rgb->h);
    SDL_LockSurface(rgb);
    uint32_t* dst = out.MutablePixels();
    for (int y = 0; y < rgb->h; ++y) {
        // Rows are found by pitch, because a row may be padded beyond w × 4 bytes.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                            static_cast<size_t>(y) * rgb->pitch);
        // The mask drops the top byte, which RGB888 leaves unused, so the Surface holds only the
        // colour.
        for (int x = 0; x < rgb->w; ++x) dst[static_cast<size_t>(y) * rgb->w + x] = row[x] & 0xFFFFFF;
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return out;
}

// Error numbers of the general loader, shown in the error box's title.
constexpr int FileNotFound = 53;
constexpr int InvalidPicture = 481;

SDL_Surface* DecodeAs(SDL_RWops* rw, PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return IMG_LoadPNG_RW(rw);
        case PictureFormat::Bmp: return IMG_LoadBMP_RW(rw);
        case PictureFormat::Jpeg: return IMG_LoadJPG_RW(rw);
        case PictureFormat::Ico: return IMG_LoadICO_RW(rw);
        case PictureFormat::Cur: return IMG_LoadCUR_RW(rw);
        case PictureFormat::Gif:  // decoded by DecodeGif
        case PictureFormat::Unknown: break;
    }
    return nullptr;
}

struct Decoded {
    Surface picture;
    std::string failure;  // why there is no picture
};

// The header is read first and decides everything: a picture it refuses is never handed
// to a decoder, and the decoder used is the one for the format the header was read as
// (GIF by the game's own decoder, see GifPicture.h; the others by SDL2_image).
// `rw` holds the same bytes as `bytes` and is not closed here.
Decoded Decode(PictureBytes& bytes, SDL_RWops* rw, bool pngOnly) {
    const PictureHeader header = ReadPictureHeader(bytes);
    if (pngOnly && header.format != PictureFormat::Png) return {{}, "not a PNG file"};
    if (std::string refusal = PictureRefusal(header); !refusal.empty()) return {{}, refusal};
    if (header.format == PictureFormat::Gif) {
        std::string failure;
        Surface picture = DecodeGif(bytes, failure);
        return {std::move(picture), failure};
    }
    // Rewinds to byte 0 so the decoder sees the whole picture, whatever reading the header did to
    // the shared position.
    if (SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) return {{}, SDL_GetError()};
    SDL_Surface* picture = DecodeAs(rw, header.format);
    if (!picture) return {{}, IMG_GetError()};
    Surface out = FromSdl(picture);
    // The SDL surface is freed once its pixels are copied; out owns the copy.
    SDL_FreeSurface(picture);
    if (out.Empty()) return {{}, "it could not be converted to the game's pixels"};
    return {std::move(out), ""};
}

Decoded DecodeFile(const std::string& path, bool pngOnly) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {{}, "it cannot be opened"};
    FilePictureBytes bytes(file);
    // With SDL_TRUE, closing rw also closes the file, so from here only SDL_RWclose closes it. If
    // rw could not be made, the file is closed by hand.
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
    if (!rw) {
        std::fclose(file);
        return {{}, SDL_GetError()};
    }
    Decoded decoded = Decode(bytes, rw, pngOnly);
    SDL_RWclose(rw);
    return decoded;
}

Decoded DecodeMemory(const void* data, size_t size, bool pngOnly) {
    // SDL_RWFromConstMem takes an int size, so larger buffers are refused rather than cut short by
    // the cast.
    if (size > static_cast<size_t>(INT32_MAX)) return {{}, "it is too large"};
    MemoryPictureBytes bytes(data, size);
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return {{}, SDL_GetError()};
    Decoded decoded = Decode(bytes, rw, pngOnly);
    SDL_RWclose(rw);
    return decoded;
}

Surface PictureOrThrow(Decoded decoded, const std::string& name) {
    // A non-empty failure means there is no picture. For example, a JPEG given where only PNG is
    // allowed gives "Invalid picture: x.jpg (not a PNG file)" with number 481.
    if (!decoded.failure.empty())
        throw PictureError(InvalidPicture, "Invalid picture: " + name + " (" + decoded.failure + ")");
    return std::move(decoded.picture);
}

}  // namespace

Surface LoadPng(const std::string& path) {
    // A missing or non-regular path gives an empty Surface without being opened. LoadPicture
    // throws FileNotFound (53) in that case instead.
    if (!IsRegularFile(path)) return {};
    return DecodeFile(path, true).picture;
}

Surface LoadPngFromMemory(const void* data, size_t size) {
    return DecodeMemory(data, size, true).picture;
}

Surface LoadPicture(const std::string& path) {
    if (!IsRegularFile(path)) throw PictureError(FileNotFound, "File not found: " + path);
    return PictureOrThrow(DecodeFile(path, false), path);
}

Surface LoadPictureFromMemory(const void* data, size_t size) {
    return PictureOrThrow(DecodeMemory(data, size, false), "(in memory)");
}

bool SavePng(const Surface& surface, const std::string& path) {
    if (surface.Empty()) return false;
    // Uses the same RGB888 layout that FromSdl reads, so each Surface value maps straight onto one
    // word.
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, surface.Width(), surface.Height(), 32, SDL_PIXELFORMAT_RGB888);
    if (!out) return false;
    SDL_LockSurface(out);
    for (int y = 0; y < surface.Height(); ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + static_cast<size_t>(y) * out->pitch);
        // The Surface's 0xRRGGBB value fills the low 24 bits. The top byte, which RGB888 does not
        // use as colour, is set to all ones.
        for (int x = 0; x < surface.Width(); ++x) row[x] = surface.At(x, y) | 0xFF000000u;
    }
    SDL_UnlockSurface(out);
    // IMG_SavePNG returns 0 on success. The surface is freed either way.
    const bool ok = IMG_SavePNG(out, path.c_str()) == 0;
    SDL_FreeSurface(out);
    return ok;
}
