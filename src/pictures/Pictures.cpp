#include "pictures/Pictures.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "files/Files.h"
#include "pictures/GifPicture.h"
#include "pictures/PictureHeader.h"

namespace {

struct FreeSurface {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, FreeSurface>;

struct CloseRw {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using SdlRw = std::unique_ptr<SDL_RWops, CloseRw>;

Surface FromSdl(SDL_Surface* picture) {
    const SdlSurface rgb(SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0));
    if (!rgb) return {};
    Surface out(rgb->w, rgb->h);
    SDL_LockSurface(rgb.get());
    uint32_t* dst = out.MutablePixels();
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                            static_cast<size_t>(y) * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) dst[static_cast<size_t>(y) * rgb->w + x] = row[x] & 0xFFFFFF;
    }
    SDL_UnlockSurface(rgb.get());
    return out;
}

// Error numbers of the general loader, shown in the error box's title.
constexpr int FileNotFound = 53;
constexpr int InvalidPicture = 481;

// The picture's bytes as an SDL stream, for SDL2_image's decoders: the same bytes the
// header check read. SDL2_image's PNG reader does not look at how much a read gave and
// goes on with what its buffer held before, which can loop for ever on a file cut short;
// for it, reads past the end give zeros (no chunk header and no compressed data goes on
// far on zeros; PngChunksFit has made sure no chunk's data runs past the end) and are
// noted, and the picture is then refused as cut short. The other decoders see the end as
// it is.
struct BytesStream {
    PictureBytes& bytes;
    bool padWithZeros;
    uint64_t position = 0;
    bool readPastEnd = false;
};

size_t ReadStream(SDL_RWops* rw, void* out, size_t size, size_t count) {
    auto* stream = static_cast<BytesStream*>(rw->hidden.unknown.data1);
    if (size == 0 || count == 0 || count > SIZE_MAX / size) return 0;
    const size_t wanted = size * count;
    size_t got = 0;
    try {
        got = stream->bytes.ReadAt(stream->position, static_cast<uint8_t*>(out), wanted);
    } catch (const std::exception&) {
        got = 0;  // seen by the decoder as the end of the file
    }
    if (got < wanted && stream->padWithZeros) {
        std::memset(static_cast<uint8_t*>(out) + got, 0, wanted - got);
        stream->readPastEnd = true;
        got = wanted;
    }
    stream->position += got;
    return got / size;
}

Sint64 SeekStream(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* stream = static_cast<BytesStream*>(rw->hidden.unknown.data1);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) {
        base = static_cast<Sint64>(stream->position);
    } else if (whence != RW_SEEK_SET) {
        return SDL_SetError("the end of a picture's bytes is not sought");
    }
    if (offset < -base) return SDL_SetError("seek before the start of a picture");
    stream->position = static_cast<uint64_t>(base + offset);
    return static_cast<Sint64>(stream->position);
}

int CloseStream(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

SdlRw OpenStream(BytesStream& stream) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = [](SDL_RWops*) -> Sint64 { return SDL_SetError("a picture's size is not known"); };
    rw->seek = SeekStream;
    rw->read = ReadStream;
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
    rw->close = CloseStream;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &stream;
    return SdlRw(rw);
}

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

// Whether every chunk of a PNG file, up to IEND or the end of the file, lies wholly
// inside the file. libpng reads (or skips) a chunk's whole declared length, up to 2 GiB,
// whatever the file holds, so a chunk running past the end is refused before decoding.
bool PngChunksFit(PictureBytes& bytes) {
    uint64_t at = 8;  // past the signature
    for (;;) {
        uint8_t head[8];
        const size_t got = bytes.ReadAt(at, head, sizeof head);
        if (got == 0) return true;  // the file ends between chunks
        if (got < sizeof head) return false;
        const uint64_t length = (uint64_t{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        const uint64_t end = at + 12 + length;  // length, type, data, CRC
        uint8_t last = 0;
        if (bytes.ReadAt(end - 1, &last, 1) != 1) return false;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
        at = end;
    }
}

struct Decoded {
    Surface picture;
    std::string failure;  // why there is no picture
};

// The header is read first and decides everything: a picture it refuses is never handed
// to a decoder, and the decoder used is the one for the format the header was read as
// (GIF by giflib, see GifPicture.h; the others by SDL2_image).
Decoded DecodeChecked(PictureBytes& bytes, bool pngOnly) {
    const PictureHeader header = ReadPictureHeader(bytes);
    if (pngOnly && header.format != PictureFormat::Png) return {{}, "not a PNG file"};
    if (std::string refusal = PictureRefusal(header); !refusal.empty()) return {{}, refusal};
    if (header.format == PictureFormat::Gif) {
        std::string failure;
        Surface picture = DecodeGif(bytes, failure);
        return {std::move(picture), failure};
    }
    if (header.format == PictureFormat::Png && !PngChunksFit(bytes)) return {{}, "it is cut short"};
    BytesStream stream{bytes, header.format == PictureFormat::Png};
    const SdlRw rw = OpenStream(stream);
    if (!rw) return {{}, SDL_GetError()};
    const SdlSurface picture(DecodeAs(rw.get(), header.format));
    if (stream.readPastEnd) return {{}, "it is cut short"};
    if (!picture) return {{}, IMG_GetError()};
    Surface out = FromSdl(picture.get());
    if (out.Empty()) return {{}, "it could not be converted to the game's pixels"};
    return {std::move(out), ""};
}

// Every failure inside the decoders is the loaders' own: running out of memory for a
// picture within the size bound included, so the song goes on with its message.
Decoded Decode(PictureBytes& bytes, bool pngOnly) {
    try {
        return DecodeChecked(bytes, pngOnly);
    } catch (const std::bad_alloc&) {
        return {{}, "there is not enough memory to decode it"};
    } catch (const std::exception& error) {
        return {{}, error.what()};
    }
}

Decoded DecodeFile(const std::string& path, bool pngOnly) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {{}, "it cannot be opened"};
    FilePictureBytes bytes(file);
    Decoded decoded = Decode(bytes, pngOnly);
    std::fclose(file);
    return decoded;
}

Decoded DecodeMemory(const void* data, size_t size, bool pngOnly) {
    MemoryPictureBytes bytes(data, size);
    return Decode(bytes, pngOnly);
}

Surface PictureOrThrow(Decoded decoded, const std::string& name) {
    if (!decoded.failure.empty())
        throw PictureError(InvalidPicture, "Invalid picture: " + name + " (" + decoded.failure + ")");
    return std::move(decoded.picture);
}

}  // namespace

Surface LoadPng(const std::string& path) {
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
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, surface.Width(), surface.Height(), 32, SDL_PIXELFORMAT_RGB888);
    if (!out) return false;
    SDL_LockSurface(out);
    for (int y = 0; y < surface.Height(); ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + static_cast<size_t>(y) * out->pitch);
        for (int x = 0; x < surface.Width(); ++x) row[x] = surface.At(x, y) | 0xFF000000u;
    }
    SDL_UnlockSurface(out);
    const bool ok = IMG_SavePNG(out, path.c_str()) == 0;
    SDL_FreeSurface(out);
    return ok;
}
