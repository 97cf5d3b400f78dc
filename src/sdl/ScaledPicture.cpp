#include "sdl/ScaledPicture.h"

#include <algorithm>

namespace {
constexpr int DrawSize = 320;
}  // namespace

// Nearest-neighbour at a whole scale, on the processor, into the window's own pixels: each
// picture row is widened once and copied to the rows below it; black around the picture.
void DrawScaled(const Surface& frame, SDL_Surface* target, const SDL_Rect& place, int scale) {
    if (target->format->format != SDL_PIXELFORMAT_RGB888 && target->format->format != SDL_PIXELFORMAT_ARGB8888) {
        // Another pixel layout: let SDL convert (it stretches by nearest neighbour too).
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame.Pixels()), DrawSize,
                                                               DrawSize, 32, DrawSize * 4, SDL_PIXELFORMAT_RGB888);
        if (!view) return;
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        SDL_Rect to = place;
        SDL_BlitScaled(view, nullptr, target, &to);
        SDL_FreeSurface(view);
        return;
    }
    if (place.x < 0 || place.y < 0 || place.x + place.w > target->w || place.y + place.h > target->h) return;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    const auto rowOf = [&](int y) {
        return reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * target->pitch);
    };
    // Black above, below and beside the picture (nothing in a window of the picture's size).
    for (int y = 0; y < target->h; ++y) {
        uint32_t* row = rowOf(y);
        if (y < place.y || y >= place.y + place.h) {
            std::fill_n(row, target->w, 0u);
        } else {
            std::fill_n(row, place.x, 0u);
            std::fill_n(row + place.x + place.w, target->w - place.x - place.w, 0u);
        }
    }
    for (int y = 0; y < DrawSize; ++y) {
        const uint32_t* in = frame.Pixels() + static_cast<size_t>(y) * DrawSize;
        uint32_t* out = rowOf(place.y + y * scale) + place.x;
        if (scale == 1) {
            std::copy_n(in, DrawSize, out);
        } else {
            for (int x = 0; x < DrawSize; ++x) std::fill_n(out + x * scale, scale, in[x]);
        }
        for (int k = 1; k < scale; ++k) std::copy_n(out, place.w, rowOf(place.y + y * scale + k) + place.x);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}

// Only these runs of the window's rows (each the scaled image of whole picture rows), in
// the window's own pixel layout; another layout draws the whole picture.
void DrawScaledRows(const Surface& frame, SDL_Surface* target, const SDL_Rect& place, int scale,
                    const std::vector<SDL_Rect>& rows) {
    if ((target->format->format != SDL_PIXELFORMAT_RGB888 && target->format->format != SDL_PIXELFORMAT_ARGB8888) ||
        place.x < 0 || place.y < 0 || place.x + place.w > target->w || place.y + place.h > target->h) {
        DrawScaled(frame, target, place, scale);
        return;
    }
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    for (const SDL_Rect& run : rows)
        for (int y = (run.y - place.y) / scale; y < (run.y + run.h - place.y) / scale; ++y) {
            const uint32_t* in = frame.Pixels() + static_cast<size_t>(y) * DrawSize;
            auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(place.y + y * scale) * target->pitch) +
                        place.x;
            for (int x = 0; x < DrawSize; ++x) std::fill_n(out + x * scale, scale, in[x]);
            for (int k = 1; k < scale; ++k)
                std::copy_n(
                    out, place.w,
                    reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(place.y + y * scale + k) * target->pitch) +
                        place.x);
        }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}
