#include "platform/Pictures.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "platform/Files.h"

namespace {

Surface FromSdl(SDL_Surface* picture) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0);
    if (!rgb) return {};
    Surface out(rgb->w, rgb->h);
    SDL_LockSurface(rgb);
    uint32_t* dst = out.MutablePixels();
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                            static_cast<size_t>(y) * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) dst[static_cast<size_t>(y) * rgb->w + x] = row[x] & 0xFFFFFF;
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return out;
}

// Error numbers of the general loader, shown in the error box's title.
constexpr int FileNotFound = 53;
constexpr int InvalidPicture = 481;

}  // namespace

Surface LoadPng(const std::string& path) {
    if (!IsRegularFile(path)) return {};
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return {};
    SDL_Surface* picture = IMG_isPNG(file) ? IMG_LoadPNG_RW(file) : nullptr;
    SDL_RWclose(file);
    if (!picture) return {};
    Surface out = FromSdl(picture);
    SDL_FreeSurface(picture);
    return out;
}

Surface LoadPngFromMemory(const void* data, size_t size) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return {};
    SDL_Surface* picture = IMG_isPNG(rw) ? IMG_LoadPNG_RW(rw) : nullptr;
    SDL_RWclose(rw);
    if (!picture) return {};
    Surface out = FromSdl(picture);
    SDL_FreeSurface(picture);
    return out;
}

Surface LoadPicture(const std::string& path) {
    if (!IsRegularFile(path)) throw PictureError(FileNotFound, "File not found: " + path);
    SDL_Surface* picture = IMG_Load(path.c_str());
    if (!picture) throw PictureError(InvalidPicture, "Invalid picture: " + path + " (" + IMG_GetError() + ")");
    Surface out = FromSdl(picture);
    SDL_FreeSurface(picture);
    if (out.Empty()) throw PictureError(InvalidPicture, "Invalid picture: " + path);
    return out;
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
