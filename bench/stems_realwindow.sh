#!/usr/bin/env bash
# An own song's stems against a shipped MP3 song, on the real window under Xvfb with the
# game's own sound path (SDL's disk audio driver, written to /dev/null at the pace of a real
# device), by bench/stems_realwindow.cpp. In rounds that alternate the two:
#  - start: the music's first sample minus the tick asked for, 20 starts a round, each made
#    ready 500 ms ahead as the ready wait does, and the start tick the platform tells;
#  - play: resident memory (before, median and peak during play) and the CPU share of one
#    core taken by the mixer's thread and by the whole process, over SECONDS of play.
# The stems are a real song's (song.ogg and guitar.ogg of one of the four test songs that
# scripts/install-deps brings); the MP3 is the shipped aia.mp3.
# Prints every run, then the median of each figure over all rounds, and `uptime`.
# Usage: bench/stems_realwindow.sh [-n rounds] [-s seconds] [-d song folder] [build folder]
#        (default: 5 rounds, 30 s of play, armygeddon, build/)
set -euo pipefail
ROUNDS=5
SECONDS_OF_PLAY=30
SONG=/usr/share/games/fretsonfire/data/songs/muldjord/armygeddon
while getopts "n:s:d:" opt; do
    case $opt in
        n) ROUNDS=$OPTARG ;;
        s) SECONDS_OF_PLAY=$OPTARG ;;
        d) SONG=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
MP3="$HERE/../game/data/aia.mp3"
[ -f "$SONG/song.ogg" ] || { echo "no test song in $SONG (scripts/install-deps brings them)"; exit 1; }
source "$HERE/../tests/e2e/lib.sh" "$HERE/../game"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
unset SDL_DISKAUDIODELAY

LOG=$(mktemp /tmp/vq-stems-bench-XXXXXX)
run() { "$BUILD/stems_realwindow" "$@" 2>/dev/null | tee -a "$LOG"; }
for round in $(seq "$ROUNDS"); do
    order=(mp3 stems)
    if [ $((round % 2)) -eq 0 ]; then order=(stems mp3); fi
    for music in "${order[@]}"; do
        files=("$MP3")
        [ "$music" = stems ] && files=("$SONG/song.ogg" "$SONG/guitar.ogg")
        run start 20 500 "$music" "${files[@]}"
        run play "$SECONDS_OF_PLAY" "$music" "${files[@]}"
    done
done

python3 - "$LOG" <<'PY'
import statistics, sys
from collections import defaultdict
figures = defaultdict(lambda: defaultdict(list))
for line in open(sys.argv[1]):
    words = line.split()
    fields = dict(f.split("=", 1) for f in words[1:] if "=" in f)
    kind = words[0] + " " + fields.pop("music")
    for key, value in fields.items():
        figures[kind][key] += [float(v) for v in value.split(",")]
for kind in sorted(figures):
    print(f"== {kind}")
    for key, values in figures[kind].items():
        print(f"  {key:28s} median {statistics.median(values):8.2f}  (min {min(values):.2f}, max {max(values):.2f}, n {len(values)})")
PY
rm -f "$LOG"
uptime
