#include "sdl/ScaledPicture.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int DrawSize = 320;

constexpr int PartRows = 16;  // the tallest part ChangedParts makes
constexpr int Block = 32;     // ChangedParts' parts begin and end on these columns

bool BlockSame(const uint32_t* a, const uint32_t* b) {
    uint32_t differ = 0;
    for (int i = 0; i < Block; ++i) differ |= a[i] ^ b[i];
    return differ == 0;
}

// `count` picture pixels into the window, each `scale` wide (a plain copy at scale 1).
void WidenRow(const uint32_t* in, uint32_t* out, int count, int scale) {
    if (scale == 1) {
        std::copy_n(in, count, out);
        return;
    }
    for (int x = 0; x < count; ++x) std::fill_n(out + x * scale, scale, in[x]);
}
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
        WidenRow(in, out, DrawSize, scale);
        for (int k = 1; k < scale; ++k) std::copy_n(out, place.w, rowOf(place.y + y * scale + k) + place.x);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}

std::vector<SDL_Rect> ChangedParts(const Surface& now, const Surface& shown) {
    std::vector<SDL_Rect> parts;
    if (now.Width() != DrawSize || now.Height() != DrawSize || shown.Width() != DrawSize || shown.Height() != DrawSize)
        return {{0, 0, DrawSize, DrawSize}};
    SDL_Rect band{};
    const auto close = [&] {
        if (band.h > 0) parts.push_back(band);
        band = {};
    };
    for (int y = 0; y < DrawSize; ++y) {
        const uint32_t* a = now.Pixels() + static_cast<size_t>(y) * DrawSize;
        const uint32_t* b = shown.Pixels() + static_cast<size_t>(y) * DrawSize;
        if (std::memcmp(a, b, DrawSize * sizeof(uint32_t)) == 0) {
            close();
            continue;
        }
        // The changed pixels' edges, a block of 32 pixels (a note's width) at a time: the
        // part's edges fall on blocks.
        int left = 0;
        while (BlockSame(a + left, b + left)) left += Block;
        int right = DrawSize;
        while (BlockSame(a + right - Block, b + right - Block)) right -= Block;
        if (band.h == PartRows) close();
        if (band.h == 0) {
            band = {left, y, right - left, 1};
            continue;
        }
        const int from = std::min(band.x, left), to = std::max(band.x + band.w, right);
        band.x = from;
        band.w = to - from;
        ++band.h;
    }
    close();
    return parts;
}

void DrawScaledParts(const Surface& frame, SDL_Surface* target, const SDL_Rect& place, int scale,
                     const std::vector<SDL_Rect>& parts) {
    if ((target->format->format != SDL_PIXELFORMAT_RGB888 && target->format->format != SDL_PIXELFORMAT_ARGB8888) ||
        place.x < 0 || place.y < 0 || place.x + place.w > target->w || place.y + place.h > target->h) {
        DrawScaled(frame, target, place, scale);
        return;
    }
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    const auto rowOf = [&](int y) {
        return reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * target->pitch);
    };
    for (const SDL_Rect& part : parts)
        for (int y = part.y; y < part.y + part.h; ++y) {
            const uint32_t* in = frame.Pixels() + static_cast<size_t>(y) * DrawSize + part.x;
            uint32_t* out = rowOf(place.y + y * scale) + place.x + part.x * scale;
            WidenRow(in, out, part.w, scale);
            for (int k = 1; k < scale; ++k)
                std::copy_n(out, part.w * scale, rowOf(place.y + y * scale + k) + place.x + part.x * scale);
        }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}
