#!/usr/bin/env python3
"""Builds everything the game ships: pictures, effects, tunes, charts and texts.

Usage: build.py [REPO_ROOT] [--only PART[,PART...]]

Parts, in the order they run:
  title     game/data/title.png
  effects   game/wav/01.wav, 02.wav, 03.wav
  music     six tunes as game/data/*.mid; two tunes as game/data/*.mp3, rendered from
            their MIDI (kept as content/music/*.mid) through the game's own sound code
            (musicrender) and lame. Every part's level and every tune's loudness is set
            from renders on that path; the figures go to content/music/levels.txt
  charts    content/charts/NN.txt (plain) encoded with game/vqchart to game/data/NN.sdx
  report    the content report: chart and tune figures measured on the shipped files,
            printed, written to content/report.md and put into docs/SONGS.md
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
import clock  # noqa: E402
import compose  # noqa: E402
import effects  # noqa: E402
import icons  # noqa: E402
import midi  # noqa: E402
import mixing  # noqa: E402
import pictures  # noqa: E402
import recall  # noqa: E402
import report  # noqa: E402
import songs  # noqa: E402



def tune_of(code):
    return next(t for t in compose.TUNES if t["code"] == code)


def data(root, *names):
    return os.path.join(root, "game", "data", *names)


def build_title(root):
    pictures.title_band(data(root, "title.png"))


def build_effects(root):
    effects.make_effects(os.path.join(root, "game", "wav"))


def musicrender(root):
    for folder in ("build-content", "build"):
        tool = os.path.join(root, folder, "musicrender")
        if os.access(tool, os.X_OK):
            return tool
    raise SystemExit("musicrender is not built (scripts/make-content builds it)")


def renders(root):
    """Where the game-path renders of the shipped tunes are kept between parts."""
    folder = os.path.join(root, "build-content", "renders")
    os.makedirs(folder, exist_ok=True)
    return folder


def midi_source(root, tune):
    """The MIDI file a tune's music is: the music itself, or the one its MP3 is made from."""
    name = tune["music"]
    return data(root, name) if name.endswith(".mid") else os.path.join(root, "content", "music",
                                                                        tune["code"].lower() + ".mid")


def section_ms(seq, total):
    starts = clock.step_starts(midi.step_tempos(seq), total)
    return [starts[first * 4 * seq.meter] for _, first, _ in seq.sections]


def build_music(root):
    music_src = os.path.join(root, "content", "music")
    os.makedirs(music_src, exist_ok=True)
    report = ["# code  file      seconds  LUFS    peak dBFS  clipped  expression  (game-path render, musicrender)"]
    with tempfile.TemporaryDirectory() as tmp:
        renderer = mixing.Renderer(musicrender(root), tmp)
        for tune in compose.TUNES:
            seq = compose.compose(tune)
            total = charts.total_steps(seq)
            starts = clock.step_starts(midi.step_tempos(seq), total)
            music_seconds = starts[-1] / 1000.0
            if not 90 <= music_seconds <= 150:
                raise SystemExit("%s lasts %.1f s" % (tune["code"], music_seconds))
            name = tune["music"]
            code = tune["code"].lower()
            mid = midi_source(root, tune)
            wav = os.path.join(renders(root), code + ".wav")
            mixing.balance(seq, total, midi.write_smf, renderer)
            expression = mixing.level(seq, total, midi.write_smf, renderer, mid, wav)
            if name.endswith(".mp3"):
                mixing.encode_mp3(renderer, wav, data(root, name), tmp)
                renderer.render(data(root, name), wav)
            fig = renderer.measure(wav)
            mixing.check(tune["code"], fig)
            report.append("%-5s %-9s %7.1f %7.2f %8.2f %8d %8d" % (tune["code"], name, fig["seconds"], fig["lufs"],
                                                                fig["peak_dbfs"], fig["clipped"], expression))
            print(report[-1], flush=True)
    with open(os.path.join(music_src, "levels.txt"), "w") as f:
        f.write("\n".join(report) + "\n")


def chart_header(code, hard):
    tune = tune_of(code)
    return [songs.chart_title(code, hard), tune["music"], songs.BACKGROUNDS.get(code, ""),
            songs.NOTE_PICTURES.get(code, ""), "%s by %s" % (songs.TEXTS[code][1], songs.TEXTS[code][2])]


def section_bars(seq):
    return [first for _, first, _ in seq.sections]


def heard_steps(root, tune, seq):
    """The steps of a tune within 30 ms of an onset that aubio finds in its game-path render:
    the places where a chart note lands on a sound with an attack."""
    wav = os.path.join(renders(root), tune["code"].lower() + ".wav")
    subprocess.run([musicrender(root), "render", data(root, tune["music"]), wav], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    onsets = recall.onsets(wav)
    total = charts.total_steps(seq)
    starts = clock.step_starts(midi.step_tempos(seq), total)
    return {s for s in range(total) if recall.near([starts[s]], onsets)}


def build_charts(root):
    out_dir = os.path.join(root, "content", "charts")
    os.makedirs(out_dir, exist_ok=True)
    vqchart = os.path.join(root, "game", "vqchart")
    seqs, heard = {}, {}
    summary = ["# chart code level steps notes difficulty"]
    for number, (code, level, hard) in sorted(songs.CHARTS.items()):
        tune = tune_of(code)
        seq = seqs.setdefault(code, compose.compose(tune))
        if code not in heard:
            heard[code] = heard_steps(root, tune, seq)
        notes, tempos = charts.derive(seq, tune, level, heard[code])
        text = charts.plain_text(chart_header(code, hard), notes, tempos, 4 * tune["meter"], section_bars(seq))
        plain = os.path.join(out_dir, "%02d.txt" % number)
        with open(plain, "w", newline="") as f:
            f.write(text)
        subprocess.run([vqchart, "encode", plain, data(root, "%02d.sdx" % number)], check=True,
                       stdout=subprocess.DEVNULL)
        fig = report.chart_figures(notes, tempos)
        summary.append("%02d    %s  %d     %4d  %4d  %.2f" % (number, code, level, len(notes), fig["notes"],
                                                            fig["difficulty"]))
    subprocess.run([vqchart, "check"] + [data(root, "%02d.sdx" % n) for n in sorted(songs.CHARTS)], check=True,
                   stdout=subprocess.DEVNULL)
    text = "\n".join(summary) + "\n"
    print(text, end="")


def tune_memory(tool, wav, seq):
    """What a player can take home from a tune: its form, how much of the first chorus and
    verse comes back, where its highest note is, and how much a section builds into a chorus."""
    where, last = recall.peak_section(seq)
    starts = clock.step_starts(midi.step_tempos(seq), charts.total_steps(seq))
    kind = seq.sections[where][0]
    return {"form": recall.form_of(seq), "returns": recall.returns(seq),
            "peak_in": "last chorus" if where == last else "%s at bar %d" % (kind, seq.sections[where][1]),
            "builds": recall.builds(tool, wav, seq, starts)}


def build_report(root):
    tool = musicrender(root)
    out_dir = os.path.join(root, "content", "charts")
    seqs = {tune["code"]: compose.compose(tune) for tune in compose.TUNES}
    tune_rows, chart_rows = [report.TUNE_HEAD, report.TUNE_RULE], [report.CHART_HEAD, report.CHART_RULE]
    hits = {}
    for tune in compose.TUNES:
        seq = seqs[tune["code"]]
        wav = os.path.join(renders(root), tune["code"].lower() + ".wav")
        subprocess.run([tool, "render", data(root, tune["music"]), wav], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        fig = report.tune_figures(tool, wav, section_ms(seq, charts.total_steps(seq)), seq)
        fig.update(tune_memory(tool, wav, seq))
        hits[tune["code"]] = recall.onsets(wav)
        tune_rows.append(report.tune_row(tune["code"], tune["music"], fig))
    charted = {}
    for number, (code, level, hard) in sorted(songs.CHARTS.items()):
        with open(os.path.join(out_dir, "%02d.txt" % number), newline="") as f:
            charted[number] = report.parse_plain(f.read())[1]
    with tempfile.TemporaryDirectory() as tmp:
        # When every charted note starts to sound, once per tune for both its charts.
        offsets = {}
        for tune in compose.TUNES:
            numbers = [n for n, (code, _, _) in songs.CHARTS.items() if code == tune["code"]]
            steps = {s for n in numbers for s, lane in enumerate(charted[n]) if lane}
            offsets[tune["code"]] = report.start_offsets(tool, seqs[tune["code"]], steps, midi_source(root, tune),
                                                         data(root, "%02d.sdx" % numbers[0]), tmp)
        for number, (code, level, hard) in sorted(songs.CHARTS.items()):
            with open(os.path.join(out_dir, "%02d.txt" % number), newline="") as f:
                _, notes, tempos, _ = report.parse_plain(f.read())
            fig = report.chart_figures(notes, tempos, charts.section_spans(seqs[code]))
            wav = os.path.join(renders(root), code.lower() + ".wav")
            sdx = data(root, "%02d.sdx" % number)
            source = midi_source(root, tune_of(code))
            seq = seqs[code]
            fig.update(recall.lane_figures(notes, seq))
            fig["whole"] = recall.whole_rate(notes, tempos)
            fig["follows"] = report.music_follow(notes, tempos, charts.section_spans(seq),
                                                 charts.sources(seq, tune_of(code)))
            fig["onsets"], fig["chance"] = recall.onset_figures(notes, tempos, hits[code])
            fig.update(report.audibility_figures(tool, source, wav, sdx, tmp))
            fig.update(report.start_figures(offsets[code], notes))
            chart_rows.append(report.chart_row(number, code, level, fig))
            print(chart_rows[-1], flush=True)
    text = "\n".join(chart_rows) + "\n\n" + "\n".join(tune_rows) + "\n"
    with open(os.path.join(root, "content", "report.md"), "w") as f:
        f.write(text)
    report.put_into(os.path.join(root, "docs", "SONGS.md"), text)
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
    "report": build_report,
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
