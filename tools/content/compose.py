"""The eight tunes: a small description per tune and the composer that turns it into parts.

A tune is a form (sections of bars), chord progressions per kind of section, a style for
drums, bass, accompaniment and arpeggio, General MIDI instruments, a key and a seed.
The melody is built from two-bar motifs drawn once per kind of section from the tune's
seed and then repeated in an a-a-b-a plan, so that the verse and the chorus each have a
hook the ear (and the player) picks up; the last motif of a section ends on the tonic.

Bar 0 of every tune is a count-in of side-stick clicks, so that the first beat of the
music is tick 0 and the charts get a full bar of lead-in before their first note.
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
TOM_LO, TOM_MID, TOM_HI, TAMB, COWBELL = 45, 47, 50, 54, 56
CONGA_MUTE, CONGA_HI, CONGA_LO, TIMBALE, MARACAS, CLAVES, BASS_DRUM = 62, 63, 64, 65, 70, 75, 35

# Drum patterns per style: per kind of bar ("main", "big", "light"), key -> hits, one
# character per step: X accent, x normal, o soft, anything else silent.
DRUMS = {
    "pop": {
        "light": {KICK: "x.......x.......", CHAT: "o.o.o.o.o.o.o.o.", STICK: "....x.......x..."},
        "main": {KICK: "X.....x.x.......", SNARE: "....X.......X...", CHAT: "x.o.x.o.x.o.x.o."},
        "big": {KICK: "X.....x.x.x.....", SNARE: "....X.......X..o", CHAT: "xoxoxoxoxoxoxoxo",
                TAMB: "....x.......x..."},
    },
    "waltz": {
        "light": {KICK: "x...........", PHAT: "....o...o..."},
        "main": {KICK: "X...........", STICK: "....x...x...", PHAT: "....o...o..."},
        "big": {KICK: "X.......o...", SNARE: "....x...x...", RIDE: "x.o.x.o.x.o."},
    },
    "euro": {
        "light": {KICK: "X...X...X...X...", OHAT: "..o...o...o...o."},
        "main": {KICK: "X...X...X...X...", CLAP: "....x.......x...", OHAT: "..x...x...x...x."},
        "big": {KICK: "X...X...X...X...", CLAP: "....X.......X...", OHAT: "..x...x...x...x.",
                CHAT: "o.o.o.o.o.o.o.o."},
    },
    "latin": {
        "light": {CLAVES: "x..x..x...x.x...", MARACAS: "oooooooooooooooo"},
        "main": {KICK: "x..x....x..x....", CLAVES: "x..x..x...x.x...", CONGA_MUTE: "..o...o...o...o.",
                 CONGA_HI: "...x.......x.x..", MARACAS: "oooooooooooooooo"},
        "big": {KICK: "X..x....X..x....", CLAVES: "x..x..x...x.x...", CONGA_HI: "...x..x....x.x..",
                CONGA_LO: "......x.......xx", TIMBALE: "....x.......x...", COWBELL: "x.x.x.x.x.x.x.x.",
                MARACAS: "oooooooooooooooo"},
    },
    "rock": {
        "light": {KICK: "x.......x.......", RIDE: "x.x.x.x.x.x.x.x."},
        "main": {KICK: "X.....x.X.......", SNARE: "....X.......X...", CHAT: "x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.x...x.X.x.....", SNARE: "....X.......X...", OHAT: "x.x.x.x.x.x.x.x."},
    },
    "dnb": {
        "light": {CHAT: "x.o.x.o.x.o.x.o.", RIDE: "....x.......x..."},
        "main": {KICK: "X.........x.....", SNARE: "....X.......X...", CHAT: "x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.........X..x..", SNARE: "....X..o.o..X...", CHAT: "xoxoxoxoxoxoxoxo",
                RIDE: "x...x...x...x..."},
    },
    "chip": {
        "light": {KICK: "x.......x.......", CHAT: "..x...x...x...x."},
        "main": {KICK: "X.......X.x.....", SNARE: "....X.......X...", CHAT: "x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.x.....X.x.....", SNARE: "....X.......X.o.", CHAT: "xxxxxxxxxxxxxxxx"},
    },
    "orchestra": {
        "light": {BASS_DRUM: "x...............", SNARE: "................"},
        "main": {BASS_DRUM: "X.......x.......", SNARE: "x.oo..o.x.oo..o."},
        "big": {BASS_DRUM: "X.......X.......", SNARE: "X.oox.o.X.oox.o.", CRASH: "........o......."},
    },
}
FILL = {16: {SNARE: "........x.x.xxxx", TOM_MID: "........o.......", KICK: "X..............."},
        12: {SNARE: "......x.x.xx", KICK: "X..........."}}

# Bass rhythms per style: r root, f fifth, o octave, - hold, anything else rest. A list is
# cycled bar by bar.
BASS = {
    "pop": ["r.r.r.r.r.r.f.o."],
    "waltz": ["r-----------", "f-----------"],
    "octave": ["r.o.r.o.r.o.r.o."],
    "tumbao": ["r..f..r.r..f..o."],
    "rock": ["r.r.r.r.r.r.r.r."],
    "sub": ["r-------..f-----"],
    "chip": ["r.f.o.f.r.f.o.f."],
    "orchestra": ["r-------f-------"],
}

# Accompaniment rhythms: x strike the chord, - hold.
COMP = {
    "stabs": "x--x--x-x--x--x-",
    "pad": "x---------------",
    "waltz": "....x---x---",
    "offbeat": "..x-..x-..x-..x-",
    "montuno": "x.xx.x.xx.x.x.x.",
    "power": "x-x-x-x-x-x-x-x-",
    "chip": "x.x...x.x.x...x.",
}

TUNES = [
    {
        "code": "MAN", "music": "man.mid", "bpm": 120, "meter": 4, "key": 62, "mode": "major", "seed": 101,
        "form": [("intro", 4), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("bridge", 8),
                 ("break", 2), ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "I IV I V", "verse": "I V vi IV", "chorus": "IV V iii vi ii V I I",
                   "bridge": "vi IV I V", "break": "IV V", "ending": "IV V I"},
        "lead": 73, "comp": (4, "stabs"), "bass": (33, "pop"), "arp": (46, ["intro", "chorus"]), "drums": "pop",
        "motif": {"verse": 0.55, "chorus": 0.75, "bridge": 0.35}, "register": (67, 86),
    },
    {
        "code": "OIW", "music": "oiw.mid", "bpm": 92, "meter": 3, "key": 57, "mode": "minor", "seed": 202,
        "form": [("intro", 4), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("bridge", 8),
                 ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "i iv V i", "verse": "i iv VII III", "chorus": "VI III iv V VI III iv i",
                   "bridge": "III VII i V", "ending": "iv V i"},
        "lead": 21, "comp": (48, "waltz"), "bass": (32, "waltz"), "arp": (24, ["chorus", "bridge"]),
        "drums": "waltz", "motif": {"verse": 0.6, "chorus": 0.8, "bridge": 0.5}, "register": (64, 83),
    },
    {
        "code": "CTC", "music": "ctc.mp3", "bpm": 156, "meter": 4, "key": 64, "mode": "minor", "seed": 303,
        "form": [("intro", 8), ("verse", 8), ("chorus", 8), ("break", 4), ("verse", 8), ("chorus", 8),
                 ("bridge", 8), ("chorus", 8), ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "i VI VII i", "verse": "i VI VII i", "chorus": "VI VII v i VI VII III III",
                   "bridge": "iv v VI VII", "break": "i i i VII", "ending": "VI VII i"},
        "lead": 81, "comp": (90, "offbeat"), "bass": (38, "octave"), "arp": (80, ["intro", "chorus", "bridge"]),
        "drums": "euro", "motif": {"verse": 0.6, "chorus": 0.85, "bridge": 0.5}, "register": (64, 84),
    },
    {
        "code": "WIS", "music": "wis.mid", "bpm": 128, "meter": 4, "key": 65, "mode": "major", "seed": 404,
        "form": [("intro", 4), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("bridge", 8),
                 ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "ii7 V7 Imaj7 vi7", "verse": "ii7 V7 Imaj7 vi7", "chorus": "IV V7 iii7 vi7 ii7 V7 I I",
                   "bridge": "I7 IV ii7 V7", "ending": "ii7 V7 I"},
        "lead": 56, "comp": (0, "montuno"), "bass": (32, "tumbao"), "arp": (114, ["chorus"]), "drums": "latin",
        "motif": {"verse": 0.55, "chorus": 0.75, "bridge": 0.4}, "register": (65, 84),
    },
    {
        "code": "MHG", "music": "mhg.mid", "bpm": 165, "meter": 4, "key": 55, "mode": "minor", "seed": 505,
        "form": [("intro", 4), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("bridge", 8),
                 ("break", 4), ("chorus", 8), ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "i VII VI VII", "verse": "i VII VI VII", "chorus": "III VII i VI III VII iv V",
                   "bridge": "VI VII VI VII", "break": "i i VII VII", "ending": "VI VII i"},
        "lead": 29, "comp": (30, "power"), "bass": (34, "rock"), "arp": (27, ["chorus"]), "drums": "rock",
        "motif": {"verse": 0.6, "chorus": 0.8, "bridge": 0.55}, "register": (62, 82),
    },
    {
        "code": "AIA", "music": "aia.mp3", "bpm": 164, "meter": 4, "key": 65, "mode": "minor", "seed": 606,
        "form": [("intro", 8), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("break", 4),
                 ("bridge", 8), ("chorus", 8), ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "i VI III VII", "verse": "i VI III VII", "chorus": "iv VI i VII iv VI V V",
                   "bridge": "VI VII i i", "break": "i i VI VII", "ending": "VI VII i"},
        "lead": 11, "comp": (89, "pad"), "bass": (39, "sub"), "arp": (98, ["intro", "chorus", "bridge"]),
        "drums": "dnb", "motif": {"verse": 0.55, "chorus": 0.8, "bridge": 0.45}, "register": (67, 88),
    },
    {
        "code": "OOC", "music": "ooc.mid", "bpm": 162, "meter": 4, "key": 60, "mode": "major", "seed": 707,
        "form": [("intro", 4), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("bridge", 8),
                 ("chorus", 8), ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "I vi IV V", "verse": "I vi IV V", "chorus": "IV V iii vi IV V I I",
                   "bridge": "ii V iii vi", "ending": "IV V I"},
        "lead": 80, "comp": (81, "chip"), "bass": (38, "chip"), "arp": (80, ["intro", "chorus", "bridge"]),
        "drums": "chip", "motif": {"verse": 0.65, "chorus": 0.85, "bridge": 0.5}, "register": (67, 88),
    },
    {
        "code": "UTM", "music": "utm.mid", "bpm": 145, "meter": 4, "key": 62, "mode": "minor", "seed": 808,
        "form": [("intro", 4), ("verse", 8), ("chorus", 8), ("verse", 8), ("chorus", 8), ("bridge", 8, 112),
                 ("break", 4), ("chorus", 8), ("ending", 3)],
        "chords": {"intro": "i VI VII i", "verse": "i VI III VII", "chorus": "i iv VII III VI iv V V",
                   "bridge": "VI VII i i", "break": "i VI VII V", "ending": "iv V i"},
        "lead": 40, "comp": (48, "pad"), "bass": (43, "orchestra"), "arp": (45, ["intro", "chorus", "break"]),
        "drums": "orchestra", "timpani": True,
        "motif": {"verse": 0.6, "chorus": 0.8, "bridge": 0.4}, "register": (64, 86),
    },
]

# Which parts play in which kind of section, and how the drums sound there.
SECTION_STYLE = {
    "intro": {"lead": False, "drums": "light", "vel": 0.85},
    "verse": {"lead": True, "drums": "main", "vel": 0.9},
    "chorus": {"lead": True, "drums": "big", "vel": 1.0},
    "bridge": {"lead": True, "drums": "light", "vel": 0.85},
    "break": {"lead": False, "drums": "main", "vel": 0.95},
    "ending": {"lead": True, "drums": "big", "vel": 1.0},
}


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
    best = None
    for d in range(0, 7):
        for p in (pitch - d, pitch + d):
            if p % 12 in candidates_pc:
                return p
    return pitch if best is None else best


class Composer:
    def __init__(self, tune):
        self.t = tune
        self.rng = Rng(tune["seed"])
        self.scale = SCALES[tune["mode"]]
        self.steps_per_bar = 4 * tune["meter"]
        self.seq = Sequence(tune["code"], tune["meter"])
        self.motifs = {}
        self.prev_pitch = sum(tune["register"]) // 2

    # --- the two-bar motifs -------------------------------------------------------------

    def make_motif(self, density):
        """Onsets (step within two bars) with scale-degree offsets, drawn from the seed."""
        rng = self.rng
        n = 2 * self.steps_per_bar
        onsets = []
        for p in range(n - 3):
            if p == 0:
                onsets.append(p)
                continue
            if p % 4 == 0:
                chance = 0.55 + 0.4 * density
            elif p % 2 == 0:
                chance = 0.25 + 0.5 * density
            else:
                chance = 0.45 * density - 0.1
            if rng.uniform() < chance:
                onsets.append(p)
        # An arch: rise through the first half, fall back in the second.
        degrees = []
        d = rng.choice([0, 2, 4])
        for i, p in enumerate(onsets):
            if i > 0:
                rising = p < n // 2
                step = rng.weighted([(3, 1), (2, 2), (1, 0), (1, -1), (0.5, 3)])
                d += step if rising else -step
                if p % 4 == 0:
                    d = min((0, 2, 4, 7, -3, -5, 9), key=lambda c: abs(c - d) + (0 if c % 7 in (0, 2, 4) else 9))
                d = max(-5, min(9, d))
            degrees.append(d)
        return list(zip(onsets, degrees))

    def motif(self, kind, which):
        key = (kind, which)
        if key not in self.motifs:
            self.motifs[key] = self.make_motif(self.t["motif"][kind])
        return self.motifs[key]

    # --- helpers ------------------------------------------------------------------------

    def scale_pitch(self, root_degree, offset):
        idx = root_degree + offset
        octave, pos = divmod(idx, 7)
        return self.t["key"] + self.scale[pos] + 12 * octave

    def tick(self, bar, step):
        return (bar * self.steps_per_bar + step) * STEP_TICKS

    # --- parts --------------------------------------------------------------------------

    def compose(self):
        t = self.t
        seq = self.seq
        self.lead = seq.part("Lead", 0, t["lead"], volume=110, pan=64, reverb=50)
        self.comp = seq.part("Chords", 1, t["comp"][0], volume=78, pan=44, reverb=60)
        self.bass = seq.part("Bass", 2, t["bass"][0], volume=100, pan=64, reverb=20)
        self.arp = seq.part("Arpeggio", 3, t["arp"][0], volume=70, pan=86, reverb=50)
        self.drums = seq.part("Drums", DRUM_CHANNEL, 0, volume=100, pan=64, reverb=30)
        self.timp = seq.part("Timpani", 4, 47, volume=100, pan=70, reverb=60) if t.get("timpani") else None

        seq.tempo(0, t["bpm"])
        self.count_in()
        bar = 1
        for section in t["form"]:
            kind, bars = section[0], section[1]
            bpm = section[2] if len(section) > 2 else t["bpm"]
            seq.tempo(self.tick(bar, 0), bpm)
            self.section(kind, bar, bars)
            bar += bars
        self.sections_end = bar
        return seq

    def count_in(self):
        for beat in range(self.t["meter"]):
            self.drums.note(self.tick(0, 4 * beat), STICK, 100 if beat == 0 else 80, STEP_TICKS)

    def section(self, kind, first, bars):
        t = self.t
        style = SECTION_STYLE[kind]
        names = t["chords"][kind].split()
        chords = [Chord(names[i % len(names)], t["key"], self.scale) for i in range(bars)]
        vel = style["vel"]
        final_bar = first + bars - 1 if kind == "ending" else None
        for i, chord in enumerate(chords):
            bar = first + i
            if bar == final_bar:
                self.final_bar(bar, chord)
                continue
            self.comp_bar(bar, chord, vel, kind)
            self.bass_bar(bar, chord, vel, i)
            if kind in t["arp"][1]:
                self.arp_bar(bar, chord, vel, i)
            self.drum_bar(bar, style["drums"], vel, fill=(i == bars - 1 and kind != "ending"),
                          crash=(i == 0 and kind in ("chorus", "verse", "ending")))
            if self.timp is not None and (i % 2 == 0 or kind == "chorus"):
                self.timp.note(self.tick(bar, 0), 38 + (chord.root - 2) % 12, int(100 * vel), 4 * STEP_TICKS)
        if style["lead"]:
            self.melody(kind, first, chords[:bars - 1] if kind == "ending" else chords, vel)

    def melody(self, kind, first, chords, vel):
        source = "chorus" if kind == "ending" else kind
        plan = "a" if len(chords) <= 2 else "aaba"[:len(chords) // 2]
        for unit, which in enumerate(plan):
            bar = first + 2 * unit
            if bar - first >= len(chords):
                break
            cadence = unit == len(plan) - 1
            self.play_motif(self.motif(source, which), bar, chords[2 * unit:2 * unit + 2], vel, cadence)

    def play_motif(self, motif, bar, chords, vel, cadence):
        lo, hi = self.t["register"]
        spb = self.steps_per_bar
        start_root = chords[0].degree
        raw = []
        for p, d in motif:
            pitch = self.scale_pitch(start_root, d)
            chord = chords[min(p // spb, len(chords) - 1)]
            if p % 4 == 0:
                pitch = nearest(pitch, chord.pitch_classes())
            raw.append((p, pitch))
        # Octave that keeps the phrase in the register and close to the previous phrase.
        best = None
        for shift in range(-36, 37, 12):
            ps = [q + shift for _, q in raw]
            out = sum(max(0, lo - q) + max(0, q - hi) for q in ps)
            cost = 10 * out + abs(ps[0] - self.prev_pitch)
            if best is None or cost < best[0]:
                best = (cost, shift)
        notes = [(p, q + best[1]) for p, q in raw]
        if cadence:
            p, q = notes[-1]
            notes[-1] = (p, nearest(q, [self.t["key"] % 12]))
        for i, (p, q) in enumerate(notes):
            end = notes[i + 1][0] if i + 1 < len(notes) else 2 * spb
            length = min(end - p, 8) * STEP_TICKS - 10
            accent = 1.0 if p % 4 == 0 else 0.88
            self.lead.note(self.tick(bar, p), q, 112 * vel * accent, length)
        self.prev_pitch = notes[-1][1]

    def comp_bar(self, bar, chord, vel, kind):
        pattern = COMP["pad" if kind == "bridge" and self.t["comp"][1] != "waltz" else self.t["comp"][1]]
        pattern = pattern[:self.steps_per_bar]
        pitches = voiced(chord.pitch_classes(), 55)
        if self.t["comp"][1] == "power":
            pitches = [p for p in voiced([chord.root], 43)] + [voiced([chord.root], 43)[0] + 7,
                                                               voiced([chord.root], 43)[0] + 12]
        for p, length in strikes(pattern):
            for q in pitches:
                self.comp.note(self.tick(bar, p), q, 80 * vel, length * STEP_TICKS - 10)

    def bass_bar(self, bar, chord, vel, index):
        patterns = BASS[self.t["bass"][1]]
        pattern = patterns[index % len(patterns)][:self.steps_per_bar]
        root = voiced([chord.root], 33)[0]
        tone = {"r": root, "f": root + 7, "o": root + 12}
        for p, length in strikes(pattern, onset="rfo"):
            accent = 1.0 if p % 4 == 0 else 0.85
            self.bass.note(self.tick(bar, p), tone[pattern[p]], 105 * vel * accent, length * STEP_TICKS - 10)

    def arp_bar(self, bar, chord, vel, index):
        pcs = chord.pitch_classes()[:3]
        tones = voiced(pcs, 67)
        tones = tones + [tones[0] + 12]
        shape = [0, 1, 2, 3, 2, 1, 2, 3] if index % 2 else [0, 1, 2, 3, 1, 2, 3, 2]
        for s in range(self.steps_per_bar):
            self.arp.note(self.tick(bar, s), tones[shape[s % 8]], (70 if s % 4 == 0 else 52) * vel,
                          STEP_TICKS - 20)

    def drum_bar(self, bar, kind, vel, fill, crash):
        pattern = dict(DRUMS[self.t["drums"]][kind])
        if fill:
            half = self.steps_per_bar // 2
            for key, hits in FILL[self.steps_per_bar].items():
                old = pattern.get(key, "." * self.steps_per_bar)
                pattern[key] = old[:half] + hits[half:]
        if crash:
            pattern[CRASH] = "X" + pattern.get(CRASH, "." * self.steps_per_bar)[1:]
        for key in sorted(pattern):
            hits = pattern[key][:self.steps_per_bar]
            for p, ch in enumerate(hits):
                level = {"X": 118, "x": 96, "o": 64}.get(ch)
                if level:
                    self.drums.note(self.tick(bar, p), key, level * vel, STEP_TICKS)

    def final_bar(self, bar, chord):
        """The last bar: everyone on the tonic chord, held, with a crash."""
        whole = self.steps_per_bar * STEP_TICKS - 10
        tonic = self.t["key"] % 12
        lead_note = nearest(self.prev_pitch, [tonic])
        self.lead.note(self.tick(bar, 0), lead_note, 115, whole)
        for q in voiced(chord.pitch_classes(), 55):
            self.comp.note(self.tick(bar, 0), q, 90, whole)
        self.bass.note(self.tick(bar, 0), voiced([chord.root], 33)[0], 115, whole)
        self.drums.note(self.tick(bar, 0), CRASH, 120, STEP_TICKS)
        self.drums.note(self.tick(bar, 0), KICK if self.t["drums"] != "orchestra" else BASS_DRUM, 120, STEP_TICKS)
        if self.timp is not None:
            for s in range(0, self.steps_per_bar - 4):
                self.timp.note(self.tick(bar, s), 38 + (chord.root - 2) % 12, 70 + 3 * s, STEP_TICKS)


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


def compose(tune):
    return Composer(tune).compose()
