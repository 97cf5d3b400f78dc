/*
 * Both public functions choose a source rectangle and an output size, then hand them to ScalePart.
 * ScalePart averages every source pixel that an output pixel's area touches. ScaledToCover uses
 * the larger scale and a centred crop; ScaledToFit uses the smaller scale and the whole picture.
 */
#include "pictures/PictureScaling.h"

#include <algorithm>
#include <cmath>

namespace {

// The part (x0, y0, w, h) of the picture, scaled to outW x outH by averaging.
Surface ScalePart(const Surface& picture, double x0, double y0, double w, double h, int outW, int outH) {
    Surface out(outW, outH);
    uint32_t* pixels = out.MutablePixels();
    const double sx = w / outW, sy = h / outH;
    for (int y = 0; y < outH; ++y) {
        const int top = std::clamp(static_cast<int>(std::floor(y0 + y * sy)), 0, picture.Height() - 1);
        // Edges are rounded outward and clamped, so every cell keeps at least one row and one
        // column inside the picture. This keeps `n` above zero.
        const int bottom = std::clamp(static_cast<int>(std::ceil(y0 + (y + 1) * sy)), top + 1, picture.Height());
        for (int x = 0; x < outW; ++x) {
            const int left = std::clamp(static_cast<int>(std::floor(x0 + x * sx)), 0, picture.Width() - 1);
            const int right = std::clamp(static_cast<int>(std::ceil(x0 + (x + 1) * sx)), left + 1, picture.Width());
            uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int py = top; py < bottom; ++py)
                for (int px = left; px < right; ++px) {
                    const Rgb c = picture.At(px, py);
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                    ++n;
                }
            pixels[static_cast<size_t>(y) * outW + x] =
                static_cast<Rgb>(((r / n) << 16) | ((g / n) << 8) | (b / n));
        }
    }
    return out;
}

}  // namespace

Surface ScaledToCover(const Surface& picture, int width, int height) {
    if (picture.Empty() || width <= 0 || height <= 0) return {};
    // For 400 x 200 into 100 x 100, the scale is 0.5. The source is a 200 x 200 square starting at
    // x 100, and each output pixel averages a 2 x 2 block.
    const double scale = std::max(static_cast<double>(width) / picture.Width(),
                                  static_cast<double>(height) / picture.Height());
    const double w = width / scale, h = height / scale;
    return ScalePart(picture, (picture.Width() - w) / 2, (picture.Height() - h) / 2, w, h, width, height);
}

Surface ScaledToFit(const Surface& picture, int width, int height) {
    if (picture.Empty() || width <= 0 || height <= 0) return {};
    // For 400 x 200 into 100 x 100, the scale is 0.25 and the result is 100 x 50.
    const double scale = std::min(static_cast<double>(width) / picture.Width(),
                                  static_cast<double>(height) / picture.Height());
    const int outW = std::clamp(static_cast<int>(std::lround(picture.Width() * scale)), 1, width);
    const int outH = std::clamp(static_cast<int>(std::lround(picture.Height() * scale)), 1, height);
    return ScalePart(picture, 0, 0, picture.Width(), picture.Height(), outW, outH);
}
