"""The eight tunes: a small description per tune and the composer that turns it into parts.

A tune is a form (sections of bars, each tune its own), chord progressions per kind of
section, an arrangement (which parts play in which kind of section, and how hard), styles
for drums, bass, chords and arpeggio, General MIDI instruments, a key and a seed.

The melody is built in two-bar phrases. Each kind of section has a theme: a rhythm of
beat-long cells and a contour, drawn once from the tune's seed. A section plays its theme
in a plan such as a-a'-b-a'': a primed phrase keeps the rhythm with one cell changed and
finds new pitches over its own chords, so a repeat is never a copy. Every phrase ends
with at least one beat of rest, so the tune breathes and the charts get their phrase
rests from the music itself. Later choruses ornament the hook, and the last chorus climbs
to the highest note of the tune (most tunes lift the key for it).

Bar 0 of every tune is a count-in of side-stick clicks, so that the first beat of the
music is step 0 and the charts get a full bar of lead-in before their first note.
"""

from midi import DRUM_CHANNEL, STEP_TICKS, Sequence
from rng import Rng

SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
}
ROMAN = {"I": 0, "II": 1, "III": 2, "IV": 3, "V": 4, "VI": 5, "VII": 6}

# General MIDI percussion keys.
KICK, STICK, SNARE, CLAP, CHAT, PHAT, OHAT, CRASH, RIDE = 36, 37, 38, 39, 42, 44, 46, 49, 51
TOM_LO, TOM_MID, TOM_HI, TAMB, COWBELL, SPLASH = 45, 47, 50, 54, 56, 55
CONGA_MUTE, CONGA_HI, CONGA_LO, TIMBALE_HI, TIMBALE_LO, MARACAS, CLAVES, BASS_DRUM = 62, 63, 64, 65, 66, 70, 75, 35
E_SNARE = 40

# Drum grooves per style and intensity ("light", "main", "big", "break"): two bars per
# key, one character per step: X accent, x normal, o soft, anything else silent.
DRUMS = {
    "pop": {
        "light": {KICK: "x.......x.........x.....x.......", STICK: "....x.......x.......x.......x..."},
        "main": {KICK: "x.....x.x.......x.....x...x.....", SNARE: "....x.......x.......x.......x...",
                 CHAT: "x.o.x.o.x.o.x.o.x.o.x.o.x.o.x.oo"},
        "big": {KICK: "X.....x.x.x.....X.....x.x.......", SNARE: "....X.......X.......X.......X..o",
                CHAT: "xoxoxoxoxoxoxoxoxoxoxoxoxoxoxoxo", TAMB: "....x.......x.......x.......x..."},
        "break": {KICK: "X.........x.....X...............", SNARE: "....X.......X..........x.x.xX..."},
    },
    "waltz": {
        "light": {KICK: "x...........x...........", PHAT: "....o...o.......o...o..."},
        "main": {KICK: "X...........x...........", STICK: "....x...x.......x...x...",
                 PHAT: "....o...o.......o...o.o."},
        "big": {KICK: "X.......o...X...........", SNARE: "....x...x.......x...x...",
                RIDE: "x.o.x.o.x.o.x.o.x.o.x.oo"},
        "break": {KICK: "X...........X...........", STICK: "....x...x.......x...xxx."},
    },
    "euro": {
        "light": {KICK: "X...X...X...X...X...X...X...X...", OHAT: "..o...o...o...o...o...o...o...o."},
        "main": {KICK: "X...X...X...X...X...X...X...X...", CLAP: "....x.......x.......x.......x...",
                 OHAT: "..x...x...x...x...x...x...x...x."},
        "big": {KICK: "X...X...X...X...X...X...X...X...", CLAP: "....X.......X.......X.......X.x.",
                SNARE: "....x.......x.......x.......x...", OHAT: "..x...x...x...x...x...x...x...x.",
                CHAT: "o.o.o.o.o.o.o.o.o.o.o.o.o.o.o.o."},
        "break": {KICK: "X...............X.......X.......", CLAP: "........x...............x.x.x.xx"},
    },
    "latin": {
        "light": {CLAVES: "x..x..x...x.x.....x.x...x..x..x.", MARACAS: "o.oooooo.ooooooo" * 2},
        "main": {KICK: "x..x....x..x....x..x....x..x....", CLAVES: "x..x..x...x.x.....x.x...x..x..x.",
                 CONGA_MUTE: "..o...o...o...o...o...o...o.o.o.", CONGA_HI: "...x.......x.x.....x.......x.x..",
                 MARACAS: "oooooooooooooooo" * 2},
        "big": {KICK: "X..x....X..x....X..x....X..x....", CLAVES: "x..x..x...x.x.....x.x...x..x..x.",
                CONGA_HI: "...x..x....x.x.....x..x....x.x..", CONGA_LO: "......x.......xx......x.......xx",
                TIMBALE_HI: "....x.......x.......x.......x...", COWBELL: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.",
                MARACAS: "oooooooooooooooo" * 2},
        "break": {TIMBALE_HI: "x..x..x...x.x.....x.x...x..xxxx.", TIMBALE_LO: "......x.......x.......x.x.....xx",
                  CONGA_HI: "...x.......x.x.....x.......x.x.."},
    },
    "rock": {
        "light": {KICK: "x.......x.......x.......x.....x.", RIDE: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "main": {KICK: "X.....x.X.......X.....x.x.x.....", SNARE: "....X.......X.......X.......X...",
                 CHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.x...x.X.x.....X.x...x.X.x.x...", SNARE: "....X.......X.......X.......X..x",
                OHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "break": {KICK: "X.x.....X.x.....X.x.....X.x.x.x.", SNARE: "....X.......X.......X..x.xX.XxXx",
                  TOM_HI: "........................x......."},
    },
    "dnb": {
        "light": {KICK: "x.........x.....x...............", CHAT: "x.o.x.o.x.o.x.o.x.o.x.o.x.oox.o.",
                  RIDE: "....x.......x.......x.......x..."},
        "main": {KICK: "X.........x.....X.........x..x..", SNARE: "....X.......X.......X.......X...",
                 CHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.........X..x..X.x.......x.....", SNARE: "....X..o.o..X.......X..o....X.o.",
                CHAT: "xoxoxoxoxoxoxoxoxoxoxoxoxoxoxoxo", RIDE: "x...x...x...x...x...x...x...x..."},
        "break": {KICK: "X...............X.........X.....", SNARE: "....X.......X.......X.....X.X.X."},
    },
    "chip": {
        "light": {KICK: "x.......x.......x.......x...x...", CHAT: "..x...x...x...x...x...x...x...x."},
        "main": {KICK: "X.......X.x.....X.......X.x...x.", E_SNARE: "....X.......X.......X.......X...",
                 CHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.x.....X.x.....X.x.....X.x.x...", E_SNARE: "....X.......X.......X.......X.o.",
                CHAT: "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        "break": {KICK: "X.......X.......X.......X.......", E_SNARE: "....x.......x.......x.x.x.xxxxxx"},
    },
    "orchestra": {
        "light": {BASS_DRUM: "x...............x..............."},
        "main": {BASS_DRUM: "X.......x.......X.......x.....x.", SNARE: "x.o.x.o.x.o.x.x.x.o.x.o.x.xx..x."},
        "big": {BASS_DRUM: "X.......X.......X.......X...x...", SNARE: "X.x.x.o.X.x.x.xxX.x.x.o.X.xxx.xx",
                CRASH: "................x..............."},
        "break": {BASS_DRUM: "X.......X.......X.......X.x.x.x.", SNARE: "x.o.x.o.x.o.x.o.x.oox.oox.ooxxxx"},
    },
}
# The second half of the last bar of a section, over whatever the groove plays there.
FILL = {16: {SNARE: "........x.x.xxxx", TOM_MID: "........o...o...", KICK: "X..............."},
        12: {SNARE: "......x.x.xx", KICK: "X..........."}}
# The lead percussion each style's charts may follow besides kick and snare.
LEAD_PERCUSSION = {"latin": {TIMBALE_HI, TIMBALE_LO, CONGA_HI}, "chip": {E_SNARE}, "euro": {CLAP},
                   "orchestra": {BASS_DRUM, "Timpani"}, "waltz": {STICK}}

# Bass rhythms per style, two bars: r root, f fifth, o octave, a approach (a step
# towards the next chord's root), - hold, anything else rest.
BASS = {
    "pop": "r..r..r.r.f.o...r..r..r.r.f.o.a.",
    "waltz": "r---f---f---r---o---f---",
    "octave": "r.o.r.o.r.o.r.o.r.o.r.o.r.o.r.oa",
    "tumbao": "...f..r....f..r....f..r..r.f..a.",
    "rock": "r.r.r.r.r.r.r.r.r.r.r.r.r.r.f.a.",
    "sub": "r-------..f-----r-------..o---a-",
    "chip": "r.f.o.f.r.f.o.f.r.f.o.f.r.o.f.a.",
    "orchestra": "r-------f-------r-------f---a---",
}

# Accompaniment rhythms, one bar: x strike the chord, - hold.
COMP = {
    "stabs": "x--x--x-x--x--x-",
    "pad": "x---------------",
    "waltz": "....x---x---",
    "offbeat": "..x-..x-..x-..x-",
    "montuno": "x.xx.x.xx.x.x.x.",
    "power": "x-x-x-x-x-x-x-x-",
    "chip": "x.x...x.x.x...x.",
}

# Arpeggio figures: indexes into the chord's tones (0..3, 3 = root an octave up), one bar.
ARPS = {
    "eighths": [0, None, 1, None, 2, None, 3, None, 2, None, 1, None, 2, None, 3, None],
    "sixteenths": [0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 2],
    "broken": [0, None, 2, 1, 3, None, 2, 1, 0, None, 2, 1, 3, None, 2, None],
    "harp": [0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 3, 2, 1, 0],
    "waltz": [0, None, 1, None, 2, None, 3, None, 2, None, 1, None],
}

# How each kind of section sounds: drum intensity, loudness (a velocity scale) and the
# parts that play. A tune may change any of it with "arrange".
SECTION_STYLE = {
    "intro": {"drums": "light", "vel": 0.9, "parts": {"pad", "arp", "lead"}},
    "verse": {"drums": "main", "vel": 0.88, "parts": {"bass", "comp", "drums", "lead"}},
    "pre": {"drums": "main", "vel": 0.92, "parts": {"bass", "comp", "drums", "lead", "arp"}},
    "chorus": {"drums": "big", "vel": 0.96, "parts": {"bass", "comp", "drums", "lead", "arp", "pad"}},
    "bridge": {"drums": "light", "vel": 0.88, "parts": {"pad", "bass", "drums", "lead"}},
    "break": {"drums": "break", "vel": 0.88, "parts": {"bass", "drums"}},
    "outro": {"drums": "big", "vel": 0.92, "parts": {"bass", "comp", "drums", "lead", "pad"}},
}

# Melody rhythm cells, one beat of four steps: the weight of each cell at a density d.
CELLS = [
    ("x...", lambda d: 3.0 - 2.0 * d),
    ("x.x.", lambda d: 1.5 + 1.0 * d),
    ("x..x", lambda d: 0.4 + 1.2 * d),
    ("..x.", lambda d: 0.3 + 0.6 * d),
    ("x.xx", lambda d: 1.4 * d * d),
    ("xx.x", lambda d: 0.8 * d * d),
    ("xxxx", lambda d: 1.6 * d * d * d),
    ("----", lambda d: 1.8 - 1.6 * d),
]

TUNES = [
    {
        "code": "MAN", "music": "man.mid", "bpm": 120, "meter": 4, "key": 62, "mode": "major", "seed": 111,
        "form": [("intro", 4), ("verse", 8), ("pre", 4), ("chorus", 8), ("verse", 8), ("pre", 4), ("chorus", 8),
                 ("bridge", 8), ("break", 2), ("chorus", 8, {"lift": 2}), ("outro", 4)],
        "chords": {"intro": "I IV vi V", "verse": "I V vi IV", "pre": "ii iii IV V",
                   "chorus": "IV V iii vi ii V I I", "bridge": "vi IV I V", "break": "IV V", "outro": "IV V I I"},
        # Lead on the chiff lead (program 83): a flute's colour whose notes speak at once. The
        # soundfont's flute (73) breathes in slowly, its notes heard up to 5 ms after their step.
        "lead": 83, "comp": (4, "stabs"), "bass": (33, "pop"), "arp": (46, "eighths"), "pad": 89, "drums": "pop",
        "density": {"intro": 0.25, "verse": 0.5, "pre": 0.55, "chorus": 0.8, "bridge": 0.3, "outro": 0.45},
        "register": (66, 86),
    },
    {
        "code": "OIW", "music": "oiw.mid", "bpm": 92, "meter": 3, "key": 57, "mode": "minor", "seed": 222,
        "form": [("intro", 4), ("verse", 16), ("chorus", 8), ("verse", 8), ("break", 4), ("chorus", 8),
                 ("bridge", 8), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 4)],
        "chords": {"intro": "i iv V i", "verse": "i iv VII III i iv V V", "chorus": "VI III iv V VI III iv i",
                   "bridge": "III VII i V", "break": "i V", "outro": "iv V i i"},
        "lead": 21, "comp": (48, "waltz"), "bass": (32, "waltz"), "arp": (46, "waltz"), "pad": 49, "drums": "waltz",
        "arrange": {"break": {"parts": {"bass", "drums", "comp"}}, "bridge": {"parts": {"pad", "bass", "lead", "arp"}}},
        "density": {"intro": 0.3, "verse": 0.6, "chorus": 0.8, "bridge": 0.35, "outro": 0.45},
        "register": (64, 84),
    },
    {
        "code": "CTC", "music": "ctc.mp3", "bpm": 156, "meter": 4, "key": 64, "mode": "minor", "seed": 333,
        "form": [("intro", 8), ("verse", 8), ("pre", 4), ("chorus", 16), ("break", 4), ("verse", 8), ("pre", 4),
                 ("chorus", 16), ("bridge", 8), ("chorus", 8, {"lift": 1}), ("outro", 4)],
        "chords": {"intro": "i VI VII i", "verse": "i VI VII i", "pre": "iv v VI VII",
                   "chorus": "VI VII v i VI VII III III", "bridge": "iv v VI VII", "break": "i i i VII",
                   "outro": "VI VII i i"},
        "lead": 81, "comp": (90, "offbeat"), "bass": (38, "octave"), "arp": (80, "sixteenths"), "pad": 90,
        "drums": "euro", "arrange": {"intro": {"parts": {"pad", "arp", "drums", "lead"}}},
        "density": {"intro": 0.3, "verse": 0.55, "pre": 0.6, "chorus": 0.8, "bridge": 0.35, "outro": 0.5},
        "register": (64, 86),
    },
    {
        "code": "WIS", "music": "wis.mid", "bpm": 128, "meter": 4, "key": 65, "mode": "major", "seed": 444,
        "form": [("intro", 4), ("verse", 12), ("chorus", 8), ("break", 4), ("verse", 12), ("chorus", 8),
                 ("bridge", 8), ("chorus", 8, {"lift": 2}), ("outro", 4)],
        "chords": {"intro": "ii7 V7 Imaj7 vi7", "verse": "ii7 V7 Imaj7 vi7 ii7 V7", "chorus": "IV V7 iii7 vi7 ii7 V7 I I",
                   "bridge": "I7 IV ii7 V7", "break": "ii7 V7", "outro": "ii7 V7 I I"},
        "lead": 56, "comp": (0, "montuno"), "bass": (32, "tumbao"), "arp": (114, "broken"), "pad": 48,
        "drums": "latin", "arrange": {"intro": {"parts": {"comp", "drums", "lead"}}},
        "density": {"intro": 0.3, "verse": 0.5, "chorus": 0.7, "bridge": 0.3, "outro": 0.45},
        "register": (65, 86),
    },
    {
        "code": "MHG", "music": "mhg.mid", "bpm": 165, "meter": 4, "key": 55, "mode": "minor", "seed": 555,
        "form": [("intro", 8), ("verse", 8), ("chorus", 8), ("break", 4), ("verse", 8), ("chorus", 8),
                 ("bridge", 12), ("break", 4), ("chorus", 8), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 2)],
        "chords": {"intro": "i VII VI VII", "verse": "i VII VI VII", "chorus": "III VII i VI III VII iv V",
                   "bridge": "VI VII VI VII iv iv V V", "break": "i i VII VII", "outro": "i i"},
        "lead": 29, "comp": (30, "power"), "bass": (34, "rock"), "arp": None, "pad": 19, "drums": "rock",
        "arrange": {"intro": {"parts": {"comp", "drums", "bass"}, "drums": "light", "vel": 0.82},
                    "bridge": {"parts": {"pad", "bass", "drums", "lead"}}},
        "density": {"verse": 0.55, "chorus": 0.75, "bridge": 0.4, "outro": 0.4},
        "register": (62, 84),
    },
    {
        "code": "AIA", "music": "aia.mp3", "bpm": 164, "meter": 4, "key": 65, "mode": "minor", "seed": 666,
        "form": [("intro", 8), ("verse", 16), ("chorus", 8), ("bridge", 8), ("pre", 4), ("chorus", 16),
                 ("break", 4), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 4)],
        "chords": {"intro": "i VI III VII", "verse": "i VI III VII", "pre": "iv v VI VII",
                   "chorus": "iv VI i VII iv VI V V", "bridge": "VI VII i i", "break": "i i VI VII",
                   "outro": "VI VII i i"},
        "lead": 11, "comp": (89, "pad"), "bass": (39, "sub"), "arp": (98, "eighths"), "pad": 95, "drums": "dnb",
        "arrange": {"intro": {"parts": {"pad", "arp", "drums"}}, "bridge": {"parts": {"pad", "arp", "lead"}}},
        "density": {"verse": 0.5, "pre": 0.55, "chorus": 0.75, "bridge": 0.3, "outro": 0.4},
        "register": (67, 89),
    },
    {
        "code": "OOC", "music": "ooc.mid", "bpm": 162, "meter": 4, "key": 60, "mode": "major", "seed": 777,
        "form": [("intro", 4), ("verse", 8), ("pre", 8), ("chorus", 8), ("verse", 8), ("pre", 8), ("chorus", 8),
                 ("bridge", 8), ("break", 2), ("chorus", 8, {"lift": 2}), ("outro", 2)],
        "chords": {"intro": "I vi IV V", "verse": "I vi IV V", "pre": "ii V iii vi ii iii IV V",
                   "chorus": "IV V iii vi IV V I I", "bridge": "ii V iii vi", "break": "IV V", "outro": "I I"},
        "lead": 80, "comp": (81, "chip"), "bass": (38, "chip"), "arp": (80, "sixteenths"), "pad": None,
        "drums": "chip", "arrange": {"intro": {"parts": {"arp", "drums", "lead"}},
                                     "bridge": {"parts": {"arp", "bass", "drums", "lead"}}},
        "density": {"intro": 0.35, "verse": 0.6, "pre": 0.6, "chorus": 0.85, "bridge": 0.35, "outro": 0.5},
        "register": (67, 90),
    },
    {
        "code": "UTM", "music": "utm.mid", "bpm": 145, "meter": 4, "key": 62, "mode": "minor", "seed": 888,
        "form": [("intro", 8), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("bridge", 8, {"bpm": 112}),
                 ("break", 4), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 8)],
        "chords": {"intro": "i VI VII i", "verse": "i VI III VII", "chorus": "i iv VII III VI iv V V",
                   "bridge": "VI VII i i", "break": "i VI VII V", "outro": "iv V i i VI VII i i"},
        "lead": 40, "comp": (48, "pad"), "bass": (43, "orchestra"), "arp": (46, "harp"), "pad": 49,
        "drums": "orchestra", "timpani": True,
        "arrange": {"intro": {"parts": {"pad", "arp", "lead"}}, "bridge": {"parts": {"pad", "arp", "lead", "bass"}},
                    "outro": {"parts": {"bass", "comp", "drums", "lead", "pad", "arp"}, "vel": 1.0}},
        "density": {"intro": 0.25, "verse": 0.6, "chorus": 0.85, "bridge": 0.3, "outro": 0.65},
        "register": (64, 88),
    },
]


class Chord:
    def __init__(self, name, key, scale):
        flat = name.startswith("b")
        body = name[1:] if flat else name
        numeral = body.rstrip("7j").replace("ma", "").rstrip("o")
        self.degree = ROMAN[numeral.upper()]
        self.major = numeral.isupper()
        self.root = (key + scale[self.degree] - (1 if flat else 0)) % 12
        third = 4 if self.major else 3
        self.tones = [0, third, 7]
        if body.endswith("maj7"):
            self.tones.append(11)
        elif body.endswith("7"):
            self.tones.append(10)

    def pitch_classes(self):
        return [(self.root + t) % 12 for t in self.tones]


def voiced(pcs, low):
    """Each pitch class once, in the octave from `low` upwards."""
    return sorted(low + (pc - low) % 12 for pc in pcs)


def nearest(pitch, candidates_pc):
    for d in range(0, 7):
        for p in (pitch - d, pitch + d):
            if p % 12 in candidates_pc:
                return p
    return pitch


def strikes(pattern, onset="x"):
    """(step, length) of each onset in a rhythm string; '-' extends the note before it."""
    out = []
    for p, ch in enumerate(pattern):
        if ch in onset:
            length = 1
            while p + length < len(pattern) and pattern[p + length] == "-":
                length += 1
            out.append((p, length))
    return out


class Composer:
    def __init__(self, tune):
        self.t = tune
        self.rng = Rng(tune["seed"])
        self.scale = SCALES[tune["mode"]]
        self.meter = tune["meter"]
        self.spb = 4 * tune["meter"]
        self.seq = Sequence(tune["code"], tune["meter"])
        self.themes = {}
        self.seen = {}  # kind -> how many sections of that kind have played
        self.prev_pitch = sum(tune["register"]) // 2
        self.lift = 0

    # --- helpers ------------------------------------------------------------------------

    def tick(self, bar, step):
        return (bar * self.spb + step) * STEP_TICKS

    def style(self, kind):
        style = dict(SECTION_STYLE[kind])
        style.update(self.t.get("arrange", {}).get(kind, {}))
        return style

    def scale_pitch(self, degree):
        octave, pos = divmod(degree, 7)
        return self.t["key"] + self.lift + self.scale[pos] + 12 * octave

    def degree_of(self, pitch):
        """The scale degree (counted from the key's tonic) nearest below or at `pitch`."""
        rel = pitch - self.t["key"] - self.lift
        octave, pc = divmod(rel, 12)
        pos = max(i for i, s in enumerate(self.scale) if s <= pc)
        return 7 * octave + pos

    # --- the melody's themes ------------------------------------------------------------

    def rhythm(self, density, rest_beats):
        """One phrase of beat cells: the last `rest_beats` beats are silent, the first beat
        starts with a note, a held cell never starts the phrase."""
        beats = 2 * self.meter
        cells = []
        for b in range(beats - rest_beats):
            pairs = [(w(density), c) for c, w in CELLS]
            if b == 0:
                pairs = [(w, c) for w, c in pairs if c[0] == "x"]
            cell = self.rng.weighted(pairs)
            cells.append(cell)
        return cells + ["...."] * rest_beats

    def theme(self, kind):
        if kind not in self.themes:
            d = self.t["density"].get(kind, 0.5)
            rest = 2 if kind in ("bridge", "intro") else 1
            self.themes[kind] = {
                "a": self.rhythm(d, rest), "b": self.rhythm(min(1.0, d + 0.1), rest),
                "shape_a": self.rng.choice(["arch", "rise", "wave"]), "shape_b": self.rng.choice(["fall", "arch"]),
            }
        return self.themes[kind]

    def vary(self, cells, amount):
        """The rhythm with `amount` cells changed (never the first cell nor the rest)."""
        cells = list(cells)
        sounding = [i for i, c in enumerate(cells) if c != "...." and i > 0]
        for _ in range(amount):
            if not sounding:
                break
            i = self.rng.choice(sounding)
            options = [c for c, _ in CELLS if c != cells[i]]
            cells[i] = self.rng.choice(options)
        return cells

    # --- composing ----------------------------------------------------------------------

    def compose(self):
        t = self.t
        seq = self.seq
        self.lead = seq.part("Lead", 0, t["lead"], volume=100, pan=64, reverb=70, chorus=20)
        self.comp = seq.part("Chords", 1, t["comp"][0], volume=84, pan=30, reverb=90, chorus=70)
        self.bass = seq.part("Bass", 2, t["bass"][0], volume=100, pan=64, reverb=15)
        self.arp = seq.part("Arpeggio", 3, t["arp"][0], volume=66, pan=100, reverb=80, chorus=50) if t["arp"] else None
        self.pad = seq.part("Pad", 4, t["pad"], volume=84, pan=84, reverb=100, chorus=80) if t["pad"] is not None else None
        self.drums = seq.part("Drums", DRUM_CHANNEL, 0, volume=88, pan=64, reverb=25)
        self.timp = seq.part("Timpani", 5, 47, volume=96, pan=72, reverb=60) if t.get("timpani") else None

        seq.tempo(0, t["bpm"])
        self.count_in()
        bar = 1
        seq.sections = []
        for number, section in enumerate(t["form"]):
            kind, bars = section[0], section[1]
            opts = section[2] if len(section) > 2 else {}
            bpm = opts.get("bpm", t["bpm"])
            seq.tempo(self.tick(bar, 0), bpm)
            self.lift = opts.get("lift", self.lift)
            last = number == len(t["form"]) - 1
            self.section(kind, bar, bars, opts, last)
            seq.sections.append((kind, bar, bars))
            bar += bars
        self.sections_end = bar
        return seq

    def count_in(self):
        for beat in range(self.meter):
            self.drums.note(self.tick(0, 4 * beat), STICK, 96 if beat == 0 else 78, STEP_TICKS)

    def section(self, kind, first, bars, opts, last):
        t = self.t
        style = self.style(kind)
        names = t["chords"][kind].split()
        key = t["key"] + self.lift
        chords = [Chord(names[i % len(names)], key, self.scale) for i in range(bars)]
        vel = style["vel"]
        parts = style["parts"]
        self.seen[kind] = self.seen.get(kind, 0) + 1
        for i, chord in enumerate(chords):
            bar = first + i
            if last and i == bars - 1:
                self.final_bar(bar, chord)
                continue
            if "comp" in parts:
                self.comp_bar(bar, chord, vel, kind)
            if "pad" in parts and self.pad is not None:
                self.pad_bar(bar, chord, vel, i)
            if "bass" in parts:
                self.bass_bar(bar, chord, chords[i + 1] if i + 1 < bars else chord, vel, i, kind)
            if "arp" in parts and self.arp is not None:
                self.arp_bar(bar, chord, vel, i)
            if "drums" in parts:
                fill = i == bars - 1 and kind not in ("outro",)
                self.drum_bar(bar, style["drums"], vel, i, fill=fill,
                              crash=(i == 0 and kind in ("chorus", "verse", "outro", "break")))
            if self.timp is not None and kind in ("chorus", "break", "outro", "verse"):
                self.timpani_bar(bar, chord, vel, kind, i)
        if "lead" in parts:
            melody_chords = chords[:bars - 1] if last else chords
            self.melody(kind, first, melody_chords, vel, opts)

    def melody(self, kind, first, chords, vel, opts):
        """Two-bar phrases on the section's theme. The intro rests for its first half and
        then quotes the chorus; the outro plays the chorus hook once more."""
        source = "chorus" if kind in ("intro", "outro") else kind
        theme = self.theme(source)
        units = len(chords) // 2
        occurrence = self.seen[kind]
        if kind == "intro":
            plan = "-" * (units // 2) + ("a" * units)[: units - units // 2]
            vel *= 0.9
        else:
            plan = ("aaba" * 4)[:units]
            if units % 4 == 3:
                plan = plan[:-1] + "b"
        lo, hi = self.t["register"]
        # Each section sits in its own part of the register; the chorus is higher, and
        # the last chorus reaches the top of it.
        span = {"verse": (lo, hi - 5), "pre": (lo + 2, hi - 3), "chorus": (lo + 3, hi - 1), "bridge": (lo - 2, hi - 7),
                "intro": (lo + 2, hi - 3), "outro": (lo + 3, hi - 2)}[kind]
        if opts.get("peak") or opts.get("lift"):
            span = (span[0] + 2, hi + 1)
        count = {}
        for unit, which in enumerate(plan):
            bar = first + 2 * unit
            if which == "-":
                continue
            count[which] = count.get(which, 0) + 1
            cells = theme[which]
            # A primed phrase changes a cell; a later section of the same kind changes more.
            amount = (count[which] - 1) + (occurrence - 1) + (1 if kind == "outro" else 0)
            if amount:
                cells = self.vary(cells, amount)
            cadence = unit == len(plan) - 1
            climax = bool(opts.get("peak") or opts.get("lift")) and unit == len(plan) - 2
            self.phrase(cells, theme["shape_" + which], bar, chords[2 * unit:2 * unit + 2], span, vel, cadence,
                        climax)

    def phrase(self, cells, shape, bar, chords, span, vel, cadence, climax):
        lo, hi = span
        rng = self.rng
        onsets = []
        for b, cell in enumerate(cells):
            for k, ch in enumerate(cell):
                if ch == "x":
                    onsets.append(4 * b + k)
        if not onsets:
            return
        # Note ends: the next onset, a held cell extending the note before it, the rest at
        # the phrase's end.
        sounding_end = 4 * max(b for b, c in enumerate(cells) if c != "....") + 4
        ends = onsets[1:] + [sounding_end]
        n = len(onsets)
        # The contour: a target height 0..1 for each note by the phrase's shape.
        heights = []
        for i in range(n):
            x = i / max(1, n - 1)
            h = {"arch": 1 - abs(2 * x - 1), "rise": x, "fall": 1 - x, "wave": 0.5 + 0.5 * ((-1) ** (i // 2)) * x}[shape]
            heights.append(0.15 + 0.7 * h)
        lo_deg, hi_deg = self.degree_of(lo) + 1, self.degree_of(hi)
        degree = self.degree_of(max(lo, min(hi, self.prev_pitch)))
        pitches = []
        for i, p in enumerate(onsets):
            chord = chords[min(p // self.spb, len(chords) - 1)]
            target = lo_deg + heights[i] * (hi_deg - lo_deg)
            if i == 0:
                degree = round(0.5 * degree + 0.5 * target)
            else:
                step = rng.weighted([(4, 1), (2.5, 2), (1, 0), (0.8, 3), (0.4, 4)])
                direction = 1 if target > degree else -1
                if rng.uniform() < 0.2:
                    direction = -direction
                degree += direction * step
            degree = max(lo_deg, min(hi_deg, degree))
            pitch = self.scale_pitch(degree)
            if p % 4 == 0 or ends[i] - p >= 4:
                pitch = nearest(pitch, chord.pitch_classes())
            pitch = max(lo, min(hi, pitch))
            degree = self.degree_of(pitch)
            pitches.append(pitch)
        if climax:
            top = max(range(n), key=lambda i: (pitches[i], -i))
            pitches[top] = nearest(hi, chords[min(onsets[top] // self.spb, len(chords) - 1)].pitch_classes())
            if pitches[top] > hi:
                pitches[top] -= 12 if pitches[top] - 12 >= lo else 0
        if cadence:
            tonic = (self.t["key"] + self.lift) % 12
            pitches[-1] = nearest(pitches[-1], [tonic])
        for i, p in enumerate(onsets):
            length = min(ends[i] - p, 8) * STEP_TICKS - 12
            accent = 1.0 if p % 4 == 0 else 0.9
            self.lead.note(self.tick(bar, p), pitches[i], 112 * vel * accent, length)
        self.prev_pitch = pitches[-1]

    # --- accompaniment ------------------------------------------------------------------

    def comp_bar(self, bar, chord, vel, kind):
        style = self.t["comp"][1]
        if kind in ("bridge", "intro") and style not in ("waltz", "pad"):
            style = "pad"
        pattern = COMP[style][:self.spb]
        pitches = voiced(chord.pitch_classes(), 55)
        if style == "power":
            root = voiced([chord.root], 43)[0]
            pitches = [root, root + 7, root + 12]
        for p, length in strikes(pattern):
            for q in pitches:
                self.comp.note(self.tick(bar, p), q, 78 * vel, length * STEP_TICKS - 10)

    def pad_bar(self, bar, chord, vel, index):
        for q in voiced(chord.pitch_classes(), 60):
            self.pad.note(self.tick(bar, 0), q, 70 * vel, self.spb * STEP_TICKS - 10)

    def bass_bar(self, bar, chord, following, vel, index, kind):
        pattern = BASS[self.t["bass"][1]]
        half = (index % 2) * self.spb
        pattern = pattern[half:half + self.spb]
        if kind == "bridge":
            pattern = "r" + "-" * (self.spb - 1)
        root = voiced([chord.root], 33)[0]
        target = voiced([following.root], 33)[0]
        approach = target - 2 if target > root else target + 1
        tone = {"r": root, "f": root + 7, "o": root + 12, "a": approach}
        for p, length in strikes(pattern, onset="rfoa"):
            accent = 1.0 if p % 4 == 0 else 0.85
            self.bass.note(self.tick(bar, p), tone[pattern[p]], 96 * vel * accent, length * STEP_TICKS - 10)

    def arp_bar(self, bar, chord, vel, index):
        pcs = chord.pitch_classes()[:3]
        tones = voiced(pcs, self.t["register"][0] - 10)
        tones = tones + [tones[0] + 12]
        figure = ARPS[self.t["arp"][1]]
        if index % 2:
            figure = figure[self.spb // 2:self.spb] + figure[:self.spb // 2]
        for s in range(self.spb):
            k = figure[s % len(figure)]
            if k is not None:
                self.arp.note(self.tick(bar, s), tones[k], (66 if s % 4 == 0 else 50) * vel, 2 * STEP_TICKS - 20)

    def drum_bar(self, bar, kind, vel, index, fill, crash):
        groove = DRUMS[self.t["drums"]][kind]
        half = (index % 2) * self.spb
        pattern = {key: hits[half:half + self.spb] for key, hits in groove.items()}
        if fill:
            h = self.spb // 2
            for key, hits in FILL[self.spb].items():
                old = pattern.get(key, "." * self.spb)
                pattern[key] = old[:h] + hits[h:]
        if crash:
            pattern[CRASH] = "o" + pattern.get(CRASH, "." * self.spb)[1:]
        for key in sorted(pattern):
            for p, ch in enumerate(pattern[key][:self.spb]):
                level = {"X": 88, "x": 78, "o": 56}.get(ch)
                if level:
                    self.drums.note(self.tick(bar, p), key, level * vel, STEP_TICKS)

    def timpani_bar(self, bar, chord, vel, kind, index):
        """Timpani on the chord's root: the downbeat in a verse, a driving figure in a
        chorus, a roll into the next section at the end of a break."""
        root = 38 + (chord.root - 2) % 12
        figure = {"verse": "x.......x.......", "chorus": "x.....x.x.....x.", "outro": "x.......x...x.x.",
                  "break": "x...x...x.x.xxxx" if index % 2 else "x.......x.......", }[kind]
        for p, ch in enumerate(figure[:self.spb]):
            if ch == "x":
                self.timp.note(self.tick(bar, p), root if p % 8 == 0 else root + 7 - 12 * (root + 7 > 50),
                               int((96 if p % 8 == 0 else 82) * vel), 2 * STEP_TICKS)

    def final_bar(self, bar, chord):
        """The last bar: everyone on the tonic chord, held, with a crash."""
        whole = self.spb * STEP_TICKS - 10
        tonic = (self.t["key"] + self.lift) % 12
        self.lead.note(self.tick(bar, 0), nearest(self.prev_pitch, [tonic]), 110, whole)
        for q in voiced(chord.pitch_classes(), 55):
            self.comp.note(self.tick(bar, 0), q, 84, whole)
        self.bass.note(self.tick(bar, 0), voiced([chord.root], 33)[0], 110, whole)
        self.drums.note(self.tick(bar, 0), CRASH, 96, STEP_TICKS)
        self.drums.note(self.tick(bar, 0), KICK if self.t["drums"] != "orchestra" else BASS_DRUM, 100, STEP_TICKS)
        if self.timp is not None:
            for s in range(0, self.spb - 4):
                self.timp.note(self.tick(bar, s), 38 + (chord.root - 2) % 12, 64 + 3 * s, STEP_TICKS)


def compose(tune):
    return Composer(tune).compose()
