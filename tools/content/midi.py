"""Standard MIDI files: a tiny writer for our tunes and a reader for their tempo maps.

A tune is a `Sequence`: a tempo map, a time signature and parts. Each part is one
channel with a General MIDI program and a list of notes (tick, key, velocity, length),
in ticks of PPQ per quarter note, a sixteenth (one chart step) being STEP_TICKS.

The writer produces a type 1 file: track 0 holds the tempo map and the meter, each part
gets its own track. The file's tempo map follows the game's step clock, not the nominal
tempo: every step gets FILE_STEP ticks and a tempo of exactly its own whole-millisecond
interval, so the sixteenth grid of the file falls on the step clock, hundredths carried as
the game carries them. The synthesizer sounds a note one 64-sample block (1.45 ms at
44.1 kHz) after the block in which it receives it, so every note event is written
SYNTH_LEAD_MS early, which puts the sound within a block after its step's start. A few
patches of the soundfont take longer to speak (a bowed string's attack): their parts are
written earlier still, by the amount in SLOW_PATCH_LEAD_MS. Events are ordered
deterministically, so equal input gives equal bytes.
"""

import struct

import clock

PPQ = 480           # ticks per quarter note of a Sequence
STEP_TICKS = PPQ // 4  # one chart step is a sixteenth note
FILE_PPQ = 960      # ticks per quarter note in the written file
FILE_STEP = FILE_PPQ // 4
SYNTH_LEAD_MS = 2.0
DRUM_CHANNEL = 9
# How early the notes of a slow-speaking patch (General MIDI program, 0-based) are sent, in
# place of SYNTH_LEAD_MS. Measured on the game's sound path (the content report's start
# offsets, "Under the Moon"): sent 2 ms early, the violin's notes began 0.8 ms after their
# step's start in the median and 2.1 ms at worst, the notes of the tune's other instruments 0.6 and 1.4 ms.
# The synthesizer takes events in 64-sample blocks, so a note only sounds earlier when its
# event moves into the block before: sent 2.5 ms early the four latest notes still began
# 2.0-2.1 ms late, sent 3.5 ms early 0.2-0.6 ms. Less than a block (1.45 ms) more than the
# others moves no note by more than one block, so none comes too early either.
SLOW_PATCH_LEAD_MS = {40: 3.5}  # violin


class Part:
    def __init__(self, name, channel, program, volume=100, pan=64, reverb=40, chorus=0):
        self.name = name
        self.channel = channel
        self.program = program
        self.volume = volume
        self.pan = pan
        self.reverb = reverb
        self.chorus = chorus
        self.notes = []  # (tick, key, velocity, length in ticks)

    @property
    def lead_ms(self):
        """How early this part's note events are written (see SLOW_PATCH_LEAD_MS)."""
        if self.channel == DRUM_CHANNEL:
            return SYNTH_LEAD_MS
        return SLOW_PATCH_LEAD_MS.get(self.program, SYNTH_LEAD_MS)

    def note(self, tick, key, velocity, length):
        if length <= 0:
            return
        self.notes.append((int(tick), int(key), max(1, min(127, int(velocity))), int(length)))


class Sequence:
    def __init__(self, title, meter):
        self.title = title
        self.meter = meter          # beats per bar (quarter-note beats)
        self.tempos = []            # (tick, bpm), first at tick 0
        self.parts = []
        self.sections = []          # (kind, first bar, bars)

    def part(self, *args, **kwargs):
        p = Part(*args, **kwargs)
        self.parts.append(p)
        return p

    def tempo(self, tick, bpm):
        if not self.tempos or self.tempos[-1][1] != bpm:
            self.tempos.append((int(tick), bpm))

    def end_tick(self):
        return max(t + n for p in self.parts for (t, _, _, n) in p.notes)

    def seconds_at(self, tick):
        """Playing time in seconds from the start to `tick` under the tempo map."""
        total = 0.0
        marks = self.tempos + [(tick, None)]
        for (t0, bpm), (t1, _) in zip(marks, marks[1:]):
            if t0 >= tick:
                break
            total += (min(t1, tick) - t0) / PPQ * 60.0 / bpm
        return total


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    """events: list of (tick, order, bytes); order breaks ties at equal ticks."""
    data = bytearray()
    now = 0
    for tick, _, body in sorted(events, key=lambda e: (e[0], e[1], e[2])):
        data += var_len(tick - now) + body
        now = tick
    data += var_len(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def meta_text(kind, text):
    raw = text.encode("ascii")
    return bytes((0xFF, kind)) + var_len(len(raw)) + raw


def step_tempos(seq):
    """The tempo entries of the tune's chart: (step, bpm)."""
    return [(tick // STEP_TICKS, bpm) for tick, bpm in seq.tempos]


class StepGrid:
    """Sequence ticks to file ticks on the step clock of a tune `total` steps long."""

    def __init__(self, seq, total):
        self.starts = clock.step_starts(step_tempos(seq), total)
        self.intervals = [b - a for a, b in zip(self.starts, self.starts[1:])]

    def ms_of_file_tick(self, tick):
        """Where a tick of the written file falls on the step clock, in ms."""
        return self.ms(tick * STEP_TICKS // FILE_STEP)

    def ms(self, tick):
        """Where a Sequence tick falls on the step clock, in ms."""
        step, within = divmod(tick, STEP_TICKS)
        step = min(step, len(self.intervals) - 1)
        return self.starts[step] + within * self.interval(step) / STEP_TICKS

    def interval(self, step):
        return self.intervals[max(0, min(step, len(self.intervals) - 1))]

    def grid(self, tick):
        step, within = divmod(tick, STEP_TICKS)
        return step * FILE_STEP + within * FILE_STEP // STEP_TICKS

    def sounding(self, tick, lead_ms=SYNTH_LEAD_MS):
        """The file tick of a note event: its place on the grid, `lead_ms` early."""
        t = self.grid(tick)
        # The lead lies before the grid point, in the step before it when t is a step's start.
        lead = lead_ms * FILE_STEP / self.interval(max(0, t - 1) // FILE_STEP)
        return max(0, int(round(t - lead)))


def conductor_track(seq, grid):
    ev = [(0, 0, meta_text(0x03, seq.title))]
    ev.append((0, 1, b"\xff\x58\x04" + bytes((seq.meter, 2, 24, 8))))
    # A marker at the start of each section names its kind (intro, verse, chorus, ...).
    for kind, first, _ in seq.sections:
        ev.append((first * 4 * seq.meter * FILE_STEP, 3, meta_text(0x06, kind)))
    previous = None
    for step, interval in enumerate(grid.intervals):
        if interval != previous:
            # A quarter note is four steps: microseconds per quarter = 4000 x ms per step.
            ev.append((step * FILE_STEP, 2, b"\xff\x51\x03" + (4000 * interval).to_bytes(3, "big")))
            previous = interval
    return track_chunk(ev)


def part_track(p, grid, expression):
    ch = p.channel
    ev = [(0, 0, meta_text(0x03, p.name))]
    if ch != DRUM_CHANNEL:
        ev.append((0, 1, bytes((0xC0 | ch, p.program))))
    ev.append((0, 2, bytes((0xB0 | ch, 7, p.volume))))
    ev.append((0, 3, bytes((0xB0 | ch, 10, p.pan))))
    ev.append((0, 4, bytes((0xB0 | ch, 91, p.reverb))))
    ev.append((0, 5, bytes((0xB0 | ch, 93, p.chorus))))
    ev.append((0, 5, bytes((0xB0 | ch, 11, expression))))
    for tick, key, vel, length in p.notes:
        on = grid.sounding(tick, p.lead_ms)
        off = max(on + 1, grid.sounding(tick + length, p.lead_ms))
        # Offs sort before ons at the same tick so a repeated key is struck again.
        ev.append((off, 6, bytes((0x80 | ch, key, 0))))
        ev.append((on, 7, bytes((0x90 | ch, key, vel))))
    return track_chunk(ev)


def write_smf(path, seq, total_steps, expression=127, parts=None):
    """Writes the tune for a chart of `total_steps` steps. `expression` (MIDI controller
    11, 1..127) sets the level of the whole tune; `parts` limits the file to some parts."""
    grid = StepGrid(seq, total_steps)
    chosen = [p for p in seq.parts if parts is None or p.name in parts]
    tracks = [conductor_track(seq, grid)] + [part_track(p, grid, expression) for p in chosen]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), FILE_PPQ)
    with open(path, "wb") as f:
        f.write(header + b"".join(tracks))


def read_var_len(body, i):
    """Reads a variable-length quantity at body[i]; returns (value, index after it)."""
    n = 0
    while True:
        c = body[i]
        i += 1
        n = (n << 7) | (c & 0x7F)
        if c < 0x80:
            return n, i


def read_tempo_map(path):
    """Returns (ppq, [(tick, microseconds per quarter), ...]) of a standard MIDI file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"MThd":
        raise ValueError(path + ": not a standard MIDI file")
    hlen, _, ntracks, division = struct.unpack(">IHHH", data[4:14])
    pos = 8 + hlen
    tempos = []
    for _ in range(ntracks):
        clen = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + clen]
        pos += 8 + clen
        i = tick = 0
        status = 0
        while i < len(body):
            delta, i = read_var_len(body, i)
            tick += delta
            b = body[i]
            if b == 0xFF:
                kind = body[i + 1]
                n, i = read_var_len(body, i + 2)
                if kind == 0x51:
                    tempos.append((tick, int.from_bytes(body[i:i + 3], "big")))
                i += n
            elif b in (0xF0, 0xF7):
                n, i = read_var_len(body, i + 1)
                i += n
            else:
                if b & 0x80:
                    status = b
                    i += 1
                size = 1 if (status & 0xF0) in (0xC0, 0xD0) else 2
                i += size
    return division, sorted(tempos)


def filter_notes(src, dst, keep):
    """Copies a standard MIDI file, dropping every note-on and note-off for which
    keep(channel, key, tick, is_on) is false; tempo map, controllers and programs stay."""
    with open(src, "rb") as f:
        data = f.read()
    hlen = struct.unpack(">I", data[4:8])[0]
    out = bytearray(data[:8 + hlen])
    pos = 8 + hlen
    while pos < len(data):
        clen = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + clen]
        pos += 8 + clen
        events, i, tick, status = [], 0, 0, 0
        while i < len(body):
            delta, i = read_var_len(body, i)
            tick += delta
            start = i
            b = body[i]
            if b == 0xFF:
                n, i = read_var_len(body, i + 2)
                i += n
                raw = body[start:i]
            elif b in (0xF0, 0xF7):
                n, i = read_var_len(body, i + 1)
                i += n
                raw = body[start:i]
            else:
                if b & 0x80:
                    status = b
                    i += 1
                size = 1 if (status & 0xF0) in (0xC0, 0xD0) else 2
                raw = bytes((status,)) + body[i:i + size]
                i += size
                if (status & 0xF0) in (0x80, 0x90):
                    on = (status & 0xF0) == 0x90 and raw[2] > 0
                    if not keep(status & 0x0F, raw[1], tick, on):
                        continue
            events.append((tick, raw))
        track, now = bytearray(), 0
        for t, raw in events:
            track += var_len(t - now) + raw
            now = t
        out += b"MTrk" + struct.pack(">I", len(track)) + bytes(track)
    with open(dst, "wb") as f:
        f.write(bytes(out))
