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


# --- scenes: one per song, drawn at any size (banner 200 × 80, background 320 × 320) ------

def sky(img, stops):
    img.vgradient(stops)


def skyline(img, rng, base, colour, lit, max_h, min_w=8, max_w=22):
    x = 0
    while x < img.width:
        w = rng.randint(min_w, max_w)
        h = rng.randint(max_h // 3, max_h)
        img.fill(x, base - h, x + w - 1, base, colour)
        for wy in range(base - h + 3, base - 2, 5):
            for wx in range(x + 2, x + w - 3, 4):
                if rng.uniform() < 0.35:
                    img.fill(wx, wy, wx + 2, wy + 2, lit)
        x += w
    img.fill(0, base, img.width, img.height, colour)


def gear(img, cx, cy, r, teeth, colour, hole, phase=0.0):
    pts = []
    for k in range(teeth * 4):
        a = phase + 2 * math.pi * k / (teeth * 4)
        rr = r if (k % 4) in (0, 1) else r * 0.8
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    img.polygon(pts, colour)
    img.disc(cx, cy, r * 0.55, hole)
    img.disc(cx, cy, r * 0.42, colour)
    img.disc(cx, cy, r * 0.15, hole)


def scene_man(w, h, rng):
    img = Image(w, h)
    sky(img, [(0.0, (60, 110, 200)), (0.55, (250, 160, 120)), (0.8, (255, 210, 140)), (1.0, (255, 220, 150))])
    img.glow(w * 0.7, h * 0.72, h * 0.7, (255, 220, 120), 0.8)
    img.disc(w * 0.7, h * 0.72, h * 0.16, (255, 245, 200))
    skyline(img, rng, int(h * 0.95), (70, 50, 90), (255, 220, 140), int(h * 0.45))
    for k in range(5):
        img.disc(w * (0.1 + 0.2 * k), h * 0.18 + 4 * (k % 2), h * 0.05, (255, 255, 255), 0.55)
    return img


def scene_oiw(w, h, rng):
    img = Image(w, h)
    sky(img, [(0.0, (70, 40, 20)), (0.6, (140, 90, 45)), (1.0, (60, 32, 18))])
    img.glow(w * 0.5, h * 0.5, max(w, h) * 0.6, (255, 190, 110), 0.35)
    for k in range(7):
        r = rng.uniform(0.14, 0.35) * h
        gear(img, rng.uniform(0, w), rng.uniform(0, h), r, rng.randint(8, 14),
             mix((110, 70, 35), (190, 120, 60), rng.uniform()), (60, 34, 16), rng.uniform(0, 1))
    return img


def scene_ctc(w, h, rng):
    img = Image(w, h)
    sky(img, [(0.0, (20, 10, 50)), (0.7, (90, 40, 120)), (1.0, (200, 90, 120))])
    starfield(img, rng, w * h // 120, 0, int(h * 0.6))
    img.disc(w * 0.2, h * 0.22, h * 0.12, (255, 250, 220))
    tw = max(14, w // 8)
    tx = int(w * 0.62)
    top = int(h * 0.16)
    img.fill(tx, top, tx + tw, h, (25, 15, 40))
    img.polygon([(tx - 3, top), (tx + tw + 3, top), (tx + tw / 2, top - h * 0.14)], (25, 15, 40))
    cr = tw * 0.38
    cy = top + tw * 0.7
    img.disc(tx + tw / 2, cy, cr, (255, 230, 150))
    img.line(tx + tw / 2, cy, tx + tw / 2, cy - cr * 0.8, (40, 20, 40), 1, 1.4)
    img.line(tx + tw / 2, cy, tx + tw / 2 + cr * 0.55, cy + cr * 0.1, (40, 20, 40), 1, 1.4)
    skyline(img, rng, h, (35, 20, 55), (255, 200, 120), int(h * 0.35), 6, 16)
    return img


def scene_wis(w, h, rng):
    img = Image(w, h)
    sky(img, [(0.0, (40, 20, 70)), (1.0, (110, 60, 140))])
    img.glow(w * 0.3, h * 0.8, max(w, h) * 0.6, (255, 150, 200), 0.4)
    for k in range(max(6, w // 16)):
        x = rng.uniform(0, w)
        length = rng.uniform(0.35, 0.8) * h
        img.line(x, 0, x + rng.uniform(-4, 4), length * 0.3, (80, 110, 60), 0.8, 1.2)
        y = 0.0
        while y < length:
            spread = (1 - y / length) * max(4, w / 40)
            img.disc(x + rng.uniform(-spread, spread), y, max(1.5, h / 60),
                     mix((170, 120, 230), (240, 200, 255), rng.uniform()), 0.85)
            y += max(1.5, h / 80)
    return img


def scene_mhg(w, h, rng):
    img = Image(w, h)
    horizon = int(h * 0.42)
    sky(img, [(0.0, (5, 5, 25)), (0.42, (40, 20, 80)), (0.43, (15, 15, 25)), (1.0, (30, 30, 40))])
    starfield(img, rng, w * h // 150, 0, horizon)
    skyline(img, rng, horizon, (20, 15, 40), (255, 120, 200), int(h * 0.2), 5, 12)
    cx = w / 2
    img.polygon([(cx - w * 0.04, horizon), (cx + w * 0.04, horizon), (w * 0.95, h), (w * 0.05, h)], (45, 45, 55))
    for k in range(12):
        t0 = (k / 12) ** 2
        t1 = ((k + 0.5) / 12) ** 2
        y0 = horizon + (h - horizon) * t0
        y1 = horizon + (h - horizon) * t1
        img.polygon([(cx - 1 - 3 * t0, y0), (cx + 1 + 3 * t0, y0), (cx + 1 + 3 * t1, y1), (cx - 1 - 3 * t1, y1)],
                    (255, 220, 120))
    for side in (-1, 1):
        img.line(cx + side * w * 0.04, horizon, cx + side * w * 0.45, h, (255, 60, 120), 0.9, 1.5)
    return img


def scene_aia(w, h, rng):
    img = Image(w, h)
    sky(img, [(0.0, (10, 60, 140)), (0.6, (60, 150, 220)), (1.0, (170, 220, 250))])
    for k in range(max(5, w // 25)):
        cx = rng.uniform(0, w)
        cy = rng.uniform(h * 0.45, h)
        for j in range(6):
            img.disc(cx + rng.uniform(-w / 14, w / 14), cy + rng.uniform(-h / 20, h / 20),
                     rng.uniform(0.06, 0.13) * h, (250, 252, 255), 0.5)
    for k in range(4):
        y = h * (0.15 + 0.12 * k)
        img.line(0, y + 10, w, y - 10, (255, 255, 255), 0.35, 1.2)
    return img


def scene_ooc(w, h, rng):
    img = Image(w, h)
    sky(img, [(0.0, (20, 10, 40)), (1.0, (40, 10, 60))])
    cell = max(4, h // 20)
    palette = [(255, 80, 160), (80, 220, 255), (255, 230, 60), (120, 255, 120)]
    for y in range(0, h, cell):
        for x in range(0, w, cell):
            if ((x // cell) + (y // cell)) % 2 == 0:
                img.fill(x, y, x + cell, y + cell, (50, 25, 80))
    for k in range(w * h // (cell * cell * 10)):
        x = rng.randint(0, w // cell) * cell
        y = rng.randint(0, h // cell) * cell
        c = palette[rng.randint(0, 3)]
        img.fill(x, y, x + cell, y + cell, c, 0.85)
    # A pixel "play" triangle in the middle.
    s = cell
    cx, cy = w // 2 - 3 * s, h // 2 - 4 * s
    for row in range(8):
        span = row if row < 4 else 7 - row
        img.fill(cx, cy + row * s, cx + (span + 1) * s, cy + (row + 1) * s, (255, 255, 255))
    return img


def scene_utm(w, h, rng):
    img = Image(w, h)
    sky(img, [(0.0, (2, 4, 20)), (0.7, (20, 30, 80)), (1.0, (40, 50, 110))])
    starfield(img, rng, w * h // 90)
    mx, my, mr = w * 0.72, h * 0.35, min(w, h) * 0.22
    img.glow(mx, my, mr * 2.6, (120, 140, 220), 0.5)
    img.disc(mx, my, mr, (245, 240, 215))
    img.disc(mx - mr * 0.3, my - mr * 0.2, mr * 0.18, (225, 220, 195))
    img.disc(mx + mr * 0.35, my + mr * 0.3, mr * 0.12, (228, 222, 200))
    ridge = []
    for x in range(0, w + 1, max(1, w // 40)):
        ridge.append((x, h * 0.78 - h * 0.12 * abs(math.sin(x / (w / 3.3))) - rng.uniform(0, h * 0.04)))
    img.polygon(ridge + [(w, h), (0, h)], (10, 12, 30))
    return img


SCENES = {"MAN": scene_man, "OIW": scene_oiw, "CTC": scene_ctc, "WIS": scene_wis, "MHG": scene_mhg,
          "AIA": scene_aia, "OOC": scene_ooc, "UTM": scene_utm}
SEEDS = {code: 1000 + 17 * i for i, code in enumerate(SCENES)}


# --- banners ---------------------------------------------------------------------------

def fitted_size(text, font, start, max_width):
    size = start
    while size > 8 and measure(text, font, size)[0] > max_width:
        size -= 1
    return size


def banner(code, title, genre):
    img = SCENES[code](200, 80, Rng(SEEDS[code]))
    img.fill(0, 44, 200, 80, (0, 0, 0), 0.35)
    size = fitted_size(title, "narrow-bold", 24, 186)
    tw, th = measure(title, "narrow-bold", size)
    lettering(img, title, "narrow-bold", size, (200 - tw) // 2, 50 - th // 2 + 6,
              [(0.0, (255, 255, 255)), (1.0, (255, 220, 140))], outline=(20, 10, 30), outline_px=2)
    gw, gh = measure(genre, "sans-bold", 9)
    img.fill(4, 4, 4 + gw + 8, 4 + gh + 6, (0, 0, 0), 0.55)
    lettering(img, genre, "sans-bold", 9, 8, 7, [(0.0, (200, 255, 255)), (1.0, (120, 220, 255))],
              outline=(0, 0, 0), outline_px=1, shadow=False)
    frame(img, (255, 255, 255), 0.6)
    return img


def frame(img, colour, a, width=1):
    for k in range(width):
        img.fill(k, k, img.width - k, k + 1, colour, a)
        img.fill(k, img.height - 1 - k, img.width - k, img.height - k, colour, a)
        img.fill(k, k, k + 1, img.height - k, colour, a)
        img.fill(img.width - 1 - k, k, img.width - k, img.height - k, colour, a)


def hard_banner(normal):
    """The twin's banner, warmed up, with a red frame and a HARD ribbon in the corner."""
    img = normal.crop(0, 0, normal.width, normal.height)
    for y in range(img.height):
        for x in range(img.width):
            r, g, b = img.get(x, y)
            img.set(x, y, (min(255, int(r * 0.9 + 40)), int(g * 0.8), int(b * 0.75)))
    frame(img, (230, 20, 30), 1.0, 3)
    img.polygon([(146, 0), (172, 0), (200, 28), (200, 54)], (200, 0, 20))
    img.line(146, 0, 200, 54, (255, 230, 120), 1, 1.2)
    img.line(172, 0, 200, 28, (255, 230, 120), 1, 1.2)
    m = text_mask("HARD", "sans-bold", 11)
    rotated = rotate_mask(m, 45)
    lettering_mask(img, rotated, 179 - rotated.width // 2, 20 - rotated.height // 2, (255, 255, 255))
    return img


def rotate_mask(m, degrees):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    size = int(math.hypot(m.width, m.height)) + 2
    out = Mask(size, size)
    cx, cy = m.width / 2, m.height / 2
    for y in range(size):
        for x in range(size):
            dx, dy = x - size / 2, y - size / 2
            sx = ca * dx + sa * dy + cx
            sy = -sa * dx + ca * dy + cy
            out.v[y * size + x] = bilinear(m, sx, sy)
    return out


def bilinear(m, x, y):
    x0, y0 = int(math.floor(x - 0.5)), int(math.floor(y - 0.5))
    fx, fy = x - 0.5 - x0, y - 0.5 - y0
    return (m.at(x0, y0) * (1 - fx) * (1 - fy) + m.at(x0 + 1, y0) * fx * (1 - fy)
            + m.at(x0, y0 + 1) * (1 - fx) * fy + m.at(x0 + 1, y0 + 1) * fx * fy)


def lettering_mask(img, m, x, y, colour):
    ink = place(m, img.width, img.height, x, y)
    paint(img, ink.dilate(1), lambda px, py: (60, 0, 10))
    paint(img, ink, lambda px, py: colour)


# --- backgrounds -----------------------------------------------------------------------

def background(code):
    """320 × 320, dark enough for the notes and texts; rows 0..31 are the status strip."""
    img = SCENES[code](320, 320, Rng(SEEDS[code] + 1))
    img.darken({"AIA": 0.26, "MAN": 0.3}.get(code, 0.38))
    # Fade the play area a little darker towards the judgement row at the top.
    for y in range(32, 320):
        f = 0.75 + 0.25 * (y - 32) / 288
        row = img.px[3 * 320 * y:3 * 320 * (y + 1)]
        img.px[3 * 320 * y:3 * 320 * (y + 1)] = bytes(int(v * f) for v in row)
    accent = {"MAN": (255, 170, 90), "OIW": (220, 150, 70), "CTC": (200, 120, 255), "WIS": (210, 150, 255),
              "MHG": (255, 60, 120), "AIA": (90, 200, 255), "OOC": (255, 80, 160), "UTM": (150, 170, 255)}[code]
    for y in range(0, 31):
        t = y / 30
        img.fill(0, y, 320, y + 1, mix((6, 6, 14), mix((6, 6, 14), accent, 0.18), t))
    img.fill(0, 31, 320, 32, accent)
    if playfield_brightness(img) > 40:
        raise ValueError(code + ": background too bright for the notes and texts")
    return img


def playfield_brightness(img):
    """Mean luminance (0..255) of the rows behind the playfield, 32..319."""
    total = 0.0
    for y in range(32, img.height):
        for x in range(img.width):
            r, g, b = img.get(x, y)
            total += 0.299 * r + 0.587 * g + 0.114 * b
    return total / ((img.height - 32) * img.width)


# --- note pictures (32 × 32, white corners: only the disc shows in play) ---------------

def note_picture(code):
    img = Image(32, 32, (255, 255, 255))
    if code == "OOC":
        # A pixel gem: blocky rings in magenta, cyan and white.
        for y in range(32):
            for x in range(32):
                d = max(abs(x - 15.5), abs(y - 15.5)) + 0.5 * min(abs(x - 15.5), abs(y - 15.5))
                if d < 17:
                    band = int(d) // 4
                    img.set(x, y, [(255, 255, 255), (80, 230, 255), (255, 70, 170), (120, 20, 90), (60, 0, 60)][band])
    else:
        # A crescent moon on a night-blue disc with a golden rim.
        img.disc(15.5, 15.5, 15.5, (230, 190, 60), soft=0.8)
        img.disc(15.5, 15.5, 13.0, (20, 30, 90), soft=0.8)
        img.disc(15.0, 15.5, 9.0, (255, 245, 200), soft=0.8)
        img.disc(19.0, 13.0, 8.0, (20, 30, 90), soft=0.8)
        img.set(8, 22, (255, 255, 255))
        img.set(23, 9, (255, 255, 255))
    # Outside the note's round silhouette the picture must be white: the game ANDs those
    # pixels into the playfield.
    for y in range(32):
        first, last = DISC_SPANS[y if y < 16 else 31 - y]
        for x in range(32):
            if x < first or x > last:
                img.set(x, y, (255, 255, 255))
    return img


# Columns covered by the built-in note's disc in rows 0..15 (rows 16..31 mirror them).
DISC_SPANS = [(14, 17), (10, 21), (8, 23), (7, 24), (5, 26), (4, 27), (4, 27), (3, 28), (2, 29), (2, 29),
              (1, 30), (1, 30), (1, 30), (0, 31), (0, 31), (0, 31)]


# --- everything, and the contact sheet ---------------------------------------------------

def save_jpeg(img, path):
    tmp = path + ".tmp.png"
    img.save_png(tmp)
    try:
        subprocess.run(["convert", tmp, "-strip", "-quality", "92", "-sampling-factor", "1x1", path], check=True)
    finally:
        os.remove(tmp)


def scaled(img, w, h):
    """Box-filtered downscale for the contact sheet."""
    out = Image(w, h)
    sx, sy = img.width / w, img.height / h
    for y in range(h):
        for x in range(w):
            acc = [0, 0, 0]
            n = 0
            for yy in range(int(y * sy), max(int(y * sy) + 1, int((y + 1) * sy))):
                for xx in range(int(x * sx), max(int(x * sx) + 1, int((x + 1) * sx))):
                    p = img.get(xx, yy)
                    acc[0] += p[0]
                    acc[1] += p[1]
                    acc[2] += p[2]
                    n += 1
            out.set(x, y, tuple(v // n for v in acc))
    return out


def make_all(root):
    import songs
    data = os.path.join(root, "game", "data")
    banners = {}
    for index, code in enumerate(songs.CODES):
        title, genre = songs.TEXTS[code][0], songs.TEXTS[code][1]
        img = banner(code, title, genre)
        img.save_png(os.path.join(data, songs.PICTURES[index]))
        banners[index] = img
    for index in range(8, 16):
        twin = songs.HARD_TWIN.index(index)
        img = hard_banner(banners[twin])
        img.save_png(os.path.join(data, songs.PICTURES[index]))
        banners[index] = img
    backgrounds = {}
    for code, name in songs.BACKGROUNDS.items():
        img = background(code)
        path = os.path.join(data, name)
        if name.endswith(".bmp"):
            img.save_bmp(path)
        elif name.endswith(".jpg"):
            save_jpeg(img, path)
        else:
            img.save_png(path)
        backgrounds[code] = img
    for code, name in songs.NOTE_PICTURES.items():
        note_picture(code).save_png(os.path.join(data, name))
    contact_sheet(banners, backgrounds, os.path.join(root, "docs", "contact-sheet.png"))


def contact_sheet(banners, backgrounds, path):
    import songs
    sheet = Image(840, 820, (16, 14, 24))
    lettering(sheet, "Vell Quillonde 2nd Volume - songs", "sans-bold", 16, 20, 10,
              [(0.0, (255, 255, 255)), (1.0, (255, 220, 140))], outline=(0, 0, 0), outline_px=1, shadow=False)
    for index in range(16):
        col, row = index % 4, index // 4
        sheet.paste(banners[index], 20 + 205 * col, 40 + 88 * row)
    for k, code in enumerate(songs.CODES):
        col, row = k % 4, k // 4
        sheet.paste(scaled(backgrounds[code], 200, 200), 20 + 205 * col, 400 + 206 * row)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    sheet.save_png(path)
