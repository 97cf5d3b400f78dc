#!/usr/bin/env bash
# Song play on the real window under Xvfb, with the game's own sound (SDL's disk audio
# driver, written to /dev/null at the pace of a real device). For each build folder given,
# in rounds that alternate the builds (paired, interleaved runs):
#  - music: end of the ready wait to the step clock's start, and music start minus clock
#    start, for a MIDI note at time 0 and for a shipped MP3 song;
#  - play: CPU share of one core during a MIDI and an MP3 song, judgement lateness and
#    the frame hand-over;
#  - songs: resident memory after each of ten shipped songs;
#  - load: the time the platform takes to open three MIDI songs and an MP3 song in turn;
#  - own (only when asked for): a player's own song (the muldjord songs that
#    scripts/install-deps installs): music start minus where its chart puts it on the step
#    clock, and resident memory, for chaos_god's Expert chart (no lead-in) and armygeddon's
#    (a lead-in: the clock starts before the music), left after 64 steps; with -p, the whole
#    of chaos_god's Expert chart played by a perfect player (every press 10 ms into its
#    step), with its judgements;
#  - long (only when asked for): the figures of "music" (and the memory: before the song,
#    its peak, one second after it) for an hour-long MP3 (the shipped aia.mp3's frames,
#    then silence) and a 20 MiB MIDI file of 16 tracks of short notes, made by
#    bench/long_music.cpp.
# Prints every run, then per build the median of each figure over the rounds, and the
# median of the paired ratios against the first build.
# With -o, the player's settings file sets that audio offset (milliseconds): the step clock
# then starts that much after the music, and music start minus clock start is its negative.
# Usage: bench/play_realwindow.sh [-n rounds] [-s seconds] [-m "modes"] [-o offset] [-p] build_folder...
#        (default: 7 rounds, 30 s of play, all of "music play songs load", build/, no offset)
set -euo pipefail
ROUNDS=7
SECONDS_OF_PLAY=30
MODES="music play songs load"
OFFSET=""
WHOLE=""
while getopts "n:s:m:o:p" opt; do
    case $opt in
        n) ROUNDS=$OPTARG ;;
        s) SECONDS_OF_PLAY=$OPTARG ;;
        m) MODES=$OPTARG ;;
        o) OFFSET=$OPTARG ;;
        p) WHOLE=1 ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
HERE=$(cd "$(dirname "$0")" && pwd)
BUILDS=()
for b in "${@:-$HERE/../build}"; do BUILDS+=("$(cd "$b" && pwd)"); done
DATA="$HERE/../game/data"
source "$HERE/../tests/e2e/lib.sh" "$HERE/../game"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
# The player's settings folder: empty (no settings file) unless an offset is asked for.
export XDG_CONFIG_HOME="$WORK/config"
if [ -n "$OFFSET" ]; then
    mkdir -p "$XDG_CONFIG_HOME/vellquillonde"
    echo "audio-offset = $OFFSET" >"$XDG_CONFIG_HOME/vellquillonde/settings.txt"
fi

# A MIDI note at time 0, so the music sounds from its very first sample.
python3 - "$WORK/tone.mid" <<'PY'
import struct, sys
track = bytes([0x00, 0xC0, 0x00, 0x00, 0x90, 60, 127, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00])
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track
open(sys.argv[1], "wb").write(data)
PY

if [[ " $MODES " == *" long "* ]]; then
    "${BUILDS[-1]}/long_music" mp3 "$WORK/hour.mp3" 3600 "$DATA/aia.mp3"
    "${BUILDS[-1]}/long_music" midi "$WORK/dense.mid" $((20 << 20))
fi

LOG="$WORK/runs.txt"
run() {
    local build=$1
    shift
    "$build/play_realwindow" "$@" 2>/dev/null | sed "s|^|build=$build |" | tee -a "$LOG"
}
for round in $(seq "$ROUNDS"); do
    order=("${BUILDS[@]}")
    if [ $((round % 2)) -eq 0 ]; then order=($(printf '%s\n' "${BUILDS[@]}" | tac)); fi
    for build in "${order[@]}"; do
        for mode in $MODES; do
            case $mode in
                music)
                    run "$build" music "$WORK/tone.mid"
                    run "$build" music "$DATA/aia.mp3"
                    ;;
                play)
                    run "$build" play "$SECONDS_OF_PLAY" "$DATA/man.mid"
                    run "$build" play "$SECONDS_OF_PLAY" "$DATA/aia.mp3"
                    ;;
                songs) run "$build" songs 0 1 2 3 4 5 6 7 8 9 ;;
                load) run "$build" load "$DATA/man.mid" "$DATA/mhg.mid" "$DATA/oiw.mid" "$DATA/aia.mp3" ;;
                own)
                    OWN=/usr/share/games/fretsonfire/data/songs/muldjord
                    run "$build" music "$DATA/aia.mp3"
                    run "$build" own "$OWN/chaos_god" 3 64
                    run "$build" own "$OWN/armygeddon" 3 64
                    if [ -n "$WHOLE" ]; then run "$build" own "$OWN/chaos_god" 3 0; fi
                    ;;
                long)
                    run "$build" music "$WORK/hour.mp3" "$DATA/aia.mp3"
                    run "$build" music "$WORK/dense.mid"
                    ;;
            esac
        done
    done
done

python3 - "$LOG" "${BUILDS[@]}" <<'PY'
import statistics, sys
from collections import defaultdict
log, builds = sys.argv[1], sys.argv[2:]
# figures[build][kind][key] = values in round order; the kind tells runs apart
figures = defaultdict(lambda: defaultdict(lambda: defaultdict(list)))
for line in open(log):
    fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
    words = [f for f in line.split() if "=" not in f]
    kind = words[0] + " " + fields.get("file", fields.get("music", fields.get("song", "")))
    if "chart" in fields:
        kind += " chart " + fields["chart"] + " played " + fields["played"]
    for key, value in fields.items():
        for i, part in enumerate(value.split(",")):
            try:
                figures[fields["build"]][kind][key + (f"[{i}]" if "," in value else "")].append(float(part))
            except ValueError:
                pass
for kind in sorted(figures[builds[0]]):
    print(f"== {kind}")
    for key in figures[builds[0]][kind]:
        row = []
        for b in builds:
            values = figures[b][kind][key]
            row.append(f"median {statistics.median(values):9.2f} (min {min(values):.2f} max {max(values):.2f})"
                       if values else "-")
        ratio = ""
        if len(builds) > 1:
            pairs = [(x, y) for x, y in zip(figures[builds[0]][kind][key], figures[builds[1]][kind][key]) if x]
            if pairs:
                ratio = f" paired ratio {statistics.median(y / x for x, y in pairs):.2f}"
        print(f"  {key:24s} " + " | ".join(row) + ratio)
PY
