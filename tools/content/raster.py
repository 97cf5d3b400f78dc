"""A small RGB raster for the content pictures: drawing, blending, PNG and BMP output.

Everything is pure Python except text: glyphs are rasterised by ImageMagick into a
grey-level mask (PGM on a pipe), and all colouring and compositing happens here, so the
files we write carry no timestamps and come out byte for byte the same on every run.
"""

import math
import struct
import subprocess
import zlib

from rng import Rng  # noqa: F401  (re-exported for the picture code)

FONT_DIRS = {
    "serif-bold": "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf",
    "serif-bold-italic": "/usr/share/fonts/opentype/urw-base35/C059-BdIta.otf",
    "bookman": "/usr/share/fonts/opentype/urw-base35/URWBookman-Demi.otf",
    "gothic": "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf",
    "sans-bold": "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
    "narrow-bold": "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf",
    "mono-bold": "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "palatino-bold": "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf",
}


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


def mix(c1, c2, t):
    """Colour between c1 (t = 0) and c2 (t = 1)."""
    return tuple(clamp8(a + (b - a) * t) for a, b in zip(c1, c2))


class Image:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.px = bytearray(bytes(colour) * (width * height))

    def get(self, x, y):
        i = 3 * (y * self.width + x)
        return self.px[i], self.px[i + 1], self.px[i + 2]

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = 3 * (y * self.width + x)
            self.px[i:i + 3] = bytes(c)

    def blend(self, x, y, c, a):
        """Paints colour c over pixel (x, y) with opacity a (0..1)."""
        if a <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        if a >= 1:
            self.set(x, y, c)
            return
        i = 3 * (y * self.width + x)
        p = self.px
        p[i] = clamp8(p[i] + (c[0] - p[i]) * a)
        p[i + 1] = clamp8(p[i + 1] + (c[1] - p[i + 1]) * a)
        p[i + 2] = clamp8(p[i + 2] + (c[2] - p[i + 2]) * a)

    def add(self, x, y, c, a=1.0):
        """Adds light: brightens pixel (x, y) by colour c scaled by a."""
        if 0 <= x < self.width and 0 <= y < self.height:
            i = 3 * (y * self.width + x)
            p = self.px
            p[i] = clamp8(p[i] + c[0] * a)
            p[i + 1] = clamp8(p[i + 1] + c[1] * a)
            p[i + 2] = clamp8(p[i + 2] + c[2] * a)

    def fill(self, x0, y0, x1, y1, c, a=1.0):
        """Fills the box x0..x1-1, y0..y1-1."""
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.blend(x, y, c, a)

    def vgradient(self, stops, y0=0, y1=None):
        """Vertical gradient through colour stops [(t, colour), ...] over rows y0..y1-1."""
        y1 = self.height if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = gradient_colour(stops, t)
            row = bytes(c) * self.width
            self.px[3 * y * self.width:3 * (y + 1) * self.width] = row

    def disc(self, cx, cy, r, c, a=1.0, soft=1.0):
        """Anti-aliased filled circle."""
        for y in range(int(cy - r - 2), int(cy + r + 3)):
            for x in range(int(cx - r - 2), int(cx + r + 3)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                cover = max(0.0, min(1.0, (r - d) / soft + 0.5))
                self.blend(x, y, c, a * cover)

    def glow(self, cx, cy, r, c, a=1.0):
        """Additive soft light falling off to nothing at radius r."""
        for y in range(int(cy - r), int(cy + r + 1)):
            for x in range(int(cx - r), int(cx + r + 1)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r
                if d < 1:
                    self.add(x, y, c, a * (1 - d) ** 2)

    def line(self, x0, y0, x1, y1, c, a=1.0, width=1.0):
        """Anti-aliased line of the given width."""
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        half = width / 2
        done = {}
        for k in range(n + 1):
            t = k / n
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            for yy in range(int(y - half - 1), int(y + half + 2)):
                for xx in range(int(x - half - 1), int(x + half + 2)):
                    d = math.hypot(xx + 0.5 - x, yy + 0.5 - y)
                    cover = max(0.0, min(1.0, half - d + 0.5))
                    if cover > done.get((xx, yy), 0):
                        done[(xx, yy)] = cover
        for (xx, yy), cover in sorted(done.items()):
            self.blend(xx, yy, c, a * cover)

    def polygon(self, points, c, a=1.0):
        """Filled polygon (even-odd rule, sampled at pixel centres)."""
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.height, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for xl, xr in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, int(xl + 0.5)), min(self.width, int(xr + 0.5))):
                    self.blend(x, y, c, a)

    def paste(self, other, dx, dy):
        for y in range(other.height):
            if 0 <= y + dy < self.height:
                for x in range(other.width):
                    self.set(x + dx, y + dy, other.get(x, y))

    def crop(self, x0, y0, w, h):
        out = Image(w, h)
        for y in range(h):
            for x in range(w):
                out.set(x, y, self.get(x0 + x, y0 + y))
        return out

    def darken(self, factor):
        self.px = bytearray(clamp8(v * factor) for v in self.px)

    def save_png(self, path):
        write_png(path, self.width, self.height, self.px)

    def save_bmp(self, path):
        write_bmp(path, self.width, self.height, self.px)


def gradient_colour(stops, t):
    for (ta, ca), (tb, cb) in zip(stops, stops[1:]):
        if t <= tb:
            return mix(ca, cb, 0 if tb == ta else (t - ta) / (tb - ta))
    return stops[-1][1]


def write_png(path, width, height, rgb, alpha=None):
    """Truecolour PNG without ancillary chunks (so no dates, no gamma guesses); with an
    alpha byte per pixel (0 transparent .. 255 opaque) it is written as RGBA."""
    raw = bytearray()
    stride = 3 * width
    for y in range(height):
        raw.append(0)
        if alpha is None:
            raw += rgb[y * stride:(y + 1) * stride]
        else:
            for x in range(width):
                i = y * width + x
                raw += rgb[3 * i:3 * i + 3]
                raw.append(alpha[i])

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    colour_type = 2 if alpha is None else 6
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_bmp(path, width, height, rgb):
    """24-bit bottom-up BMP."""
    stride = (3 * width + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            i = 3 * (y * width + x)
            row += bytes((rgb[i + 2], rgb[i + 1], rgb[i]))
        row += b"\0" * (stride - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def read_png(path):
    """Reads back the 8-bit truecolour PNGs this module writes (for the contact sheet)."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 8
    idat = b""
    width = height = 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype != 2:
                raise ValueError(path + ": only 8-bit RGB PNG is read here")
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    img = Image(width, height)
    stride = 3 * width
    prev = bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        img.px[y * stride:(y + 1) * stride] = line
        prev = line
    return img


class Mask:
    """Grey-level coverage 0..1 per pixel."""

    def __init__(self, width, height, values=None):
        self.width = width
        self.height = height
        self.v = values if values is not None else [0.0] * (width * height)

    def at(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.v[y * self.width + x]
        return 0.0

    def dilate(self, radius):
        """Coverage grown by a round brush of the given radius (for outlines)."""
        offsets = [(dx, dy) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)
                   if dx * dx + dy * dy <= radius * radius + radius]
        out = Mask(self.width, self.height)
        for y in range(self.height):
            for x in range(self.width):
                m = 0.0
                for dx, dy in offsets:
                    a = self.at(x + dx, y + dy)
                    if a > m:
                        m = a
                        if m >= 1:
                            break
                out.v[y * self.width + x] = m
        return out

    def blur(self, radius):
        """Box blur, twice, for soft glows."""
        out = self
        for _ in range(2):
            out = out._box(radius)
        return out

    def _box(self, r):
        w, h = self.width, self.height
        tmp = [0.0] * (w * h)
        for y in range(h):
            for x in range(w):
                s = 0.0
                for dx in range(-r, r + 1):
                    s += self.at(x + dx, y)
                tmp[y * w + x] = s / (2 * r + 1)
        out = Mask(w, h)
        for y in range(h):
            for x in range(w):
                s = 0.0
                for dy in range(-r, r + 1):
                    yy = y + dy
                    if 0 <= yy < h:
                        s += tmp[yy * w + x]
                out.v[y * w + x] = s / (2 * r + 1)
        return out

    def shifted(self, dx, dy):
        out = Mask(self.width, self.height)
        for y in range(self.height):
            for x in range(self.width):
                out.v[y * self.width + x] = self.at(x - dx, y - dy)
        return out

    def bbox(self):
        xs = [i % self.width for i, a in enumerate(self.v) if a > 0.05]
        ys = [i // self.width for i, a in enumerate(self.v) if a > 0.05]
        if not xs:
            return 0, 0, 0, 0
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def text_mask(text, font, size, kerning=0):
    """Rasterises one line of text with ImageMagick and returns its Mask (tight box)."""
    cmd = ["convert", "-background", "black", "-fill", "white", "-font", FONT_DIRS[font],
           "-pointsize", str(size), "-kerning", str(kerning), "label:" + text,
           "-trim", "+repage", "-depth", "8", "pgm:-"]
    data = subprocess.run(cmd, check=True, capture_output=True).stdout
    parts = data.split(maxsplit=4)
    if parts[0] != b"P5":
        raise ValueError("unexpected PGM from ImageMagick")
    w, h, pixels = int(parts[1]), int(parts[2]), parts[4]
    return Mask(w, h, [b / 255.0 for b in pixels[:w * h]])


def place(mask, width, height, x, y):
    """The mask moved onto a canvas of width × height with its top-left at (x, y)."""
    out = Mask(width, height)
    for my in range(mask.height):
        ty = y + my
        if 0 <= ty < height:
            for mx in range(mask.width):
                tx = x + mx
                if 0 <= tx < width:
                    out.v[ty * width + tx] = mask.v[my * mask.width + mx]
    return out


def paint(img, mask, colour_at, opacity=1.0):
    """Paints through the mask; colour_at(x, y) gives each pixel's colour."""
    for y in range(img.height):
        for x in range(img.width):
            a = mask.v[y * mask.width + x]
            if a > 0:
                img.blend(x, y, colour_at(x, y), a * opacity)


def paint_light(img, mask, colour, strength=1.0):
    for y in range(img.height):
        for x in range(img.width):
            a = mask.v[y * mask.width + x]
            if a > 0:
                img.add(x, y, colour, a * strength)
