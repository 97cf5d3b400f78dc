"""Charts from what the player hears.

A note may only sit on a sound the player can pick out of the mix: the melody's own
notes first, then the kick and the snare (or the lead percussion of the tune's style:
claps, timbales, the chiptune noise snare, the orchestra's bass drum); never the
arpeggio, the chords, the pad, the hi-hats or a ghost note. Candidates are ranked by
source and by where they fall in the bar (the beat hierarchy of the meter: in 4/4 the
bar, the half bar, the beats, the eighths, the sixteenths; in 3/4 the bar, beats 2 and 3,
the eighths, the sixteenths) and picked per section up to the section's share of the
level's density: a chorus gets the most, a verse less, an intro or a bridge about half, a
break next to nothing. The level also sets the finest gap, the longest run of sixteenths
and, up to level 4, a beat of rest at the end of every two-bar phrase.

Lanes follow the melody: within each stretch of four bars the melody's pitches are
ranked and spread over the five lanes, so a rising line climbs to the right. Kick notes
sit left of the melody's lane, snare notes right of it; a lane never repeats within two
steps; every lane gets between a tenth and three tenths of the notes.
"""

import clock
import compose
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
# How far a chart's difficulty may lie from its level's: the levels never overlap.
DIFFICULTY_TOLERANCE = 0.25
# The cap on runs of sixteenths the charts must keep, by level.
RUN_CAP = {1: 4, 2: 4, 3: 4, 4: 8, 5: 8, 6: 16, 7: 16}

# How much of the level's density each kind of section gets.
SECTION_WEIGHT = {"chorus": 1.0, "pre": 0.85, "verse": 0.75, "outro": 0.75, "intro": 0.45, "bridge": 0.45,
                  "break": 0.06}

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


def section_spans(seq):
    spb = 4 * seq.meter
    return [(kind, first * spb, (first + bars) * spb) for kind, first, bars in seq.sections]


def pick_steps(seq, tune, level, nps):
    rules = LEVELS[level]
    meter = seq.meter
    spb = 4 * meter
    total = total_steps(seq)
    starts = clock.step_starts(chart_tempos(seq), total)
    melody = melody_notes(seq)
    found = sources(seq, tune)
    spans = section_spans(seq)
    weights = [SECTION_WEIGHT[kind] * (starts[b] - starts[a]) / 1000.0 for kind, a, b in spans]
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
    order = sorted(range(len(spans)), key=lambda i: (-SECTION_WEIGHT[spans[i][0]], i))
    reached_by_weight = {}
    for i in order:
        kind, a, b = spans[i]
        weight = SECTION_WEIGHT[kind]
        secs = (starts[b] - starts[a]) / 1000.0
        want = round(wanted_total * weights[i] / sum(weights))
        heavier = [r for w, r in reached_by_weight.items() if w > weight]
        if heavier:
            want = min(want, int(min(heavier) * weight * secs))
        if kind == "break":
            want = min(want, (b - a) // spb)
        ranked = sorted((s for s in found if a <= s < b and s >= spb),
                        key=lambda s: (-score(s, found[s], meter, melody), s))
        taken = 0
        for s in ranked:
            if taken >= want:
                break
            if allowed(s, found[s]):
                chosen.add(s)
                taken += 1
        if kind != "break" and secs > 0 and taken > 0:
            reached = taken / (weight * secs)
            reached_by_weight[weight] = min(reached, reached_by_weight.get(weight, reached))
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


def lanes_for(seq, steps, found):
    melody = melody_notes(seq)
    contour = contour_lanes(seq, steps)
    lanes = []
    for s in steps:
        lane = contour[s]
        if s not in melody:
            roles = found[s]
            if SNARE in roles or PERCUSSION in roles:
                lane = lane + 2 if lane <= 3 else lane - 3
            else:
                lane = lane - 2 if lane >= 3 else lane + 3
        lanes.append(lane)
    on_melody = [s in melody for s in steps]

    def clashes(k, lane):
        return any(lanes[j] == lane for j in (k - 2, k - 1, k + 1, k + 2)
                   if 0 <= j < len(steps) and j != k and abs(steps[j] - steps[k]) <= 2)

    # A lane never repeats within two steps: move the note that is not on the melody, or
    # the later one, to the nearest free lane.
    for i in range(len(steps)):
        if not clashes(i, lanes[i]):
            continue
        k = i
        for j in (i - 1, i - 2):
            if j >= 0 and lanes[j] == lanes[i] and steps[i] - steps[j] <= 2 and on_melody[i] and not on_melody[j]:
                k = j
        for candidate in sorted(range(1, 6), key=lambda c: (abs(c - lanes[k]), c)):
            if not clashes(k, candidate):
                lanes[k] = candidate
                break
    # Every lane between a tenth and three tenths of the notes: shift notes one lane at a
    # time from the busiest lane towards the quietest, notes off the melody first.
    low, high = 0.11 * len(steps), 0.29 * len(steps)
    for _ in range(len(steps)):
        counts = [0] + [lanes.count(c) for c in range(1, 6)]
        quietest = min(range(1, 6), key=lambda c: counts[c])
        if counts[quietest] >= low and max(counts) <= high:
            break
        if max(counts) > high:
            source = max(range(1, 6), key=lambda c: counts[c])
        else:
            source = max((c for c in (quietest - 1, quietest + 1) if 1 <= c <= 5), key=lambda c: counts[c])
        goal = source + (1 if quietest > source else -1) if quietest != source else source
        movable = [k for k in range(len(steps)) if lanes[k] == source and not clashes(k, goal)]
        movable.sort(key=lambda k: on_melody[k])
        if goal == source or not movable:
            break
        lanes[movable[len(movable) // 2] if not on_melody[movable[0]] else movable[0]] = goal
    return lanes


def derive(seq, tune, level):
    """Returns (notes: list of lane codes 0..5 per step, tempo entries [(step, bpm)]).
    The density is searched so that the chart's difficulty figure meets its level's."""
    wanted = LEVELS[level]["difficulty"]
    tempos = chart_tempos(seq)
    low, high = 0.3, 12.0
    best = None
    for _ in range(16):
        nps = (low + high) / 2
        steps, found, total = pick_steps(seq, tune, level, nps)
        notes = [0] * total
        for s in steps:
            notes[s] = 1
        reached = report.chart_figures(notes, tempos)["difficulty"]
        if best is None or abs(reached - wanted) < abs(best[0] - wanted):
            best = (reached, steps, found, total)
        if abs(reached - wanted) < 0.02:
            break
        if reached < wanted:
            low = nps
        else:
            high = nps
    reached, steps, found, total = best
    if abs(reached - wanted) > DIFFICULTY_TOLERANCE:
        raise SystemExit("%s level %d: difficulty %.2f, wanted %.2f: the music offers too few notes"
                         % (seq.title, level, reached, wanted))
    lanes = lanes_for(seq, steps, found)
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
