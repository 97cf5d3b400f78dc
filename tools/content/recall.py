"""Figures of what a player can remember and read: does the chorus come back, does each
tune have its own form, does a section build towards a chorus, can the lanes be learned,
and do the notes land on sounds with an attack.

Melody figures come from the composed sequence (the same notes as the shipped MIDI
files); lane figures from the chart texts; loudness per bar from musicrender; onsets from
aubio's onset detector (high-frequency content, hop 128) run on the game-path render.
"""

import random
import subprocess

import clock
from midi import STEP_TICKS

RETURNING = ("chorus", "verse")
ONSET_WINDOW_MS = 30


def melody_by_section(seq):
    """[(kind, first step, end step, [(step from the section's start, pitch)])]."""
    lead = next(p for p in seq.parts if p.name == "Lead")
    notes = sorted((t // STEP_TICKS, k) for t, k, _, _ in lead.notes if t % STEP_TICKS == 0)
    spb = 4 * seq.meter
    out = []
    for kind, first, bars in seq.sections:
        a, b = first * spb, (first + bars) * spb
        out.append((kind, a, b, [(s - a, k) for s, k in notes if a <= s < b]))
    return out


def match(first, later, span):
    """(matched notes of `later` against `first` over the first `span` steps, the shift
    that matches most, notes compared): a note matches when `first` has a note at the same
    step whose pitch is the later one's less the shift (one shift for the whole section)."""
    a = {s: k for s, k in first if s < span}
    b = {s: k for s, k in later if s < span}
    best = (0, 0, 0)
    for shift in range(-12, 13):
        n = sum(1 for s, k in b.items() if a.get(s) == k - shift)
        best = max(best, (n, -abs(shift), shift))
    return best[0], best[2], max(len(a), len(b), 1)


def returns(seq):
    """{kind: [share of each returning section's notes matching the first one]}."""
    sections = melody_by_section(seq)
    out = {}
    for kind in RETURNING:
        same = [s for s in sections if s[0] == kind and s[3]]
        for _, a, b, notes in same[1:]:
            span = min(b - a, same[0][2] - same[0][1])
            n, _, total = match(same[0][3], notes, span)
            out.setdefault(kind, []).append(n / total)
    return out


def peak_section(seq):
    """(index of the section where the tune's highest note first sounds, index of the last chorus)."""
    sections = melody_by_section(seq)
    top = max(k for *_, notes in sections for _, k in notes)
    where = next(i for i, (*_, notes) in enumerate(sections) if any(k == top for _, k in notes))
    last = max(i for i, s in enumerate(sections) if s[0] == "chorus")
    return where, last


def form_of(seq):
    return " ".join(kind for kind, _, _ in seq.sections)


def bar_loudness(tool, wav, seq, starts, section):
    """LUFS of each bar of a section (index into seq.sections) in a render."""
    kind, first, bars = seq.sections[section]
    spb = 4 * seq.meter
    marks = ["%d" % starts[(first + i) * spb] for i in range(bars + 1)]
    out = subprocess.run([tool, "measure", wav] + marks, check=True, capture_output=True, text=True).stdout
    return [float(line.split()[2]) for line in out.splitlines() if line.startswith("section")][:bars]


def builds(tool, wav, seq, starts):
    """[(kind, first bar, rise in dB from its first bar to its last)] of every section that
    leads into a chorus."""
    out = []
    for i in range(len(seq.sections) - 1):
        if seq.sections[i + 1][0] == "chorus" and seq.sections[i][0] != "chorus":
            bars = bar_loudness(tool, wav, seq, starts, i)
            out.append((seq.sections[i][0], seq.sections[i][1], bars[-1] - bars[0]))
    return out


def lane_figures(notes, seq):
    """Share of back-to-back sixteenth pairs that jump three lanes or more; share of close
    three-note groups (gaps of at most two steps) that change direction; share of the
    returning choruses' matched notes that get the lane they had the first time (the
    lowest over the returns, None where nothing returns)."""
    steps = [s for s, n in enumerate(notes) if n]
    pairs = [(a, b) for a, b in zip(steps, steps[1:]) if b - a == 1]
    jumps = sum(1 for a, b in pairs if abs(notes[a] - notes[b]) >= 3)
    groups = [(a, b, c) for a, b, c in zip(steps, steps[1:], steps[2:]) if b - a <= 2 and c - b <= 2]
    turns = sum(1 for a, b, c in groups if (notes[b] - notes[a]) * (notes[c] - notes[b]) < 0)
    same = []
    sections = melody_by_section(seq)
    choruses = [s for s in sections if s[0] == "chorus" and s[3]]
    if choruses:
        _, a0, b0, first = choruses[0]
        for _, a, b, later in choruses[1:]:
            span = min(b - a, b0 - a0)
            _, shift, _ = match(first, later, span)
            base = {s: k for s, k in first}
            pairs_matched = [(a0 + s, a + s) for s, k in later
                             if s < span and base.get(s) is not None and k - base[s] == shift
                             and notes[a0 + s] and notes[a + s]]
            if pairs_matched:
                same.append(sum(1 for x, y in pairs_matched if notes[x] == notes[y]) / len(pairs_matched))
    return {"jumps": jumps / len(pairs) if pairs else 0.0, "pairs": len(pairs),
            "turns": turns / len(groups) if groups else 0.0, "groups": len(groups),
            "hook_lanes": min(same) if same else None}


def whole_rate(notes, tempos):
    """Notes per second over the whole chart, from its first step to its last."""
    starts = clock.step_starts(tempos, len(notes))
    return sum(1 for n in notes if n) / (starts[-1] / 1000.0)


def onsets(wav):
    """Onset times in ms found by aubio (high-frequency content, hop 128) in a render."""
    out = subprocess.run(["aubioonset", "-i", wav, "-O", "hfc", "-H", "128", "-B", "512"], check=True,
                         capture_output=True, text=True).stdout
    return [1000.0 * float(x) for x in out.split()]


def near(times, onset_times, window=ONSET_WINDOW_MS):
    import bisect
    hits = 0
    for t in times:
        i = bisect.bisect_left(onset_times, t - window)
        hits += i < len(onset_times) and onset_times[i] <= t + window
    return hits


def onset_figures(notes, tempos, onset_times):
    """(share of the chart's notes within 30 ms of an onset, share of random moments over
    the same span that are: the chance a note would have by luck)."""
    starts = clock.step_starts(tempos, len(notes))
    times = [starts[s] for s, n in enumerate(notes) if n]
    rng = random.Random(23)
    moments = sorted(rng.uniform(times[0], times[-1]) for _ in range(4000))
    return near(times, onset_times) / len(times), near(moments, onset_times) / len(moments)


def measure(root, tool, render_folder):
    """Every figure above for the shipped tunes and charts, as printable lines. The tunes
    are rendered again through musicrender into `render_folder`."""
    import os

    import compose
    import midi
    import report
    import songs
    data = os.path.join(root, "game", "data")
    lines = []
    seqs = {t["code"]: compose.compose(t) for t in compose.TUNES}
    hits = {}
    forms = {}
    for tune in compose.TUNES:
        code, seq = tune["code"], seqs[tune["code"]]
        wav = os.path.join(render_folder, code.lower() + ".wav")
        subprocess.run([tool, "render", os.path.join(data, tune["music"]), wav], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        hits[code] = onsets(wav)
        back = returns(seq)
        peak, last = peak_section(seq)
        repeats, bars = report.repeated_bars(seq)
        starts = clock.step_starts(midi.step_tempos(seq), 4 * seq.meter * (sum(b for _, _, b in seq.sections) + 2))
        rises = builds(tool, wav, seq, starts)
        forms.setdefault(form_of(seq), []).append(code)
        lines.append("%s chorus returns %s; verse returns %s; repeated bars %d of %d (%.0f %%); highest note in "
                     "section %d, last chorus %d; builds %s" % (
                         code, " ".join("%.0f%%" % (100 * x) for x in back.get("chorus", [])),
                         " ".join("%.0f%%" % (100 * x) for x in back.get("verse", [])) or "-",
                         repeats, bars, 100.0 * repeats / bars, peak, last,
                         " ".join("%s@%d %+.1f dB" % r for r in rises) or "-"))
    lines.append("forms: %d different; %s" % (len(forms), "; ".join("%s: %s" % (" ".join(v), k)
                                                                     for k, v in forms.items())))
    for number, (code, level, hard) in sorted(songs.CHARTS.items()):
        with open(os.path.join(root, "content", "charts", "%02d.txt" % number), newline="") as f:
            _, notes, tempos, _ = report.parse_plain(f.read())
        lanes = lane_figures(notes, seqs[code])
        share, chance = onset_figures(notes, tempos, hits[code])
        lines.append("%02d %s L%d whole %.2f n/s; 3+ lane sixteenth jumps %.1f %% of %d; turns %.0f %% of %d; "
                     "hook lanes %s; aubio hfc within 30 ms %.1f %% (chance %.0f %%)" % (
                         number, code, level, whole_rate(notes, tempos), 100 * lanes["jumps"], lanes["pairs"],
                         100 * lanes["turns"], lanes["groups"],
                         "-" if lanes["hook_lanes"] is None else "%.0f %%" % (100 * lanes["hook_lanes"]),
                         100 * share, 100 * chance))
    return lines


if __name__ == "__main__":
    import os
    import sys
    import tempfile
    root = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        print("\n".join(measure(root, os.path.join(root, "build-content", "musicrender"), tmp)))
