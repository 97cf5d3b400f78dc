#!/usr/bin/env python3
"""Sonograms (frequency against time) of the game-path renders of the tunes, with their
sections marked, for looking at a tune's form as a whole: where the parts come in, where a section builds,
whether a chorus comes back. Reads the renders the content build keeps in
build-content/renders/ (scripts/make-content makes them) and writes one PNG per tune.

    python3 tools/content/sonograms.py OUTDIR [CODE...]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import charts  # noqa: E402
import clock  # noqa: E402
import compose  # noqa: E402
import midi  # noqa: E402

WIDTH, HEIGHT = 1600, 300
COLOURS = {"intro": "white", "verse": "cyan", "pre": "orange", "chorus": "red", "bridge": "lime",
           "break": "yellow", "outro": "white"}


def section_marks(tune):
    """(kind, start in seconds) of every section of the tune, on the game's step clock."""
    seq = compose.compose(tune)
    starts = clock.step_starts(midi.step_tempos(seq), charts.total_steps(seq))
    steps_per_bar = 4 * seq.meter
    return [(kind, starts[first * steps_per_bar] / 1000.0) for kind, first, _ in seq.sections]


def draw(tune, render, out):
    seconds = float(subprocess.run(["soxi", "-D", render], check=True, capture_output=True, text=True).stdout)
    plain = out + ".plain.png"
    subprocess.run(["sox", render, "-n", "remix", "1,2", "rate", "16k", "spectrogram", "-x", str(WIDTH),
                    "-y", str(HEIGHT), "-z", "90", "-t", "%s %s" % (tune["code"], tune["music"]), "-o", plain],
                   check=True)
    # sox puts the plot 58 pixels in from the left of its picture and 42 down from the top.
    left, top = 58, 42
    draws = []
    for kind, at in section_marks(tune):
        x = left + at / seconds * WIDTH
        colour = COLOURS.get(kind, "white")
        draws += ["-stroke", colour, "-draw", "line %.1f,%d %.1f,%d" % (x, top, x, top + HEIGHT),
                  "-stroke", "none", "-fill", colour, "-draw", "text %.1f,%d '%s'" % (x + 3, top + 14, kind)]
    subprocess.run(["convert", plain, "-pointsize", "13"] + draws + [out], check=True)
    os.remove(plain)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    out_dir, wanted = sys.argv[1], {c.upper() for c in sys.argv[2:]}
    root = os.path.normpath(os.path.join(HERE, "..", ".."))
    os.makedirs(out_dir, exist_ok=True)
    for tune in compose.TUNES:
        if wanted and tune["code"] not in wanted:
            continue
        render = os.path.join(root, "build-content", "renders", tune["code"].lower() + ".wav")
        if not os.path.exists(render):
            raise SystemExit("%s is missing: scripts/make-content renders the tunes" % render)
        out = os.path.join(out_dir, tune["code"].lower() + ".png")
        draw(tune, render, out)
        print(out)


if __name__ == "__main__":
    main()
