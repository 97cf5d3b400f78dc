"""The composer: turns a tune's description (tunes.py) into parts.

A tune is a form (sections of bars, each tune its own order), chord progressions per kind
of section, an arrangement (which parts play in which kind of section, and how hard),
styles for drums (grooves.py), bass, chords and arpeggio, General MIDI instruments, a key
and a seed.

The melody is built in two-bar phrases. Each kind of section has a theme: a rhythm of
beat-long cells and a contour, drawn once from the tune's seed. A section plays its theme
in a plan such as a-a'-b-a'': a primed phrase keeps the rhythm with one cell changed and
finds new pitches over its own chords; in a chorus every a-phrase opens with the same bar,
the hook. Every phrase ends with at least one beat of rest, so the tune breathes and the
charts get their phrase rests from the music itself. The first chorus and the first verse
are remembered: a returning one plays them again, in the key of the moment, with a few
notes ornamented, and the outro plays the hook once more. The last chorus carries the
highest note of the tune. A pre-chorus builds bar by bar into the chorus.

Bar 0 of every tune is a count-in of side-stick clicks, so that the first beat of the
music is step 0 and the charts get a full bar of lead-in before their first note.
"""

from grooves import (BASS_DRUM, CLAP, CONGA_HI, CRASH, DRUMS, E_SNARE, FILL, KICK,  # noqa: F401
                     SNARE, STICK, TIMBALE_HI, TIMBALE_LO)
from midi import DRUM_CHANNEL, STEP_TICKS, Sequence
from rng import Rng
from tunes import TUNES  # noqa: F401  (the tune table, for the modules that use compose.TUNES)

SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
}
ROMAN = {"I": 0, "II": 1, "III": 2, "IV": 3, "V": 4, "VI": 5, "VII": 6}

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
        self.memory = {}  # kind -> the first section of that kind's melody, to come back
        self.double = None
        self.bar_chords = {}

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
        self.crown()
        return seq

    def crown(self):
        """The last chorus carries the tune's highest note: where some other section
        reaches as high, the highest note of the last chorus's second half is raised to the
        next tone of its chord above everything else."""
        spb_ticks = self.spb * STEP_TICKS
        _, first, bars = [s for s in self.seq.sections if s[0] == "chorus"][-1]
        a, b = first * spb_ticks, (first + bars) * spb_ticks
        inside = [i for i, n in enumerate(self.lead.notes) if a <= n[0] < b]
        others = max(n[1] for i, n in enumerate(self.lead.notes) if not a <= n[0] < b)
        if max(self.lead.notes[i][1] for i in inside) > others:
            return
        half = [i for i in inside if self.lead.notes[i][0] >= (a + b) // 2] or inside
        top = max(half, key=lambda i: (self.lead.notes[i][1], i))
        t, k, v, n = self.lead.notes[top]
        pcs = self.bar_chords[t // spb_ticks].pitch_classes()
        raised = next(p for p in range(others + 1, others + 13) if p % 12 in pcs)
        self.lead.notes[top] = (t, raised, v, n)
        if self.double is not None:
            self.double.notes = [(dt, raised if dt == t else dk, dv, dn) for dt, dk, dv, dn in self.double.notes]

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
            self.bar_chords[bar] = chord
            # A pre-chorus builds: the band comes in soft and grows bar by bar into the chorus.
            vel = style["vel"] * (0.5 + 0.5 * i / max(1, bars - 1) if kind == "pre" else 1.0)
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
            self.melody(kind, first, melody_chords, style["vel"], opts)

    def melody(self, kind, first, chords, vel, opts):
        """The first chorus and the first verse are remembered: a returning chorus or verse
        plays them again (in the key of the moment) with a few notes ornamented, so the hook
        comes back and a player can hum it; the outro plays the hook once more. Every other
        section is invented on its theme (see `invent`)."""
        if self.t.get("double") is not None and self.double is None:
            self.double = self.seq.part("Double", 6, self.t["double"], volume=90, pan=52, reverb=40)
        if kind in ("chorus", "verse") and kind in self.memory:
            notes = self.recall(kind, first, chords, vel, 0.0 if kind == "chorus" else 1.0)
        elif kind == "outro" and "chorus" in self.memory:
            notes = self.recall("chorus", first, chords, vel, 0.5)
        else:
            notes = self.invent(kind, first, chords, vel, opts)
            if kind in ("chorus", "verse"):
                start = self.tick(first, 0)
                self.memory[kind] = {"notes": [(t - start, k, v / vel, n) for t, k, v, n in notes],
                                     "lift": self.lift, "bars": len(chords)}
        bar_ticks = self.spb * STEP_TICKS
        for t, k, v, n in notes:
            if kind == "pre":
                v *= 0.7 + 0.3 * (t // bar_ticks - first) / max(1, len(chords) - 1)
            self.lead.note(t, k, v, n)
            if self.double is not None:
                self.double.note(t, k, v * 0.9, n)
        if self.pad is not None and notes:
            # The pad gives way to the melody: a chord tone that would start with a melody
            # note on the same key sounds an octave lower, so the melody's attack is not
            # lost in a unison of a slow string, and the harmony stays whole.
            starts = {(int(t), int(k)) for t, k, _, _ in notes}
            self.pad.notes = [(t, k - 12 if (t, k) in starts else k, v, n) for t, k, v, n in self.pad.notes]
        if notes:
            self.prev_pitch = notes[-1][1]

    def recall(self, kind, first, chords, vel, ornament):
        """The remembered section again from bar `first`, moved into the current key and
        repeated to fill the section. The second bar of every phrase (the answer) gets one
        note ornamented, a neighbouring tone; with `ornament` 1 every bar does, and every
        answer a second note. The hook bars, the first of each phrase, come back as they
        were; the section's last note, its cadence, is kept."""
        mem = self.memory[kind]
        shift = self.lift - mem["lift"]
        bar_ticks = self.spb * STEP_TICKS
        length = mem["bars"] * bar_ticks
        span = len(chords) * bar_ticks
        start = self.tick(first, 0)
        notes = []
        for loop in range(-(-span // length)):
            for rel, k, v, n in mem["notes"]:
                t = rel + loop * length
                if t < span:
                    notes.append([start + t, k + shift, v * vel, min(n, span - t)])
        by_bar = {}
        for i, (t, *_rest) in enumerate(notes[:-1]):
            by_bar.setdefault((t - start) // bar_ticks, []).append(i)
        for bar, idx in sorted(by_bar.items()):
            answer = bar % 2 == 1 or bar * bar_ticks >= length
            changes = (1 if answer else 0) + (1 if ornament >= 1.0 else 0) + (1 if ornament >= 0.5 and not answer else 0)
            candidates = [i for i in idx if (notes[i][0] - start) % bar_ticks] or idx
            for _ in range(min(changes, len(candidates))):
                i = self.rng.choice(candidates)
                candidates.remove(i)
                chord = chords[min(bar, len(chords) - 1)]
                step = (notes[i][0] - start) // STEP_TICKS
                notes[i][1] = self.neighbour(notes[i][1], chord, step % 4 == 0)
        return [tuple(n) for n in notes]

    def neighbour(self, pitch, chord, strong):
        """The nearest other tone of the key (a chord tone on a beat), either way."""
        pcs = chord.pitch_classes() if strong else [(self.t["key"] + self.lift + s) % 12 for s in self.scale]
        ups = [p for p in range(pitch + 1, pitch + 6) if p % 12 in pcs]
        downs = [p for p in range(pitch - 1, pitch - 6, -1) if p % 12 in pcs]
        options = [o[0] for o in (ups, downs) if o]
        return self.rng.choice(options) if options else pitch

    def invent(self, kind, first, chords, vel, opts):
        """Two-bar phrases on the section's theme. The intro rests for its first half and
        then quotes the chorus. In a chorus every a-phrase after the first opens with the
        first bar of the first, the hook."""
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
        # Each section sits in its own part of the register; the chorus is higher.
        span = {"verse": (lo, hi - 5), "pre": (lo + 2, hi - 3), "chorus": (lo + 3, hi - 1), "bridge": (lo - 2, hi - 7),
                "intro": (lo + 2, hi - 3), "outro": (lo + 3, hi - 2)}[kind]
        count = {}
        notes, hook = [], None
        bar_ticks = self.spb * STEP_TICKS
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
            phrase = self.phrase(cells, theme["shape_" + which], bar, chords[2 * unit:2 * unit + 2], span, vel,
                                 cadence, False)
            start = self.tick(bar, 0)
            if kind == "chorus" and which == "a":
                if hook is None:
                    hook = [(t - start, k, v, n) for t, k, v, n in phrase if t - start < bar_ticks]
                else:
                    phrase = [(start + t, k, v, min(n, bar_ticks - t)) for t, k, v, n in hook] + \
                             [x for x in phrase if x[0] - start >= bar_ticks]
            notes.extend(phrase)
        return notes

    def phrase(self, cells, shape, bar, chords, span, vel, cadence, climax):
        lo, hi = span
        rng = self.rng
        onsets = []
        for b, cell in enumerate(cells):
            for k, ch in enumerate(cell):
                if ch == "x":
                    onsets.append(4 * b + k)
        if not onsets:
            return []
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
        out = []
        for i, p in enumerate(onsets):
            length = min(ends[i] - p, 8) * STEP_TICKS - 12
            accent = 1.0 if p % 4 == 0 else 0.9
            out.append((self.tick(bar, p), pitches[i], 112 * vel * accent, length))
        self.prev_pitch = pitches[-1]
        return out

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
            # The lighter section: one soft root a bar, so that the melody note starting
            # with it on the bar's first beat is not covered by the bass's attack.
            pattern = "r" + "-" * (self.spb - 1)
            vel *= 0.6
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
