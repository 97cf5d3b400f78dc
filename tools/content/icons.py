"""The game's icon for desktop menus, drawn from the title art.

The title band's night sky, stars, stave and gold lettering, gathered into a rounded
square with the monogram "VQ" and the cyan "2" of "2nd Volume". Drawn once at 256 × 256
and reduced by box filtering to 128, 64 and 32 pixels, each with its own exact rounded
corners, and written as RGBA PNG files in the hicolor theme's layout:
packaging/icons/hicolor/<N>x<N>/apps/vellquillonde.png. Every run writes the same bytes.
"""

import math
import os

import pictures
from raster import Image, Rng, write_png

SIZES = (256, 128, 64, 32)
NAME = "vellquillonde"
MASTER = 256
# The rounded square inside the canvas, as fractions of the side.
INSET = 8 / 256
RADIUS = 44 / 256


def master():
    img = Image(MASTER, MASTER)
    img.vgradient([(0.0, (6, 4, 28)), (0.55, (38, 14, 72)), (1.0, (12, 4, 30))])
    pictures.starfield(img, Rng(2026), 70)
    # The title's stave, curving across the lower half, under the lettering.
    for k in range(5):
        pts = [(x, 150 + 7 * k + 10 * math.sin((x + 30) / 60.0)) for x in range(0, MASTER + 1, 4)]
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            img.line(xa, ya, xb, yb, (150, 120, 255), 0.3, 1.6)
    img.glow(128, 112, 130, (90, 40, 160), 0.45)
    # A gold note at the upper left, as on the title band.
    img.disc(38, 56, 9, (255, 210, 120), 0.9)
    img.line(45.5, 56, 45.5, 24, (255, 210, 120), 0.9, 3.2)
    img.line(45.5, 24, 58, 32, (255, 210, 120), 0.9, 3.2)

    gold = [(0.0, pictures.GOLD_TOP), (0.45, pictures.GOLD_MID), (1.0, pictures.GOLD_LOW)]
    w, h = pictures.measure("VQ", "serif-bold-italic", 124)
    pictures.lettering(img, "VQ", "serif-bold-italic", 124, (MASTER - w) // 2 + 4, 62, gold,
                       outline_px=4, glow=(150, 60, 220))
    sw, sh = pictures.measure("2", "gothic", 64)
    sx, sy = MASTER - sw - 40, MASTER - sh - 26
    img.line(40, sy + sh / 2, sx - 12, sy + sh / 2, (120, 220, 255), 0.8, 3.0)
    img.disc(sx - 9, sy + sh / 2, 4.5, (200, 245, 255))
    pictures.lettering(img, "2", "gothic", 64, sx, sy, [(0.0, (235, 252, 255)), (1.0, (110, 200, 255))],
                       outline=(10, 20, 60), outline_px=3, glow=(40, 120, 200))
    return img


def reduced(img, size):
    """Box-filtered reduction of a square picture by a whole factor."""
    f = img.width // size
    out = bytearray(3 * size * size)
    for y in range(size):
        for x in range(size):
            acc = [0, 0, 0]
            for yy in range(y * f, (y + 1) * f):
                for xx in range(x * f, (x + 1) * f):
                    p = img.get(xx, yy)
                    acc[0] += p[0]
                    acc[1] += p[1]
                    acc[2] += p[2]
            i = 3 * (y * size + x)
            out[i:i + 3] = bytes((v + f * f // 2) // (f * f) for v in acc)
    return out


def corner_alpha(size):
    """Coverage of the rounded square at each pixel of a size × size canvas, 0..255."""
    inset, radius = INSET * size, RADIUS * size
    lo, hi = inset + radius, size - inset - radius
    samples = 4
    alpha = bytearray(size * size)
    for y in range(size):
        for x in range(size):
            inside = 0
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples
                    py = y + (sy + 0.5) / samples
                    dx = max(lo - px, 0.0, px - hi)
                    dy = max(lo - py, 0.0, py - hi)
                    inside += dx * dx + dy * dy <= radius * radius
            alpha[y * size + x] = (inside * 255 + samples * samples // 2) // (samples * samples)
    return alpha


def make_icons(root):
    img = master()
    for size in SIZES:
        folder = os.path.join(root, "packaging", "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, NAME + ".png"), size, size, reduced(img, size), corner_alpha(size))
