"""Charts derived from the same note data as the music.

Every note of a chart sits on an onset of the tune (a melody note, a drum hit, a bass or
arpeggio note). The candidates are ranked (melody first, then snare and kick, then the
rest; strong beats before weak ones) and picked in rounds of shrinking minimum distance,
so that a low level gets a few well-spread notes on the beat and a high level fills in the
offbeats and sixteenths. The lane of a note follows the melody's contour: the pitch that
sounds at that step, placed between the lowest and highest melody pitch of the two bars
around it. One note per step; step 0 is the music's first beat (the count-in bar), and no
note falls in that bar.
"""

from midi import DRUM_CHANNEL, STEP_TICKS

LANES = ".ZXCVB"
MAX_STEPS = 1984

# Rank of an onset by where it comes from.
SOURCE_RANK = {"Lead": 100, "Timpani": 45, "Bass": 40, "Chords": 30, "Arpeggio": 15}
DRUM_RANK = {38: 60, 39: 60, 36: 55, 35: 55, 49: 50, 45: 45, 47: 45, 50: 45, 65: 40, 63: 38, 64: 38,
             62: 30, 75: 32, 56: 25, 54: 22, 42: 20, 46: 22, 44: 15, 51: 18, 70: 12, 37: 20}


def target_density(level):
    """Notes per second for a level: about 1.5 at level 1 up to about 7 at level 7."""
    return 1.5 + (level - 1) * 5.5 / 6


def onsets(seq):
    """step -> (rank, is_melody, melody pitch or None) of the strongest onset there."""
    best = {}
    for part in seq.parts:
        for tick, key, vel, _ in part.notes:
            if tick % STEP_TICKS:
                continue
            step = tick // STEP_TICKS
            if part.channel == DRUM_CHANNEL:
                rank = DRUM_RANK.get(key, 20)
            else:
                rank = SOURCE_RANK[part.name]
            rank += vel / 64.0
            is_melody = part.name == "Lead"
            old = best.get(step)
            if old is None or rank > old[0]:
                best[step] = (rank, is_melody, key if is_melody else None)
            elif old is not None:
                best[step] = (old[0] + 2, old[1], old[2])
    return best


def metric_bonus(step, steps_per_bar):
    pos = step % steps_per_bar
    if pos == 0:
        return 25
    if pos % 4 == 0:
        return 15
    if pos % 2 == 0:
        return 6
    return 0


def seconds(seq, steps):
    return seq.seconds_at(steps * STEP_TICKS)


def total_steps(seq):
    """The chart runs half a bar past the music's last note."""
    end = (seq.end_tick() + STEP_TICKS - 1) // STEP_TICKS + 2 * seq.meter
    if end > MAX_STEPS:
        raise ValueError("%s: %d steps is longer than a chart may be" % (seq.title, end))
    return end


def pick_steps(seq, level):
    spb = 4 * seq.meter
    cand = onsets(seq)
    steps = total_steps(seq)
    want = round(target_density(level) * seconds(seq, steps))
    ranked = sorted((s for s in cand if s >= spb),
                    key=lambda s: (-(cand[s][0] + metric_bonus(s, spb)), s))
    chosen = set()
    for gap in (16, 12, 8, 6, 4, 3, 2, 1):
        for s in ranked:
            if len(chosen) >= want:
                break
            if s in chosen:
                continue
            if all(abs(s - c) >= gap for c in range(s - gap + 1, s + gap) if c in chosen):
                chosen.add(s)
    return sorted(chosen), cand, steps


def melody_line(seq):
    lead = next(p for p in seq.parts if p.name == "Lead")
    return sorted((t // STEP_TICKS, k) for t, k, _, _ in lead.notes)


def lanes_for(seq, steps):
    """Lane 1..5 per chosen step, following the melody's contour."""
    line = melody_line(seq)
    spb = 4 * seq.meter
    out = []
    prev_lane, prev_step, nudge = 3, -99, 1
    for s in steps:
        sounding = [k for t, k in line if t <= s]
        pitch = sounding[-1] if sounding else line[0][1]
        window = [k for t, k in line if s - 2 * spb <= t <= s + 2 * spb] or [pitch]
        lo, hi = min(window), max(window)
        lane = 3 if hi == lo else 1 + round(4 * (pitch - lo) / (hi - lo))
        # Repeated lanes at close range become a roll to the neighbouring lane, so that a
        # fast run never asks for the same key twice in a row.
        if lane == prev_lane and s - prev_step <= 2:
            if lane == 1 or lane == 5:
                nudge = 1 if lane == 1 else -1
            lane += nudge
            nudge = -nudge
        out.append(max(1, min(5, lane)))
        prev_lane, prev_step = out[-1], s
    return out


def derive(seq, level):
    """Returns (notes: list of lane codes 0..5 per step, tempo entries [(step, bpm)])."""
    steps, _, total = pick_steps(seq, level)
    lanes = lanes_for(seq, steps)
    notes = [0] * total
    for s, lane in zip(steps, lanes):
        notes[s] = lane
    tempos = [(t // STEP_TICKS, bpm) for t, bpm in seq.tempos]
    return notes, tempos


def plain_text(header, notes, tempos, steps_per_bar, section_bars):
    """The readable chart: header lines, tempo entries, one bar per line, a blank line
    between sections (an empty line adds no steps)."""
    lines = []
    for value in header:
        lines.append('"%s"' % value if "," in value else value)
    changes = dict(tempos[1:])
    lines.append("%d,%d" % (tempos[0][0], tempos[0][1]))
    breaks = set(section_bars)
    for start in range(0, len(notes), steps_per_bar):
        bar = start // steps_per_bar
        if bar in breaks and bar > 0:
            lines.append("")
        if start in changes:
            lines.append("%d,%d" % (start, changes[start]))
        lines.append("".join(LANES[n] for n in notes[start:start + steps_per_bar]))
    return "\r\n".join(lines) + "\r\n"


def density(seq, notes):
    return sum(1 for n in notes if n) / seconds(seq, len(notes))
