/*
 * Surface keeps width*height pixels in row-major order, at index y*width + x, and raises its dirty
 * flag on every write, including when MutablePixels hands out the buffer. The fill, frame and blit
 * functions work directly on that buffer. The two blits share Clip, which trims the source and
 * destination rectangles together so that each row copy stays inside both surfaces.
 */
#include "platform/Surface.h"

#include <algorithm>
#include <utility>

// Negative sizes become 0, which gives an empty surface where Contains is always false and every
// box or blit clips to nothing.
Surface::Surface(int width, int height, Rgb fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(static_cast<size_t>(width_) * height_, fill) {}

void Surface::Set(int x, int y, Rgb colour) {
    if (!Contains(x, y)) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = colour;
    dirty_ = true;
}

// A non-empty picture replaces the size and the pixels together, so pixels_.size() still equals
// width_*height_.
void Surface::Assign(const Surface& picture, Rgb background) {
    if (picture.Empty()) {
        std::fill(pixels_.begin(), pixels_.end(), background);
    } else {
        width_ = picture.width_;
        height_ = picture.height_;
        pixels_ = picture.pixels_;
    }
    dirty_ = true;
}

void Surface::PlaceKeepingSize(const Surface& picture, Rgb background) {
    std::fill(pixels_.begin(), pixels_.end(), background);
    // BltCopy clips the picture to this surface's size, so a larger picture is cropped and a
    // smaller one leaves background to its right and below.
    BltCopy(picture, 0, 0, width_, height_, *this, 0, 0);
    dirty_ = true;
}

namespace {

// The part of a w x h rectangle placed at (x, y) of dst and read from (xs, ys) of the
// source that lies inside both; false when nothing is left.
struct Span {
    int xs, ys, x, y, w, h;
};

bool Clip(Span& s, int srcW, int srcH, int dstW, int dstH) {
    // Trims one axis: a negative start on either side advances both starts by the same amount and
    // shortens len, then len is capped by what is left in each surface. Example: from=-3, to=10,
    // len=8 becomes from=0, to=13, len=5, and toMax=16 then caps len at 3.
    auto clipAxis = [](int& from, int& to, int& len, int fromMax, int toMax) {
        if (from < 0) {
            to -= from;
            len += from;
            from = 0;
        }
        if (to < 0) {
            from -= to;
            len += to;
            to = 0;
        }
        len = std::min({len, fromMax - from, toMax - to});
    };
    clipAxis(s.xs, s.x, s.w, srcW, dstW);
    clipAxis(s.ys, s.y, s.h, srcH, dstH);
    return s.w > 0 && s.h > 0;
}

}  // namespace

void FillBox(Surface& dst, int x1, int y1, int x2, int y2, Rgb colour) {
    // Corners may come in either order; after clamping, a box wholly outside the surface leaves x1
    // > x2 or y1 > y2 and draws nothing.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, dst.Width() - 1);
    y2 = std::min(y2, dst.Height() - 1);
    if (x1 > x2 || y1 > y2) return;
    uint32_t* p = dst.MutablePixels();
    for (int y = y1; y <= y2; ++y)
        std::fill(p + static_cast<size_t>(y) * dst.Width() + x1, p + static_cast<size_t>(y) * dst.Width() + x2 + 1,
                  colour);
}

void FrameBox(Surface& dst, int x1, int y1, int x2, int y2, Rgb colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Top row, bottom row, left column, right column; the corners are written twice.
    FillBox(dst, x1, y1, x2, y1, colour);
    FillBox(dst, x1, y2, x2, y2, colour);
    FillBox(dst, x1, y1, x1, y2, colour);
    FillBox(dst, x2, y1, x2, y2, colour);
}

void BltCopy(const Surface& src, int xs, int ys, int w, int h, Surface& dst, int x, int y) {
    Span s{xs, ys, x, y, w, h};
    if (!Clip(s, src.Width(), src.Height(), dst.Width(), dst.Height())) return;
    uint32_t* out = dst.MutablePixels();
    const uint32_t* in = src.Pixels();
    // Reading from a snapshot means every row comes from the picture as it was before the blit,
    // whichever way the rectangles overlap.
    if (&src == &dst) {
        // Overlapping copies within one surface go through a temporary.
        Surface copy = src;
        in = copy.Pixels();
        for (int row = 0; row < s.h; ++row)
            std::copy_n(in + static_cast<size_t>(s.ys + row) * src.Width() + s.xs, s.w,
                        out + static_cast<size_t>(s.y + row) * dst.Width() + s.x);
        return;
    }
    for (int row = 0; row < s.h; ++row)
        std::copy_n(in + static_cast<size_t>(s.ys + row) * src.Width() + s.xs, s.w,
                    out + static_cast<size_t>(s.y + row) * dst.Width() + s.x);
}

void BltMasked(const Surface& chip, const Surface& mask, int xs, int ys, int w, int h, Surface& dst, int x, int y) {
    Span s{xs, ys, x, y, w, h};
    // Chip and mask rows are read at the same (xs, ys), so the clip uses the smaller of the two
    // sheets in each direction.
    if (!Clip(s, std::min(chip.Width(), mask.Width()), std::min(chip.Height(), mask.Height()), dst.Width(),
              dst.Height()))
        return;
    uint32_t* out = dst.MutablePixels();
    for (int row = 0; row < s.h; ++row) {
        const uint32_t* c = chip.Pixels() + static_cast<size_t>(s.ys + row) * chip.Width() + s.xs;
        const uint32_t* m = mask.Pixels() + static_cast<size_t>(s.ys + row) * mask.Width() + s.xs;
        uint32_t* d = out + static_cast<size_t>(s.y + row) * dst.Width() + s.x;
        // A white mask pixel gives the chip colour; a black mask pixel over a white chip pixel
        // leaves the destination unchanged. The final AND clears the top byte, keeping pixels as
        // 0xRRGGBB.
        for (int col = 0; col < s.w; ++col) d[col] = ((d[col] | m[col]) & c[col]) & 0xFFFFFF;
    }
}
