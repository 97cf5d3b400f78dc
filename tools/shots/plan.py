"""What tools/shots/play_frames.sh plays and when it takes pictures, for one shipped chart.

The notes are the shipped chart's own (game/data/NN.sdx, decoded by the chart tool); the
chorus positions come from the tune's composition (tools/content compose.py), each chart
step being a sixteenth of the tune from its count-in bar on. A perfect player presses each
note's lane on the note's own step and lets go on the next one; a picture is taken at
chosen steps by holding the game on that step's frame (tests/e2e/pad_game.cpp's `hold`).

    plan.py ROOT VQCHART NN docs OUTDIR
        one picture in the middle of the chart's first chorus
    plan.py ROOT VQCHART NN chorus OUTDIR [EVERY_MS]
        pictures about every EVERY_MS (250) ms over the first four bars of the first and
        of the last chorus

Writes into OUTDIR: meta.sh (shell assignments: the catalogue song, the moves that reach
it in the song list, title, chart number, steps per bar, the last step played, choruses), commands.txt (the pad's `at` commands, in step order) and
shots.txt (one line per picture: step, the notes judged before it, file name, label).
"""
import os
import shlex
import subprocess
import sys

# The pad's buttons of lanes 1..5 during a song (README's controller table).
LANE_BUTTONS = ["dpleft", "dpup", "dpright", "south", "east"]
# Steps before a chart's end at which the play of the pictures stops, past the last one.
PLAY_ON_STEPS = 8
# A note's judgement shows for 500 ms (play/Judgement.h): a picture shows it when a note was
# struck shortly before.
JUDGE_TEXT_MS = 500
# Steps of the playfield: notes from 3 steps past the rings to 16 steps ahead of them.
VISIBLE_AHEAD = 16


def fail(message):
    sys.stderr.write("plan.py: %s\n" % message)
    sys.exit(1)


def load_content(root):
    sys.path.insert(0, os.path.join(root, "tools", "content"))
    import compose
    import report
    import songs
    import tunes
    return compose, report, songs, tunes


def step_lengths(tempos, total):
    """Milliseconds of each step 0..total-1 as the game's clock times them (15000 / BPM)."""
    lengths, bpm, entries = [], 0, dict(tempos)
    for step in range(total):
        bpm = entries.get(step, bpm)
        lengths.append(15000.0 / max(bpm, 1))
    return lengths


def catalogue_index(songs, number):
    code, _, hard = songs.CHARTS[number]
    normal = songs.CODES.index(code)
    return songs.HARD_TWIN[normal] if hard else normal, code


def choruses(compose, tunes, code):
    tune = next((t for t in tunes.TUNES if t["code"] == code), None)
    if tune is None:
        fail("no tune %s in tools/content/tunes.py" % code)
    seq = compose.compose(tune)
    found = [(first, bars) for kind, first, bars in seq.sections if kind == "chorus"]
    if not found:
        fail("tune %s has no chorus" % code)
    return found, 4 * seq.meter


def docs_step(notes, lengths, first, bars, spb):
    """A step in the middle bar of the chorus where a judgement shows, a note reaches the
    rings and the most notes are on their way."""
    middle = (first + bars // 2) * spb
    best = None
    for step in range(middle - spb // 2, middle + spb // 2):
        judged = any(notes[s] for s in range(step - 3, step)
                     if sum(lengths[s:step]) < JUDGE_TEXT_MS - 100)
        ahead = sum(1 for s in range(step, min(step + VISIBLE_AHEAD, len(notes))) if notes[s])
        rank = (judged, ahead + 2 * (notes[step] > 0), -abs(step - middle))
        if best is None or rank > best[0]:
            best = (rank, step)
    return best[1]


def chorus_steps(first, spb, lengths, every_ms):
    """Steps every_ms apart (a whole divisor of the bar, nearest in time) over four bars."""
    start = first * spb
    step_ms = lengths[min(start, len(lengths) - 1)]
    divisors = [k for k in range(1, spb + 1) if spb % k == 0]
    every = min(divisors, key=lambda k: (abs(k * step_ms - every_ms), k))
    return [start + i for i in range(0, 4 * spb, every)], every


def main(argv):
    if len(argv) < 6 or argv[4] not in ("docs", "chorus"):
        fail("usage: plan.py ROOT VQCHART NN docs|chorus OUTDIR [EVERY_MS]")
    root, vqchart, number, mode, out = argv[1], argv[2], int(argv[3]), argv[4], argv[5]
    every_ms = float(argv[6]) if len(argv) > 6 else 250.0
    compose, report, songs, tunes = load_content(root)
    if number not in songs.CHARTS:
        fail("no chart %02d in tools/content/songs.py" % number)

    chart = os.path.join(root, "game", "data", "%02d.sdx" % number)
    decoded = subprocess.run([vqchart, "decode", chart], capture_output=True, text=True)
    if decoded.returncode != 0:
        fail("%s cannot be decoded: %s" % (chart, decoded.stderr.strip()))
    header, notes, tempos, _ = report.parse_plain(decoded.stdout)
    lengths = step_lengths(tempos, len(notes))
    song, code = catalogue_index(songs, number)
    found, spb = choruses(compose, tunes, code)
    if found[-1][0] * spb + 4 * spb > len(notes):
        fail("chart %02d (%d steps) ends before its last chorus at bar %d: is the chart from "
             "another composition than tools/content?" % (number, len(notes), found[-1][0]))

    shots = []  # (step, file name, label)
    if mode == "docs":
        first, bars = found[0]
        step = docs_step(notes, lengths, first, bars, spb)
        shots.append((step, "%02d.png" % number, "%02d %s" % (number, header[0])))
    else:
        for name, (first, _) in (("first", found[0]), ("last", found[-1])):
            steps, every = chorus_steps(first, spb, lengths, every_ms)
            for step in steps:
                bar, beat = divmod(step - first * spb, spb)
                shots.append((step, "%s-%04d.png" % (name, step),
                              "%s chorus bar %d +%d (step %d)" % (name, bar + 1, beat, step)))
    last_step = min(max(s for s, _, _ in shots) + PLAY_ON_STEPS, len(notes) - 1)

    # The pad's script in step order: a picture's hold first, so that its frame shows the
    # step before anything is pressed on it; presses and releases after.
    timed = []
    for step, _, _ in shots:
        timed.append((step, 0, "hold"))
    for step in range(1, last_step + 1):
        lane = notes[step]
        if not lane:
            continue
        if step + 1 < len(notes) and notes[step + 1] == lane:
            sys.stderr.write("plan.py: chart %02d: lane %d has notes on steps %d and %d: the "
                             "pad lets go on the next step, so the second is missed\n"
                             % (number, lane, step, step + 1))
        timed.append((step, 2, "press " + LANE_BUTTONS[lane - 1]))
        timed.append((step + 1, 1, "release " + LANE_BUTTONS[lane - 1]))
    timed.sort()

    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "commands.txt"), "w") as f:
        f.writelines("at %d %s\n" % (step, command) for step, _, command in timed)
    # With each picture, the notes judged by its frame: those before its step.
    with open(os.path.join(out, "shots.txt"), "w") as f:
        f.writelines("%d %d %s %s\n" % (step, sum(1 for n in notes[1:step] if n), name, label)
                     for step, name, label in shots)
    # The song list offers all sixteen songs from catalogue index 0: moves to the right or
    # (negative) to the left, whichever is shorter.
    moves = song if song <= 8 else song - 16
    meta = {
        "SONG": song, "MOVES": moves, "TITLE": header[0], "CHART": "%02d" % number,
        "SPB": spb, "LAST_STEP": last_step,
        "CHORUSES": " ".join("%d+%d" % c for c in found),
    }
    with open(os.path.join(out, "meta.sh"), "w") as f:
        f.writelines("%s=%s\n" % (k, shlex.quote(str(v))) for k, v in meta.items())


if __name__ == "__main__":
    main(sys.argv)
