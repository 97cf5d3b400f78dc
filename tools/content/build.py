#!/usr/bin/env python3
"""Builds everything the game ships: pictures, effects, tunes, charts and texts.

Usage: build.py [REPO_ROOT] [--only PART[,PART...]]

Parts, in the order they run:
  title     game/data/title.png
  effects   game/wav/01.wav, 02.wav, 03.wav
  music     six tunes as game/data/*.mid; two tunes as game/data/*.mp3, rendered from
            their MIDI (kept as content/music/*.mid) with fluidsynth and lame; every tune
            is checked with sox and the figures go to content/music/levels.txt
  charts    content/charts/NN.txt (plain) encoded with game/vqchart to game/data/NN.sdx
  pictures  banners, backgrounds, note pictures and docs/contact-sheet.png
  texts     src/records/ProductTexts.cpp
  icons     packaging/icons/hicolor/*/apps/vellquillonde.png, from the title art

Every part writes the same bytes on every run: fixed seeds, no timestamps.
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import charts  # noqa: E402
import compose  # noqa: E402
import effects  # noqa: E402
import icons  # noqa: E402
import midi  # noqa: E402
import pictures  # noqa: E402
import songs  # noqa: E402

SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]


def tune_of(code):
    return next(t for t in compose.TUNES if t["code"] == code)


def data(root, *names):
    return os.path.join(root, "game", "data", *names)


def build_title(root):
    pictures.title_band(data(root, "title.png"))


def build_effects(root):
    effects.make_effects(os.path.join(root, "game", "wav"))


def soundfont():
    for sf in SOUNDFONTS:
        if os.path.exists(sf):
            return sf
    raise SystemExit("no General MIDI soundfont found (install fluid-soundfont-gm)")


def render(mid, wav):
    """Renders a MIDI file to WAV; a render that comes out too hot is made again quieter."""
    gain = 0.35
    for _ in range(6):
        subprocess.run(["fluidsynth", "-ni", "-q", "-g", "%.3f" % gain, "-r", "44100", "-F", wav, soundfont(), mid],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peak = sox_figures(wav)[1]
        if peak < 0.95:
            return gain
        gain = round(gain * 0.8 / peak, 3)
    raise SystemExit(mid + ": still too loud at gain %.3f" % gain)


def sox_figures(wav):
    """Length in seconds, peak and RMS amplitude (full scale = 1) as sox measures them."""
    out = subprocess.run(["sox", wav, "-n", "stat"], check=True, capture_output=True, text=True).stderr
    fig = {}
    for line in out.splitlines():
        name, _, value = line.partition(":")
        fig[name.strip()] = value.strip()
    peak = max(abs(float(fig["Maximum amplitude"])), abs(float(fig["Minimum amplitude"])))
    return float(fig["Length (seconds)"]), peak, float(fig["RMS     amplitude"])


def build_music(root):
    music_src = os.path.join(root, "content", "music")
    os.makedirs(music_src, exist_ok=True)
    report = ["# code  file      music(s)  rendered(s)  peak    rms     gain  (sox stat of a fluidsynth render)"]
    with tempfile.TemporaryDirectory() as tmp:
        for tune in compose.TUNES:
            seq = compose.compose(tune)
            music_seconds = seq.seconds_at(seq.end_tick())
            if not 90 <= music_seconds <= 150:
                raise SystemExit("%s lasts %.1f s" % (tune["code"], music_seconds))
            name = tune["music"]
            wav = os.path.join(tmp, tune["code"] + ".wav")
            if name.endswith(".mid"):
                mid = data(root, name)
                midi.write_smf(mid, seq)
                gain = render(mid, wav)
                checked = wav
            else:
                mid = os.path.join(music_src, tune["code"].lower() + ".mid")
                midi.write_smf(mid, seq)
                raw = os.path.join(tmp, "raw.wav")
                gain = render(mid, raw)
                subprocess.run(["sox", "-D", raw, wav, "gain", "-n", "-1"], check=True)
                subprocess.run(["lame", "--quiet", "-b", "192", "-q", "2", wav, data(root, name)], check=True)
                checked = os.path.join(tmp, "decoded.wav")
                subprocess.run(["lame", "--quiet", "--decode", data(root, name), checked], check=True)
            length, peak, rms = sox_figures(checked)
            if peak >= 0.999 or rms < 0.01:
                raise SystemExit("%s: peak %.3f rms %.3f" % (tune["code"], peak, rms))
            report.append("%-5s %-9s %8.1f %11.1f %8.3f %7.3f  %.3f" % (tune["code"], name, music_seconds, length,
                                                                     peak, rms, gain))
    text = "\n".join(report) + "\n"
    with open(os.path.join(music_src, "levels.txt"), "w") as f:
        f.write(text)
    print(text, end="")


def chart_header(code, hard):
    tune = tune_of(code)
    return [songs.chart_title(code, hard), tune["music"], songs.BACKGROUNDS.get(code, ""),
            songs.NOTE_PICTURES.get(code, ""), "%s by %s" % (songs.TEXTS[code][1], songs.TEXTS[code][2])]


def section_bars(tune):
    bars, bar = [], 1
    for section in tune["form"]:
        bars.append(bar)
        bar += section[1]
    return bars


def build_charts(root):
    out_dir = os.path.join(root, "content", "charts")
    os.makedirs(out_dir, exist_ok=True)
    vqchart = os.path.join(root, "game", "vqchart")
    seqs = {}
    summary = ["# chart code level steps notes notes/s"]
    for number, (code, level, hard) in sorted(songs.CHARTS.items()):
        tune = tune_of(code)
        seq = seqs.setdefault(code, compose.compose(tune))
        notes, tempos = charts.derive(seq, level)
        text = charts.plain_text(chart_header(code, hard), notes, tempos, 4 * tune["meter"], section_bars(tune))
        plain = os.path.join(out_dir, "%02d.txt" % number)
        with open(plain, "w", newline="") as f:
            f.write(text)
        subprocess.run([vqchart, "encode", plain, data(root, "%02d.sdx" % number)], check=True,
                       stdout=subprocess.DEVNULL)
        summary.append("%02d    %s  %d     %4d  %4d  %.2f" % (number, code, level, len(notes),
                                                            sum(1 for n in notes if n), charts.density(seq, notes)))
    subprocess.run([vqchart, "check"] + [data(root, "%02d.sdx" % n) for n in sorted(songs.CHARTS)], check=True,
                   stdout=subprocess.DEVNULL)
    text = "\n".join(summary) + "\n"
    with open(os.path.join(out_dir, "densities.txt"), "w") as f:
        f.write(text)
    print(text, end="")


def build_pictures(root):
    pictures.make_all(root)


def build_texts(root):
    with open(os.path.join(root, "src", "records", "ProductTexts.cpp"), "w") as f:
        f.write(songs.product_texts_cpp())


PARTS = {
    "title": build_title,
    "effects": build_effects,
    "music": build_music,
    "charts": build_charts,
    "pictures": build_pictures,
    "texts": build_texts,
    "icons": icons.make_icons,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root", nargs="?", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    wanted = [p for p in args.only.split(",") if p] or list(PARTS)
    for name in wanted:
        print("content:", name, flush=True)
        PARTS[name](args.root)


if __name__ == "__main__":
    main()
