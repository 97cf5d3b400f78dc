"""Standard MIDI files: a tiny writer for our tunes and a reader for their tempo maps.

A tune is a `Sequence`: a tempo map, a time signature and parts. Each part is one
channel with a General MIDI program and a list of notes (tick, key, velocity, length).
The writer produces a type 1 file: track 0 holds the tempo map and the meter, each part
gets its own track. Events are ordered deterministically, so equal input gives equal bytes.
"""

import struct

PPQ = 480           # ticks per quarter note
STEP_TICKS = PPQ // 4  # one chart step is a sixteenth note
DRUM_CHANNEL = 9


class Part:
    def __init__(self, name, channel, program, volume=100, pan=64, reverb=40):
        self.name = name
        self.channel = channel
        self.program = program
        self.volume = volume
        self.pan = pan
        self.reverb = reverb
        self.notes = []  # (tick, key, velocity, length in ticks)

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


def tempo_micros(bpm):
    return int(round(60_000_000 / bpm))


def conductor_track(seq):
    ev = [(0, 0, meta_text(0x03, seq.title))]
    ev.append((0, 1, b"\xff\x58\x04" + bytes((seq.meter, 2, 24, 8))))
    for tick, bpm in seq.tempos:
        ev.append((tick, 2, b"\xff\x51\x03" + tempo_micros(bpm).to_bytes(3, "big")))
    return track_chunk(ev)


def part_track(p):
    ch = p.channel
    ev = [(0, 0, meta_text(0x03, p.name))]
    if ch != DRUM_CHANNEL:
        ev.append((0, 1, bytes((0xC0 | ch, p.program))))
    ev.append((0, 2, bytes((0xB0 | ch, 7, p.volume))))
    ev.append((0, 3, bytes((0xB0 | ch, 10, p.pan))))
    ev.append((0, 4, bytes((0xB0 | ch, 91, p.reverb))))
    for tick, key, vel, length in p.notes:
        # Offs sort before ons at the same tick so a repeated key is struck again.
        ev.append((tick + length, 5, bytes((0x80 | ch, key, 0))))
        ev.append((tick, 6, bytes((0x90 | ch, key, vel))))
    return track_chunk(ev)


def write_smf(path, seq):
    tracks = [conductor_track(seq)] + [part_track(p) for p in seq.parts]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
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
