"""The game's pictures: title band, song banners, backgrounds, note pictures, contact sheet.

Every picture is drawn here from shapes, gradients and text masks (raster.py); a fixed
seed per picture drives the scattered details, so every run gives the same files.
"""

import math
import os
import subprocess

from raster import (Image, Mask, Rng, mix, paint, paint_light, place, read_png, text_mask,
                    gradient_colour)

GOLD_TOP = (255, 246, 196)
GOLD_MID = (255, 200, 70)
GOLD_LOW = (196, 110, 20)


def starfield(img, rng, count, y0=0, y1=None, bright=1.0):
    y1 = img.height if y1 is None else y1
    for _ in range(count):
        x = rng.randint(0, img.width - 1)
        y = rng.randint(y0, y1 - 1)
        b = rng.uniform(0.25, 1.0) * bright
        img.add(x, y, (255, 255, 255), b * 0.9)
        if b > 0.85:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                img.add(x + dx, y + dy, (180, 200, 255), b * 0.35)


def lettering(img, text, font, size, x, y, fill_stops, outline=(20, 6, 40), outline_px=2,
              glow=None, shadow=True, kerning=0):
    """Draws a line of display lettering: glow, drop shadow, outline, gradient fill.

    (x, y) is the top-left of the letters' ink box; fill_stops is a vertical gradient over it.
    Returns the ink box (x0, y0, x1, y1).
    """
    m = text_mask(text, font, size, kerning)
    ink = place(m, img.width, img.height, x, y)
    if glow is not None:
        paint_light(img, ink.dilate(2).blur(3), glow, 0.9)
    edge = ink.dilate(outline_px)
    if shadow:
        paint(img, edge.shifted(2, 2), lambda px, py: (0, 0, 0), 0.6)
    paint(img, edge, lambda px, py: outline)
    top, bottom = y, y + m.height

    def fill_at(px, py):
        t = (py - top) / max(1, bottom - top - 1)
        return gradient_colour(fill_stops, max(0.0, min(1.0, t)))

    paint(img, ink, fill_at)
    return x, y, x + m.width, y + m.height


def measure(text, font, size, kerning=0):
    m = text_mask(text, font, size, kerning)
    return m.width, m.height


def title_band(path):
    """The 320 × 80 band of the title screen with the product's name."""
    img = Image(320, 80)
    img.vgradient([(0.0, (6, 4, 28)), (0.55, (38, 14, 72)), (1.0, (12, 4, 30))])
    rng = Rng(2026)
    starfield(img, rng, 90)
    # A faint stave across the band, curving gently, under the lettering.
    for k in range(5):
        pts = []
        for x in range(0, 321, 4):
            y = 47 + 4 * k + 6 * math.sin((x + 40) / 70.0)
            pts.append((x, y))
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            img.line(xa, ya, xb, yb, (150, 120, 255), 0.22, 1.0)
    # Notes drifting along the stave at the edges.
    for nx, ny in ((14, 60), (300, 44), (28, 30)):
        img.disc(nx, ny, 3.2, (255, 210, 120), 0.8)
        img.line(nx + 2.8, ny, nx + 2.8, ny - 11, (255, 210, 120), 0.8, 1.2)
    img.glow(160, 30, 120, (90, 40, 160), 0.35)

    gold = [(0.0, GOLD_TOP), (0.45, GOLD_MID), (1.0, GOLD_LOW)]
    main = "Vell Quillonde"
    w, h = measure(main, "serif-bold-italic", 38)
    x0 = (320 - w) // 2
    lettering(img, main, "serif-bold-italic", 38, x0, 8, gold, glow=(150, 60, 220))

    sub = "2nd Volume"
    sw, sh = measure(sub, "gothic", 17, kerning=2)
    sx = 320 - sw - 18
    sy = 52
    for lx0, lx1 in ((14, sx - 10),):
        img.line(lx0, sy + sh / 2, lx1, sy + sh / 2, (120, 220, 255), 0.7, 1.4)
        img.disc(lx1 + 2, sy + sh / 2, 2.2, (200, 245, 255))
    lettering(img, sub, "gothic", 17, sx, sy,
              [(0.0, (235, 252, 255)), (1.0, (110, 200, 255))], outline=(10, 20, 60),
              outline_px=2, glow=(40, 120, 200), kerning=2)
    img.save_png(path)
