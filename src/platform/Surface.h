// A picture in our own memory: width x height pixels of 0xRRGGBB. The window and every
// off-screen picture are Surfaces, and every drawing operation is ours, so the real game
// and the tests draw exactly the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Rgb = uint32_t;

namespace Colour {
constexpr Rgb Black = 0x000000;
constexpr Rgb White = 0xFFFFFF;
constexpr Rgb Yellow = 0xFFFF00;
constexpr Rgb Green = 0x00FF00;
constexpr Rgb Cyan = 0x00FFFF;
constexpr Rgb DarkBlue = 0x000040;
constexpr Rgb DarkYellow = 0x808000;
}  // namespace Colour

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Rgb fill = Colour::Black);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    Rgb At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Writes one pixel; outside the surface nothing happens.
    void Set(int x, int y, Rgb colour);
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t* MutablePixels() {
        dirty_ = true;
        return pixels_.data();
    }

    // Set by every change; the window is shown again only when it has changed.
    bool Dirty() const { return dirty_; }
    void MarkDirty() { dirty_ = true; }
    void ClearDirty() { dirty_ = false; }

    // Makes this surface a copy of another picture, resizing to it. An empty picture
    // clears the surface to `background` at its current size.
    void Assign(const Surface& picture, Rgb background = Colour::Black);
    // Places a picture into this surface keeping its own size: the top-left part of the
    // picture shows, the rest is `background`.
    void PlaceKeepingSize(const Surface& picture, Rgb background);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    bool dirty_ = true;
};

// Fills the rectangle with corners (x1, y1) and (x2, y2), both included, clipped.
void FillBox(Surface& dst, int x1, int y1, int x2, int y2, Rgb colour);
// Draws the one-pixel outline of that rectangle, clipped.
void FrameBox(Surface& dst, int x1, int y1, int x2, int y2, Rgb colour);
// Copies the w x h rectangle at (xs, ys) of src to (x, y) of dst. Parts outside either
// surface are left out.
void BltCopy(const Surface& src, int xs, int ys, int w, int h, Surface& dst, int x, int y);
// Sprite draw: every destination pixel becomes (destination OR mask) AND chip, with the
// chip and mask rectangles both taken at (xs, ys) of their sheets.
void BltMasked(const Surface& chip, const Surface& mask, int xs, int ys, int w, int h, Surface& dst, int x, int y);
