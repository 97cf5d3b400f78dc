"""Figures of the charts and tunes as a player meets them.

Chart figures come from the chart text and the game's step clock (clock.py): notes per
second (mean over the span from the first note to the last, and the densest 2 seconds),
the longest run of notes on consecutive steps, the longest rest between two notes, the
share of the commonest gap, lane shares, how much denser the densest section is than the
lightest, and the difficulty figure. Sound figures come from the tune rendered through
the game's own sound code by musicrender: loudness, peak, clipped samples, and the share
of a chart's notes that sound within 2 ms of their step, and (recall.py) the share within
30 ms of an onset aubio finds in that render, beside the share of random moments that are.
"""

import collections
import os
import subprocess

import clock

LANES = "ZXCVB"


def parse_plain(text):
    """(header, notes, tempos, section_starts) of plain chart text as the generator writes it:
    five header lines, tempo entries `step,bpm`, note lines, blank lines between sections."""
    lines = text.replace("\r\n", "\n").split("\n")
    header = lines[:5]
    notes, tempos, sections = [], [], [0]
    for line in lines[5:]:
        if not line.strip():
            if notes and sections[-1] != len(notes):
                sections.append(len(notes))
            continue
        head = line.split(",")
        try:
            float(head[0])
            tempos.append((int(head[0]), int(head[1])))
            continue
        except ValueError:
            pass
        notes.extend(LANES.index(c.upper()) + 1 if c.upper() in LANES else 0 for c in line)
    return header, notes, tempos, sections


def difficulty(mean, peak, run):
    """One figure for how hard a chart plays: the mean density, the densest two seconds
    (where a chart is lost) and the longest run of sixteenths (stamina and reading)."""
    return round(0.6 * mean + 0.4 * peak + 0.08 * run, 2)


def chart_figures(notes, tempos, sections=None):
    starts = clock.step_starts(tempos, len(notes))
    steps = [s for s, n in enumerate(notes) if n]
    times = [starts[s] for s in steps]
    span = (times[-1] - times[0]) / 1000.0 if len(times) > 1 else 1.0
    mean = len(steps) / span
    peak, j = 0, 0
    for i in range(len(times)):
        while times[i] - times[j] >= 2000:
            j += 1
        peak = max(peak, i - j + 1)
    run = best_run = 1
    for a, b in zip(steps, steps[1:]):
        run = run + 1 if b - a == 1 else 1
        best_run = max(best_run, run)
    gaps = [b - a for a, b in zip(steps, steps[1:])]
    rests = [(starts[b] - starts[a]) / 1000.0 for a, b in zip(steps, steps[1:])]
    common = collections.Counter(gaps).most_common(1)[0][1] / len(gaps) if gaps else 1.0
    lanes = [sum(1 for s in steps if notes[s] == lane) / len(steps) for lane in range(1, 6)]
    fig = {
        "notes": len(steps), "mean": mean, "peak": peak / 2.0, "run": best_run, "rest": max(rests or [0]),
        "common_gap": common, "lanes": lanes, "seconds": starts[-1] / 1000.0,
    }
    fig["difficulty"] = difficulty(fig["mean"], fig["peak"], fig["run"])
    if sections:
        # Sections as (kind, first step, end step), or only their first steps; a break
        # (nearly empty by design) and anything shorter than four seconds is left out.
        if not isinstance(sections[0], tuple):
            bounds = sections + [len(notes)]
            sections = [(None, a, b) for a, b in zip(bounds, bounds[1:])]
        dens = []
        for kind, a, b in sections:
            secs = (starts[b] - starts[a]) / 1000.0
            if secs >= 4.0 and kind != "break":
                dens.append(sum(1 for s in steps if a <= s < b) / secs)
        fig["sections"] = dens
    return fig


def musicrender(tool, *args):
    out = subprocess.run([tool] + list(args), check=True, capture_output=True, text=True).stdout
    fig = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2:
            fig[parts[0]] = float(parts[1])
        elif parts and parts[0] == "section":
            fig.setdefault("sections", []).append(float(parts[2]))
    return fig


def tune_figures(tool, wav, section_ms, seq):
    """Loudness, peak and clipped samples of a render; the loudness of each section of four
    bars or more (quieter and louder sections), and how many of the melody's bars repeat an
    earlier bar exactly."""
    fig = musicrender(tool, "measure", wav, *["%d" % ms for ms in section_ms])
    long_enough = [lufs for lufs, (_, _, bars) in zip(fig.get("sections", []), seq.sections) if bars >= 4]
    fig["quietest"], fig["loudest"] = min(long_enough), max(long_enough)
    fig["repeats"], fig["bars"] = repeated_bars(seq)
    return fig


def repeated_bars(seq):
    """(bars whose melody repeats an earlier bar's exactly, bars with melody)."""
    import midi
    bar_ticks = 4 * seq.meter * midi.STEP_TICKS
    lead = next(p for p in seq.parts if p.name == "Lead")
    bars = {}
    for tick, key, _, _ in lead.notes:
        bars.setdefault(tick // bar_ticks, []).append((tick % bar_ticks, key))
    seen, repeats = set(), 0
    for bar in sorted(bars):
        content = tuple(bars[bar])
        repeats += content in seen
        seen.add(content)
    return repeats, len(bars)


def music_follow(notes, tempos, spans, found):
    """How closely a chart's section densities follow the sections' own music: the
    correlation, over the sections (breaks aside), of the chart's notes per second with the
    sounds per second a chart may follow there."""
    starts = clock.step_starts(tempos, len(notes))
    xs, ys = [], []
    for kind, a, b in spans:
        secs = (starts[b] - starts[a]) / 1000.0
        if kind == "break" or secs <= 0:
            continue
        xs.append(sum(1 for s in range(a, b) if notes[s]) / secs)
        ys.append(sum(1.0 if "melody" in found[s] else 0.5 for s in found if a <= s < b) / secs)
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in ys)
    return sxy / (sxx * syy) ** 0.5 if sxx and syy else 0.0


# How long after its end a note (its release and the reverb) still rings too loud to find
# the start of the next note of its group under it.
RINGING_MS = 1200

# The parts a chart may follow, as (channel, key) of the written file: the melody, the part
# that doubles it (it plays the melody's notes, struck or plucked), the timpani, and the
# kick, snares, claps, side stick, timbales and high conga of the drums.
SOURCE_DRUMS = {35, 36, 37, 38, 39, 40, 63, 65, 66}


def is_source(channel, key):
    return channel in (0, 5, 6) or (channel == 9 and key in SOURCE_DRUMS)


def audibility_figures(tool, source_mid, mix_wav, chart_path, workdir):
    """How loud the parts a chart follows are against the whole mix, in the 60 ms from each
    note's step: they are rendered alone and compared with the render of the tune."""
    import midi
    sources_mid = os.path.join(workdir, "sources.mid")
    sources_wav = os.path.join(workdir, "sources.wav")
    midi.filter_notes(source_mid, sources_mid, lambda channel, key, tick, on: is_source(channel, key))
    subprocess.run([tool, "render", sources_mid, sources_wav], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    fig = musicrender(tool, "audibility", sources_wav, mix_wav, chart_path)
    return {"audible": fig["audible"] / fig["notes"], "quietest": fig["lowest_db"]}


def start_offsets(tool, seq, steps, source_mid, chart_path, workdir):
    """When the notes of `steps` really start to sound, in ms from each step's start: the
    tune is rendered with all its notes and again without the notes of some of the steps;
    the synthesizer adds its voices and is deterministic, so the difference holds only
    those notes. The steps are taken in groups whose notes (with their release and reverb)
    have died away before the next one starts. Returns {step: offset or None}."""
    import midi
    grid = midi.StepGrid(seq, max(steps) + 1)
    ends = {}
    for part in seq.parts:
        for tick, _, _, length in part.notes:
            if tick % midi.STEP_TICKS == 0:
                step = tick // midi.STEP_TICKS
                ends[step] = max(ends.get(step, 0), grid.ms(tick + length) + RINGING_MS)
    groups = []  # [when the last note has died away, steps]
    for s in sorted(steps):
        begin = grid.ms(s * midi.STEP_TICKS)
        group = next((g for g in groups if g[0] <= begin - 50), None)
        if group is None:
            group = [0, []]
            groups.append(group)
        group[0] = ends.get(s, begin + RINGING_MS)
        group[1].append(s)
    everything = os.path.join(workdir, "with.wav")
    subprocess.run([tool, "render", source_mid, everything], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    offsets = {}
    for _, group in groups:
        removed = {s * midi.FILE_STEP for s in group}
        without_mid = os.path.join(workdir, "without.mid")
        without_wav = os.path.join(workdir, "without.wav")

        def keep(channel, key, tick, on, removed=removed):
            # A note-on written up to 8 ticks (its part's lead, 2 or 3.5 ms, and its
            # rounding) before a step's start belongs to that step.
            return not any(0 <= t - tick <= 8 for t in removed) if on else True
        midi.filter_notes(source_mid, without_mid, keep)
        subprocess.run([tool, "render", without_mid, without_wav], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        out = subprocess.run([tool, "starts", everything, without_wav, chart_path] + [str(s) for s in group],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            step, value = line.split()
            offsets[int(step)] = None if value == "none" else float(value)
    # A note whose start hid under the ringing of its group is measured alone: the tune
    # without just that note, rendered up to 50 ms past it (the render is the same as the
    # whole one up to there).
    for s in sorted(s for s, o in offsets.items() if o is None or abs(o) > 2.0):
        at, cut = s * midi.FILE_STEP, grid.ms(s * midi.STEP_TICKS) + 50

        def keep(channel, key, tick, on, at=at, cut=cut):
            return not (on and (0 <= at - tick <= 8 or grid.ms_of_file_tick(tick) > cut))
        without_mid = os.path.join(workdir, "without.mid")
        without_wav = os.path.join(workdir, "without.wav")
        midi.filter_notes(source_mid, without_mid, keep)
        subprocess.run([tool, "render", without_mid, without_wav], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        out = subprocess.run([tool, "starts", everything, without_wav, chart_path, str(s)], check=True,
                             capture_output=True, text=True).stdout.split()
        offsets[s] = None if out[1] == "none" else float(out[1])
    return offsets


def start_figures(offsets, notes):
    measured = [offsets.get(s) for s, n in enumerate(notes) if n]
    sounded = [o for o in measured if o is not None]
    return {"within2": sum(1 for o in sounded if abs(o) <= 2.0) / len(measured),
            "earliest": min(sounded), "latest": max(sounded)}


CHART_HEAD = ("| Chart | Song | Level | Notes | Notes/s | Notes/s, whole chart | 2 s peak | Longest run | "
              "Longest rest (s) | Lanes Z/X/C/V/B (%) | Sixteenth pairs leaping 3+ lanes | "
              "Close groups turning | Hook notes on their first lanes | Densest / lightest section | "
              "Sections against their music | Difficulty | Onset within 30 ms (chance) | "
              "Followed part under the mix (dB, worst) | Sounds within 2 ms | Start (ms, earliest to latest) |")
CHART_RULE = "|" + "---|" * 20
TUNE_HEAD = ("| Tune | Music | Length (s) | Loudness (LUFS) | Peak (dBFS) | Clipped samples | "
             "Sections (LUFS, quietest to loudest) | Melody bars repeating an earlier bar | Form | "
             "Returning choruses (notes as the first) | Returning verses | Highest note | Build into a chorus |")
TUNE_RULE = "|" + "---|" * 13


def section_ratio(fig):
    """The densest section against the lightest one that has notes; breaks aside."""
    dens = [d for d in fig.get("sections", []) if d > 0]
    return max(dens) / min(dens) if dens else 0.0


def percent(x):
    return "-" if x is None else "%.0f %%" % (100 * x)


def chart_row(number, code, level, fig):
    return ("| %02d | %s | %d | %d | %.2f | %.2f | %.1f | %d | %.2f | %s | %.1f %% | %.0f %% | %s | %.1f | %.2f | %.2f | "
            "%.0f %% (%.0f %%) | %.1f | %.0f %% | %.1f to %.1f |") % (
        number, code, level, fig["notes"], fig["mean"], fig["whole"], fig["peak"], fig["run"], fig["rest"],
        "/".join("%.0f" % (100 * x) for x in fig["lanes"]), 100 * fig["jumps"], 100 * fig["turns"],
        percent(fig["hook_lanes"]), section_ratio(fig), fig["follows"], fig["difficulty"], 100 * fig["onsets"],
        100 * fig["chance"], -fig["quietest"], 100 * fig["within2"], fig["earliest"], fig["latest"])


def tune_row(code, music, fig):
    rise = max(fig["builds"], key=lambda b: b[2]) if fig["builds"] else None
    return "| %s | %s | %.1f | %.1f | %.1f | %d | %.1f to %.1f | %d of %d | %s | %s | %s | %s | %s |" % (
        code, music, fig["seconds"], fig["lufs"], fig["peak_dbfs"], fig["clipped"], fig["quietest"], fig["loudest"],
        fig["repeats"], fig["bars"], fig["form"], ", ".join(percent(x) for x in fig["returns"].get("chorus", [])) or "-",
        ", ".join(percent(x) for x in fig["returns"].get("verse", [])) or "-", fig["peak_in"],
        "-" if rise is None else "%s at bar %d: %+.1f dB" % rise)


BEGIN, END = "<!-- content report: written by scripts/make-content -->", "<!-- end of the content report -->"


def put_into(path, text):
    """Replaces the report between its two markers in a Markdown file."""
    with open(path) as f:
        doc = f.read()
    if BEGIN not in doc or END not in doc:
        raise SystemExit(path + ": no place for the content report (its markers are missing)")
    head, rest = doc.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w") as f:
        f.write(head + BEGIN + "\n\n" + text + "\n" + END + tail)
