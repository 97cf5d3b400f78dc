"""Charts from what the player hears.

A note may only sit on a sound the player can pick out of the mix: the melody's own
notes first, then the kick and the snare (or the lead percussion of the tune's style:
claps, timbales, the chiptune noise snare, the orchestra's bass drum); never the
arpeggio, the chords, the pad, the hi-hats or a ghost note. Where the tune's game-path
render is at hand, a note goes first where an onset detector finds a sound starting, so
that it lands on an attack. Candidates are ranked by source and by where they fall in the
bar (the beat hierarchy of the meter: in 4/4 the bar, the half bar, the beats, the
eighths, the sixteenths; in 3/4 the bar, beats 2 and 3, the eighths, the sixteenths) and
picked per section up to the section's share of the level's density. That share follows
the section's own music (the melody notes and drum hits it offers per second), an intro
or a bridge stays well under a chorus and a break gets next to nothing. The level sets
the difficulty aimed at, the band of notes per second over the whole chart, the finest
gap, the longest run of sixteenths and, up to level 4, a beat of rest at the end of every
two-bar phrase.

Lanes follow the melody's contour and are chosen to be learned (lanes.py): close notes
climb or fall in stairs, a returning hook keeps its lanes, every lane gets between a tenth
and three tenths of the notes.
"""

import clock
import compose
import lanes
import report
from midi import DRUM_CHANNEL, STEP_TICKS

LANES = ".ZXCVB"
MAX_STEPS = 1984

# Per level: the difficulty figure aimed at (report.difficulty), the smallest gap between
# two notes (steps), the weakest place in the bar a note may take (beat hierarchy below),
# the longest run of notes on consecutive steps, and whether every two-bar phrase ends
# with a beat of rest. The density that gives the difficulty is searched for per chart.
LEVELS = {
    1: {"difficulty": 1.7, "gap": 4, "strength": 2, "run": 1, "phrase_rest": True},
    2: {"difficulty": 2.5, "gap": 2, "strength": 1, "run": 1, "phrase_rest": True},
    3: {"difficulty": 3.2, "gap": 2, "strength": 1, "run": 1, "phrase_rest": True},
    4: {"difficulty": 3.75, "gap": 1, "strength": 0, "run": 4, "phrase_rest": True},
    5: {"difficulty": 4.6, "gap": 1, "strength": 0, "run": 8, "phrase_rest": False},
    6: {"difficulty": 5.5, "gap": 1, "strength": 0, "run": 12, "phrase_rest": False},
    7: {"difficulty": 6.8, "gap": 1, "strength": 0, "run": 16, "phrase_rest": False},
}
# Notes per second over the whole chart, per level: the bands do not overlap.
RATE_BANDS = {1: (0.7, 1.25), 2: (1.3, 1.75), 3: (1.8, 2.15), 4: (2.2, 2.55), 5: (2.6, 3.0), 6: (3.05, 3.7),
              7: (3.75, 5.0)}
# How far a chart's difficulty may lie from its level's: the levels never overlap.
DIFFICULTY_TOLERANCE = 0.25
# The cap on runs of sixteenths the charts must keep, by level.
RUN_CAP = {1: 4, 2: 4, 3: 4, 4: 8, 5: 8, 6: 16, 7: 16}

# A note goes where the render has an onset a detector finds; where a section has too few
# of them, at most this share of the chart's notes may sit on a sound without one.
UNHEARD_SHARE = 0.035
# A break, the drums and bass alone, gets next to nothing whatever its drums play.
BREAK_WEIGHT = 0.06
LIGHT, LIGHT_WEIGHT = ("intro", "bridge"), 0.6

# Ranking of the sources; the melody always comes first.
MELODY, SNARE, KICK, PERCUSSION = "melody", "snare", "kick", "percussion"
SOURCE_SCORE = {MELODY: 100, SNARE: 60, KICK: 55, PERCUSSION: 50}
SNARES = {compose.SNARE, compose.E_SNARE, compose.CLAP}
KICKS = {compose.KICK, compose.BASS_DRUM}
# A drum hit this soft is a ghost note, under the mix.
AUDIBLE_VELOCITY = 60


def strength(step, meter):
    """Place in the beat hierarchy: 4 the bar, 3 the half bar (4/4), 2 a beat, 1 an
    eighth, 0 a sixteenth."""
    pos = step % (4 * meter)
    if pos == 0:
        return 4
    if meter == 4 and pos == 8:
        return 3
    if pos % 4 == 0:
        return 2
    return 1 if pos % 2 == 0 else 0


def total_steps(seq):
    """The chart runs half a bar past the music's last note."""
    end = (seq.end_tick() + STEP_TICKS - 1) // STEP_TICKS + 2 * seq.meter
    if end > MAX_STEPS:
        raise ValueError("%s: %d steps is longer than a chart may be" % (seq.title, end))
    return end


def chart_tempos(seq):
    return [(t // STEP_TICKS, bpm) for t, bpm in seq.tempos]


def melody_notes(seq):
    """step -> (pitch, length in steps) of the melody's notes."""
    lead = next(p for p in seq.parts if p.name == "Lead")
    return {t // STEP_TICKS: (k, max(1, n // STEP_TICKS)) for t, k, _, n in lead.notes if t % STEP_TICKS == 0}


def sources(seq, tune):
    """step -> set of the audible sources that start a sound there."""
    found = {}
    for step in melody_notes(seq):
        found.setdefault(step, set()).add(MELODY)
    percussion = compose.LEAD_PERCUSSION.get(tune["drums"], set())
    for part in seq.parts:
        if part.channel != DRUM_CHANNEL and part.name not in percussion:
            continue
        for tick, key, vel, _ in part.notes:
            if tick % STEP_TICKS or vel < AUDIBLE_VELOCITY:
                continue
            if part.name in percussion:
                role = PERCUSSION
            else:
                role = SNARE if key in SNARES else KICK if key in KICKS else PERCUSSION if key in percussion else None
            if role:
                found.setdefault(tick // STEP_TICKS, set()).add(role)
    return found


def score(step, roles, meter, melody):
    best = max(SOURCE_SCORE[r] for r in roles)
    extra = 5 * (len(roles) - 1)
    held = min(8, melody[step][1]) if step in melody else 0
    return best + extra + 10 * strength(step, meter) + held


def section_weights(spans, found, starts):
    """How much of the level's density each section gets, from its own music: the sounds a
    chart may follow that start in it per second (a melody note counts fully, a drum hit
    alone half), against the busiest section's, softened a little. An intro
    or a bridge stays well under a chorus, whatever it plays."""
    activity = []
    for kind, a, b in spans:
        secs = max(0.001, (starts[b] - starts[a]) / 1000.0)
        heard = sum(1.0 if MELODY in found[s] else 0.5 for s in found if a <= s < b)
        activity.append(heard / secs)
    top = max(activity)
    weights = []
    for (kind, _, _), x in zip(spans, activity):
        weight = (x / top) ** 0.8
        weights.append(BREAK_WEIGHT if kind == "break" else min(LIGHT_WEIGHT, weight) if kind in LIGHT else weight)
    return weights


def section_spans(seq):
    spb = 4 * seq.meter
    return [(kind, first * spb, (first + bars) * spb) for kind, first, bars in seq.sections]


def pick_steps(seq, tune, level, nps, heard=None):
    rules = LEVELS[level]
    meter = seq.meter
    spb = 4 * meter
    total = total_steps(seq)
    starts = clock.step_starts(chart_tempos(seq), total)
    melody = melody_notes(seq)
    found = sources(seq, tune)
    spans = section_spans(seq)
    share = section_weights(spans, found, starts)
    weights = [share[i] * (starts[b] - starts[a]) / 1000.0 for i, (kind, a, b) in enumerate(spans)]
    seconds = sum((starts[b] - starts[a]) / 1000.0 for _, a, b in spans)
    wanted_total = nps * seconds
    chosen = set()

    def run_through(s):
        n = 1
        k = s - 1
        while k in chosen:
            n, k = n + 1, k - 1
        k = s + 1
        while k in chosen:
            n, k = n + 1, k + 1
        return n

    def allowed(s, roles):
        if strength(s, meter) < rules["strength"] and not (MELODY in roles and strength(s, meter) >= rules["strength"] - 1
                                                             and level >= 3):
            return False
        if rules["phrase_rest"] and (s - spb) % (2 * spb) >= 2 * spb - 4:
            return False
        gap = rules["gap"]
        if any(c in chosen for c in range(s - gap + 1, s + gap)):
            return False
        return run_through(s) <= rules["run"]

    # The heaviest sections first; a lighter section never gets denser, for its weight,
    # than a heavier one could be made, so the chorus stays the densest even when the
    # level's rules hold it back. A break gets at most a note a bar.
    order = sorted(range(len(spans)), key=lambda i: (-share[i], i))
    reached_by_weight = {}
    short = {}  # section -> notes it still wants after the sounds with a clear onset
    for i in order:
        kind, a, b = spans[i]
        weight = share[i]
        secs = (starts[b] - starts[a]) / 1000.0
        want = round(wanted_total * weights[i] / sum(weights))
        heavier = [r for w, r in reached_by_weight.items() if w > weight]
        if heavier:
            want = min(want, int(min(heavier) * weight * secs))
        if kind == "break":
            want = min(want, (b - a) // spb)
        ranked = sorted((s for s in found if a <= s < b and s >= spb and (heard is None or s in heard)),
                        key=lambda s: (-score(s, found[s], meter, melody), s))
        taken = 0
        for s in ranked:
            if taken >= want:
                break
            if allowed(s, found[s]):
                chosen.add(s)
                taken += 1
        short[i] = want - taken
        if kind != "break" and secs > 0 and taken > 0:
            reached = taken / (weight * secs)
            reached_by_weight[weight] = min(reached, reached_by_weight.get(weight, reached))
    if heard is not None:
        # A few notes on sounds without a clear onset, where a section is short of notes.
        room = int(UNHEARD_SHARE / (1 - UNHEARD_SHARE) * len(chosen))
        for i in order:
            kind, a, b = spans[i]
            ranked = sorted((s for s in found if a <= s < b and s >= spb and s not in heard),
                            key=lambda s: (-score(s, found[s], meter, melody), s))
            for s in ranked:
                if short[i] <= 0 or room <= 0:
                    break
                if allowed(s, found[s]):
                    chosen.add(s)
                    short[i] -= 1
                    room -= 1
    return sorted(chosen), found, total


def contour_lanes(seq, steps):
    """The lane of the melody at each step: the pitch sounding there, ranked among the
    melody pitches of the four bars around it and spread over lanes 1..5."""
    melody = sorted(melody_notes(seq).items())
    spb = 4 * seq.meter
    lanes = {}
    for s in steps:
        sounding = [k for t, (k, _) in melody if t <= s]
        pitch = sounding[-1] if sounding else melody[0][1][0]
        window = sorted({k for t, (k, _) in melody if s - 2 * spb <= t < s + 2 * spb} | {pitch})
        if len(window) == 1:
            lanes[s] = 3
            continue
        rank = window.index(pitch)
        lanes[s] = 1 + min(4, int(5 * (rank + 0.5) / len(window)))
    return lanes


def lanes_for(seq, steps, found, level):
    """The lanes of the chosen steps (see lanes.py): each note leans to the melody's
    contour (a kick left of it, a snare or lead percussion right of it) and the lanes are
    chosen so that they read as stairs and trills, and a returning hook keeps its lanes."""
    melody = melody_notes(seq)
    contour = contour_lanes(seq, steps)
    anchors, pitches = [], []
    for s in steps:
        lane = contour[s]
        if s not in melody:
            roles = found[s]
            if SNARE in roles or PERCUSSION in roles:
                lane = lane + 2 if lane <= 3 else lane - 3
            else:
                lane = lane - 2 if lane >= 3 else lane + 3
        anchors.append(lane)
        pitches.append(melody[s][0] if s in melody else None)
    index = {s: i for i, s in enumerate(steps)}
    fixed = {index[s]: index[t] for s, t in lanes.templates(seq, melody, set(steps)).items()}
    spans = [(a, b) for _, a, b in section_spans(seq)]
    spans = [(0, spans[0][0])] + spans + [(spans[-1][1], 1 << 30)]
    return lanes.assign(steps, anchors, pitches, level, fixed, spans)


def whole_rate(steps, total, tempos):
    """Notes per second over the whole chart."""
    return len(steps) / (clock.step_starts(tempos, total)[-1] / 1000.0)


def derive(seq, tune, level, heard=None):
    """Returns (notes: list of lane codes 0..5 per step, tempo entries [(step, bpm)]).
    The density is searched so that the chart's difficulty figure meets its level's, and
    then, within the difficulty's tolerance, so that the notes per second over the whole
    chart lie in the level's band (RATE_BANDS): the mean density rises with the level too.
    `heard`, when given, holds the steps where the tune's render has an onset a detector
    finds: a note goes there first, where the player hears a sound start, and only a few
    (UNHEARD_SHARE) go on a sound whose attack does not stand out."""
    wanted = LEVELS[level]["difficulty"]
    tempos = chart_tempos(seq)

    def attempt(nps):
        steps, found, total = pick_steps(seq, tune, level, nps, heard)
        notes = [0] * total
        for s in steps:
            notes[s] = 1
        return report.chart_figures(notes, tempos)["difficulty"], steps, found, total

    def search(measure, goal):
        low, high = 0.3, 12.0
        best = None
        for _ in range(16):
            nps = (low + high) / 2
            got = attempt(nps)
            value = measure(got)
            if best is None or abs(value - goal) < abs(measure(best) - goal):
                best = got
            if abs(value - goal) < 0.02:
                break
            if value < goal:
                low = nps
            else:
                high = nps
        return best

    best = search(lambda got: got[0], wanted)
    floor, ceiling = RATE_BANDS[level]
    rate = whole_rate(best[1], best[3], tempos)
    if not floor <= rate <= ceiling:
        goal = floor + 0.02 if rate < floor else ceiling - 0.02
        banded = search(lambda got: whole_rate(got[1], got[3], tempos), goal)
        if abs(banded[0] - wanted) <= DIFFICULTY_TOLERANCE:
            best = banded
    reached, steps, found, total = best
    if abs(reached - wanted) > DIFFICULTY_TOLERANCE:
        raise SystemExit("%s level %d: difficulty %.2f, wanted %.2f: the music offers too few notes"
                         % (seq.title, level, reached, wanted))
    lanes = lanes_for(seq, steps, found, level)
    notes = [0] * total
    for s, lane in zip(steps, lanes):
        notes[s] = lane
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
